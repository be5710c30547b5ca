#include "files/exchange.h"

#include "errors.h"
#include "files/textcodec.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

namespace tk::exchange {

namespace {

QByteArrayView upToNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

QString upToNul(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text;
}

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char m : mark)
        if (static_cast<unsigned char>(bytes[i++]) != m)
            return false;
    return true;
}

QString listed(const QStringList &items, int limit, const QString &separator, const QString &unit)
{
    const int shown = std::min<int>(items.size(), std::max(limit, 0));
    QString text = items.mid(0, shown).join(separator);
    if (items.size() > shown)
        text += separator + QStringLiteral("……另有 %1 %2未列出").arg(items.size() - shown).arg(unit);
    return text;
}

} // namespace

const char *legacyEncoding()
{
    // No ANSI code page here: GB18030 is the lossless superset of code page
    // 936, which Chinese Windows systems use for such files. On Windows, the
    // system's ANSI code page.
    return textcodec::legacyName();
}

// ---------------------------------------------------------------- writing

// What the legacy encoding makes of each character of the Basic Multilingual
// Plane but the surrogates, learnt from a converter the first time the
// character comes in this process: the legacy encodings keep no state from
// one character to the next, so a character's bytes are the same wherever it
// stands and in every encoder. A large export uses a few thousand characters
// a great many times; a short text learns only its own. One entry per
// character: the bytes in the low four bytes, their count above; 0 when not
// learnt yet. The table is untouched memory until a character comes.
class LearntBytes
{
public:
    static quint64 get(char16_t ch) { return table[ch].load(std::memory_order_relaxed); }
    static quint64 learn(char16_t ch)
    {
        char out[4];
        const int n = textcodec::legacyCharacter(ch, out);
        quint32 bytes = 0;
        std::memcpy(&bytes, out, size_t(n));
        const quint64 entry = quint64(bytes) | quint64(n) << 32;
        table[ch].store(entry, std::memory_order_relaxed);
        return entry;
    }
    static int size(quint64 entry) { return int(entry >> 32); }
    static quint32 bytes(quint64 entry) { return quint32(entry); }

private:
    static std::atomic<quint64> table[0x10000];
};

std::atomic<quint64> LearntBytes::table[0x10000];

Encoder::Encoder() = default;

Encoder::~Encoder() = default;

void Encoder::append(QStringView text)
{
    encodeUtf8();
    encodeText(text);
}

void Encoder::endLine()
{
    m_utf8 += "\r\n";
    // Pieces large enough that the cost per piece stays out of sight, small
    // enough that the piece and its decoded text stay in the processor's
    // cache.
    if (m_utf8.size() >= 32 * 1024)
        encodeUtf8();
}

void Encoder::encodeUtf8()
{
    if (m_utf8.isEmpty())
        return;
    // Decoded as the program decodes the bank's texts, then encoded.
    encodeText(textFromUtf8(m_utf8));
    m_utf8.resize(0); // keeps its room for the next piece
}

void Encoder::encodeText(QStringView text)
{
    // The legacy encoding writes U+0000..U+007F as the same single bytes;
    // every other character of the Basic Multilingual Plane as the bytes the
    // converter made of it before; surrogates, paired or not, go through the
    // converter as they come.
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    // At most four bytes for each UTF-16 unit.
    if (m_bytes.size() - m_used < 4 * text.size() + 16)
        m_bytes.resize(std::max<qsizetype>(m_bytes.size() * 2, m_used + 4 * text.size() + 256));
    char *target = m_bytes.data() + m_used;
    while (p < end) {
        const char16_t ch = *p;
        if (ch < 0x80) {
            *target++ = char(ch);
            ++p;
        } else if (!QChar::isSurrogate(ch)) {
            quint64 entry = LearntBytes::get(ch);
            if (entry == 0)
                entry = LearntBytes::learn(ch);
            const quint32 bytes = LearntBytes::bytes(entry);
            std::memcpy(target, &bytes, sizeof bytes); // the room is there
            target += LearntBytes::size(entry);
            ++p;
        } else {
            const char16_t *run = p;
            while (p < end && QChar::isSurrogate(*p))
                ++p;
            m_used = target - m_bytes.data();
            textcodec::appendLegacy(m_bytes, m_used, QStringView(run, p - run));
            if (m_bytes.size() - m_used < 4 * (end - p) + 16)
                m_bytes.resize(std::max<qsizetype>(m_bytes.size() * 2, m_used + 4 * (end - p) + 256));
            target = m_bytes.data() + m_used;
        }
    }
    m_used = target - m_bytes.data();
}

