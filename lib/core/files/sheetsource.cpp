/*
 * Picks the reader for a spreadsheet or text table and gives access to the cells of a row by
 * column. openSheetFile() chooses the format from the file name alone, reads the whole file into
 * memory and passes the bytes to openSheetBytes(), which builds the matching SheetSource. Columns
 * are counted from 0 throughout, and columnLetters() turns them into spreadsheet letters.
 */
#include "files/sheetsource.h"

#include "errors.h"
#include "files/exchange.h"
#include "files/odsreader.h"
#include "files/texts.h"
#include "files/textsheet.h"
#include "files/xlsxreader.h"

#include <QFileInfo>

#include <algorithm>

namespace tk::files {

SheetSource::~SheetSource() = default;

// A binary search, so cells must be sorted by ascending column. A column without a cell gives
// null; the pointer refers into cells and holds only while that list is unchanged.
const SheetCell *SheetRow::cell(int column) const
{
    const auto it = std::lower_bound(cells.cbegin(), cells.cend(), column,
                                     [](const SheetCell &c, int col) { return c.column < col; });
    return it != cells.cend() && it->column == column ? &*it : nullptr;
}

// A missing cell and a cell with empty text look the same here; cell() tells them apart.
QString SheetRow::text(int column) const
{
    const SheetCell *c = cell(column);
    return c ? c->text : QString();
}

std::optional<SheetFormat> sheetFormatOfName(const QString &path)
{
    // Only the part after the last dot counts, in either case: "marks.v2.CSV" is text.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm"))
        return SheetFormat::Xlsx;
    if (suffix == QLatin1String("ods"))
        return SheetFormat::Ods;
    if (suffix == QLatin1String("csv") || suffix == QLatin1String("tsv")
        || suffix == QLatin1String("txt"))
        return SheetFormat::Text;
    return std::nullopt;
}

std::unique_ptr<SheetSource> openSheetBytes(const QByteArray &bytes, SheetFormat format,
                                            const QString &fileName, const TextOptions &text,
                                            const ZipLimits &limits)
{
    // The zip limits and the file name go only to the two zip-based readers; text options matter
    // only for the text one.
    switch (format) {
    case SheetFormat::Xlsx: return std::make_unique<XlsxReader>(bytes, fileName, limits);
    case SheetFormat::Ods: return std::make_unique<OdsReader>(bytes, fileName, limits);
    case SheetFormat::Text: return std::make_unique<TextSheet>(bytes, text);
    }
    return nullptr;
}

std::unique_ptr<SheetSource> openSheetFile(const QString &path, const TextOptions &text,
                                           const ZipLimits &limits)
{
    const std::optional<SheetFormat> format = sheetFormatOfName(path);
    const QString name = QFileInfo(path).fileName();
    // Refused by name before the file is read.
    if (!format)
        throw Error(texts::notASpreadsheet(name));
    return openSheetBytes(exchange::readFile(path), *format, name, text, limits);
}

QString columnLetters(int column)
{
    QString letters;
    // Letters have no zero digit, hence the n - 1 at each step: column 25 gives "Z", and column 26
    // starts at n = 27, gives "A", then n = 1 gives another, "AA".
    for (int n = column + 1; n > 0; n = (n - 1) / 26)
        letters.prepend(QChar(u'A' + (n - 1) % 26));
    return letters;
}

} // namespace tk::files
