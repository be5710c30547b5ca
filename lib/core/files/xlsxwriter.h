#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>

class QXmlStreamWriter;

// Workbooks (.xlsx) written for Excel, WPS and LibreOffice: one sheet, its
// rows written as they come (no sheet held as a document), its texts in a
// shared strings part as Excel writes them (each distinct text once), packed
// with libzip. A text goes in exactly: its blanks kept, a CR, a control
// character or a literal "_xHHHH_" written with the workbook's own escapes,
// so that a spreadsheet and our import both read back the same text; text
// cells are formatted as text, so that a value edited in a spreadsheet stays
// text.
namespace tk::files {

// The most characters a spreadsheet keeps in a cell (Excel's and WPS's
// limit). A longer text is written whole, and our import reads it back
// whole, but Excel cuts it: such texts are listed before the file is
// written.
constexpr qsizetype excelCellLimit = 32767;

class XlsxWriter
{
public:
    explicit XlsxWriter(const QString &sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // The next cell of the row: a text, a number given as its decimal text
    // (a text that is no decimal number is written as text), the same number
    // shown as a percentage with one decimal ("0.288" shows 28.8%), or
    // nothing.
    void text(QStringView value);
    void number(QStringView decimal);
    void percent(QStringView decimal);
    void skip();
    void endRow();

    // The workbook's bytes; the writer is then empty. Throws tk::Error when
    // they cannot be packed.
    QByteArray finish();

private:
    void startCell(const char *type, int style);
    void writeText(QStringView value);

    QString m_sheetName;
    QByteArray m_sheet;
    std::unique_ptr<QXmlStreamWriter> m_xml;
    QByteArray m_strings; // the shared strings' items
    std::unique_ptr<QXmlStreamWriter> m_stringsXml;
    QHash<QString, int> m_stringIndex;
    qint64 m_stringUses = 0;
    int m_row = 0;
    int m_column = 0;
    bool m_rowOpen = false;
};

// A sheet name a workbook accepts: at most 31 characters, none of
// \ / ? * [ ] :, not empty.
QString sheetNameFor(const QString &name);

// A text with the workbook's escapes: a lone CR or LF, the CR of a CR LF,
// control characters, characters XML cannot hold and a literal _xHHHH_ (its
// underscore written _x005F_). decodeXlsxText reads it back exactly.
QString escapeXlsxText(QStringView text);

// ---- a table of values (the results window)

enum class ColumnKind {
    Text,    // written as text
    Number,  // a decimal text as a number; anything else as text
    Percent, // "28.8%" as the number 0.288 shown so; anything else as text
};

struct TableColumn
{
    QString title;
    ColumnKind kind = ColumnKind::Text;
};

// A workbook of one table: the titles in the first row, then rows values,
// text(row, column) giving each value as the table shows it.
QByteArray tableWorkbook(const QString &sheetName, const QList<TableColumn> &columns, int rows,
                         const std::function<QString(int row, int column)> &text);

// The results window's columns: 姓名 and 完成时间 as texts, 完成数量, 对题
// and 错题 as numbers, 正确率 as a percentage.
QList<TableColumn> resultColumns();

} // namespace tk::files
