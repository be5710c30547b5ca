#pragma once

#include "files/sheetsource.h"
#include "files/zipcontainer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// An OpenDocument spreadsheet (.ods, LibreOffice): the tables of its
// content.xml, read as a stream. Repeated rows and cells
// (table:number-rows-repeated, table:number-columns-repeated) cost nothing
// while they are empty; a cell's value by its office:value-type (a number as
// its shortest exact decimal, a date or time as the cell shows it, a
// boolean as TRUE or FALSE); a text cell's paragraphs joined by CR LF, with
// its spaces (text:s), tabs and line breaks; a cell covered by a merge is
// empty; comments (office:annotation) are left out.
namespace tk::files {

class OdsReader : public SheetSource
{
public:
    // Opens the package. Throws tk::Error when the bytes are no zip package
    // or hold no content.xml. The reader keeps the bytes.
    OdsReader(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits = {});
    ~OdsReader() override;

    // The tables' names in their order (no row count: the file does not
    // give one); the first call passes through content.xml once.
    QList<SheetInfo> sheets() override;
    SheetReadEnd readRows(int sheet, const RowVisitor &visit) override;

private:
    QByteArray m_bytes;
    QString m_fileName;
    std::unique_ptr<ZipReader> m_zip;
    std::optional<QList<SheetInfo>> m_sheets;
};

} // namespace tk::files
