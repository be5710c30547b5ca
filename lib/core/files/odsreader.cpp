/*
 * Reads the tables of a spreadsheet package by streaming its content.xml, so that no table is held
 * whole. sheets() passes through the part once and keeps the names; readRows() starts a new pass,
 * findTable() goes to the table of the wanted index, and walkRows() gives the filled rows to the
 * visitor one at a time. The helpers share one XmlPart as a cursor: each one that reads an element
 * is called right after its start token and must use up its end token, or the depth counted by its
 * caller goes wrong. A broken part makes sheets() throw, while readRows() reports a break met
 * within the table in its result, after the rows already given.
 */
#include "files/odsreader.h"

#include "errors.h"
#include "files/cellformat.h"
#include "files/texts.h"
#include "files/xmlpart.h"

#include <algorithm>

namespace tk::files {

namespace {

const QString contentPart = QStringLiteral("content.xml");

// A cell's text grows beyond its bytes in the file only through spaces
// (text:s) and repeats; the spaces stop here.
constexpr qsizetype maxCellText = qsizetype(1) << 20;

// fromRawData wraps the bytes without copying them, which is enough because the wrapper ends with
// the statement.
bool contains(QByteArrayView bytes, const char *part)
{
    return QByteArray::fromRawData(bytes.data(), bytes.size()).contains(part);
}

bool isDrawing(const XmlPart &xml)
{
    // The test goes by namespace URI and not by prefix, because a file may bind a namespace to
    // whatever prefix it likes.
    return contains(xml.namespaceUri(), ":drawing:") || contains(xml.namespaceUri(), ":chart:");
}

qint64 repeated(const XmlPart &xml, QByteArrayView attribute)
{
    bool ok = false;
    const qint64 n = xml.attribute(attribute).toLongLong(&ok);
    // A missing, unreadable, zero or negative count becomes 1, so the callers move on by at least
    // one row or column. "3" gives 3; "0" and "abc" give 1.
    return ok && n > 1 ? n : 1;
}

// One paragraph's text (text:p, text:h) up to its end, white space as
// OpenDocument reads it: tabs and line breaks in the XML count as blanks, a
// run of blanks as one, a blank at the start is dropped; text:s, text:tab
// and text:line-break stand for themselves.
void readParagraph(XmlPart &xml, QString &out, bool &objects)
{
    // Starting as if after a blank is what drops blanks at the start. "  a \n b" becomes "a b":
    // two blanks dropped, one kept after the a, two more dropped. The flag lives outside the loop,
    // so a run of blanks that crosses the edge of a span still counts as one.
    bool afterBlank = true;
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (xml.isCharacters()) {
            for (QChar c : xml.text()) {
                if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                    if (!afterBlank)
                        out += u' ';
                    afterBlank = true;
                } else {
                    out += c;
                    afterBlank = false;
                }
            }
        } else if (xml.isStartElement()) {
            const QByteArrayView name = xml.name();
            if (name == "s") {
                bool ok = false;
                const qint64 c = xml.attribute("c").toLongLong(&ok);
                // out holds the text of the whole cell so far, not of this paragraph alone, so the
                // limit is shared by its paragraphs. With 1048570 characters there and c="100", 6
                // spaces are added; at the limit n is 0 and nothing is.
                const qint64 n = std::min<qint64>(ok && c > 0 ? c : 1, maxCellText - out.size());
                if (n > 0)
                    out += QString(qsizetype(n), u' ');
                // A text:s is content, so a plain blank after it in the XML is kept and not merged
                // into it.
                afterBlank = false;
                xml.skipElement();
            } else if (name == "tab") {
                out += u'\t';
                afterBlank = false;
                xml.skipElement();
            } else if (name == "line-break") {
                out += QStringLiteral("\r\n");
                afterBlank = false;
                xml.skipElement();
            } else if (name == "annotation" || name == "note" || name == "ruby-text"
                       || name == "tracked-changes") {
                // skipElement() uses up the end token as well, so depth stays as it is in the
                // branches that skip.
                xml.skipElement();
            } else if (isDrawing(xml)) {
                objects = true;
                xml.skipElement();
            } else {
                ++depth; // a span, a link ...: its text counts
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

// A cell's paragraphs up to its end, joined by CR LF.
QString readCellText(XmlPart &xml, bool &objects)
{
    QString text;
    int paragraphs = 0;
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (xml.isStartElement()) {
            const QByteArrayView name = xml.name();
            if (name == "p" || name == "h") {
                // Paragraphs are counted, and text is not tested for being empty, because an empty
                // first paragraph must still give its line break: "" then "b" reads as CR LF and
                // "b".
                if (paragraphs++ > 0)
                    text += QStringLiteral("\r\n");
                readParagraph(xml, text, objects);
            } else if (name == "annotation") {
                xml.skipElement();
            } else if (isDrawing(xml)) {
                objects = true;
                xml.skipElement();
            } else {
                // A container is entered, not skipped, so that the paragraphs inside it are found;
                // its end token takes the depth back down.
                ++depth; // a list and its items
            }
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    return text;
}

// A cell as walkRows() needs it: its text, whether that text is a date or time, and a note for the
// report. A cell with neither text nor note is treated as empty.
struct CellValue
{
    QString text;
    bool dateTime = false;
    QString note;
};

// The cell whose start was the last token, read to its end.
CellValue readCell(XmlPart &xml)
{
    // The attributes belong to the start token, so they are copied out before readCellText() moves
    // the cursor on.
    QByteArray type;
    QString value, dateValue, timeValue, booleanValue, stringValue;
    bool hasString = false, error = false;
    for (int i = 0; i < xml.attributeCount(); ++i) {
        const QByteArrayView name = xml.attributeName(i);
        const QByteArrayView v = xml.attributeValue(i);
        if (name == "value-type") {
            // The local name value-type can occur twice on one cell, told apart by namespace. The
            // calcext one is used for the error mark alone, so it must not overwrite the type.
            if (contains(xml.attributeNamespace(i), "calcext"))
                error = v == "error";
            else
                type = v.toByteArray();
        } else if (name == "value") {
            value = QString::fromUtf8(v);
        } else if (name == "date-value") {
            dateValue = QString::fromUtf8(v);
        } else if (name == "time-value") {
            timeValue = QString::fromUtf8(v);
        } else if (name == "boolean-value") {
            booleanValue = QString::fromUtf8(v);
        } else if (name == "string-value") {
            stringValue = QString::fromUtf8(v);
            hasString = true;
        }
    }
    bool objects = false;
    // This runs even where an attribute gives the value, because it also brings the cursor to the
    // cell's end, which walkRows() relies on.
    const QString shown = readCellText(xml, objects);
    CellValue cell;
    if (type == "float" || type == "currency") {
        // The number comes from the attribute and not from the shown text, which may be rounded by
        // the cell's format.
        cell.text = cellformat::numberText(value);
    } else if (type == "percentage") {
        cell.text = cellformat::percentText(value);
    } else if (type == "date" || type == "time") {
        // The shown text comes first; the attribute's date or time stands in when the cell has no
        // paragraph text.
        cell.text = shown.isEmpty() ? (type == "date" ? dateValue : timeValue) : shown;
        cell.dateTime = !cell.text.isEmpty();
    } else if (type == "boolean") {
        cell.text = booleanValue == QLatin1String("true") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else {
        // hasString tells an empty string-value from a missing one: an empty one that is present
        // still wins over the paragraphs.
        cell.text = hasString ? stringValue : shown;
    }
    // An error's note takes the place of the one on objects, since a cell carries a single note.
    if (error && !cell.text.isEmpty())
        cell.note = texts::errorValue(cell.text);
    else if (objects)
        cell.note = texts::objectsLeftOut();
    return cell;
}

// Goes to the start of the document's table of this index; false when the
// document has none.
bool findTable(XmlPart &xml, int index)
{
    // Tables are counted from 0 in document order, as sheets() lists them. Those passed over are
    // skipped whole, so a table nested in one does not shift the count. For index 2 the first two
    // are skipped and the cursor stops on the start of the third.
    int seen = 0;
    while (xml.next()) {
        if (!xml.isStartElement())
            continue;
        const QByteArrayView name = xml.name();
        if (name == "table") {
            if (seen++ == index)
                return true;
            xml.skipElement();
        } else if (name == "automatic-styles" || name == "font-face-decls" || name == "scripts"
                   || name == "forms" || name == "named-expressions") {
            xml.skipElement();
        }
    }
    return false;
}

// The rows of the table whose start was the last token. Rows that hold
// something go to visit (false stops); the number of the last such row is
// returned.
template <typename Visit>
int walkRows(XmlPart &xml, SheetReadEnd &end, Visit visit)
{
    // One row object is used again for each row, so a visitor that wants to keep it must copy it.
    SheetRow row;
    qint64 rowNumber = 1;
    int lastFilled = 0;
    bool wideNoted = false, longNoted = false;
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QByteArrayView name = xml.name();
        if (name == "table-rows" || name == "table-header-rows" || name == "table-row-group") {
            // A group of rows is transparent: its rows are numbered on with the others, and its
            // end token lowers the depth again.
            ++depth;
            continue;
        }
        if (name != "table-row") {
            xml.skipElement(); // columns, shapes, forms, conditional formats ...
            continue;
        }
        // The repeat count has to be read here, before the inner loop moves the cursor off the
        // row's start token.
        const qint64 rows = repeated(xml, "number-rows-repeated");
        row.cells.clear();
        qint64 column = 0;
        while (xml.next()) {
            if (xml.isEndElement())
                break; // </table:table-row>
            if (!xml.isStartElement())
                continue;
            const bool covered = xml.name() == "covered-table-cell";
            if (!covered && xml.name() != "table-cell") {
                xml.skipElement();
                continue;
            }
            const qint64 columns = repeated(xml, "number-columns-repeated");
            if (covered) {
                xml.skipElement(); // what a merge hides is not shown
            } else {
                const CellValue value = readCell(xml);
                // An empty cell adds nothing however often it repeats; the column alone moves on.
                if (!value.text.isEmpty() || !value.note.isEmpty()) {
                    // With column 2 and a repeat of 3 the cell is put in columns 2, 3 and 4, and
                    // the next cell starts at 5.
                    for (qint64 c = column; c < column + columns; ++c) {
                        if (c >= maxSheetColumns) {
                            if (!wideNoted)
                                end.notes << texts::columnsBeyondLimit(maxSheetColumns);
                            wideNoted = true;
                            break;
                        }
                        row.cells.append({ int(c), value.text, value.dateTime, value.note });
                    }
                }
            }
            // Covered cells move the column too, or the cells after a merge would slide left. Past
            // the limit the exact column no longer matters, so it stops at one beyond.
            column = std::min<qint64>(column + columns, qint64(maxSheetColumns) + 1);
        }
        if (!xml.ok())
            break; // a row cut short by a failure is not given
        if (!row.cells.isEmpty()) {
            // A repeated row goes out once for each number it stands for, with the same cells: row
            // 5 repeated 3 times is visited as 5, 6 and 7.
            for (qint64 k = 0; k < rows; ++k) {
                if (rowNumber + k > maxSheetRows) {
                    if (!longNoted)
                        end.notes << texts::rowsBeyondLimit(maxSheetRows);
                    longNoted = true;
                    break;
                }
                row.number = int(rowNumber + k);
                // Set before the visit, so that a row on which the visitor stops still counts as
                // the last one.
                lastFilled = row.number;
                if (!visit(row))
                    return lastFilled;
            }
        }
        // Rows without content cost this one step, so a long empty tail is not looped over.
        rowNumber = std::min<qint64>(rowNumber + rows, qint64(maxSheetRows) + 1);
    }
    return lastFilled;
}

} // namespace

OdsReader::OdsReader(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits)
    : m_bytes(bytes), m_fileName(fileName)
{
    // The zip reader is given the member, not the parameter. m_bytes is declared before m_zip, so
    // it is destroyed after it and outlives it.
    m_zip = std::make_unique<ZipReader>(m_bytes, fileName, limits);
    if (!m_zip->contains(contentPart))
        throw Error(texts::notASpreadsheet(fileName));
}

OdsReader::~OdsReader() = default;

QList<SheetInfo> OdsReader::sheets()
{
    // The list is kept after a complete pass alone; a call that throws stores nothing, and the
    // next one reads again.
    if (m_sheets)
        return *m_sheets;
    QList<SheetInfo> sheets;
    XmlPart xml(*m_zip, contentPart);
    while (xml.next()) {
        if (!xml.isStartElement())
            continue;
        const QByteArrayView name = xml.name();
        if (name == "table") {
            SheetInfo info;
            info.name = QString::fromUtf8(xml.attribute("name"));
            // Only passed over: the rows' extent is not worth reading each
            // cell for (the file does not say it).
            xml.skipElement();
            sheets.append(info);
        } else if (name == "automatic-styles" || name == "font-face-decls" || name == "scripts") {
            xml.skipElement();
        }
    }
    // Without this check a part that breaks off would give a shortened list as if it were the
    // whole.
    if (!xml.complete())
        throw Error(xml.failure());
    m_sheets = sheets;
    return sheets;
}

SheetReadEnd OdsReader::readRows(int sheet, const RowVisitor &visit)
{
    SheetReadEnd end;
    XmlPart xml(*m_zip, contentPart);
    if (sheet < 0 || !findTable(xml, sheet)) {
        // A failed parse is reported before a missing sheet, because the table may lie beyond the
        // break.
        if (!xml.failure().isEmpty() && !xml.complete())
            throw Error(xml.failure());
        throw Error(texts::noSuchSheet(sheet));
    }
    // The visitor's false is recorded in end.stopped, which tells a wanted stop from the end of
    // the table.
    walkRows(xml, end, [&](const SheetRow &row) {
        if (!visit(row)) {
            end.stopped = true;
            return false;
        }
        return true;
    });
    // After a stop the rest of the part is unread, so nothing is said about its state.
    if (!end.stopped)
        end.failure = xml.failure();
    return end;
}

} // namespace tk::files
