/*
 * Turns the bytes of a delimited text into one sheet of rows, and tells whether such bytes are an
 * exchange file. The TextSheet constructor settles the encoding, decodes the text up to its first
 * NUL and picks the separator; readRows then cuts the stored text into records with a RecordParser
 * and hands the rows that hold something to the visitor. detectSeparator runs the same parser over
 * a sample for each candidate, so both treat quotes alike. The parser counts the lines, and its
 * count becomes the row numbers. isExchangeFile stands apart and looks at the header line alone.
 */
#include "files/textsheet.h"

#include "columns.h"
#include "errors.h"
#include "files/columnmapping.h"
#include "files/exchange.h"
#include "files/textcodec.h"
#include "files/texts.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <climits>

namespace tk::files {

namespace {

bool startsWith(const QByteArray &bytes, const char *mark)
{
    return bytes.startsWith(QByteArrayView(mark));
}

// Gives 0 unless the bytes start with the mark of this very encoding: bytes starting FF FE but
// read as UTF-8 lose nothing here.
qsizetype markSize(const QByteArray &bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return startsWith(bytes, "\xEF\xBB\xBF") ? 3 : 0;
    case TextEncoding::Utf16LE: return startsWith(bytes, "\xFF\xFE") ? 2 : 0;
    case TextEncoding::Utf16BE: return startsWith(bytes, "\xFE\xFF") ? 2 : 0;
    case TextEncoding::Legacy: return 0;
    }
    return 0;
}

textcodec::Encoding codecOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return textcodec::Encoding::Utf8;
    case TextEncoding::Utf16LE: return textcodec::Encoding::Utf16LE;
    case TextEncoding::Utf16BE: return textcodec::Encoding::Utf16BE;
    case TextEncoding::Legacy: return textcodec::Encoding::Legacy;
    }
    return textcodec::Encoding::Utf8;
}

bool isBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// One record of the text: its first line and its fields, the quoting
// removed.
struct Record
{
    int line = 0;
    QList<QString> fields;
    bool unclosedQuote = false;
};

class RecordParser
{
public:
    // Keeps a view, not a copy: the text must outlive the parser.
    RecordParser(QStringView text, QChar separator) : m_text(text), m_separator(separator) { }

    // The position is below n at each turn of the loop: checked here for the first field, and
    // after a separator for the next. On return it stands at the start of the next record or at
    // the end of the text.
    bool next(Record &record)
    {
        const qsizetype n = m_text.size();
        if (m_at >= n)
            return false;
        record.line = m_line;
        record.fields.clear();
        record.unclosedQuote = false;
        for (;;) {
            QString field;
            if (m_text[m_at] == u'"') {
                record.unclosedQuote = !quoted(field) || record.unclosedQuote;
                const qsizetype end = plainEnd();
                // "ab"cd,e gives the fields abcd and e. After a quote that never closes the
                // position is already n, and this adds nothing.
                field += m_text.sliced(m_at, end - m_at); // text after the closing quote
                m_at = end;
            } else {
                // Quotes count only at the start of a field: ab"c,d gives ab"c and d.
                const qsizetype end = plainEnd();
                field = m_text.sliced(m_at, end - m_at).toString();
                m_at = end;
            }
            record.fields.append(std::move(field));
            if (m_at < n && m_text[m_at] == m_separator) {
                ++m_at;
                // A separator at the very end still opens a field: "a," gives two, the second
                // empty. Without this return the loop would read past the text.
                if (m_at == n) {
                    record.fields.append(QString());
                    return true;
                }
                continue;
            }
            skipBreak();
            return true;
        }
    }

    int line() const { return m_line; }

private:
    // Where the plain text from here ends: at the separator, a line break or
    // the end.
    qsizetype plainEnd() const
    {
        const char16_t *const begin = m_text.utf16();
        const char16_t *p = begin + m_at;
        const char16_t *const end = begin + m_text.size();
        const char16_t sep = m_separator.unicode();
        while (p != end && *p != sep && *p != u'\r' && *p != u'\n')
            ++p;
        return p - begin;
    }

    // CR LF is one break, and so is a CR or LF alone. At the end of the text nothing moves.
    void skipBreak()
    {
        const qsizetype n = m_text.size();
        if (m_at < n && isBreak(m_text[m_at])) {
            if (m_text[m_at] == u'\r' && m_at + 1 < n && m_text[m_at + 1] == u'\n')
                ++m_at;
            ++m_at;
            ++m_line;
        }
    }

