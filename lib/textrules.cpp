#include "textrules.h"

#include <iterator>

namespace tk {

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

QString withFullStop(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + QLatin1Char('.');
    return message;
}

} // namespace tk