QByteArray Encoder::finish()
{
    encodeUtf8();
    QByteArray out = std::move(m_bytes);
    out.truncate(m_used);
    m_bytes = QByteArray();
    m_used = 0;
    return out;
}

QByteArray encode(const QStringList &lines)
{
    // The encoder keeps no state from one piece to the next, so a line and
    // its CR LF need not be joined into one text first.
    Encoder out;
    for (const QString &line : lines) {
        out.append(line);
        out.append(u"\r\n");
    }
    return out.finish();
}

QString headerLine(const QStringList &columnNames)
{
    QStringList names;
    names.reserve(columnNames.size());
    for (const QString &name : columnNames)
        names << QString(name).remove(QLatin1Char('"'));
    return names.join(QLatin1Char('|'));
}

QString questionLine(const QStringList &values)
{
    return values.join(QLatin1Char('|'));
}

bool carriesFaithfully(QStringView value)
{
    for (QChar ch : value)
        if (ch == QLatin1Char('|') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n')
            || ch.unicode() == 0)
            return false;
    return true;
}

bool carriesFaithfully(const QStringList &values)
{
    for (const QString &value : values)
        if (!carriesFaithfully(QStringView(value)))
            return false;
    return true;
}

bool carriesFaithfully(QByteArrayView utf8)
{
    // The characters that break the format are ASCII, and in UTF-8 an ASCII
    // byte is always that character. Eight bytes at a time: for a word x,
    // (x - ones) & ~x & highs is not zero exactly when some byte of x is
    // zero, and x ^ (ones * ch) has a zero byte wherever ch stands.
    static constexpr quint64 ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    auto holds = [](quint64 word, unsigned char ch) {
        const quint64 x = word ^ (ones * ch);
        return ((x - ones) & ~x & highs) != 0;
    };
    const char *p = utf8.data();
    const char *const end = p + utf8.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        if (holds(word, '|') || holds(word, '\r') || holds(word, '\n') || holds(word, '\0'))
            return false;
    }
    for (; p < end; ++p)
        if (*p == '|' || *p == '\r' || *p == '\n' || *p == '\0')
            return false;
    return true;
}

// ---------------------------------------------------------------- reading

QString decode(const QByteArray &bytes)
{
    const QByteArrayView all(bytes);
    if (startsWith(all, { 0xEF, 0xBB, 0xBF }))
        return *textcodec::decode(textcodec::Encoding::Utf8, upToNul(all.sliced(3)), false);
    if (startsWith(all, { 0xFF, 0xFE }))
        return upToNul(*textcodec::decode(textcodec::Encoding::Utf16LE, all.sliced(2), false));
    if (startsWith(all, { 0xFE, 0xFF }))
        return upToNul(*textcodec::decode(textcodec::Encoding::Utf16BE, all.sliced(2), false));

    // In UTF-8 and in the legacy encodings a zero byte is always the NUL
    // character, so cutting the bytes there is the same as cutting the text;
    // what follows the NUL does not decide the encoding.
    const QByteArrayView text = upToNul(all);
    if (std::optional<QString> utf8 = textcodec::decode(textcodec::Encoding::Utf8, text, true))
        return *utf8;
    return *textcodec::decode(textcodec::Encoding::Legacy, text, false);
}

