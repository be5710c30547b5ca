/*
 * Writes a one-sheet .xlsx workbook cell by cell into memory and packs it as a zip. Cells go left
 * to right and rows top to bottom: a written cell adds XML to m_sheet at the current row and
 * column, while a text goes into m_strings when first met and its cell holds only its index there.
 * Values that are no plain decimal or percentage fall back to text. finish() comes last: it closes
 * the sheet, wraps the strings with their counts and adds the fixed parts, whose ids, paths and
 * style order must agree. tableWorkbook() drives the whole sequence for a table.
 */
#include "files/xlsxwriter.h"

#include "columns.h"
#include "files/sheetsource.h"
#include "files/zipcontainer.h"

#include <QBuffer>
#include <QXmlStreamWriter>

namespace tk::files {

namespace {

const QString mainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString relNs =
        QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString packageRelNs =
        QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");

// The cell formats of styles.xml, by their index.
enum Style { General = 0, Percent = 1, Text = 2 };

// The part names here must match the paths finish() gives to the zip. A new part needs its own
// Override, since the default for "xml" is only the plain application/xml.
QByteArray contentTypes()
{
    return QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
            "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>"
            "</Types>");
}

QByteArray packageRels()
{
    return QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
            "</Relationships>");
}

QByteArray workbookRels()
{
    // Targets are relative to xl/, the folder of the workbook part. rId1 is the id that workbook()
    // puts on its sheet element, so the two must change together.
    return QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "</Relationships>");
}

// General, a percentage with one decimal, text.
QByteArray styles()
{
    // The xf entries of cellXfs stand in the order of the Style enum, because a cell's "s"
    // attribute is an index into them: 0 is General, 1 uses the custom format 164 declared above
    // it, 2 uses the built-in text format 49. A new style goes at the end of both, and the count
    // attributes must follow.
    return QByteArrayLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.0%\"/></numFmts>"
            "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
            "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
            "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
            "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
            "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
            "<cellXfs count=\"3\">"
            "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
            "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
            "<xf numFmtId=\"49\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>"
            "</cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
            "</styleSheet>");
}

QByteArray workbook(const QString &sheetName)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    // Namespaces declared before any element is open land on the next one started, so both end up
    // on the workbook element and the id below can be written with the prefix r.
    xml.writeDefaultNamespace(mainNs);
    xml.writeNamespace(relNs, QStringLiteral("r"));
    xml.writeStartElement(mainNs, QStringLiteral("workbook"));
    xml.writeStartElement(mainNs, QStringLiteral("sheets"));
    xml.writeEmptyElement(mainNs, QStringLiteral("sheet"));
    xml.writeAttribute(QStringLiteral("name"), sheetName);
    xml.writeAttribute(QStringLiteral("sheetId"), QStringLiteral("1"));
    xml.writeAttribute(relNs, QStringLiteral("id"), QStringLiteral("rId1"));
    // Closes the elements still open, sheets and workbook.
    xml.writeEndDocument();
    return bytes;
}

// Accepts an optional minus, digits, and a point only with digits after it: "-12.5" and ".5" pass,
// while "5.", "+5", "1e3", "-" and an empty string do not. The limit of 15 counts leading zeros
// and the fraction too.
bool isDecimal(QStringView s)
{
    qsizetype i = 0, digits = 0;
    if (i < s.size() && s[i] == u'-')
        ++i;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
        ++i, ++digits;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        qsizetype fraction = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9')
            ++i, ++fraction;
        if (fraction == 0)
            return false;
        digits += fraction;
    }
    // Digits beyond 15 would not survive a double.
    return digits > 0 && digits <= 15 && i == s.size();
}

// "28.8%" as "0.288": the point moved two places, exactly.
std::optional<QString> percentValue(QStringView shown)
{
    if (!shown.endsWith(u'%'))
        return std::nullopt;
    QStringView number = shown.chopped(1);
    if (!isDecimal(number))
        return std::nullopt;
    // The sign is set aside so that the zeros padded below come after it and not before it.
    const bool negative = number.startsWith(u'-');
    if (negative)
        number = number.sliced(1);
    const qsizetype point = number.indexOf(u'.');
    QString whole = (point < 0 ? number : number.first(point)).toString();
    QString fraction = point < 0 ? QString() : number.sliced(point + 1).toString();
    // At least two whole digits are needed for the move: "5%" becomes "05", which gives the
    // fraction "05" and in the end "0.05".
    while (whole.size() < 2)
        whole.prepend(u'0');
    // The last two whole digits become the first two of the fraction: "28.8" has whole "28" and
    // fraction "8", which turn into an empty whole part and "288".
    fraction.prepend(whole.right(2));
    whole.chop(2);
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // Zeros at the end carry no value: "100%" arrives here as whole "1" and fraction "00", and
    // leaves as "1" without a point.
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString value = (negative ? QStringLiteral("-") : QString()) + whole;
    if (!fraction.isEmpty())
        value += u'.' + fraction;
    return value;
}

} // namespace

