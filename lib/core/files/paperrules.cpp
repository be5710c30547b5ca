#include "files/paperrules.h"

#include <bitset>
#include <iterator>

namespace tk::files::paperrules {

namespace {

// ------------------------------------------------------------------ the rules
//
// Every word the rules look for, longest first where one begins another.
// The forms around them (brackets, colons, blanks) are in the functions
// below, each named after what it finds.

// An answer: 答案：B, 【答案】B, 正确答案: B, [参考答案] B.
constexpr std::u16string_view answerWords[] = {
    u"正确答案", u"参考答案", u"标准答案", u"答案", u"Answer", u"ANSWER", u"answer",
};

// An explanation, which is no part of the question: 解析：…, 【解析】…,
// 【分析】, 【详解】, 【点睛】 … (checked before the answer's words, so that
// 【答案解析】 is one).
constexpr std::u16string_view explanationWords[] = {
    u"答案解析", u"试题解析", u"试题分析", u"思路点拨", u"解题思路", u"知识点", u"解析", u"分析",
    u"详解", u"点评", u"点睛", u"考点", u"解答", u"难度", u"评析", u"提示", u"拓展",
};

// A true/false answer, kept as written. 'T' is one too (see readAnswer);
// 'F' reads as a letter, which it also is.
constexpr std::u16string_view marks[] = { u"正确", u"错误", u"√", u"✓", u"✔", u"×", u"✗", u"✘", u"╳", u"对", u"错" };

// What ends a key's heading: 参考答案, 答案与解析 ... A line that ends so and
// is short is the heading of the key that follows (see keyHeading).
constexpr std::u16string_view keyWords[] = {
    u"参考答案与评分标准", u"参考答案及评分标准", u"参考答案和评分标准", u"答案与评分标准", u"答案及评分标准",
    u"参考答案与解析", u"参考答案及解析", u"参考答案和解析", u"答案与解析", u"答案及解析", u"答案和解析",
    u"详解答案", u"试题答案", u"参考答案", u"标准答案", u"正确答案", u"答案解析", u"答案",
};
// Words of a paper's title, which a key's heading may begin with
// (高一数学期中考试答案).
constexpr std::u16string_view titleWords[] = {
    u"试题", u"试卷", u"考试", u"测试", u"测验", u"练习", u"期中", u"期末", u"月考", u"高考", u"中考",
    u"年级", u"学年", u"单元", u"选择题", u"判断题",
};

// A part of a paper by its kind of question, on a line of its own
// (判断题（每题1分）).
constexpr std::u16string_view kindWords[] = {
    u"单项选择题", u"多项选择题", u"不定项选择题", u"判断正误题", u"判断说明题", u"单选题", u"多选题",
    u"选择题", u"判断题", u"是非题", u"填空题",
};
// What follows 第…: 第一部分, 第Ⅰ卷, 第二节, 第三大题.
constexpr std::u16string_view partWords[] = { u"部分", u"大题", u"单元", u"模块", u"卷", u"节", u"章", u"篇" };

// Notes to the candidates, numbered like questions: 注意事项：, 考生须知.
constexpr std::u16string_view notesWords[] = {
    u"注意事项", u"考生须知", u"考试须知", u"答题须知", u"考生注意", u"温馨提示", u"说明",
};

// A score note begins so (本大题共10小题，每小题2分) and holds 分.
constexpr std::u16string_view scoreStarts[] = { u"本大题", u"本小题", u"本部分", u"每小题", u"本题", u"每题", u"本卷", u"本节" };
// A score table's row holds nothing but these, numerals and blanks
// (得分  评卷人, 题号 一 二 三 总分).
constexpr std::u16string_view scoreWords[] = { u"评卷人", u"阅卷人", u"核分人", u"复核人", u"得分", u"总分", u"分数", u"题号" };

// An answer stated in an explanation: ……，故选B。
constexpr std::u16string_view chosenWords[] = {
    u"故本题选", u"故答案为", u"故答案选", u"所以答案为", u"所以选", u"因此选", u"故应选", u"本题选", u"故选", u"应选",
};

// The most digits a number of a question or page has.
constexpr int maxDigits = 6;
// The most letters an answer has (A to H, each once, and some to spare).
constexpr qsizetype maxAnswerLetters = 8;
// The most questions one range of a key covers (1-5, 1-100).
constexpr int maxRange = 200;
// A prefix before a key's answers (一、选择题：, 答案：) has at most so
// many characters.
constexpr qsizetype maxKeyPrefix = 16;
// A key's heading, a score note and a heading by kind are short.
constexpr qsizetype maxKeyHeading = 30;
constexpr qsizetype maxScoreNote = 80;

// -------------------------------------------------------------- characters

char16_t at(QStringView s, qsizetype i)
{
    return i >= 0 && i < s.size() ? fold(s[i].unicode()) : char16_t(0);
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isAnswerLetter(char16_t c)
{
    return (c >= u'A' && c <= u'H') || (c >= u'a' && c <= u'h');
}

char16_t upper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
}

int chineseDigit(char16_t c)
{
    switch (c) {
    case u'〇':
    case u'零': return 0;
    case u'一': return 1;
    case u'二':
    case u'两': return 2;
    case u'三': return 3;
    case u'四': return 4;
    case u'五': return 5;
    case u'六': return 6;
    case u'七': return 7;
    case u'八': return 8;
    case u'九': return 9;
    default: return -1;
    }
}

bool isChineseNumeral(char16_t c)
{
    return chineseDigit(c) >= 0 || c == u'十' || c == u'百';
}

bool isIdeograph(char16_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0xF900 && c <= 0xFAFF);
}

bool isRomanNumeral(char16_t c)
{
    return c >= 0x2160 && c <= 0x217F; // Ⅰ Ⅱ Ⅲ … ⅰ ⅱ …
}

qsizetype skipBlanks(QStringView s, qsizetype i, qsizetype end)
{
    while (i < end && isBlank(at(s, i)))
        ++i;
    return i;
}

// The word at s[i], compared as folded (the words are all CJK, so only the
// characters of the line fold).
bool wordAt(QStringView s, qsizetype i, qsizetype end, std::u16string_view word)
{
    if (end - i < qsizetype(word.size()))
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (at(s, i + qsizetype(k)) != word[k])
            return false;
    return true;
}

// The first of the words found at s[i], or an empty view.
template<std::size_t N>
std::u16string_view oneOf(QStringView s, qsizetype i, qsizetype end, const std::u16string_view (&words)[N])
{
    for (const std::u16string_view w : words)
        if (wordAt(s, i, end, w))
            return w;
    return {};
}

template<std::size_t N>
bool endsWithOneOf(QStringView s, Span span, const std::u16string_view (&words)[N])
{
    for (const std::u16string_view w : words)
        if (span.size() >= qsizetype(w.size()) && wordAt(s, span.end - qsizetype(w.size()), span.end, w))
            return true;
    return false;
}

template<std::size_t N>
bool holdsOneOf(QStringView s, Span span, const std::u16string_view (&words)[N])
{
    for (qsizetype i = span.start; i < span.end; ++i)
        if (!oneOf(s, i, span.end, words).empty())
            return true;
    return false;
}

bool holds(QStringView s, Span span, char16_t c)
{
    for (qsizetype i = span.start; i < span.end; ++i)
        if (at(s, i) == c)
            return true;
    return false;
}

// Decimal digits at s[i] (full-width ones too): their value, i moved past
// them; -1 and i unmoved when there are none or too many.
int readDigits(QStringView s, qsizetype &i, qsizetype end)
{
    qsizetype j = i;
    int value = 0;
    while (j < end && isDigit(at(s, j))) {
        if (j - i == maxDigits)
            return -1;
        value = value * 10 + (at(s, j) - u'0');
        ++j;
    }
    if (j == i)
        return -1;
    i = j;
    return value;
}

// A Chinese numeral at s[i] (一, 十二, 二十三, 一百零五): its value, i moved
// past it; -1 when there is none.
int readChineseNumber(QStringView s, qsizetype &i, qsizetype end)
{
    qsizetype j = i;
    int value = 0;
    int digit = -1;
    while (j < end && j - i < 6) {
        const char16_t c = at(s, j);
        if (const int d = chineseDigit(c); d >= 0) {
            digit = d;
        } else if (c == u'十') {
            value += (digit < 0 ? 1 : digit) * 10;
            digit = -1;
        } else if (c == u'百') {
            value += (digit < 0 ? 1 : digit) * 100;
            digit = -1;
        } else {
            break;
        }
        ++j;
    }
    if (j == i)
        return -1;
    if (digit > 0)
        value += digit;
    i = j;
    return value;
}

// ------------------------------------------------------------- the pieces

std::optional<QString> readAnswer(QStringView s, qsizetype i, qsizetype end, qsizetype *tokenEnd);

struct Mark
{
    int value = 0;
    qsizetype end = 0; // after the mark and the blanks after it
};

// A question's number at s[i]: 1.  1、  1．  (1)  （1）  第1题, with or
// without blanks around the number. A '.' before a digit is a decimal
// point (3.5 克), not a number's mark.
std::optional<Mark> questionNumberAt(QStringView s, qsizetype i, qsizetype end)
{
    qsizetype j = i;
    const char16_t c = at(s, j);
    int n = -1;
    if (isDigit(c)) {
        n = readDigits(s, j, end);
        j = skipBlanks(s, j, end);
        const char16_t sep = at(s, j);
        if (sep == u'.' && j < end && !isDigit(at(s, j + 1)))
            ++j;
        else if (sep == u'、')
            ++j;
        else
            return std::nullopt;
    } else if (c == u'(') {
        j = skipBlanks(s, j + 1, end);
        n = readDigits(s, j, end);
        j = skipBlanks(s, j, end);
        if (n < 0 || at(s, j) != u')')
            return std::nullopt;
        ++j;
    } else if (c == u'第') {
        j = skipBlanks(s, j + 1, end);
        n = readDigits(s, j, end);
        if (n < 0)
            n = readChineseNumber(s, j, end);
        j = skipBlanks(s, j, end);
        if (n < 0 || at(s, j) != u'题')
            return std::nullopt;
        ++j;
        const qsizetype k = skipBlanks(s, j, end);
        const char16_t sep = at(s, k);
        if (sep == u'.' || sep == u'、' || sep == u':')
            j = k + 1;
    } else {
        return std::nullopt;
    }
    if (n <= 0)
        return std::nullopt;
    return Mark{ n, skipBlanks(s, j, end) };
}

// Is the character at s[i] one of the marks that stand out from any text
// (the full-width 'Ａ', '．', '：' or the Chinese '、')?
bool isWideMark(QStringView s, qsizetype i)
{
    const char16_t c = i < s.size() ? s[i].unicode() : 0;
    return c == u'．' || c == u'：' || c == u'、' || (c >= 0xFF21 && c <= 0xFF28);
}

// An option's letter at s[i]: A.  A、  A．  A:  (A)  （A）  Ａ． (A to H).
// Inside a line (midLine), after the text before it, the mark must stand
// apart: after a blank, or after a sign such as "）" or "。"; after a digit
// only a full-width or Chinese mark (A．3B．4); never right after a Latin
// letter or a Chinese character, so that "DNA." or "维生素C、钙" inside a
// text stays text; full-width brackets after anything.
std::optional<Mark> optionMarkAt(QStringView s, qsizetype i, qsizetype end, bool midLine)
{
    const char16_t c = at(s, i);
    const auto standsApart = [&](bool wide) {
        if (!midLine || i == 0)
            return true;
        const char16_t before = at(s, i - 1);
        if (isBlank(before))
            return true;
        if (isAsciiLetter(before) || isIdeograph(before))
            return false;
        if (isDigit(before))
            return wide;
        return true;
    };
    if (c >= u'A' && c <= u'H') {
        const char16_t sep = at(s, i + 1);
        if (i + 1 >= end || (sep != u'.' && sep != u':' && sep != u'、'))
            return std::nullopt;
        if (!standsApart(isWideMark(s, i) || isWideMark(s, i + 1)))
            return std::nullopt;
        return Mark{ c - u'A', skipBlanks(s, i + 2, end) };
    }
    if (c == u'(') {
        qsizetype j = skipBlanks(s, i + 1, end);
        const char16_t letter = at(s, j);
        if (j >= end || letter < u'A' || letter > u'H')
            return std::nullopt;
        j = skipBlanks(s, j + 1, end);
        if (j >= end || at(s, j) != u')')
            return std::nullopt;
        // Full-width brackets stand out after anything: （A）甲（B）乙.
        const bool wideBrackets = s[i].unicode() == u'（' && s[j].unicode() == u'）';
        if (!wideBrackets && !standsApart(true))
            return std::nullopt;
        return Mark{ letter - u'A', skipBlanks(s, j + 1, end) };
    }
    return std::nullopt;
}

bool isOpenBracket(char16_t c)
{
    return c == u'【' || c == u'[' || c == u'〔' || c == u'〖' || c == u'(';
}

bool isCloseBracket(char16_t c)
{
    return c == u'】' || c == u']' || c == u'〕' || c == u'〗' || c == u')';
}

enum class MarkerKind { Answer, Explanation };

struct Marker
{
    MarkerKind kind = MarkerKind::Answer;
    qsizetype start = 0;
    qsizetype end = 0; // after the marker, its colon and blanks
};

// An answer's or explanation's marker at s[i]: the word in brackets
// (【答案】, [解析]) anywhere; the word with a colon (答案：, 解析:) where it
// begins a piece of the line (its start, after a blank or a sentence's
// end). An answer's word may also stand with a blank before the answer at
// the line's start ("答案 B").
std::optional<Marker> markerAt(QStringView s, qsizetype i, qsizetype lineStart, qsizetype end)
{
    const char16_t c = at(s, i);
    const auto closeAfter = [&](qsizetype j) -> std::optional<qsizetype> {
        j = skipBlanks(s, j, end);
        if (!isCloseBracket(at(s, j)))
            return std::nullopt;
        j = skipBlanks(s, j + 1, end);
        if (at(s, j) == u':')
            j = skipBlanks(s, j + 1, end);
        return j;
    };
    if (isOpenBracket(c)) {
        const qsizetype w = skipBlanks(s, i + 1, end);
        if (const auto word = oneOf(s, w, end, explanationWords); !word.empty())
            if (const auto after = closeAfter(w + qsizetype(word.size())))
                return Marker{ MarkerKind::Explanation, i, *after };
        if (const auto word = oneOf(s, w, end, answerWords); !word.empty())
            if (const auto after = closeAfter(w + qsizetype(word.size())))
                return Marker{ MarkerKind::Answer, i, *after };
        return std::nullopt;
    }
    if (i > lineStart) {
        const char16_t before = at(s, i - 1);
        if (!isBlank(before) && before != u'。' && before != u'.' && before != u';' && before != u','
            && before != u')' && before != u'】' && !isCloseBracket(before))
            return std::nullopt;
    }
    const auto colonAfter = [&](qsizetype j) -> std::optional<qsizetype> {
        j = skipBlanks(s, j, end);
        if (at(s, j) != u':')
            return std::nullopt;
        return skipBlanks(s, j + 1, end);
    };
    if (const auto word = oneOf(s, i, end, explanationWords); !word.empty())
        if (const auto after = colonAfter(i + qsizetype(word.size())))
            return Marker{ MarkerKind::Explanation, i, *after };
    if (const auto word = oneOf(s, i, end, answerWords); !word.empty()) {
        const qsizetype w = i + qsizetype(word.size());
        if (const auto after = colonAfter(w))
            return Marker{ MarkerKind::Answer, i, *after };
        // "答案 B" at the line's start: the word, blanks, an answer, nothing more.
        const qsizetype a = skipBlanks(s, w, end);
        if (i == lineStart && a > w) {
            qsizetype tokenEnd = 0;
            if (readAnswer(s, a, end, &tokenEnd) && skipBlanks(s, tokenEnd, end) == end)
                return Marker{ MarkerKind::Answer, i, a };
        }
    }
    return std::nullopt;
}

// Can an answer's or explanation's marker start with the character (an
// opening bracket, or the first character of one of their words)?
bool canStartMarker(char16_t c)
{
    // The first characters of the words, from their tables, once.
    static const std::bitset<0x10000> firsts = [] {
        std::bitset<0x10000> set;
        for (const std::u16string_view w : answerWords)
            set.set(w.front());
        for (const std::u16string_view w : explanationWords)
            set.set(w.front());
        return set;
    }();
    return isOpenBracket(c) || firsts.test(c);
}

// The first answer's or explanation's marker in [from, end).
std::optional<Marker> findMarker(QStringView s, qsizetype from, qsizetype lineStart, qsizetype end)
{
    for (qsizetype i = from; i < end; ++i) {
        if (!canStartMarker(at(s, i)))
            continue;
        if (const auto m = markerAt(s, i, lineStart, end))
            return m;
    }
    return std::nullopt;
}

// The options on [from, end) of a line. A line that starts with an
// option's letter holds options from its start; another line only when,
// after its text, options follow from A with at least A and B (so that a
// text that names "A." once keeps it). Each letter once a line; the rest is
// the last option's text.
QList<Option> optionsIn(QStringView s, qsizetype from, qsizetype end, int labelLetter)
{
    QList<Option> found;
    unsigned used = 0;
    qsizetype scan = from;
    if (labelLetter >= 0) {
        found.append({ labelLetter, from, { from, end } });
        used |= 1u << labelLetter;
    } else if (const auto m = optionMarkAt(s, from, end, false)) {
        found.append({ m->value, from, { m->end, end } });
        used |= 1u << m->value;
        scan = m->end;
    } else {
        // Options after the text: the first A.
        for (; scan < end; ++scan) {
            const char16_t c = at(s, scan);
            if (c != u'A' && c != u'(')
                continue;
            if (const auto m = optionMarkAt(s, scan, end, true); m && m->value == 0) {
                found.append({ 0, scan, { m->end, end } });
                used = 1;
                scan = m->end;
                break;
            }
        }
        if (found.isEmpty())
            return found;
    }
    for (qsizetype i = scan; i < end; ++i) {
        const char16_t c = at(s, i);
        if (!((c >= u'A' && c <= u'H') || c == u'('))
            continue;
        const auto m = optionMarkAt(s, i, end, true);
        if (!m || (used & (1u << m->value)))
            continue;
        found.last().text.end = i;
        found.append({ m->value, i, { m->end, end } });
        used |= 1u << m->value;
        i = m->end - 1;
    }
    const bool fromStart = labelLetter >= 0 || found.first().marker == from;
    if (!fromStart && found.size() < 2)
        return {};
    for (Option &o : found)
        o.text = trimmedSpan(s, o.text);
    return found;
}

// A key's piece of answers after a range (1-5 BADCC, 1-5 B A D C C,
// 1-3 AC B ABD, 6-10 √×√√×, 对错对对错): as many as the range has, one a
// blank-separated piece or, run together, one a letter or mark.
std::optional<QStringList> rangeAnswers(QStringView s, Span span, int count)
{
    const auto isSeparator = [](char16_t c) {
        return isBlank(c) || c == u',' || c == u'、' || c == u';' || c == u'/' || c == u'.' || c == u'。';
    };
    QStringList pieces;
    bool piecesAreAnswers = true;
    for (qsizetype i = span.start; i < span.end;) {
        while (i < span.end && isSeparator(at(s, i)))
            ++i;
        if (i >= span.end)
            break;
        qsizetype j = i;
        while (j < span.end && !isSeparator(at(s, j)))
            ++j;
        qsizetype tokenEnd = 0;
        const std::optional<QString> a = readAnswer(s, i, j, &tokenEnd);
        if (!a || tokenEnd != j)
            piecesAreAnswers = false;
        else
            pieces << *a;
        i = j;
        if (pieces.size() > count)
            break;
    }
    if (piecesAreAnswers && pieces.size() == count)
        return pieces;

    QStringList units;
    for (qsizetype i = span.start; i < span.end && units.size() <= count;) {
        const char16_t c = at(s, i);
        if (isSeparator(c)) {
            ++i;
        } else if (isAnswerLetter(c) || c == u'T' || c == u't') {
            units << QString(QChar(upper(c)));
            ++i;
        } else if (const auto m = oneOf(s, i, span.end, marks); !m.empty()) {
            units << s.sliced(i, qsizetype(m.size())).toString();
            i += qsizetype(m.size());
        } else {
            return std::nullopt;
        }
    }
    if (units.size() == count)
        return units;
    return std::nullopt;
}

// Does the piece hold nothing but answers' letters and marks and what
// stands between them?
bool looksLikeAnswers(QStringView s, Span span)
{
    bool any = false;
    for (qsizetype i = span.start; i < span.end;) {
        const char16_t c = at(s, i);
        if (isBlank(c) || c == u',' || c == u'、' || c == u';' || c == u'/' || c == u'.' || c == u'。') {
            ++i;
        } else if (isAnswerLetter(c) || c == u'T' || c == u't') {
            any = true;
            ++i;
        } else if (const auto m = oneOf(s, i, span.end, marks); !m.empty()) {
            any = true;
            i += qsizetype(m.size());
        } else {
            return false;
        }
    }
    return any;
}

struct KeyLine
{
    QList<KeyEntry> entries;
    int ranges = 0;
    bool prefixed = false;
    QString problem;
};

// A line of a key's answers, wholly: 1-5 BADCC 6-10 ABCDA; 1.B 2.A 3.D;
// 1B2A3D; 1、B  2、AC; (1)B (2)A; 第1题 B; with a prefix before the first
// number that holds no Latin letter (一、选择题：, 答案：). Nothing when any
// piece of the line is not one.
std::optional<KeyLine> keyLine(QStringView s, Span t)
{
    qsizetype p = t.start;
    while (p < t.end && !isDigit(at(s, p)))
        ++p;
    if (p >= t.end)
        return std::nullopt;
    // A number's opening mark belongs to the number, not to the prefix.
    qsizetype prefixEnd = p;
    if (prefixEnd > t.start && (at(s, prefixEnd - 1) == u'(' || at(s, prefixEnd - 1) == u'第'))
        --prefixEnd;
    if (prefixEnd - t.start > maxKeyPrefix)
        return std::nullopt;
    for (qsizetype i = t.start; i < prefixEnd; ++i)
        if (isAsciiLetter(at(s, i)))
            return std::nullopt;

    KeyLine key;
    key.prefixed = prefixEnd > t.start;
    const auto isEntrySeparator = [](char16_t c) {
        return isBlank(c) || c == u',' || c == u';' || c == u'、' || c == u'。' || c == u'.' || c == u'/';
    };
    qsizetype i = prefixEnd;
    while (true) {
        while (i < t.end && isEntrySeparator(at(s, i)))
            ++i;
        if (i >= t.end)
            break;
        // The number: 1, (1), 第1题.
        const char16_t open = at(s, i);
        if (open == u'(' || open == u'第')
            i = skipBlanks(s, i + 1, t.end);
        const int first = readDigits(s, i, t.end);
        if (first <= 0)
            return std::nullopt;
        if (open == u'(' && at(s, i) == u')')
            ++i;
        else if (open == u'第' && at(s, i) == u'题')
            ++i;
        else if (open == u'(' || open == u'第')
            return std::nullopt;
        qsizetype j = skipBlanks(s, i, t.end);
        if (at(s, j) == u'-') {
            // A range: 1-5 BADCC.
            j = skipBlanks(s, j + 1, t.end);
            if (at(s, j) == u'第')
                ++j;
            const int last = readDigits(s, j, t.end);
            if (last <= first || last - first >= maxRange)
                return std::nullopt;
            if (at(s, j) == u'题')
                ++j;
            qsizetype a = j;
            while (a < t.end && (isBlank(at(s, a)) || at(s, a) == u'.' || at(s, a) == u':' || at(s, a) == u'、'))
                ++a;
            qsizetype b = a;
            while (b < t.end && !isDigit(at(s, b)))
                ++b;
            const int count = last - first + 1;
            if (const std::optional<QStringList> answers = rangeAnswers(s, { a, b }, count)) {
                for (int k = 0; k < count; ++k)
                    key.entries.append({ first + k, answers->at(k) });
            } else if (looksLikeAnswers(s, { a, b })) {
                // Answers, but not as many as the range: said, not guessed.
                if (key.problem.isEmpty())
                    key.problem = QStringLiteral("%1-%2").arg(first).arg(last);
            } else {
                return std::nullopt; // 3-5岁的儿童……: a text
            }
            ++key.ranges;
            i = b;
            continue;
        }
        // One answer: 1.B, 1、B, 1:B, 1 B, 1B, 1.(B).
        while (j < t.end && (at(s, j) == u'.' || at(s, j) == u'、' || at(s, j) == u':' || at(s, j) == u')'
                             || isBlank(at(s, j))))
            ++j;
        qsizetype tokenEnd = 0;
        const std::optional<QString> answer = readAnswer(s, j, t.end, &tokenEnd);
        if (!answer)
            return std::nullopt;
        key.entries.append({ first, *answer });
        i = tokenEnd;
    }
    if (key.entries.isEmpty() && key.ranges == 0)
        return std::nullopt;
    return key;
}

// A page's mark: 第 1 页 共 4 页, 第1页（共4页）, 第 2 页, - 2 -, 2/4,
// Page 2 of 4; or any line that holds both 第N页 and 共N页 (a header with the
// paper's name before it). holdsPage: the line holds 页.
bool pageMark(QStringView s, Span t, bool holdsPage)
{
    // 第N页 (or 共N页) somewhere in the line: where it starts, and where it ends.
    const auto numberedWord = [&](char16_t before, qsizetype *after) {
        for (qsizetype i = t.start; i < t.end; ++i) {
            if (at(s, i) != before)
                continue;
            qsizetype j = skipBlanks(s, i + 1, t.end);
            if (readDigits(s, j, t.end) < 0)
                continue;
            j = skipBlanks(s, j, t.end);
            if (at(s, j) == u'页') {
                if (after)
                    *after = j + 1;
                return i;
            }
        }
        return qsizetype(-1);
    };
    if (holdsPage) {
        qsizetype afterPage = 0;
        const qsizetype page = numberedWord(u'第', &afterPage);
        if (page >= 0 && numberedWord(u'共', nullptr) >= 0)
            return true;
        if (page == t.start && afterPage == t.end)
            return true; // 第 2 页
    }

    // The whole line a page's number, its blanks left aside: short.
    constexpr qsizetype most = 24;
    char16_t compact[most];
    qsizetype n = 0;
    for (qsizetype i = t.start; i < t.end; ++i) {
        const char16_t c = at(s, i);
        if (isBlank(c))
            continue;
        if (n == most)
            return false;
        compact[n++] = c;
    }
    const QStringView line(compact, n);
    qsizetype i = 0;
    const auto number = [&] { return readDigits(line, i, n) >= 0; };
    if (n > 2 && line.front() == u'-' && line.back() == u'-') {
        i = 1;
        return number() && i == n - 1;
    }
    if (number() && i < n && line[i] == u'/') {
        ++i;
        return number() && i == n;
    }
    if (line.startsWith(QLatin1String("Page"), Qt::CaseInsensitive)) {
        i = 4;
        if (!number())
            return false;
        if (i == n)
            return true;
        if (line.mid(i, 2).compare(QLatin1String("of"), Qt::CaseInsensitive) != 0)
            return false;
        i += 2;
        return number() && i == n;
    }
    return false;
}

// Where a heading's numeral and its mark end (一、  （一）  第一部分 …  Ⅰ.
// II、): the position after them, or -1.
qsizetype headingNumeralEnd(QStringView s, Span t)
{
    qsizetype i = t.start;
    const char16_t c = at(s, i);
    if (isChineseNumeral(c)) {
        if (readChineseNumber(s, i, t.end) < 0)
            return -1;
        const char16_t sep = at(s, i);
        return sep == u'、' || sep == u'.' ? i + 1 : -1;
    }
    if (c == u'(') {
        i = skipBlanks(s, i + 1, t.end);
        if (readChineseNumber(s, i, t.end) < 0)
            return -1;
        i = skipBlanks(s, i, t.end);
        return at(s, i) == u')' ? i + 1 : -1;
    }
    if (c == u'第') {
        i = skipBlanks(s, i + 1, t.end);
        if (readChineseNumber(s, i, t.end) < 0 && readDigits(s, i, t.end) < 0) {
            if (!isRomanNumeral(at(s, i)) && at(s, i) != u'I')
                return -1;
            while (i < t.end && (isRomanNumeral(at(s, i)) || at(s, i) == u'I' || at(s, i) == u'V'))
                ++i;
        }
        i = skipBlanks(s, i, t.end);
        const auto word = oneOf(s, i, t.end, partWords);
        return word.empty() ? -1 : i + qsizetype(word.size());
    }
    if (isRomanNumeral(c) || c == u'I' || c == u'V' || c == u'X') {
        while (i < t.end && i - t.start < 5
               && (isRomanNumeral(at(s, i)) || at(s, i) == u'I' || at(s, i) == u'V' || at(s, i) == u'X'))
            ++i;
        const char16_t sep = at(s, i);
        if (isRomanNumeral(c) && isBlank(sep))
            return i;
        return sep == u'.' || sep == u'、' ? i + 1 : -1;
    }
    return -1;
}

// The span without a score note at its end ("（每题2分，共20分）") and
// without a colon there.
Span withoutTrailingNote(QStringView s, Span t)
{
    qsizetype end = t.end;
    if (end > t.start && at(s, end - 1) == u')') {
        qsizetype open = end - 1;
        while (open > t.start && at(s, open) != u'(')
            --open;
        if (at(s, open) == u'(' && holds(s, { open, end }, u'分'))
            end = open;
    }
    const Span rest = trimmedSpan(s, { t.start, end });
    end = rest.end;
    while (end > rest.start && (at(s, end - 1) == u':' || at(s, end - 1) == u'.'))
        --end;
    return trimmedSpan(s, { rest.start, end });
}

// A part of the paper's heading: 一、单项选择题（每题2分）, （二）判断题,
// 第一部分 选择题, 第Ⅰ卷, II. 单选题, or a kind of question on a line of its
// own (判断题（每题1分）).
bool heading(QStringView s, Span t)
{
    if (headingNumeralEnd(s, t) >= 0)
        return true;
    if (oneOf(s, t.start, t.end, kindWords).empty())
        return false;
    const Span rest = withoutTrailingNote(s, t);
    for (const std::u16string_view w : kindWords) {
        const qsizetype size = qsizetype(w.size());
        if (wordAt(s, rest.start, rest.end, w)
            && (rest.size() == size || (rest.size() == size + 2 && wordAt(s, rest.start + size, rest.end, u"部分"))))
            return true;
    }
    return false;
}

// The heading of a key: 参考答案, 【答案与解析】, 三、参考答案：,
// 高一数学期中考试参考答案. A line that is only the word, or that ends with a
// longer key's word, or with 答案 after a paper's title.
bool keyHeading(QStringView s, Span t)
{
    if (t.size() > maxKeyHeading + maxScoreNote)
        return false;
    Span r = t;
    if (const qsizetype n = headingNumeralEnd(s, r); n >= 0)
        r = trimmedSpan(s, { n, r.end });
    r = withoutTrailingNote(s, r);
    if (r.size() >= 2 && isOpenBracket(at(s, r.start)) && isCloseBracket(at(s, r.end - 1)))
        r = trimmedSpan(s, { r.start + 1, r.end - 1 });
    if (r.isEmpty() || r.size() > maxKeyHeading || isDigit(at(s, r.start)))
        return false;
    for (const std::u16string_view w : keyWords) {
        const qsizetype size = qsizetype(w.size());
        if (r.size() < size || !wordAt(s, r.end - size, r.end, w))
            continue;
        if (r.size() == size)
            return true;
        const bool plain = w == u"答案" || w == u"正确答案" || w == u"标准答案";
        return !plain || holdsOneOf(s, { r.start, r.end - size }, titleWords);
    }
    return false;
}

// A note on the scores: （每小题3分，共30分）; 本大题共10小题，每小题2分;
// a score table's row (得分  评卷人, 题号 一 二 三 总分).
bool scoreNote(QStringView s, Span t)
{
    if (at(s, t.start) == u'(' && at(s, t.end - 1) == u')' && holds(s, t, u'分'))
        return true;
    if (t.size() <= maxScoreNote && !oneOf(s, t.start, t.end, scoreStarts).empty() && holds(s, t, u'分'))
        return true;
    bool word = false;
    for (qsizetype i = t.start; i < t.end;) {
        const char16_t c = at(s, i);
        if (const auto w = oneOf(s, i, t.end, scoreWords); !w.empty()) {
            word = true;
            i += qsizetype(w.size());
        } else if (isBlank(c) || isDigit(c) || isChineseNumeral(c) || c == u'_' || c == u':' || c == u'-') {
            ++i;
        } else {
            return false;
        }
    }
    return word;
}

// An answer at s[i]: letters A-H (upper or lower case, full-width too, with
// ',', '、', '/' or blanks between them: "A、C" is "AC"), or a true/false
// mark; in brackets or not. Not a word that starts with such letters
// ("Because"). Returns the answer as kept, *end after it.
std::optional<QString> readAnswer(QStringView s, qsizetype i, qsizetype end, qsizetype *tokenEnd)
{
    i = skipBlanks(s, i, end);
    const bool bracketed = i < end && at(s, i) == u'(';
    if (bracketed)
        i = skipBlanks(s, i + 1, end);
    QString out;
    qsizetype j = i;
    if (const auto m = oneOf(s, j, end, marks); !m.empty()) {
        out = s.sliced(j, qsizetype(m.size())).toString();
        j += qsizetype(m.size());
    } else if ((at(s, j) == u'T' || at(s, j) == u't') && !isAsciiLetter(at(s, j + 1))) {
        out = QStringLiteral("T");
        ++j;
    } else {
        while (j < end) {
            const char16_t c = at(s, j);
            if (isAnswerLetter(c)) {
                if (out.size() == maxAnswerLetters)
                    return std::nullopt;
                out += QChar(upper(c));
                ++j;
                continue;
            }
            // A mark between two letters: the next letter must stand alone.
            qsizetype k = j;
            if (c == u',' || c == u'、' || c == u'/')
                ++k;
            k = skipBlanks(s, k, end);
            if (k > j && k < end && isAnswerLetter(at(s, k)) && !isAsciiLetter(at(s, k + 1)) && !out.isEmpty()) {
                j = k;
                continue;
            }
            break;
        }
        if (out.isEmpty() || (j < end && isAsciiLetter(at(s, j))))
            return std::nullopt;
    }
    if (bracketed) {
        const qsizetype k = skipBlanks(s, j, end);
        if (at(s, k) != u')')
            return std::nullopt;
        j = k + 1;
    }
    *tokenEnd = j;
    return out;
}

} // namespace