namespace {

// Calls line(start, end) for every line of the text, [start, end) being the
// line without its break, as splitLines cuts them.
template<typename Line>
void forEachLine(QStringView text, Line line)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *start = begin;
    for (const char16_t *p = begin; p != end; ++p) {
        if (*p != u'\r' && *p != u'\n')
            continue;
        line(start, p);
        if (*p == u'\r' && p + 1 != end && p[1] == u'\n')
            ++p;
        start = p + 1;
    }
    if (start != end)
        line(start, end);
}

} // namespace

QList<QStringView> splitLineViews(QStringView text)
{
    // Counted first, so that a large file's list is made once, at its size.
    QList<QStringView> lines;
    lines.reserve(lineCount(text));
    forEachLine(text, [&](const char16_t *start, const char16_t *end) {
        lines.append(QStringView(start, end));
    });
    return lines;
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    lines.reserve(lineCount(text));
    forEachLine(text, [&](const char16_t *start, const char16_t *end) {
        lines.append(QStringView(start, end).toString());
    });
    return lines;
}

QStringList splitFields(const QString &line)
{
    QStringList fields;
    if (line.isEmpty())
        return fields;
    fields.reserve(line.count(u'|') + 1);
    const QStringView all(line);
    qsizetype start = 0;
    for (qsizetype bar = all.indexOf(u'|'); bar >= 0; bar = all.indexOf(u'|', start)) {
        fields.append(all.sliced(start, bar - start).toString());
        start = bar + 1;
    }
    fields.append(all.sliced(start).toString());
    return fields;
}

int leadingFieldViews(QStringView line, QStringView *fields, int count)
{
    if (line.isEmpty())
        return 0;
    int found = 0;
    qsizetype start = 0;
    while (found < count) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'), start);
        if (bar < 0) {
            fields[found++] = line.sliced(start);
            break;
        }
        fields[found++] = line.sliced(start, bar - start);
        start = bar + 1;
    }
    return found;
}

QStringList leadingFields(QStringView line, int count)
{
    QStringList fields;
    if (line.isEmpty() || count <= 0)
        return fields;
    // Room for a question line's fields, or for fewer when asked for fewer.
    fields.reserve(std::min(count, questionFields + 1));
    qsizetype start = 0;
    while (fields.size() < count) {
        const qsizetype bar = line.indexOf(QLatin1Char('|'), start);
        if (bar < 0) {
            fields.append(line.sliced(start).toString());
            break;
        }
        fields.append(line.sliced(start, bar - start).toString());
        start = bar + 1;
    }
    return fields;
}

// ------------------------------------------------------ spreadsheet quoting

namespace {

bool isLineBreak(char16_t ch)
{
    return ch == u'\r' || ch == u'\n';
}

// Where a field that starts with the '"' at text[from] ends when it is a
// quoted field: just after its closing quote. -1 when it is none.
qsizetype quotedFieldEnd(QStringView text, qsizetype from)
{
    const qsizetype n = text.size();
    qsizetype at = from + 1;
    for (;;) {
        const qsizetype quote = text.indexOf(u'"', at);
        if (quote < 0)
            return -1;
        if (quote + 1 < n && text[quote + 1] == u'"') {
            at = quote + 2; // a doubled quote stands for one
            continue;
        }
        const qsizetype after = quote + 1;
        if (after == n || text[after] == u'|' || isLineBreak(text[after].unicode()))
            return after;
        return -1;
    }
}

// The next '"', CR or LF in text from from on; text.size() when none.
qsizetype nextSpecial(QStringView text, qsizetype from)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = from; i < n; ++i) {
        const char16_t ch = p[i];
        if (ch == u'"' || ch == u'\r' || ch == u'\n')
            return i;
    }
    return n;
}

// The next '|', CR or LF in text from from on; text.size() when none.
qsizetype plainFieldEnd(QStringView text, qsizetype from)
{
    const char16_t *const begin = text.utf16();
    const char16_t *const end = begin + text.size();
    const char16_t *p = begin + from;
    while (p != end && *p != u'|' && *p != u'\r' && *p != u'\n')
        ++p;
    return p - begin;
}

