/*
 * Turns the raw text or value of a spreadsheet number cell into what the sheet shows. Plain
 * numbers and percentages go through shortestDigits, which splits a value into significant digits
 * and a power of ten, and layOut, which writes these out again. Dates take a second path: tokenise
 * cuts a format code into parts and settles which m means minutes, then dateTimeText rounds the
 * serial once and prints part by part. kindOf tells a caller which path a format code calls for,
 * and serialFromIso goes the other way, from ISO text to a serial. The two date functions must
 * agree on the 1900 count, in which serial 60 is a 29 February that the calendar lacks. Nothing is
 * kept between calls.
 */
#include "files/cellformat.h"

#include <QDate>
#include <QList>

#include <cmath>

namespace tk::files::cellformat {

namespace {

// ------------------------------------------------------------------ numbers

// Is the text a decimal number as workbooks write one: a sign, digits with
// at most one point, an exponent?
bool isDecimal(QStringView s)
{
    // One pass from left to right; the text passes if the index ends exactly at its end. ".5" and
    // "5." pass, while ".", "1e" and "1 000" do not.
    qsizetype i = 0;
    const qsizetype n = s.size();
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    // isDigit alone would also take digits of other scripts, so the bound keeps to ASCII.
    while (i < n && s[i].isDigit() && s[i].unicode() < 0x80) {
        ++i;
        ++digits;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && s[i].unicode() >= u'0' && s[i].unicode() <= u'9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        qsizetype expDigits = 0;
        while (i < n && s[i].unicode() >= u'0' && s[i].unicode() <= u'9') {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    return i == n;
}

QStringView trimmed(QStringView s)
{
    return s.trimmed();
}

// The shortest digits that read back as the value, and the power of ten of
// the first of them: 0.00125 gives "125" and -3.
struct Digits
{
    // The value is the digits with a point after the first, times ten to the exponent. Zero is the
    // digits "0" with exponent 0 and no sign.
    bool negative = false;
    QString digits;
    int exponent = 0;
};

std::optional<Digits> shortestDigits(QStringView value)
{
    const QStringView s = trimmed(value);
    if (!isDecimal(s))
        return std::nullopt;
    bool ok = false;
    const double d = s.toDouble(&ok);
    // A number too large for a double, such as "1e999", stops here, and numberText then returns
    // its text as it was.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    Digits out;
    // Negative zero compares equal to 0 too and leaves without a sign, so "-0" is shown as "0".
    if (d == 0) {
        out.digits = QStringLiteral("0");
        return out;
    }
    out.negative = d < 0;
    // "1.25e-03": the digits around the point, then the exponent.
    const QString e = QString::number(std::fabs(d), 'e', QLocale::FloatingPointShortest);
    const qsizetype at = e.indexOf(u'e');
    if (at < 0)
        return std::nullopt;
    for (QChar c : QStringView(e).first(at))
        if (c != u'.')
            out.digits += c;
    out.exponent = QStringView(e).sliced(at + 1).toInt();
    // layOut compares the count of digits with the exponent, so trailing zeros must not count as
    // digits. The loop leaves at least one digit.
    while (out.digits.size() > 1 && out.digits.endsWith(u'0'))
        out.digits.chop(1);
    return out;
}

// Places the point by the exponent alone, without going back to a double. "1100" arrives as digits
// "11" and exponent 3, so 4 places are needed and two zeros are added; "12.5" arrives as "125" and
// 1, so the point goes after two digits.
QString layOut(const Digits &d, const QString &suffix = QString())
{
    QString text;
    if (d.negative)
        text += u'-';
    const qsizetype n = d.digits.size();
    if (d.digits == QLatin1String("0")) {
        text = QStringLiteral("0");
    } else if (d.exponent >= -7 + 1 && d.exponent < 21) {
        if (d.exponent < 0) {
            // An exponent of -3 puts two zeros between the point and the first digit: "1" becomes
            // "0.001".
            text += QStringLiteral("0.") + QString(-d.exponent - 1, u'0') + d.digits;
        } else if (d.exponent + 1 >= n) {
            text += d.digits + QString(d.exponent + 1 - n, u'0');
        } else {
            text += QStringView(d.digits).first(d.exponent + 1);
            text += u'.';
            text += QStringView(d.digits).sliced(d.exponent + 1);
        }
    } else {
        text += d.digits.first(1);
        if (n > 1) {
            text += u'.';
            text += QStringView(d.digits).sliced(1);
        }
        text += QStringLiteral("E") + (d.exponent < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                + QString::number(std::abs(d.exponent));
    }
    return text + suffix;
}

// ------------------------------------------------------------ format codes

// Calls visit(i) for every character of the code outside quotes, brackets
// and escapes; for a bracket, bracket(content) instead. Stops at the end of
// the first section when firstSection is set.
template <typename Visit, typename Bracket>
void walkCode(QStringView code, bool firstSection, Visit visit, Bracket bracket)
{
    // An unclosed quote or bracket reaches to the end of the code: the index is set to n and the
    // loop ends.
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? n : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            bracket(code.sliced(i + 1, (close < 0 ? n : close) - i - 1));
            i = close < 0 ? n : close;
        } else if (c == u';') {
            if (firstSection)
                return;
        } else {
            visit(i);
        }
    }
}

// Takes a run of one and the same letter in either case: "h", "HH" and "ss" pass, "hm" and "Red"
// do not.
bool isElapsed(QStringView content)
{
    if (content.isEmpty())
        return false;
    const char16_t first = content[0].toLower().unicode();
    if (first != u'h' && first != u'm' && first != u's')
        return false;
    for (QChar c : content)
        if (c.toLower() != QChar(first))
            return false;
    return true;
}

} // namespace

QString numberText(QStringView value)
{
    const std::optional<Digits> d = shortestDigits(value);
    return d ? layOut(*d) : value.toString();
}

QString percentText(QStringView value)
{
    std::optional<Digits> d = shortestDigits(value);
    if (!d)
        return value.toString();
    // Moving the exponent keeps the digits exact, where multiplying by 100 would round: 0.07 * 100
    // is 7.000000000000001 as a double, but digits "7" with exponent -2 moved to 0 give "7%".
    if (d->digits != QLatin1String("0"))
        d->exponent += 2;
    return layOut(*d, QStringLiteral("%"));
}

Kind kindOf(QStringView formatCode)
{
    bool date = false, percent = false;
    // Brackets have to be kept from the letter test: the d of "[Red]" would otherwise make a date
    // of a number format. Of their contents, just an elapsed unit counts.
    walkCode(
            formatCode, false,
            [&](qsizetype i) {
                const char16_t c = formatCode[i].toLower().unicode();
                if (c == u'y' || c == u'm' || c == u'd' || c == u'h' || c == u's')
                    date = true;
                else if (c == u'%')
                    percent = true;
            },
            [&](QStringView content) {
                if (isElapsed(content))
                    date = true;
            });
    // "General" holds none of the letters; neither do the number formats.
    if (date)
        return Kind::DateTime;
    return percent ? Kind::Percent : Kind::Number;
}

QString builtInFormat(int id)
{
    // The quoted 年, 月 and 日 come out of tokenise as literals, whereas the unquoted 上午/下午 is a
    // marker it turns into an AmPm part. Quoting that marker would print both halves and leave the
    // hours on the 24-hour count.
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 14: return QStringLiteral("yyyy/m/d");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy/m/d h:mm");
    case 27: case 36: case 50: case 52: case 57:
        return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28: case 29: case 51: case 53: case 54: case 58:
        return QStringLiteral("m\"月\"d\"日\"");
    case 30: return QStringLiteral("m-d-yy");
    case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral("h\"时\"mm\"分\"");
    case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34: case 55: return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35: case 56: return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

// --------------------------------------------------------------- dates

namespace {

// MonthOrMinute stays one part because its meaning depends on its neighbours; Token::minute
// settles it at the end of tokenise.
enum class Part { Literal, Year, MonthOrMinute, Day, Hour, Second, AmPm, Fraction, Elapsed, ChineseWeekday };

struct Token
{
    Part part;
    int width = 0;     // letters in a row
    QString text;      // a literal; AM/PM's two texts joined by '/'
    char16_t unit = 0; // an elapsed token's h, m or s
    // Set in the last pass of tokenise, and read for MonthOrMinute parts alone.
    bool minute = false;
};

const char *const monthNames[] = { "January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December" };
// Starts at Monday, so it is indexed by weekday - 1.
const char *const dayNames[] = { "Monday", "Tuesday", "Wednesday", "Thursday",
                                 "Friday", "Saturday", "Sunday" };
// Starts at Sunday, so it is indexed by weekday % 7: 7, a Sunday, becomes 0.
const char16_t *const chineseDigits[] = { u"日", u"一", u"二", u"三", u"四", u"五", u"六" };
const char16_t *const chineseMonths[] = { u"一月", u"二月", u"三月", u"四月", u"五月", u"六月",
                                          u"七月", u"八月", u"九月", u"十月", u"十一月", u"十二月" };

// Reads the first section into parts in one pass, then makes two more passes over the parts, since
// a fraction and an m can be judged only by the parts around them. The flag chinese is set to true
// by a Chinese locale tag and otherwise left alone, so the caller must start it at false.
QList<Token> tokenise(QStringView code, bool &chinese)
{
    QList<Token> tokens;
    const auto literal = [&](QStringView text) {
        // Neighbouring literals are joined into one token, so "年" and a blank after it make a
        // single text.
        if (!tokens.isEmpty() && tokens.last().part == Part::Literal)
            tokens.last().text += text;
        else
            tokens.append({ Part::Literal, 0, text.toString() });
    };
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code[i];
        const char16_t lower = c.toLower().unicode();
        // Measures the run of one letter from i and leaves i on its last letter, because the
        // loop's own ++i then steps past it. "yyyy" gives 4.
        const auto run = [&](char16_t letter) {
            qsizetype j = i;
            while (j < n && code[j].toLower() == QChar(letter))
                ++j;
            const int width = int(j - i);
            i = j - 1;
            return width;
        };
        if (c == u';') {
            break;
        } else if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            literal(code.sliced(i + 1, (close < 0 ? n : close) - i - 1));
            i = close < 0 ? n : close;
        } else if (c == u'\\') {
            if (i + 1 < n)
                literal(code.sliced(++i, 1));
        } else if (c == u'_') {
            // The underscore asks for a gap as wide as the next character; one blank stands for it
            // and the character itself is dropped.
            ++i;
            literal(u" ");
        } else if (c == u'*') {
            // The character after the star is a fill to the cell's width, which plain text does
            // not have, so both are dropped.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const QStringView content = code.sliced(i + 1, (close < 0 ? n : close) - i - 1);
            i = close < 0 ? n : close;
            // Tested before the other bracket forms, as an elapsed unit is the one kind of bracket
            // that prints a time.
            if (isElapsed(content)) {
                tokens.append({ Part::Elapsed, int(content.size()), QString(),
                                content[0].toLower().unicode() });
            } else if (content.startsWith(u'$')) {
                // A currency or a locale: [$-804], [$¥-804], [$-zh-CN].
                const qsizetype dash = content.indexOf(u'-');
                // The symbol lies between '$' and the first dash: "[$¥-804]" gives "¥" and "804",
                // and "[$-zh-CN]" gives an empty symbol and "zh-CN".
                const QStringView symbol = content.sliced(1, (dash < 0 ? content.size() : dash) - 1);
                const QStringView locale = dash < 0 ? QStringView() : content.sliced(dash + 1);
                if (locale.endsWith(u"804", Qt::CaseInsensitive)
                    || locale.startsWith(u"zh", Qt::CaseInsensitive)
                    || locale.contains(u"0804", Qt::CaseInsensitive))
                    chinese = true;
                literal(symbol);
            }
            // Colours, conditions and numeral systems change no date.
        } else if (lower == u'y') {
            tokens.append({ Part::Year, run(u'y') });
        } else if (lower == u'm') {
            tokens.append({ Part::MonthOrMinute, run(u'm') });
        } else if (lower == u'd') {
            tokens.append({ Part::Day, run(u'd') });
        } else if (lower == u'h') {
            tokens.append({ Part::Hour, run(u'h') });
        } else if (lower == u's') {
            tokens.append({ Part::Second, run(u's') });
        } else if (lower == u'a' && code.sliced(i).startsWith(u"am/pm", Qt::CaseInsensitive)) {
            const bool upper = c.isUpper();
            tokens.append({ Part::AmPm, 0, upper ? QStringLiteral("AM/PM") : QStringLiteral("am/pm") });
            i += 4;
        } else if (lower == u'a' && code.sliced(i).startsWith(u"a/p", Qt::CaseInsensitive)) {
            tokens.append({ Part::AmPm, 0, c.isUpper() ? QStringLiteral("A/P") : QStringLiteral("a/p") });
            i += 2;
        } else if (lower == u'a' && i + 2 < n && code[i + 1].toLower() == u'a'
                   && code[i + 2].toLower() == u'a') {
            tokens.append({ Part::ChineseWeekday, run(u'a') });
        } else if (code.sliced(i).startsWith(u"上午/下午")) {
            tokens.append({ Part::AmPm, 0, QStringLiteral("上午/下午") });
            i += 4;
        } else if (c == u'.' && i + 1 < n && code[i + 1] == u'0') {
            qsizetype j = i + 1;
            while (j < n && code[j] == u'0')
                ++j;
            tokens.append({ Part::Fraction, int(j - i - 1) });
            i = j - 1;
        } else {
            literal(code.sliced(i, 1));
        }
    }
    // A fraction belongs to the seconds before it; without them it is text.
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        if (tokens[t].part != Part::Fraction)
            continue;
        bool seconds = false;
        // Looks back past literals to the nearest other part: in "ss.00" that is a Second and the
        // fraction stays, in "h.00" it is an Hour and ".00" becomes text.
        for (qsizetype b = t - 1; b >= 0; --b) {
            if (tokens[b].part == Part::Literal)
                continue;
            seconds = tokens[b].part == Part::Second
                    || (tokens[b].part == Part::Elapsed && tokens[b].unit == u's');
            break;
        }
        if (!seconds)
            tokens[t] = { Part::Literal, 0, QStringLiteral(".") + QString(tokens[t].width, u'0') };
    }
    // An m is a minute after an hour or before a second, else a month.
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        if (tokens[t].part != Part::MonthOrMinute)
            continue;
        // Literals and AM/PM are stepped over, so that ":" or "时" does not hide the hour. In
        // "yyyy/m/d h:mm" the first m meets the year and the second meets the hour.
        for (qsizetype b = t - 1; b >= 0; --b) {
            const Part p = tokens[b].part;
            if (p == Part::Literal || p == Part::AmPm)
                continue;
            tokens[t].minute = p == Part::Hour || (p == Part::Elapsed && tokens[b].unit == u'h');
            break;
        }
        // Runs on only while the look back has found no hour. In "mm:ss" nothing stands before the
        // m, and the Second after it makes it a minute.
        for (qsizetype a = t + 1; a < tokens.size() && !tokens[t].minute; ++a) {
            const Part p = tokens[a].part;
            if (p == Part::Literal || p == Part::AmPm || p == Part::Fraction)
                continue;
            tokens[t].minute = p == Part::Second || (p == Part::Elapsed && tokens[a].unit == u's');
            break;
        }
    }
    return tokens;
}