    // A quoted field from its opening quote at m_at; false when it never
    // closes (it then runs to the end).
    bool quoted(QString &field)
    {
        const qsizetype n = m_text.size();
        ++m_at;
        for (;;) {
            qsizetype p = m_at;
            while (p < n && m_text[p] != u'"' && !isBreak(m_text[p]))
                ++p;
            field += m_text.sliced(m_at, p - m_at);
            m_at = p;
            if (p == n)
                return false;
            if (isBreak(m_text[p])) {
                // However the break was written, the field gets CR LF. skipBreak() also counts the
                // line, so records after a field of several lines keep the right number.
                field += QStringLiteral("\r\n");
                skipBreak();
                continue;
            }
            // A doubled quote stands for one: "a""b" gives a"b. A single one closes the field.
            if (p + 1 < n && m_text[p + 1] == u'"') {
                field += u'"';
                m_at = p + 2;
                continue;
            }
            m_at = p + 1;
            return true;
        }
    }

    QStringView m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    int m_line = 1;
};

} // namespace

QString textEncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return QStringLiteral("UTF-8");
    case TextEncoding::Utf16LE: return QStringLiteral("UTF-16 LE");
    case TextEncoding::Utf16BE: return QStringLiteral("UTF-16 BE");
    case TextEncoding::Legacy: {
        const QString name = QString::fromLatin1(textcodec::legacyName());
        return name.compare(QLatin1String("GB18030"), Qt::CaseInsensitive) == 0
                ? QStringLiteral("GB18030")
                : name;
    }
    }
    return QString();
}