// Walks the text by UTF-16 units and escapes one unit at a time, as _x, four hex digits and an
// underscore. XML's own escaping of < and & is not done here but by writeCharacters in
// writeText().
QString escapeXlsxText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        bool escape = false;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
            // CR LF as Excel writes it: the CR escaped, the LF as it is.
            out += QStringLiteral("_x000D_\n");
            // The LF has been written with its CR, so the loop must not meet it again as a lone
            // LF.
            ++i;
            continue;
        }
        if (c < 0x20 && c != u'\t') {
            // A lone CR or LF too, which the reading would make CR LF.
            escape = true;
        } else if (c == 0xFFFE || c == 0xFFFF) {
            // XML 1.0 allows neither of these two characters, not even as a character reference.
            escape = true;
        } else if (QChar::isHighSurrogate(c)) {
            // A proper pair is one character beyond U+FFFF and goes through whole. Only a half
            // without its partner is escaped, for example U+D83D alone as _xD83D_.
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                out += text[i];
                out += text[++i];
                continue;
            }
            escape = true;
        } else if (QChar::isLowSurrogate(c)) {
            escape = true;
        } else if (c == u'_' && i + 5 < n && text[i + 1] == u'x') {
            // A literal _xHHHH_ keeps its underscore as an escape of its own;
            // so does _xHHHH without its closing underscore, which an escape
            // written right after it would give.
            bool hex = true;
            for (qsizetype k = i + 2; k < i + 6; ++k) {
                const char16_t h = text[k].unicode();
                hex = hex && ((h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F'));
            }
            // Only the underscore is replaced: "_x0041_" becomes "_x005F_x0041_", its remaining
            // characters copied as they are. In "_x0041_x0042_" the middle underscore starts a
            // second match and is escaped as well.
            escape = hex;
        }
        // The number is padded to four digits and only it is made upper case; the "x" before it
        // stays small.
        if (escape)
            out += QStringLiteral("_x") + QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper()
                    + u'_';
        else
            out += text[i];
    }
    return out;
}

QString sheetNameFor(const QString &name)
{
    QString out;
    for (QChar c : name)
        out += QStringView(u"\\/?*[]:").contains(c) || c.unicode() < 0x20 ? QChar(u'_') : c;
    // The cut comes before the apostrophe checks, since it can leave an apostrophe from the middle
    // of the name at its end.
    out = out.left(31);
    // A name may not begin or end with an apostrophe.
    if (out.startsWith(u'\''))
        out[0] = u'_';
    if (out.endsWith(u'\''))
        out[out.size() - 1] = u'_';
    // Blanks are trimmed only for this test; any other name keeps the blanks at its ends.
    return out.trimmed().isEmpty() ? QStringLiteral("Sheet1") : out;
}

// Leaves worksheet and sheetData open for the rows; finish() closes them. Both stream writers hold
// the addresses of this object's byte arrays, which is one reason it cannot be copied.
XlsxWriter::XlsxWriter(const QString &sheetName) : m_sheetName(sheetNameFor(sheetName))
{
    m_xml = std::make_unique<QXmlStreamWriter>(&m_sheet);
    m_xml->writeStartDocument(QStringLiteral("1.0"), true);
    m_xml->writeDefaultNamespace(mainNs);
    m_xml->writeStartElement(mainNs, QStringLiteral("worksheet"));
    m_xml->writeStartElement(mainNs, QStringLiteral("sheetData"));
    // No document start or root element here: the root carries counts known only at the end, so
    // finish() writes it around these items.
    m_stringsXml = std::make_unique<QXmlStreamWriter>(&m_strings);
}

// Defined here because the header only declares QXmlStreamWriter, and deleting it through
// unique_ptr needs the full type.
XlsxWriter::~XlsxWriter() = default;

// Opens a cell and moves the column on; the caller writes the value and closes the element. A null
// type leaves out "t", which makes the cell a number.
void XlsxWriter::startCell(const char *type, int style)
{
    // The row element starts with its first written cell, so a row of nothing but skipped cells
    // leaves no XML.
    if (!m_rowOpen) {
        m_xml->writeStartElement(QStringLiteral("row"));
        m_xml->writeAttribute(QStringLiteral("r"), QString::number(m_row + 1));
        m_rowOpen = true;
    }
    m_xml->writeStartElement(QStringLiteral("c"));
    // The reference states the cell's place, so skipped columns need no empty cells between.
    m_xml->writeAttribute(QStringLiteral("r"), columnLetters(m_column) + QString::number(m_row + 1));
    if (style != General)
        m_xml->writeAttribute(QStringLiteral("s"), QString::number(style));
    if (type)
        m_xml->writeAttribute(QStringLiteral("t"), QLatin1String(type));
    ++m_column;
}

