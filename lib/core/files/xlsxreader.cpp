/*
 * Reads the worksheets of an .xlsx package and gives their rows as text. The constructor opens the
 * zip, follows the relationships to the workbook and lists its sheets, throwing when that cannot
 * be done. Shared texts and styles wait for the first readRows and are then kept for later calls.
 * readRows goes through a sheet's part twice at most: first for the merged areas, then for the
 * rows, which it hands to the visitor one at a time. Damage met while reading rows comes back in
 * the result's failure instead of being thrown.
 */
#include "files/xlsxreader.h"

#include "errors.h"
#include "files/packagerels.h"
#include "files/texts.h"
#include "files/xmlpart.h"

#include <QHash>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tk::files {

namespace {

using cellformat::Kind;

// Where the byte first stands in the bytes; -1 when it does not.
qsizetype byteIndex(QByteArrayView bytes, char c)
{
    if (bytes.isEmpty())
        return -1; // also a missing attribute's view, which points nowhere
    const void *at = std::memchr(bytes.data(), c, size_t(bytes.size()));
    return at ? static_cast<const char *>(at) - bytes.data() : -1;
}

// A cell reference's column (from 0) and row (from 1): "B3" gives 1 and 3.
// Either is -1 when missing or past the sheet's limits.
struct CellRef
{
    int column = -1;
    int row = -1;
};

// Dollar signs are passed over and letters may be of either case. For "AB12" the column goes 1,
// then 1 * 26 + 2 = 28, stored as 27, and the row is 12. A missing part stays -1, while one out of
// range becomes INT_MAX, so callers can tell a reference to guess from one to refuse. At most 4
// letters and 10 digits are taken, which keeps both sums far from overflow.
CellRef parseRef(QByteArrayView ref)
{
    CellRef out;
    qsizetype i = 0;
    const qsizetype n = ref.size();
    if (i < n && ref[i] == '$')
        ++i;
    qint64 column = 0;
    qsizetype letters = 0;
    while (i < n && letters < 4) {
        const char c = char(ref[i] & ~0x20);
        if (c < 'A' || c > 'Z')
            break;
        column = column * 26 + (c - 'A' + 1);
        ++i;
        ++letters;
    }
    if (letters > 0 && column <= maxSheetColumns)
        out.column = int(column - 1);
    else if (letters > 0)
        out.column = INT_MAX; // beyond the sheet
    if (i < n && ref[i] == '$')
        ++i;
    qint64 row = 0;
    qsizetype digits = 0;
    while (i < n && ref[i] >= '0' && ref[i] <= '9' && digits < 10) {
        row = row * 10 + (ref[i] - '0');
        ++i;
        ++digits;
    }
    // Row 0 does not exist and counts as out of range, not as missing.
    if (digits > 0)
        out.row = row >= 1 && row <= maxSheetRows ? int(row) : INT_MAX;
    return out;
}

// The text of a string item (<si>, <is>): its own <t> and those of its
// rich text runs, phonetic guides (<rPh>) left out.
QString richText(XmlPart &xml)
{
    QString text;
    // The reader stands inside the item already, hence 1. For <si><r><t> the depth goes to 2 at
    // <r>; the text is taken together with its end tag, </r> brings back 1 and </si> ends the loop
    // with 0.
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (xml.isStartElement()) {
            if (xml.name() == "t") {
                text += decodeXlsxText(xml.elementText());
            } else if (xml.name() == "rPh" || xml.name() == "phoneticPr" || xml.name() == "rPr") {
                xml.skipElement();
            } else {
                ++depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// The merged areas of a sheet, for the walk over its rows in order: is a
// cell covered by an area whose first cell is another?
class Merges
{
public:
    struct Area
    {
        int firstRow, firstColumn, lastRow, lastColumn;
    };

    void add(const Area &a) { m_areas.push_back(a); }
    qsizetype size() const { return qsizetype(m_areas.size()); }
    // To be called after the last add() and before the first covered(), which takes the areas in
    // by first row and never looks back.
    void prepare()
    {
        std::sort(m_areas.begin(), m_areas.end(),
                  [](const Area &a, const Area &b) { return a.firstRow < b.firstRow; });
    }

    // Rows come in rising order; a row may be asked for again.
    bool covered(int row, int column)
    {
        if (m_areas.empty())
            return false;
        // The active areas change only from row to row, so the cells of one row share the work
        // done for its first.
        if (row != m_row) {
            m_row = row;
            bool changed = false;
            // With A1:B2 and D1:D3, row 1 takes in both, and row 3 drops the first. A dropped area
            // does not return, which is why the rows must rise.
            while (m_next < m_areas.size() && m_areas[m_next].firstRow <= row) {
                m_active.push_back(m_areas[m_next++]);
                changed = true;
            }
            const auto ended = std::remove_if(m_active.begin(), m_active.end(),
                                              [&](const Area &a) { return a.lastRow < row; });
            changed = changed || ended != m_active.end();
            m_active.erase(ended, m_active.end());
            // The binary search below needs this order.
            if (changed)
                std::sort(m_active.begin(), m_active.end(),
                          [](const Area &a, const Area &b) { return a.firstColumn < b.firstColumn; });
        }
        // The last area starting at or before the column.
        auto it = std::upper_bound(m_active.begin(), m_active.end(), column,
                                   [](int c, const Area &a) { return c < a.firstColumn; });
        if (it == m_active.begin())
            return false;
        // Only the nearest area to the left is looked at, which is enough as long as areas in the
        // same row do not overlap.
        const Area &a = *(it - 1);
        if (column > a.lastColumn || row < a.firstRow)
            return false;
        // The first cell holds the content of the whole area and is kept: for B2:C3, B2 is not
        // covered, but C2, B3 and C3 are.
        return !(row == a.firstRow && column == a.firstColumn);
    }

private:
    std::vector<Area> m_areas;
    // The areas that reach the current row, by first column.
    std::vector<Area> m_active;
    // The first of m_areas not yet taken into m_active.
    std::size_t m_next = 0;
    int m_row = -1;
};

// Bounds the memory a sheet's areas can take. Cells of areas past it are read like ordinary ones.
constexpr int maxMerges = 100000;

// Does the part hold the word at all? A quick look at its bytes, before a
// second reading of its XML.
bool partHolds(ZipReader &zip, const QString &part, QByteArrayView word)
{
    // A part that is not there holds nothing; readRows reports it itself when it opens the part.
    std::unique_ptr<ZipPartDevice> device = zip.open(part);
    if (!device)
        return false;
    QByteArray buffer;
    char chunk[256 * 1024];
    for (;;) {
        // A read error ends the search just as the end of the part does.
        const qint64 n = device->read(chunk, sizeof chunk);
        if (n <= 0)
            return false;
        // The end of the last piece, so that a word across two is found.
        buffer = buffer.right(word.size() - 1);
        // For a word of 9 bytes the last 8 are kept: too few to hold it whole, enough to complete
        // it with the next piece.
        buffer.append(chunk, n);
        if (buffer.contains(word))
            return true;
    }
}

// The merged areas of the sheet: its <mergeCell ref="A1:B2"/> elements.
void readMerges(ZipReader &zip, const QString &part, Merges &merges, QStringList &notes)
{
    // The areas stand after the rows in the part, so reaching them means going through all of
    // <sheetData>. Sheets without any are spared that.
    if (!partHolds(zip, part, "mergeCell"))
        return;
    XmlPart xml(zip, part);
    while (xml.next()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == "sheetData") {
            xml.skipElement();
        } else if (xml.name() == "mergeCell") {
            if (merges.size() >= maxMerges) {
                notes << texts::mergesBeyondLimit(maxMerges);
                break;
            }
            const QByteArrayView ref = xml.attribute("ref");
            const qsizetype colon = byteIndex(ref, ':');
            // A reference to a single cell covers no other cell.
            if (colon < 0)
                continue;
            const CellRef a = parseRef(ref.first(colon)), b = parseRef(ref.sliced(colon + 1));
            // Whole columns or rows such as "A:C" lack a part of the reference and are passed
            // over.
            if (a.column < 0 || a.row < 0 || b.column < 0 || b.row < 0)
                continue;
            // The corners may come in any order. A last corner out of range is INT_MAX here, so
            // its area simply runs on to the end of the sheet.
            merges.add({ std::min(a.row, b.row), std::min(a.column, b.column), std::max(a.row, b.row),
                         std::max(a.column, b.column) });
        }
    }
    merges.prepare();
}

} // namespace

// Turns escapes of the form _xHHHH_ into the character they name and line breaks into CR LF:
// A_x0042_C gives ABC. What only looks like an escape stays as it is.
QString decodeXlsxText(QStringView text)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    // Most texts hold neither: taken as they are.
    const char16_t *p = begin;
    while (p != end && *p != u'_' && *p != u'\n')
        ++p;
    if (p == end)
        return text.toString();

    QString out;
    out.reserve(text.size() + 8);
    const char16_t *run = begin; // the plain text not yet copied
    for (; p != end; ++p) {
        if (*p == u'\n') {
            // A line break as the cell holds it (Alt+Enter): CR LF, unless
            // an escaped CR stands before it.
            out.append(QStringView(run, p));
            if (!out.endsWith(u'\r'))
                out += u'\r';
            out += u'\n';
            run = p + 1;
            continue;
        }
        // An escape is 7 characters long, so the length check must come before p[1] and p[6] are
        // read.
        if (*p != u'_' || end - p < 7 || p[1] != u'x' || p[6] != u'_')
            continue;
        char16_t value = 0;
        bool escape = true;
        for (int i = 2; escape && i < 6; ++i) {
            const char16_t h = p[i];
            const int digit = h >= u'0' && h <= u'9' ? h - u'0'
                    : h >= u'a' && h <= u'f'         ? h - u'a' + 10
                    : h >= u'A' && h <= u'F'         ? h - u'A' + 10
                                                     : -1;
            escape = digit >= 0;
            value = char16_t(value * 16 + std::max(digit, 0));
        }
        if (!escape)
            continue;
        out.append(QStringView(run, p));
        out += QChar(value);
        // With the loop's own step this passes the closing underscore, which therefore cannot open
        // another escape: _x005F_x0041_ gives the plain text _x0041_, not an underscore and an A.
        p += 6;
        run = p + 1;
    }
    out.append(QStringView(run, end));
    return out;
}

XlsxReader::XlsxReader(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits)
    : m_bytes(bytes), m_fileName(fileName)
{
    // Built on the member, not on the argument, so that the reader does not depend on the caller's
    // array.
    m_zip = std::make_unique<ZipReader>(m_bytes, fileName, limits);
    readWorkbook();
}

XlsxReader::~XlsxReader() = default;

// The order matters: the relationships give the part behind each sheet's id, the workbook then
// gives names and order, and only then are the sheets' own parts opened for their size.
void XlsxReader::readWorkbook()
{
    // The package's main part, as its relationships name it.
    for (const Relationship &r : relationshipsOf(*m_zip, QString()))
        if (typeIs(r.type, u"officeDocument") && m_workbookPart.isEmpty())
            m_workbookPart = r.target;
    // The usual place, for a package whose relationships do not name the workbook.
    if (m_workbookPart.isEmpty())
        m_workbookPart = QStringLiteral("xl/workbook.xml");
    if (!m_zip->contains(m_workbookPart))
        throw Error(texts::notAWorkbook(m_fileName));

    QHash<QString, QString> sheetParts;
    for (const Relationship &r : relationshipsOf(*m_zip, m_workbookPart)) {
        if (typeIs(r.type, u"worksheet"))
            sheetParts.insert(r.id, r.target);
        else if (typeIs(r.type, u"sharedStrings") && m_sharedPart.isEmpty())
            m_sharedPart = r.target;
        else if (typeIs(r.type, u"styles") && m_stylesPart.isEmpty())
            m_stylesPart = r.target;
    }

    XmlPart xml(*m_zip, m_workbookPart);
    while (xml.next()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == "workbookPr") {
            const QByteArrayView v = xml.attribute("date1904");
            m_date1904 = v == "1" || v == "true";
        } else if (xml.name() == "sheet") {
            Sheet sheet;
            QString id;
            for (int i = 0; i < xml.attributeCount(); ++i) {
                // The relationship id is the "id" with a namespace prefix (r:id); an attribute of
                // that name without one is something else.
                const QByteArrayView name = xml.attributeName(i);
                if (name == "name")
                    sheet.info.name = QString::fromUtf8(xml.attributeValue(i));
                else if (name == "state")
                    sheet.info.hidden = xml.attributeValue(i) != "visible";
                else if (name == "id" && !xml.attributeNamespace(i).isEmpty())
                    id = QString::fromUtf8(xml.attributeValue(i));
            }
            // Chart sheets and others without cells are no sheets here.
            sheet.part = sheetParts.value(id);
            if (!sheet.part.isEmpty())
                m_sheets.append(sheet);
        } else if (xml.name() == "definedNames" || xml.name() == "extLst") {
            xml.skipElement();
        }
    }
    // A list of sheets cut short would pass for a whole one, so this throws instead of recording a
    // failure.
    if (!xml.complete())
        throw Error(xml.failure());

