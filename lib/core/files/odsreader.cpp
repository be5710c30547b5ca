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

bool isDrawing(const QXmlStreamReader &r)
{
    return r.namespaceUri().contains(u":drawing:") || r.namespaceUri().contains(u":chart:");
}

qint64 repeated(const QXmlStreamReader &r, QLatin1String attribute)
{
    bool ok = false;
    const qint64 n = r.attributes().value(QLatin1String("urn:oasis:names:tc:opendocument:xmlns:table:1.0"), attribute)
                             .toLongLong(&ok);
    return ok && n > 1 ? n : 1;
}

// One paragraph's text (text:p, text:h) up to its end, white space as
// OpenDocument reads it: tabs and line breaks in the XML count as blanks, a
// run of blanks as one, a blank at the start is dropped; text:s, text:tab
// and text:line-break stand for themselves.
void readParagraph(XmlPart &xml, QString &out, bool &objects)
{
    QXmlStreamReader &r = xml.xml();
    bool afterBlank = true;
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (r.isCharacters()) {
            for (QChar c : r.text()) {
                if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
                    if (!afterBlank)
                        out += u' ';
                    afterBlank = true;
                } else {
                    out += c;
                    afterBlank = false;
                }
            }
        } else if (r.isStartElement()) {
            const QStringView name = r.name();
            if (name == u"s") {
                bool ok = false;
                const qint64 c = r.attributes().value(QLatin1String("urn:oasis:names:tc:opendocument:xmlns:text:1.0"), QLatin1String("c"))
                                         .toLongLong(&ok);
                const qint64 n = std::min<qint64>(ok && c > 0 ? c : 1, maxCellText - out.size());
                if (n > 0)
                    out += QString(qsizetype(n), u' ');
                afterBlank = false;
                xml.skipElement();
            } else if (name == u"tab") {
                out += u'\t';
                afterBlank = false;
                xml.skipElement();
            } else if (name == u"line-break") {
                out += QStringLiteral("\r\n");
                afterBlank = false;
                xml.skipElement();
            } else if (name == u"annotation" || name == u"note" || name == u"ruby-text"
                       || name == u"tracked-changes") {
                xml.skipElement();
            } else if (isDrawing(r)) {
                objects = true;
                xml.skipElement();
            } else {
                ++depth; // a span, a link ...: its text counts
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
}

// A cell's paragraphs up to its end, joined by CR LF.
QString readCellText(XmlPart &xml, bool &objects)
{
    QXmlStreamReader &r = xml.xml();
    QString text;
    int paragraphs = 0;
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (r.isStartElement()) {
            const QStringView name = r.name();
            if (name == u"p" || name == u"h") {
                if (paragraphs++ > 0)
                    text += QStringLiteral("\r\n");
                readParagraph(xml, text, objects);
            } else if (name == u"annotation") {
                xml.skipElement();
            } else if (isDrawing(r)) {
                objects = true;
                xml.skipElement();
            } else {
                ++depth; // a list and its items
            }
        } else if (r.isEndElement()) {
            --depth;
        }
    }
    return text;
}

struct CellValue
{
    QString text;
    bool dateTime = false;
    QString note;
};