// The value must not be empty, as front() and back() are read below; text() turns empty values
// away first.
void XlsxWriter::writeText(QStringView value)
{
    const QString text = value.toString();
    auto known = m_stringIndex.constFind(text);
    if (known == m_stringIndex.cend()) {
        // The size before the insertion is the new text's index, equal to its item's position in
        // m_strings. Items must therefore only be appended, one for each new key. The texts A, B,
        // A get 0, 1, 0.
        known = m_stringIndex.insert(text, int(m_stringIndex.size()));
        m_stringsXml->writeStartElement(QStringLiteral("si"));
        m_stringsXml->writeStartElement(QStringLiteral("t"));
        // Blanks at either end are kept only where the text says so.
        const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
        if (blank(value.front()) || blank(value.back()))
            m_stringsXml->writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        m_stringsXml->writeCharacters(escapeXlsxText(value));
        m_stringsXml->writeEndElement();
        m_stringsXml->writeEndElement();
    }
    // Counts each text cell, repeats included: A, B, A makes three uses of two distinct texts, the
    // two counts finish() writes.
    ++m_stringUses;
    startCell("s", Text);
    m_xml->writeTextElement(QStringLiteral("v"), QString::number(*known));
    m_xml->writeEndElement();
}

void XlsxWriter::text(QStringView value)
{
    if (value.isEmpty()) {
        skip();
        return;
    }
    writeText(value);
}

// Takes the digits over as they stand, with no conversion through a double. A 16-digit id fails
// isDecimal() and so stays exact as text; an empty value ends in text() as a skipped cell.
void XlsxWriter::number(QStringView decimal)
{
    if (!isDecimal(decimal)) {
        text(decimal);
        return;
    }
    startCell(nullptr, General);
    m_xml->writeTextElement(QStringLiteral("v"), decimal.toString());
    m_xml->writeEndElement();
}

// Expects the percentage as shown, with its sign: "28.8%" is stored as 0.288 in the Percent style.
// A value without "%" is written as text.
void XlsxWriter::percent(QStringView shown)
{
    const std::optional<QString> value = percentValue(shown);
    if (!value) {
        text(shown);
        return;
    }
    startCell(nullptr, Percent);
    m_xml->writeTextElement(QStringLiteral("v"), *value);
    m_xml->writeEndElement();
}

void XlsxWriter::skip()
{
    ++m_column;
}

// A row without cells still uses up its number, so the next row's reference leaves a gap and the
// blank row shows in the sheet.
void XlsxWriter::endRow()
{
    if (m_rowOpen)
        m_xml->writeEndElement();
    m_rowOpen = false;
    ++m_row;
    m_column = 0;
}

QByteArray XlsxWriter::finish()
{
    // A last row not ended by the caller is closed here, since the document's end must not leave
    // m_rowOpen set.
    if (m_rowOpen)
        endRow();
    // Closes sheetData and worksheet, which must happen before m_sheet is handed to the zip.
    m_xml->writeEndDocument();
    ZipWriter zip;
    zip.add(QStringLiteral("[Content_Types].xml"), contentTypes());
    zip.add(QStringLiteral("_rels/.rels"), packageRels());
    zip.add(QStringLiteral("xl/workbook.xml"), workbook(m_sheetName));
    zip.add(QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels());
    zip.add(QStringLiteral("xl/styles.xml"), styles());
    zip.add(QStringLiteral("xl/worksheets/sheet1.xml"), std::move(m_sheet));
    m_sheet = QByteArray();
    // The items in m_strings declare no namespace of their own; they take the default one from the
    // sst element put around them here.
    zip.add(QStringLiteral("xl/sharedStrings.xml"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" + mainNs.toUtf8()
                    + "\" count=\"" + QByteArray::number(m_stringUses) + "\" uniqueCount=\""
                    + QByteArray::number(m_stringIndex.size()) + "\">" + m_strings + "</sst>");
    m_strings = QByteArray();
    m_stringIndex.clear();
    return zip.finish();
}

// -------------------------------------------------------------- a table

QByteArray tableWorkbook(const QString &sheetName, const QList<TableColumn> &columns, int rows,
                         const std::function<QString(int row, int column)> &text)
{
    // With rows at 0 the workbook holds just the titles. The callback is asked once for each cell,
    // row by row, with both indexes from 0 and the title row not counted.
    XlsxWriter out(sheetName);
    for (const TableColumn &c : columns)
        out.text(c.title);
    out.endRow();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns.size(); ++c) {
            const QString value = text(r, c);
            switch (columns.at(c).kind) {
            case ColumnKind::Text: out.text(value); break;
            case ColumnKind::Number: out.number(value); break;
            case ColumnKind::Percent: out.percent(value); break;
            }
        }
        out.endRow();
    }
    return out.finish();
}

QList<TableColumn> resultColumns()
{
    // A column's place in this list is the column index tableWorkbook() passes to its callback, so
    // with this list column 4 must yield the percentage.
    return { { col::name, ColumnKind::Text },    { col::size, ColumnKind::Number },
             { col::right, ColumnKind::Number }, { col::wrong, ColumnKind::Number },
             { QStringLiteral("正确率"), ColumnKind::Percent }, { col::time, ColumnKind::Text } };
}

} // namespace tk::files
