#pragma once

#include "files/cellformat.h"
#include "files/sheetsource.h"
#include "files/zipcontainer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A workbook as Excel (2007 and later) and WPS write it: a zip package of
// XML parts. The sheets and their order come from the workbook part and its
// relationships; the texts from the shared strings (rich text runs joined,
// phonetic guides left out, see decodeXlsxText) or from the cell
// itself; each cell's style from the styles part, so that a number shown as
// a date or time is given as shown. Merged cells keep the first cell's
// value, the others are empty. Each sheet is read as a stream.
namespace tk::files {

class XlsxReader : public SheetSource
{
public:
    // Opens the package and reads its workbook part (the list of sheets).
    // Throws tk::Error when the bytes are no zip package or hold no
    // workbook. The reader keeps the bytes.
    XlsxReader(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits = {});
    ~XlsxReader() override;

    QList<SheetInfo> sheets() override;
    SheetReadEnd readRows(int sheet, const RowVisitor &visit) override;

    // The workbook counts its dates from 1904-01-01.
    bool date1904() const { return m_date1904; }

private:
    struct Sheet
    {
        SheetInfo info;
        QString part;
    };
    struct Style
    {
        cellformat::Kind kind = cellformat::Kind::Number;
        QString code;
    };

    void readWorkbook();
    // Shared strings and styles, read once, before the first sheet's rows.
    void readShared();

    QByteArray m_bytes;
    QString m_fileName;
    std::unique_ptr<ZipReader> m_zip;
    QString m_workbookPart;
    QString m_sharedPart;
    QString m_stylesPart;
    QList<Sheet> m_sheets;
    bool m_date1904 = false;
    bool m_sharedRead = false;
    QString m_sharedFailure; // why the shared parts could not be read whole
    QStringList m_shared;
    std::vector<Style> m_styles;
};

// A text of a workbook as it goes in: its _xHHHH_ escapes decoded (_x000D_
// is CR, _x005F_ an underscore that keeps a following _xHHHH_ literal), and
// each line break the XML holds (a cell's Alt+Enter) made CR LF; an escaped
// _x000A_ stays a lone LF, and an escaped CR before a line break makes one
// CR LF with it.
QString decodeXlsxText(QStringView text);

} // namespace tk::files
