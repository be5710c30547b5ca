#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tk {

// A text as an SQL string literal: enclosed in single quotes, every single
// quote inside doubled. Used for every value and every subject name.
QString quoted(const QString &text);

// Removes every leading and trailing character whose code is U+0020 or below
// (blanks, tabs, line breaks, other control characters). Inner characters and
// other white space such as the ideographic blank U+3000 stay. Not
// QString::trimmed(), which also removes U+3000.
QString trimmed(const QString &text);

// The number rule of the settings file: optional leading blanks, one optional
// sign, then either decimal digits within the 32-bit signed range, or one to
// eight hex digits after "$", "x", "X", "0x" or "0X" read as a 32-bit value
// ("$FFFFFFFF" is -1); nothing may follow the digits.
std::optional<qint32> toInt32(const QString &text);

// The text of UTF-8 bytes, every character as stored: a U+FEFF at the start
// is kept (QString::fromUtf8 drops it as a byte-order mark); a malformed
// sequence becomes U+FFFD as QString::fromUtf8 makes it.
QString textFromUtf8(QByteArrayView utf8);

// A whole number in decimal, as the bank writes it: a minus sign when
// negative, no leading zeros. The same text as QString::number, made with one
// allocation and no locale machinery: identifiers are read by the million.
QString decimalText(qint64 value);

// The message for a text that is not a number: "'abc' is not a valid integer value".
QString notAnIntegerMessage(const QString &text);

// Elapsed time as "hh:mm:ss": whole seconds, hours counted modulo 24.
// A negative span (a tick more than 24 days off) reads as 00:00:00.
QString clockText(qint32 elapsedMs);

// Milliseconds between two readings of a 32-bit tick that wraps around,
// read as a signed number.
inline qint32 elapsedSince(quint32 startTick, quint32 nowTick)
{
    return static_cast<qint32>(nowTick - startTick);
}

// A text shown on one line of a box, a list or a table cell: every line
// break (CR LF, a lone CR or LF) as "↵", and a text longer than limit
// characters cut to its first limit (never half a character) and "…".
QString oneLine(const QString &text, int limit);

// The error box's wording: a full stop is added when the last character's
// code is above that of ".".
QString withFullStop(const QString &message);

} // namespace tk