    // Each sheet's extent, as it says in its first lines.
    for (Sheet &sheet : m_sheets) {
        XmlPart xml(*m_zip, sheet.part);
        while (xml.next()) {
            if (!xml.isStartElement())
                continue;
            if (xml.name() == "dimension") {
                const QByteArrayView ref = xml.attribute("ref");
                // "A1:D20" is read from D20 and gives 20. Without a colon byteIndex gives -1, so
                // the slice starts at 0 and takes the whole reference.
                const int last = parseRef(ref.sliced(byteIndex(ref, ':') + 1)).row;
                // 0 stands for an extent that is missing or out of range.
                sheet.info.rowCountHint = last > 0 && last != INT_MAX ? last : 0;
                break;
            }
            // The rows begin here; reading them just for a hint would cost as much as reading the
            // sheet.
            if (xml.name() == "sheetData")
                break;
        }
    }
}

void XlsxReader::readShared()
{
    if (m_sharedRead)
        return;
    // Set before the work, so that a failure is not tried again: it stays in m_sharedFailure, and
    // each later readRows returns it.
    m_sharedRead = true;

    if (!m_stylesPart.isEmpty()) {
        QHash<int, QString> codes;
        XmlPart xml(*m_zip, m_stylesPart);
        // <xf> also occurs in other lists, but a cell's style number counts only those in
        // <cellXfs>.
        bool inCellXfs = false;
        while (xml.next()) {
            if (xml.isStartElement()) {
                if (xml.name() == "numFmt") {
                    codes.insert(xml.attribute("numFmtId").toInt(), QString::fromUtf8(xml.attribute("formatCode")));
                } else if (xml.name() == "cellXfs") {
                    inCellXfs = true;
                } else if (xml.name() == "xf" && inCellXfs) {
                    const int id = xml.attribute("numFmtId").toInt();
                    Style style;
                    // A code the file defines goes before the built-in one of the same number.
                    // This relies on the <numFmt> elements coming ahead of <cellXfs>.
                    style.code = codes.contains(id) ? codes.value(id) : cellformat::builtInFormat(id);
                    style.kind = cellformat::kindOf(style.code);
                    m_styles.push_back(style);
                } else if (xml.name() == "fonts" || xml.name() == "fills" || xml.name() == "borders"
                           || xml.name() == "cellStyleXfs" || xml.name() == "dxfs"
                           || xml.name() == "extLst") {
                    // Besides saving time, this keeps the <numFmt> elements inside <dxfs> from
                    // overwriting the codes of the cells.
                    xml.skipElement();
                }
            } else if (xml.isEndElement() && xml.name() == "cellXfs") {
                inCellXfs = false;
            }
        }
        // A part that is not there is no failure: cells then simply have no style. Only one that
        // opens and breaks off counts.
        if (xml.isOpen() && !xml.complete())
            m_sharedFailure = xml.failure();
    }

    if (!m_sharedPart.isEmpty() && m_sharedFailure.isEmpty()) {
        XmlPart xml(*m_zip, m_sharedPart);
        while (xml.next()) {
            if (!xml.isStartElement())
                continue;
            if (xml.name() == "sst") {
                // Room for the count the part gives, within reason.
                m_shared.reserve(std::min(xml.attribute("uniqueCount").toInt(), 1 << 20));
            } else if (xml.name() == "si") {
                // Cells refer to texts by position, so an empty item must be added too, or those
                // after it would shift.
                m_shared.append(richText(xml));
            }
        }
        if (xml.isOpen() && !xml.complete())
            m_sharedFailure = xml.failure();
    }
}