QString padded(qint64 value, int width)
{
    // The width is a minimum: a longer value is written in full, so 36 at width 1 is "36".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QString> dateTimeText(double serial, QStringView formatCode, bool date1904)
{
    // Serial 2958465 is 9999-12-31 in the 1900 count, so times within that day still pass. NaN and
    // infinity must go before the rounding below, which has no valid integer for them.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;

    // The system's long date and time, named by a locale tag of their own.
    QString code = formatCode.toString();
    if (code.contains(u"[$-F800]", Qt::CaseInsensitive))
        code = QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    else if (code.contains(u"[$-F400]", Qt::CaseInsensitive))
        code = QStringLiteral("h:mm:ss");

    bool chinese = false;
    const QList<Token> tokens = tokenise(code, chinese);
    // A full pass before printing is needed: in "h:mm AM/PM" the hour comes first, yet the marker
    // after it decides how that hour is written.
    int fractionDigits = 0;
    bool twelveHours = false;
    for (const Token &t : tokens) {
        // Capped at 3, so the value is rounded to milliseconds at the finest, however many zeros
        // the code holds.
        if (t.part == Part::Fraction)
            fractionDigits = std::max(fractionDigits, std::min(t.width, 3));
        if (t.part == Part::AmPm)
            twelveHours = true;
    }

    // Rounded to what is shown: the second, or its fraction.
    const qint64 perSecond = qint64(std::pow(10, fractionDigits));
    const qint64 perDay = 86400 * perSecond;
    // One rounding to whole units, then integers alone, so a carry reaches the date as well:
    // 0.999999 is 86399.9 seconds, becomes 86400 and shows as 00:00:00 of day 1, not as a sixtieth
    // second.
    const qint64 units = qint64(std::llround(serial * double(perDay)));
    const qint64 days = units / perDay;
    const qint64 inDay = units % perDay;
    const qint64 secondsInDay = inDay / perSecond;
    const int hour = int(secondsInDay / 3600), minute = int(secondsInDay / 60 % 60),
              second = int(secondsInDay % 60);

    int year = 0, month = 0, day = 0, weekday = 0; // weekday 1 (Monday) to 7
    if (date1904) {
        // Day 0 is 1904-01-01 itself; this count has no extra day to allow for.
        const QDate d = QDate(1904, 1, 1).addDays(days);
        year = d.year(), month = d.month(), day = d.day(), weekday = d.dayOfWeek();
    } else if (days == 0) {
        year = 1900, month = 1, day = 0, weekday = 6; // the day before 1900-01-01
    } else if (days == 60) {
        year = 1900, month = 2, day = 29, weekday = 3; // the day the early count kept
    } else {
        // The base moves back a day after the extra 29 February: 59 days from 1899-12-31 give
        // 1900-02-28, and 61 days from 1899-12-30 give 1900-03-01.
        const QDate d = QDate(1899, 12, days < 60 ? 31 : 30).addDays(days);
        // Weekdays before serial 60 are set one day back so that they run on without a gap through
        // the extra day. Serial 1 is a Monday in the calendar and becomes (1 + 5) % 7 + 1 = 7, a
        // Sunday, following the Saturday of serial 0.
        year = d.year(), month = d.month(), day = d.day(),
        weekday = days < 60 ? (d.dayOfWeek() + 5) % 7 + 1 : d.dayOfWeek();
    }

    QString out;
    for (const Token &t : tokens) {
        switch (t.part) {
        case Part::Literal:
            out += t.text;
            break;
        case Part::Year:
            // One or two letters give two digits, so 2005 is "05"; three or more give the full
            // year.
            out += t.width <= 2 ? padded(year % 100, 2) : padded(year, 4);
            break;
        case Part::MonthOrMinute:
            if (t.minute) {
                out += t.width >= 2 ? padded(minute, 2) : QString::number(minute);
            } else if (t.width <= 2) {
                out += t.width == 2 ? padded(month, 2) : QString::number(month);
            } else if (chinese) {
                out += t.width == 3 ? QString::number(month) + QStringLiteral("月")
                                    : QString::fromUtf16(chineseMonths[month - 1]);
            } else {
                const QString name = QString::fromLatin1(monthNames[month - 1]);
                // Three letters give "Jan", four "January", and five or more the first letter "J".
                out += t.width == 3 ? name.left(3) : t.width == 4 ? name : name.left(1);
            }
            break;
        case Part::Day:
            if (t.width <= 2) {
                out += t.width == 2 ? padded(day, 2) : QString::number(day);
            } else if (chinese) {
                // Three letters give 周三 for a Wednesday, more give 星期三.
                out += (t.width == 3 ? QStringLiteral("周") : QStringLiteral("星期"))
                        + QString::fromUtf16(chineseDigits[weekday % 7]);
            } else {
                const QString name = QString::fromLatin1(dayNames[weekday - 1]);
                out += t.width == 3 ? name.left(3) : name;
            }
            break;
        case Part::ChineseWeekday:
            // Three letters give the bare character, such as 三. This part is Chinese whatever the
            // locale tag says.
            out += (t.width == 3 ? QString() : QStringLiteral("星期"))
                    + QString::fromUtf16(chineseDigits[weekday % 7]);
            break;
        case Part::Hour: {
            // On the 12-hour count both 0 and 12 are written 12, and 13 becomes 1.
            const int h = twelveHours ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
            out += t.width >= 2 ? padded(h, 2) : QString::number(h);
            break;
        }
        case Part::Second:
            out += t.width >= 2 ? padded(second, 2) : QString::number(second);
            break;
        case Part::Fraction:
            // Rescales the units left within the second to this part's own width. With width 5 the
            // units are milliseconds, so 250 becomes 250 * 100000 / 1000 = 25000.
            out += u'.'
                    + padded(inDay % perSecond * qint64(std::pow(10, t.width)) / perSecond, t.width);
            break;
        case Part::AmPm: {
            const qsizetype slash = t.text.indexOf(u'/');
            out += hour < 12 ? t.text.left(slash) : t.text.mid(slash + 1);
            break;
        }
        case Part::Elapsed: {
            // Whole days count too, unlike in the Hour part: serial 1.5 is 129600 seconds, and [h]
            // shows 36. A lower unit after it, as in "[h]:mm", still shows its place within the
            // hour.
            const qint64 total = days * 86400 + secondsInDay;
            const qint64 value = t.unit == u'h' ? total / 3600 : t.unit == u'm' ? total / 60 : total;
            out += padded(value, t.width);
            break;
        }
        }
    }
    return out;
}

std::optional<double> serialFromIso(QStringView iso, bool date1904)
{
    QStringView s = iso.trimmed();
    double serial = 0;
    const qsizetype t = s.indexOf(u'T');
    QStringView datePart = s, timePart;
    if (t >= 0) {
        datePart = s.first(t);
        timePart = s.sliced(t + 1);
    } else if (s.contains(u':')) {
        datePart = QStringView();
        timePart = s;
    }
    if (!datePart.isEmpty()) {
        const QDate d = QDate::fromString(datePart.toString(), Qt::ISODate);
        if (!d.isValid())
            return std::nullopt;
        if (date1904) {
            serial = double(QDate(1904, 1, 1).daysTo(d));
        } else {
            // Mirrors the bases in dateTimeText: 1900-02-28 is 59, and 1900-03-01, 60 days from
            // the base, moves up to 61 so that 60 stays free for the extra day. Dates before the
            // base come out negative, which dateTimeText refuses.
            const qint64 fromBase = QDate(1899, 12, 31).daysTo(d);
            serial = double(fromBase < 60 ? fromBase : fromBase + 1);
        }
    }
    if (!timePart.isEmpty()) {
        // Hours, minutes, seconds with a fraction; a zone is left aside.
        qsizetype end = 0;
        // Stops at the first other character, such as Z or a plus sign, so "10:30:00+08:00" is
        // read as 10:30:00 and no shift is applied.
        while (end < timePart.size()
               && (timePart[end].isDigit() || timePart[end] == u':' || timePart[end] == u'.'))
            ++end;
        const QList<QStringView> parts = timePart.first(end).split(u':');
        if (parts.size() < 2 || parts.size() > 3)
            return std::nullopt;
        bool ok1 = false, ok2 = false, ok3 = true;
        const int h = parts[0].toInt(&ok1);
        const int m = parts[1].toInt(&ok2);
        const double sec = parts.size() == 3 ? parts[2].toDouble(&ok3) : 0;
        // Hour 24 and second 60 are let through, for the end of a day and for a leap second;
        // 24:00:00 adds a whole day.
        if (!ok1 || !ok2 || !ok3 || h < 0 || h > 24 || m < 0 || m > 59 || sec < 0 || sec >= 61)
            return std::nullopt;
        // 10:30:00 is 37800 seconds, which adds 0.4375.
        serial += (h * 3600 + m * 60 + sec) / 86400.0;
    }
    // Blank input or a lone "T" would otherwise return 0, a valid serial.
    if (datePart.isEmpty() && timePart.isEmpty())
        return std::nullopt;
    return serial;
}

} // namespace tk::files::cellformat