char16_t foldOther(char16_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E)
        c = char16_t(c - 0xFEE0);
    switch (c) {
    case 0x3000: // ideographic blank
    case 0x00A0: // no-break blank
    case 0x2007:
    case 0x202F:
    case 0x205F:
    case 0xFEFF: // zero-width no-break blank (a byte-order mark in a pasted text)
        return u' ';
    case u'~':
    case 0x2212: // minus
    case 0x301C: // wave dash
    case 0xFE63:
        return u'-';
    default:
        break;
    }
    if (c >= 0x2000 && c <= 0x200B)
        return u' ';
    if (c >= 0x2010 && c <= 0x2015) // hyphens and dashes
        return u'-';
    return c;
}

Span trimmedSpan(QStringView line, Span span)
{
    while (span.start < span.end && isBlank(at(line, span.start)))
        ++span.start;
    while (span.end > span.start && isBlank(at(line, span.end - 1)))
        --span.end;
    return span;
}

LineReading readLine(QStringView s, LabelKind label, int labelValue)
{
    LineReading r;
    const Span t = trimmedSpan(s, { 0, s.size() });
    r.line = t;
    if (label == LabelKind::Heading) {
        r.kind = LineKind::Heading;
        return r;
    }
    if (t.isEmpty() && label == LabelKind::None)
        return r;

    qsizetype content = t.start;
    int labelLetter = -1;
    if (label == LabelKind::Number && labelValue > 0) {
        r.number = labelValue;
    } else if (label == LabelKind::Letter && labelValue >= 1 && labelValue <= 8) {
        labelLetter = labelValue - 1;
    } else {
        // What the checks below look for first, in one pass: most lines are
        // a question's or an option's and pass every check at its first look.
        qsizetype firstDigit = -1;
        bool page = false;
        for (qsizetype i = t.start; i < t.end; ++i) {
            const char16_t c = at(s, i);
            if (firstDigit < 0 && isDigit(c))
                firstDigit = i;
            page = page || c == u'页';
        }
        const char16_t first = at(s, t.start);
        const bool mayBePage = page || first == u'-' || first == u'P' || first == u'p' || firstDigit == t.start;
        if (mayBePage && pageMark(s, t, page)) {
            r.kind = LineKind::PageMark;
            return r;
        }
        std::optional<KeyLine> key;
        if (firstDigit >= 0 && firstDigit - t.start <= maxKeyPrefix + 1)
            key = keyLine(s, t);
        if (key) {
            const bool atStart = !key->prefixed;
            if (key->ranges > 0 || key->entries.size() >= 2 || (atStart && key->entries.size() == 1)) {
                r.kind = LineKind::Key;
                r.entries = std::move(key->entries);
                r.keyProblem = key->problem;
                return r;
            }
        }
        if (const auto w = oneOf(s, t.start, t.end, notesWords); !w.empty()) {
            const qsizetype after = skipBlanks(s, t.start + qsizetype(w.size()), t.end);
            if (after == t.end || at(s, after) == u':') {
                r.kind = LineKind::Notes;
                return r;
            }
        }
        if (keyHeading(s, t)) {
            r.kind = LineKind::KeyHeading;
            return r;
        }
        if (heading(s, t)) {
            r.kind = LineKind::Heading;
            return r;
        }
        if (scoreNote(s, t)) {
            r.kind = LineKind::ScoreNote;
            return r;
        }
        if (const auto n = questionNumberAt(s, t.start, t.end)) {
            r.number = n->value;
            r.numberMark = trimmedSpan(s, { t.start, n->end });
            content = n->end;
        }
    }
    r.kind = LineKind::Content;

    // A number with an answer alone after it (3．B, 3．B 【解析】……) is a
    // key's line, however the number came.
    if (r.number > 0) {
        qsizetype tokenEnd = 0;
        if (const std::optional<QString> a = readAnswer(s, content, t.end, &tokenEnd)) {
            const qsizetype after = skipBlanks(s, tokenEnd, t.end);
            const auto m = after < t.end ? markerAt(s, after, after, t.end) : std::nullopt;
            if (after == t.end || (m && m->kind == MarkerKind::Explanation)) {
                r.kind = LineKind::Key;
                r.entries.append({ r.number, *a });
                if (m)
                    r.explanation = m->start;
                return r;
            }
        }
    }

    const std::optional<Marker> marker = findMarker(s, content, content, t.end);
    const qsizetype contentEnd = marker ? marker->start : t.end;
    r.options = optionsIn(s, content, contentEnd, labelLetter);
    r.text = r.options.isEmpty() ? trimmedSpan(s, { content, contentEnd })
                                 : trimmedSpan(s, { content, r.options.first().marker });
    if (labelLetter >= 0)
        r.text = { content, content };
    if (marker && marker->kind == MarkerKind::Answer) {
        r.answerMark = true;
        qsizetype tokenEnd = marker->end;
        if (std::optional<QString> a = readAnswer(s, marker->end, t.end, &tokenEnd))
            r.answer = *a;
        const auto explanation = findMarker(s, tokenEnd, content, t.end);
        if (explanation && explanation->kind == MarkerKind::Explanation)
            r.explanation = explanation->start;
        r.answerText = trimmedSpan(s, { marker->end, r.explanation >= 0 ? r.explanation : t.end });
        // 1．【答案】B【解析】……: a key's line with its explanation.
        if (r.number > 0 && r.text.isEmpty() && r.options.isEmpty() && !r.answer.isEmpty()) {
            r.kind = LineKind::Key;
            r.entries.append({ r.number, r.answer });
        }
    } else if (marker) {
        r.explanation = marker->start;
    }
    return r;
}