// The value of a quoted field (quotes included, as quotedFieldEnd found
// it), into value when given; returns how many line breaks it holds.
int unquote(QStringView field, QString *value)
{
    const QStringView inner = field.sliced(1, field.size() - 2);
    if (value && !inner.isEmpty())
        value->reserve(inner.size());
    int breaks = 0;
    qsizetype i = 0;
    while (i < inner.size()) {
        const qsizetype special = nextSpecial(inner, i);
        if (value)
            value->append(inner.sliced(i, special - i));
        if (special == inner.size())
            break;
        if (inner[special] == u'"') {
            // Every '"' inside is the first of a doubled pair.
            if (value)
                value->append(u'"');
            i = special + 2;
        } else {
            if (value)
                value->append(u"\r\n");
            ++breaks;
            i = special + 1;
            if (inner[special] == u'\r' && i < inner.size() && inner[i] == u'\n')
                ++i;
        }
    }
    return breaks;
}

} // namespace

QList<Record> splitRecords(QStringView text, int fieldCount)
{
    QList<Record> records;
    records.reserve(lineCount(text)); // one record per line at most
    const qsizetype n = text.size();
    qsizetype pos = 0;
    int lineNumber = 1;
    while (pos < n) {
        Record record;
        record.lineNumber = lineNumber;
        const qsizetype start = pos;
        int breaks = 0;
        if (!isLineBreak(text[pos].unicode())) {
            // Room for the fields of a question line; an empty line has no
            // field and needs none.
            record.fields.reserve(std::min(fieldCount, questionFields + 1));
            for (;;) {
                const bool wanted = record.fields.size() < fieldCount;
                const qsizetype quotedEnd =
                        pos < n && text[pos] == u'"' ? quotedFieldEnd(text, pos) : -1;
                if (quotedEnd >= 0) {
                    record.quoted = true;
                    QString value;
                    breaks += unquote(text.sliced(pos, quotedEnd - pos), wanted ? &value : nullptr);
                    if (wanted)
                        record.fields.append(value);
                    pos = quotedEnd;
                } else {
                    const qsizetype end = plainFieldEnd(text, pos);
                    if (wanted)
                        record.fields.append(text.sliced(pos, end - pos).toString());
                    pos = end;
                }
                if (pos < n && text[pos] == u'|') {
                    ++pos;
                    continue;
                }
                break;
            }
        }
        record.text = text.sliced(start, pos - start);
        records.append(std::move(record));
        if (pos < n) {
            if (text[pos] == u'\r' && pos + 1 < n && text[pos + 1] == u'\n')
                ++pos;
            ++pos;
        }
        lineNumber += 1 + breaks;
    }
    return records;
}

bool holdsQuotedField(QStringView text)
{
    // Up to the first quoted field, splitRecords cuts the text as plain lines
    // and fields are cut: so the first quoted field is a '"' that starts a
    // plain field.
    for (qsizetype quote = text.indexOf(u'"'); quote >= 0; quote = text.indexOf(u'"', quote + 1)) {
        if (quote > 0) {
            const char16_t before = text[quote - 1].unicode();
            if (before != u'|' && !isLineBreak(before))
                continue;
        }
        if (quotedFieldEnd(text, quote) >= 0)
            return true;
    }
    return false;
}

qsizetype lineCount(QStringView text)
{
    qsizetype lines = 0;
    forEachLine(text, [&](const char16_t *, const char16_t *) { ++lines; });
    return lines;
}

// ------------------------------------------------------------------ files

QByteArray readFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir())
        throw Error(QStringLiteral("无法读取文件“%1”：这是一个文件夹").arg(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取文件“%1”：%2").arg(shown, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("无法读取文件“%1”：%2").arg(shown, file.errorString()));
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir())
        throw Error(QStringLiteral("无法写入文件“%1”：这是一个文件夹").arg(shown));
    // Written beside and renamed over the old file, so that a failure leaves
    // the old file as it was; straight into the file where the folder allows
    // no new files.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(shown, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(shown, file.errorString()));
}

