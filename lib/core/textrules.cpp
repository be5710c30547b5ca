#include "textrules.h"

#include <QStringDecoder>

#include <algorithm>

#include <iterator>

namespace tk {

namespace {

// The text of bytes that are UTF-8 throughout, in text; false, with text
// undefined, when they are not. Quicker than Qt's decoder on text that is
// mostly beyond ASCII, and sized exactly.
bool decodeUtf8(QByteArrayView bytes, QString &text)
{
    auto s = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = s + bytes.size();
    auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    // One UTF-16 unit for each byte that starts a character, two for a
    // character beyond the Basic Multilingual Plane: exact for UTF-8, and
    // never too few for what is decoded before a malformed sequence.
    qsizetype units = 0;
    for (const unsigned char *b = s; b < end; ++b)
        units += qsizetype(!continuation(*b)) + qsizetype(*b >= 0xF0);
    text.resize(units);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    while (s < end) {
        const char32_t c = *s;
        if (c < 0x80) {
            *out++ = char16_t(c);
            ++s;
        } else if (c >= 0xE0 && c < 0xF0) { // the most common: CJK characters
            if (end - s < 3 || !continuation(s[1]) || !continuation(s[2]))
                return false;
            // E0 80..9F is an overlong form, ED A0..BF a surrogate.
            if (c == 0xE0 ? s[1] < 0xA0 : c == 0xED && s[1] >= 0xA0)
                return false;
            *out++ = char16_t(((c & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F));
            s += 3;
        } else if (c < 0xC2) {
            return false; // a continuation byte, or the start of an overlong form
        } else if (c < 0xE0) {
            if (end - s < 2 || !continuation(s[1]))
                return false;
            *out++ = char16_t(((c & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (c < 0xF5) {
            if (end - s < 4 || !continuation(s[1]) || !continuation(s[2]) || !continuation(s[3]))
                return false;
            const char32_t u = ((c & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12)
                    | (char32_t(s[2] & 0x3F) << 6) | (s[3] & 0x3F);
            if (u < 0x10000 || u > 0x10FFFF)
                return false;
            *out++ = char16_t(0xD7C0 + (u >> 10));
            *out++ = char16_t(0xDC00 | (u & 0x3FF));
            s += 4;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QString textFromUtf8(QByteArrayView utf8)
{
    QString text;
    if (decodeUtf8(utf8, text))
        return text;
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QString quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        out += c;
        if (c == QLatin1Char('\''))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString trimmed(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    if (begin == 0 && end == text.size())
        return text;
    return text.mid(begin, end - begin);
}

namespace {

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<qint32> toInt32(const QString &text)
{
    const qsizetype len = text.size();
    qsizetype i = 0;
    while (i < len && text.at(i) == QLatin1Char(' '))
        ++i;

    bool negative = false;
    if (i < len && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }

    bool hex = false;
    if (i < len && text.at(i) == QLatin1Char('$')) {
        hex = true;
        i += 1;
    } else if (i < len && (text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        hex = true;
        i += 1;
    } else if (i + 1 < len && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }

    if (i >= len)
        return std::nullopt;

    if (hex) {
        if (len - i > 8)
            return std::nullopt;
        quint32 value = 0;
        for (; i < len; ++i) {
            const int d = hexDigit(text.at(i));
            if (d < 0)
                return std::nullopt;
            value = (value << 4) | static_cast<quint32>(d);
        }
        if (negative)
            value = 0u - value;
        return static_cast<qint32>(value);
    }

    // Decimal: accumulate as a magnitude and check the range on every digit,
    // so that any number of leading zeros is fine and no overflow can occur.
    const quint64 limit = negative ? 2147483648ull : 2147483647ull;
    quint64 magnitude = 0;
    for (; i < len; ++i) {
        const ushort u = text.at(i).unicode();
        if (u < '0' || u > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (u - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    const qint64 value = negative ? -static_cast<qint64>(magnitude) : static_cast<qint64>(magnitude);
    return static_cast<qint32>(value);
}

QString notAnIntegerMessage(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString clockText(qint32 elapsedMs)
{
    const qint32 seconds = elapsedMs > 0 ? elapsedMs / 1000 : 0;
    const int h = (seconds / 3600) % 24;
    const int m = (seconds / 60) % 60;
    const int s = seconds % 60;
    return QStringLiteral("%1:%2:%3")
            .arg(h, 2, 10, QLatin1Char('0'))
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
}

QString decimalText(qint64 value)
{
    char16_t digits[20]; // 19 digits and a sign at most
    char16_t *const end = digits + std::size(digits);
    char16_t *p = end;
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = u'-';
    return QString(reinterpret_cast<const QChar *>(p), end - p);
}

QString oneLine(const QString &text, int limit)
{
    // Only what is shown is looked at: a cell may hold a long text.
    limit = std::max(limit, 0);
    QString shown;
    shown.reserve(std::min<qsizetype>(text.size(), qsizetype(limit) + 1));
    for (qsizetype i = 0; i < text.size() && shown.size() <= limit; ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i; // CR LF: one line break
        shown += (c == u'\r' || c == u'\n') ? QChar(u'↵') : c;
    }
    if (shown.size() <= limit)
        return shown;
    qsizetype end = limit;
    if (end > 0 && shown.at(end - 1).isHighSurrogate())
        --end; // never half a character
    return shown.left(end) + QStringLiteral("…");
}

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

} // namespace tk