TextEncoding detectEncoding(const QByteArray &bytes)
{
    if (startsWith(bytes, "\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (startsWith(bytes, "\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (startsWith(bytes, "\xFE\xFF"))
        return TextEncoding::Utf16BE;
    // The text ends at its first NUL, so bytes after it have no say. Empty and plain ASCII input
    // is valid UTF-8 and never reaches the legacy encoding.
    const qsizetype nul = bytes.indexOf('\0');
    const QByteArrayView text = nul < 0 ? QByteArrayView(bytes) : QByteArrayView(bytes).first(nul);
    return text.isValidUtf8() ? TextEncoding::Utf8 : TextEncoding::Legacy;
}

QChar detectSeparator(QStringView text)
{
    constexpr int sampled = 50;
    const std::array<QChar, 4> candidates{ u'\t', u',', u';', u'|' };
    QChar best = u',';
    int bestCount = 0, bestFields = 0;
    for (QChar separator : candidates) {
        RecordParser parser(text, separator);
        Record record;
        QList<int> counts;
        while (counts.size() < sampled && parser.next(record)) {
            if (record.fields.size() == 1 && record.fields.first().isEmpty())
                continue; // an empty line says nothing
            counts.append(int(record.fields.size()));
        }
        // The most frequent number of fields, and how often it comes.
        std::sort(counts.begin(), counts.end());
        // Equal counts stand together once sorted, so each run is one number of fields. Counts 1,
        // 3, 3, 3, 5 give modeFields 3 and modeCount 3.
        int modeFields = 0, modeCount = 0;
        for (qsizetype i = 0; i < counts.size();) {
            qsizetype j = i;
            while (j < counts.size() && counts[j] == counts[i])
                ++j;
            // Records of one field were not cut by this separator and do not speak for it. Between
            // two runs of equal length the larger number of fields wins.
            if (counts[i] > 1 && (j - i > modeCount || (j - i == modeCount && counts[i] > modeFields))) {
                modeCount = int(j - i);
                modeFields = counts[i];
            }
            i = j;
        }
        // Strict comparisons leave the earlier candidate in place on a full tie. Tab with 3
        // records of 2 fields loses to comma with 3 records of 4.
        if (modeCount > bestCount || (modeCount == bestCount && modeCount > 0 && modeFields > bestFields)) {
            best = separator;
            bestCount = modeCount;
            bestFields = modeFields;
        }
    }
    return best;
}

TextSheet::TextSheet(const QByteArray &bytes, const TextOptions &options)
{
    const TextEncoding detected = detectEncoding(bytes);
    m_encoding = options.encoding.value_or(detected);
    qsizetype decodedBytes = 0;
    if (!options.encoding) {
        // The exchange file's own reading, mark, UTF-8 check and all.
        m_text = exchange::decode(bytes);
        decodedBytes = bytes.size() - markSize(bytes, m_encoding);
    } else {
        const qsizetype mark = markSize(bytes, m_encoding);
        const QByteArrayView body = QByteArrayView(bytes).sliced(mark);
        // A text that cannot be decoded in the chosen encoding becomes an empty one; nothing is
        // thrown.
        m_text = textcodec::decode(codecOf(m_encoding), body, false).value_or(QString());
        decodedBytes = body.size();
        const qsizetype nul = m_text.indexOf(QChar(0));
        if (nul >= 0)
            m_text.truncate(nul);
    }
    // Did a NUL end the text early?
    const bool wide = m_encoding == TextEncoding::Utf16LE || m_encoding == TextEncoding::Utf16BE;
    // UTF-16 has zero bytes in ordinary characters, so there the length tells: 20 bytes after the
    // mark make 10 units, and a text of 6 was cut. In the other encodings a zero byte is the NUL
    // itself.
    const bool cut = wide ? m_text.size() < decodedBytes / 2
                          : QByteArrayView(bytes).sliced(bytes.size() - decodedBytes).contains('\0');
    // At least 1, since 0 means that no NUL was met, even when the text is cut at its very start.
    if (cut)
        m_nulLine = int(std::max<qsizetype>(exchange::lineCount(m_text), 1));
    m_separator = options.separator.value_or(detectSeparator(m_text));
}

QList<SheetInfo> TextSheet::sheets()
{
    SheetInfo info;
    // Only a hint: a quoted field may span several lines, and empty records give no row.
    info.rowCountHint = int(std::min<qsizetype>(exchange::lineCount(m_text), INT_MAX));
    return { info };
}

// Each call parses the stored text from its start, so a sheet can be read again. A row's number is
// the line its record begins on, so numbers may jump.
SheetReadEnd TextSheet::readRows(int sheet, const RowVisitor &visit)
{
    if (sheet != 0)
        throw Error(texts::noSuchSheet(sheet));
    SheetReadEnd end;
    RecordParser parser(m_text, m_separator);
    Record record;
    SheetRow row;
    bool wideNoted = false;
    while (parser.next(record)) {
        if (record.unclosedQuote)
            end.notes << texts::unclosedQuote(record.line);
        row.number = record.line;
        row.cells.clear();
        const qsizetype fields = record.fields.size();
        for (qsizetype f = 0; f < fields; ++f) {
            // Empty fields give no cell, but the others keep their place: a,,c gives columns 0 and
            // 2. Standing before the limit check, this also lets trailing empty fields pass
            // without a note.
            if (record.fields[f].isEmpty())
                continue;
            if (f >= maxSheetColumns) {
                if (!wideNoted)
                    end.notes << texts::columnsBeyondLimit(maxSheetColumns);
                wideNoted = true;
                break;
            }
            SheetCell cell;
            cell.column = int(f);
            cell.text = std::move(record.fields[f]);
            row.cells.append(std::move(cell));
        }
        if (row.cells.isEmpty())
            continue;
        if (!visit(row)) {
            end.stopped = true;
            return end;
        }
    }
    // Reached only when the visitor took all rows; a stopped reading does not mention the NUL.
    if (m_nulLine > 0)
        end.notes << texts::endsAtNul(m_nulLine);
    return end;
}

bool isExchangeFile(const QByteArray &bytes)
{
    // The first line is all that counts: decoded up to its end, so that a
    // large file is not decoded whole, nor a piece of one cut inside a
    // character.
    const qsizetype lf = bytes.indexOf('\n');
    const QString text = exchange::decode(lf < 0 ? bytes : bytes.first(lf + 1));
    // Up to 64 names: a header of more is no header the export writes.
    const QStringList fields = exchange::leadingFields(
            exchange::splitLineViews(QStringView(text).first(std::min<qsizetype>(text.size(), 4096)))
                    .value(0),
            64);
    // Indexed below up to exchange::questionFields, so it must hold at least that many names, in
    // the order of the header.
    const QString names[] = { col::id, col::text, col::answer, col::a,
                              col::b, col::c, col::d };
    if (fields.size() < exchange::questionFields)
        return false;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QStringView name = QStringView(fields[i]).trimmed();
        // The length check keeps a lone quote from counting as both ends, which would ask for a
        // slice of negative length.
        if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
            name = name.sliced(1, name.size() - 2).trimmed();
        // The leading names must match exactly and in order; a name after them only must not have
        // a role in a question.
        if (i < exchange::questionFields ? name != names[i] : roleOfName(name) != ColumnRole::NotUsed)
            return false;
    }
    return true;
}

bool isExchangeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Ample for the 4096 characters compared: at four bytes each they take 16 KiB.
    return isExchangeFile(file.read(64 * 1024));
}

} // namespace tk::files
