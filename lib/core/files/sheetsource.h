#pragma once

#include "files/zipcontainer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// A spreadsheet or delimited text file read as sheets of rows, the one form
// the preview and the column mapping see whatever the format: .xlsx (Excel
// 2007 and later, WPS), .ods (LibreOffice) and .csv/.tsv/.txt. Rows come as
// a stream to a callback, never as the whole sheet in memory, so the first
// rows of a large workbook are on screen at once and a sheet of a million
// empty rows costs next to nothing.
namespace tk::files {

// Sheets hold at most as many rows and columns as Excel's: what lies beyond
// is not read, and the read's notes say so.
constexpr int maxSheetRows = 1048576;
constexpr int maxSheetColumns = 16384;

// One cell that holds something, as it is to go into the bank.
struct SheetCell
{
    int column = 0; // counted from 0 (column A)
    // A text cell exactly; a number as its shortest exact decimal; a
    // percentage as "50%"; a date or time as the spreadsheet shows it; a
    // boolean as TRUE or FALSE; a formula as its cached value.
    QString text;
    // The spreadsheet shows the value as a date or time, and text is that
    // display (a typed 1/5 or 2:3 becomes one): the report lists it.
    bool shownAsDateTime = false;
    // Anything else the teacher should know about the cell (an error value,
    // an image left out); empty for most cells.
    QString note;
};

// One row that holds at least one cell. Empty rows are never given.
struct SheetRow
{
    // The row's number in the sheet, from 1; for a text file, the line
    // where the record starts.
    int number = 0;
    // The cells that hold something, in column order.
    QList<SheetCell> cells;

    // The cell of the column, nullptr when it holds nothing.
    const SheetCell *cell(int column) const;
    // The cell's text, empty when it holds nothing.
    QString text(int column) const;
    // One past the last column that holds something.
    int columnCount() const { return cells.isEmpty() ? 0 : cells.last().column + 1; }
};

struct SheetInfo
{
    QString name;        // empty for a text file's one sheet
    bool hidden = false; // the workbook hides it
    // The rows the file says the sheet reaches (the last row's number, or a
    // text file's lines); 0 when it does not say. Good for a progress bar,
    // never for a count.
    int rowCountHint = 0;
};

// How a reading of rows ended.
struct SheetReadEnd
{
    bool stopped = false; // the callback asked to stop
    // Why the file could not be read to its end (damaged, a limit reached);
    // the rows before were given. Empty when it was read to the end.
    QString failure;
    // What concerns the sheet as a whole: cells beyond the limits, an
    // unclosed quote ...
    QStringList notes;

    bool complete() const { return !stopped && failure.isEmpty(); }
};

// Returns false to stop the reading after this row.
using RowVisitor = std::function<bool(const SheetRow &row)>;

class SheetSource
{
public:
    virtual ~SheetSource();
    // The sheets in the workbook's order. Throws tk::Error when the file's
    // list of sheets cannot be read.
    virtual QList<SheetInfo> sheets() = 0;
    // Gives the sheet's rows that hold something, in the file's order, to
    // visit. Throws tk::Error only when the sheet cannot be begun; a file
    // damaged further on ends the reading with a failure.
    virtual SheetReadEnd readRows(int sheet, const RowVisitor &visit) = 0;
};

enum class SheetFormat { Xlsx, Ods, Text };

// The format of a file by its name's extension (.xlsx, .xlsm, .ods, .csv,
// .tsv, .txt); nothing for any other.
std::optional<SheetFormat> sheetFormatOfName(const QString &path);

// ---- text files

// The encodings a text file may be read in. Legacy is GB18030 here and the
// system's ANSI code page on Windows, as for exchange files.
enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Legacy };
// "UTF-8", "UTF-16 LE", "UTF-16 BE", "GB18030" (on Windows the code page).
QString textEncodingName(TextEncoding encoding);

struct TextOptions
{
    // Detected when not given: a byte-order mark, else UTF-8 when the bytes
    // are valid UTF-8, else the legacy encoding (the exchange file's rule).
    std::optional<TextEncoding> encoding;
    // Detected among comma, semicolon, tab and '|' when not given.
    std::optional<QChar> separator;
};

// ---- opening

// Reads the file and opens it in the format its name says (a file named
// .xlsx that is not a workbook is refused with the reason, never read as
// text). Throws tk::Error when the file cannot be read or is not of its
// format. limits bound what a zip container may unpack.
std::unique_ptr<SheetSource> openSheetFile(const QString &path, const TextOptions &text = {},
                                           const ZipLimits &limits = {});
// The same on bytes already read (fileName only names the file in
// messages); the source keeps the bytes.
std::unique_ptr<SheetSource> openSheetBytes(const QByteArray &bytes, SheetFormat format,
                                            const QString &fileName, const TextOptions &text = {},
                                            const ZipLimits &limits = {});

// "A" for column 0, "Z" for 25, "AA" for 26 ...
QString columnLetters(int column);

} // namespace tk::files