bool isPageMark(QStringView line)
{
    const Span t = trimmedSpan(line, { 0, line.size() });
    if (t.isEmpty())
        return false;
    const char16_t first = at(line, t.start);
    const bool holdsPage = line.sliced(t.start, t.size()).contains(u'页');
    if (!holdsPage && first != u'-' && first != u'P' && first != u'p' && !isDigit(first))
        return false;
    return pageMark(line, t, holdsPage);
}

QList<int> keyTableNumbers(QStringView s)
{
    const Span t = trimmedSpan(s, { 0, s.size() });
    qsizetype i = t.start;
    if (wordAt(s, i, t.end, u"题号"))
        i += 2;
    else if (wordAt(s, i, t.end, u"题") && wordAt(s, skipBlanks(s, i + 1, t.end), t.end, u"号"))
        i = skipBlanks(s, i + 1, t.end) + 1;
    QList<int> numbers;
    while (true) {
        i = skipBlanks(s, i, t.end);
        if (i >= t.end)
            break;
        const int n = readDigits(s, i, t.end);
        if (n <= 0 || (!numbers.isEmpty() && n <= numbers.last()) || (i < t.end && !isBlank(at(s, i))))
            return {};
        numbers.append(n);
    }
    if (numbers.size() < 2)
        return {};
    return numbers;
}