QString withDefaultSuffix(const QString &path)
{
    if (path.isEmpty() || QFileInfo(path).fileName().contains(QLatin1Char('.')))
        return path;
    return path + QStringLiteral(".csv");
}

// ---------------------------------------------------------------- reports

QString tooFewFieldsReason(int fieldCount)
{
    if (fieldCount == 0)
        return QStringLiteral("空行");
    return QStringLiteral("只有 %1 个字段，少于 %2 个").arg(fieldCount).arg(questionFields);
}

QString importReport(const ImportOutcome &outcome, int listLimit)
{
    QString report;
    if (outcome.notReached > 0)
        report = QStringLiteral("导入已中断，第 %1 行起的 %2 行没有导入。\n")
                         .arg(outcome.firstNotReached)
                         .arg(outcome.notReached);
    if (outcome.skipped.isEmpty()) {
        if (!report.isEmpty())
            report += QStringLiteral("此前导入了 %1 行。").arg(outcome.imported);
        else if (outcome.imported == 0)
            return QStringLiteral("文件中没有题目（第 1 行是表头，不导入），未导入任何题目");
        else if (outcome.unusualAnswers.isEmpty() && outcome.emptyOptions.isEmpty())
            return QStringLiteral("导入成功");
    } else {
        QStringList lines;
        lines.reserve(outcome.skipped.size());
        for (const SkippedLine &s : outcome.skipped)
            lines << QStringLiteral("第 %1 行：%2").arg(s.lineNumber).arg(s.reason);
        report += QStringLiteral("导入了 %1 行，跳过 %2 行：\n")
                          .arg(outcome.imported)
                          .arg(outcome.skipped.size())
                + listed(lines, listLimit, QStringLiteral("\n"), QStringLiteral("行"));
    }
    // Lines that went in as they stand although something in them is
    // unusual: what, and the lines.
    const auto asTheyStand = [&](const QString &what, const QStringList &lines) {
        if (lines.isEmpty())
            return;
        report += report.isEmpty() ? QStringLiteral("导入成功，但") : QStringLiteral("\n");
        report += QStringLiteral("有 %1 行的%2（已按原样导入）：\n").arg(lines.size()).arg(what)
                + listed(lines, listLimit, QStringLiteral("\n"), QStringLiteral("行"));
    };

    // Each letter as stored, cut short when long.
    constexpr qsizetype shownLetter = 20;
    QStringList lines;
    lines.reserve(outcome.unusualAnswers.size());
    for (const UnusualAnswer &a : outcome.unusualAnswers) {
        const QString letter = a.letter.size() > shownLetter
                ? a.letter.left(shownLetter) + QStringLiteral("……")
                : a.letter;
        lines << QStringLiteral("第 %1 行：“%2”").arg(a.lineNumber).arg(letter);
    }
    asTheyStand(QStringLiteral("标准答案不是 A–D"), lines);

    // The empty options by their letters: "第 5 行：C、D".
    lines.clear();
    lines.reserve(outcome.emptyOptions.size());
    for (const EmptyOptions &e : outcome.emptyOptions) {
        QStringList letters;
        for (const QChar letter : e.letters)
            letters << QString(letter);
        lines << QStringLiteral("第 %1 行：%2").arg(e.lineNumber).arg(letters.join(QStringLiteral("、")));
    }
    asTheyStand(QStringLiteral("选项为空"), lines);
    return report;
}

QString exportReport(int written, const QStringList &unfaithfulIds, int listLimit)
{
    if (unfaithfulIds.isEmpty())
        return QStringLiteral("导出成功");
    return QStringLiteral("已导出 %1 道题。其中 %2 道题含有“|”或换行等，导入时不能原样读回，标识：\n")
                   .arg(written)
                   .arg(unfaithfulIds.size())
            + listed(unfaithfulIds, listLimit, QStringLiteral("，"), QStringLiteral("道"));
}

} // namespace tk::exchange