// The cell whose start was the last token, read to its end.
CellValue readCell(XmlPart &xml)
{
    QXmlStreamReader &r = xml.xml();
    QString type, value, dateValue, timeValue, booleanValue, stringValue;
    bool hasString = false, error = false;
    const QXmlStreamAttributes attributes = r.attributes();
    for (const QXmlStreamAttribute &a : attributes) {
        const QStringView name = a.name();
        if (name == u"value-type") {
            if (a.namespaceUri().contains(u"calcext"))
                error = a.value() == u"error";
            else
                type = a.value().toString();
        } else if (name == u"value") {
            value = a.value().toString();
        } else if (name == u"date-value") {
            dateValue = a.value().toString();
        } else if (name == u"time-value") {
            timeValue = a.value().toString();
        } else if (name == u"boolean-value") {
            booleanValue = a.value().toString();
        } else if (name == u"string-value") {
            stringValue = a.value().toString();
            hasString = true;
        }
    }
    bool objects = false;
    const QString shown = readCellText(xml, objects);
    CellValue cell;
    if (type == u"float" || type == u"currency") {
        cell.text = cellformat::numberText(value);
    } else if (type == u"percentage") {
        cell.text = cellformat::percentText(value);
    } else if (type == u"date" || type == u"time") {
        cell.text = shown.isEmpty() ? (type == u"date" ? dateValue : timeValue) : shown;
        cell.dateTime = !cell.text.isEmpty();
    } else if (type == u"boolean") {
        cell.text = booleanValue == u"true" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    } else {
        cell.text = hasString ? stringValue : shown;
    }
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
    QXmlStreamReader &r = xml.xml();
    int seen = 0;
    while (xml.next()) {
        if (!r.isStartElement())
            continue;
        const QStringView name = r.name();
        if (name == u"table") {
            if (seen++ == index)
                return true;
            xml.skipElement();
        } else if (name == u"automatic-styles" || name == u"font-face-decls" || name == u"scripts"
                   || name == u"forms" || name == u"named-expressions") {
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
    QXmlStreamReader &r = xml.xml();
    SheetRow row;
    qint64 rowNumber = 1;
    int lastFilled = 0;
    bool wideNoted = false, longNoted = false;
    int depth = 1;
    while (depth > 0 && xml.next()) {
        if (r.isEndElement()) {
            --depth;
            continue;
        }
        if (!r.isStartElement())
            continue;
        const QStringView name = r.name();
        if (name == u"table-rows" || name == u"table-header-rows" || name == u"table-row-group") {
            ++depth;
            continue;
        }
        if (name != u"table-row") {
            xml.skipElement(); // columns, shapes, forms, conditional formats ...
            continue;
        }
        const qint64 rows = repeated(r, QLatin1String("number-rows-repeated"));
        row.cells.clear();
        qint64 column = 0;
        while (xml.next()) {
            if (r.isEndElement())
                break; // </table:table-row>
            if (!r.isStartElement())
                continue;
            const bool covered = r.name() == u"covered-table-cell";
            if (!covered && r.name() != u"table-cell") {
                xml.skipElement();
                continue;
            }
            const qint64 columns = repeated(r, QLatin1String("number-columns-repeated"));
            if (covered) {
                xml.skipElement(); // what a merge hides is not shown
            } else {
                const CellValue value = readCell(xml);
                if (!value.text.isEmpty() || !value.note.isEmpty()) {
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
            column = std::min<qint64>(column + columns, qint64(maxSheetColumns) + 1);
        }
        if (!xml.ok())
            break; // a row cut short by a failure is not given
        if (!row.cells.isEmpty()) {
            for (qint64 k = 0; k < rows; ++k) {
                if (rowNumber + k > maxSheetRows) {
                    if (!longNoted)
                        end.notes << texts::rowsBeyondLimit(maxSheetRows);
                    longNoted = true;
                    break;
                }
                row.number = int(rowNumber + k);
                lastFilled = row.number;
                if (!visit(row))
                    return lastFilled;
            }
        }
        rowNumber = std::min<qint64>(rowNumber + rows, qint64(maxSheetRows) + 1);
    }
    return lastFilled;
}

} // namespace

OdsReader::OdsReader(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits)
    : m_bytes(bytes), m_fileName(fileName)
{
    m_zip = std::make_unique<ZipReader>(m_bytes, fileName, limits);
    if (!m_zip->contains(contentPart))
        throw Error(texts::notASpreadsheet(fileName));
}

OdsReader::~OdsReader() = default;

QList<SheetInfo> OdsReader::sheets()
{
    if (m_sheets)
        return *m_sheets;
    QList<SheetInfo> sheets;
    XmlPart xml(*m_zip, contentPart);
    QXmlStreamReader &r = xml.xml();
    while (xml.next()) {
        if (!r.isStartElement())
            continue;
        const QStringView name = r.name();
        if (name == u"table") {
            SheetInfo info;
            info.name = r.attributes().value(QLatin1String("urn:oasis:names:tc:opendocument:xmlns:table:1.0"), QLatin1String("name"))
                                .toString();
            // The last row that holds something.
            SheetReadEnd unused;
            info.rowCountHint = walkRows(xml, unused, [](const SheetRow &) { return true; });
            sheets.append(info);
        } else if (name == u"automatic-styles" || name == u"font-face-decls" || name == u"scripts") {
            xml.skipElement();
        }
    }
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
        if (!xml.failure().isEmpty() && !xml.complete())
            throw Error(xml.failure());
        throw Error(texts::noSuchSheet(sheet));
    }
    walkRows(xml, end, [&](const SheetRow &row) {
        if (!visit(row)) {
            end.stopped = true;
            return false;
        }
        return true;
    });
    if (!end.stopped)
        end.failure = xml.failure();
    return end;
}

} // namespace tk::files