std::optional<QStringList> keyTableAnswers(QStringView s, qsizetype count)
{
    const Span t = trimmedSpan(s, { 0, s.size() });
    qsizetype i = t.start;
    if (const auto w = oneOf(s, i, t.end, answerWords); !w.empty())
        i += qsizetype(w.size());
    else if (wordAt(s, i, t.end, u"答"))
        ++i;
    if (at(s, i) == u':')
        ++i;
    const bool byTabs = holds(s, { i, t.end }, u'\t');
    if (byTabs) {
        // Cells apart by tabs: an empty one is a question without an answer.
        while (i < t.end && at(s, i) == u' ')
            ++i;
        if (at(s, i) == u'\t' && i > t.start && (i == t.start || at(s, t.start) != u'\t'))
            ++i;
    }
    QStringList answers;
    while (i <= t.end && answers.size() <= count) {
        qsizetype j = i;
        if (byTabs) {
            while (j < t.end && at(s, j) != u'\t')
                ++j;
        } else {
            i = skipBlanks(s, i, t.end);
            if (i >= t.end)
                break;
            j = i;
            while (j < t.end && !isBlank(at(s, j)))
                ++j;
        }
        const Span cell = trimmedSpan(s, { i, j });
        if (cell.isEmpty()) {
            answers << QString();
        } else {
            qsizetype tokenEnd = 0;
            const std::optional<QString> a = readAnswer(s, cell.start, cell.end, &tokenEnd);
            if (!a || tokenEnd != cell.end)
                return std::nullopt;
            answers << *a;
        }
        i = j + 1;
        if (j >= t.end)
            break;
    }
    if (answers.size() != count)
        return std::nullopt;
    return answers;
}

QString answerInExplanation(QStringView s)
{
    QString found;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = at(s, i);
        if (c != u'故' && c != u'所' && c != u'因' && c != u'本' && c != u'应')
            continue;
        const auto w = oneOf(s, i, s.size(), chosenWords);
        if (w.empty())
            continue;
        qsizetype j = skipBlanks(s, i + qsizetype(w.size()), s.size());
        if (at(s, j) == u':')
            ++j;
        qsizetype tokenEnd = 0;
        if (const std::optional<QString> a = readAnswer(s, j, s.size(), &tokenEnd))
            found = *a;
    }
    return found;
}

bool isLetterAnswer(QStringView answer)
{
    if (answer.isEmpty())
        return false;
    for (const QChar c : answer)
        if (c.unicode() < u'A' || c.unicode() > u'H')
            return false;
    return true;
}

} // namespace tk::files::paperrules