// The position in this list is the number readRows takes.
QList<SheetInfo> XlsxReader::sheets()
{
    QList<SheetInfo> out;
    out.reserve(m_sheets.size());
    for (const Sheet &s : m_sheets)
        out.append(s.info);
    return out;
}

// Throws for a sheet number out of range or a part that is not there; other trouble goes into the
// result, with the rows before it already given.
SheetReadEnd XlsxReader::readRows(int sheet, const RowVisitor &visit)
{
    if (sheet < 0 || sheet >= m_sheets.size())
        throw Error(texts::noSuchSheet(sheet));
    readShared();
    SheetReadEnd end;
    if (!m_sharedFailure.isEmpty()) {
        end.failure = m_sharedFailure;
        return end;
    }
    const QString &partName = m_sheets.at(sheet).part;
    Merges merges;
    // Done ahead of the rows, because the part names its merged areas only after them.
    readMerges(*m_zip, partName, merges, end.notes);

    XmlPart xml(*m_zip, partName);
    if (!xml.isOpen())
        throw Error(texts::missingPart(m_fileName, partName));
    SheetRow row;
    int lastRow = 0;
    bool wideNoted = false, longNoted = false, inData = false;
    const auto noteWide = [&] {
        if (!wideNoted)
            end.notes << texts::columnsBeyondLimit(maxSheetColumns);
        wideNoted = true;
    };
    while (xml.next()) {
        if (xml.isEndElement()) {
            if (xml.name() == "sheetData")
                break; // what follows holds no cells
            continue;
        }
        if (!xml.isStartElement())
            continue;
        if (!inData) {
            if (xml.name() == "sheetData")
                inData = true;
            else if (xml.name() == "sheetPr" || xml.name() == "sheetViews" || xml.name() == "cols"
                     || xml.name() == "sheetFormatPr")
                xml.skipElement();
            continue;
        }
        if (xml.name() != "row")
            continue;

        // One row: its number, then its cells up to its end.
        const QByteArrayView rowRef = xml.attribute("r");
        const CellRef rowNumber = parseRef(rowRef);
        // A row without a usable number follows the one before: after row 5 comes 6.
        row.number = rowRef.isEmpty() || rowNumber.row < 0 ? lastRow + 1 : rowNumber.row;
        // The second test stops unnumbered rows from counting on past the limit. Skipped rows
        // leave lastRow alone, and the note is made once.
        if (row.number == INT_MAX || (rowRef.isEmpty() && lastRow >= maxSheetRows)) {
            if (!longNoted)
                end.notes << texts::rowsBeyondLimit(maxSheetRows);
            longNoted = true;
            xml.skipElement();
            continue;
        }
        lastRow = row.number;
        row.cells.clear();
        int lastColumn = -1;
        while (xml.next()) {
            // The cells and other children are read whole below, end tag included, so an end met
            // here is the row's own.
            if (xml.isEndElement())
                break; // </row>
            if (!xml.isStartElement())
                continue;
            if (xml.name() != "c") {
                xml.skipElement();
                continue;
            }
            // The attributes, taken before the reader moves on.
            enum class Type { Number, Shared, Inline, Formula, Boolean, Error, Date };
            // Also what a cell with an unknown type is taken as.
            Type type = Type::Number;
            bool hasRef = false, styled = false;
            CellRef at;
            int style = -1;
            for (int i = 0; i < xml.attributeCount(); ++i) {
                const QByteArrayView name = xml.attributeName(i);
                const QByteArrayView value = xml.attributeValue(i);
                if (name == "r") {
                    hasRef = !value.isEmpty();
                    at = parseRef(value);
                } else if (name == "t") {
                    type = value == "s"         ? Type::Shared
                         : value == "inlineStr" ? Type::Inline
                         : value == "str"       ? Type::Formula
                         : value == "b"         ? Type::Boolean
                         : value == "e"         ? Type::Error
                         : value == "d"         ? Type::Date
                                                : Type::Number;
                } else if (name == "s") {
                    style = value.toInt(&styled);
                }
            }
            QString value, inlineText;
            while (xml.next()) {
                if (xml.isEndElement())
                    break; // </c>
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == "v")
                    value = xml.elementText();
                else if (xml.name() == "is")
                    inlineText = richText(xml);
                else
                    xml.skipElement(); // <f>, <extLst>
            }
            // A cell without a usable reference stands right after the one before it, the first in
            // column 0.
            int column = !hasRef || at.column < 0 ? lastColumn + 1 : at.column;
            // Columns in a row must rise: after A and C, a cell that says B is put in D.
            if (column <= lastColumn)
                column = lastColumn + 1; // out of order: taken as the next
            if (column >= maxSheetColumns) {
                noteWide();
                continue;
            }
            // Moved on before the merge check, so that a covered cell still counts when the next
            // one has no reference.
            lastColumn = column;
            if (merges.covered(row.number, column))
                continue;

            SheetCell cell;
            cell.column = column;
            if (type == Type::Shared) {
                bool ok = false;
                const qint64 index = QStringView(value).trimmed().toLongLong(&ok);
                // An index that points nowhere gives a cell with a note and no text; an empty
                // value gives no cell.
                if (ok && index >= 0 && index < m_shared.size())
                    cell.text = m_shared.at(index);
                else if (!value.isEmpty())
                    cell.note = texts::missingSharedText(index);
            } else if (type == Type::Inline) {
                cell.text = inlineText;
            } else if (type == Type::Formula) {
                // Escapes are undone here, as richText() does for the shared and inline texts.
                cell.text = decodeXlsxText(value);
            } else if (type == Type::Boolean) {
                if (!value.isEmpty())
                    cell.text = QStringView(value).trimmed() == u"1" ? QStringLiteral("TRUE")
                                                                      : QStringLiteral("FALSE");
            } else if (type == Type::Error) {
                cell.text = value;
                if (!value.isEmpty())
                    cell.note = texts::errorValue(value);
            } else if (!value.isEmpty()) {
                // Without a valid style number st is null, and the value is read as a plain
                // number.
                const Style *st = styled && style >= 0 && std::size_t(style) < m_styles.size()
                        ? &m_styles[std::size_t(style)]
                        : nullptr;
                if (type == Type::Date) {
                    // An ISO date and time written as such.
                    cell.text = value;
                    // Set whether or not a style applies; when the style's format cannot be used,
                    // the ISO text stays as it is.
                    cell.shownAsDateTime = true;
                    if (const std::optional<double> serial = cellformat::serialFromIso(value, m_date1904))
                        if (st && st->kind == Kind::DateTime)
                            if (const auto shown = cellformat::dateTimeText(*serial, st->code, m_date1904))
                                cell.text = *shown;
                } else if (st && st->kind == Kind::DateTime) {
                    bool ok = false;
                    const double serial = QStringView(value).trimmed().toDouble(&ok);
                    const std::optional<QString> shown =
                            ok ? cellformat::dateTimeText(serial, st->code, m_date1904) : std::nullopt;
                    // A number that makes no date under its format is shown as a number and not
                    // marked as a date.
                    cell.text = shown ? *shown : cellformat::numberText(value);
                    cell.shownAsDateTime = shown.has_value();
                } else if (st && st->kind == Kind::Percent) {
                    cell.text = cellformat::percentText(value);
                } else {
                    cell.text = cellformat::numberText(value);
                }
            }
            // Cells that carry only formatting end here, and a row of nothing else is not given to
            // the visitor.
            if (!cell.text.isEmpty() || !cell.note.isEmpty())
                row.cells.append(std::move(cell));
        }
        if (!xml.ok())
            break; // a row cut short by a failure is not given
        if (!row.cells.isEmpty() && !visit(row)) {
            end.stopped = true;
            return end;
        }
    }
    // Rows already visited are not taken back, so the caller has to look here before treating the
    // sheet as complete.
    end.failure = xml.failure();
    return end;
}

} // namespace tk::files
