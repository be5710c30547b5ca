#include "questionkind.h"

#include <algorithm>
#include <array>

namespace tk {

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// A letter of A-D in either case: its upper-case letter; 0 for anything
// else. Only the Latin letters count, no other character upper-cases to A-D.
char16_t optionLetter(QChar c)
{
    const char16_t lower = c.unicode() | 0x20;
    return lower >= u'a' && lower <= u'd' ? char16_t(lower - 0x20) : u'\0';
}

// What stands between the letters of a 多选 value.
bool isSeparator(QChar c)
{
    return isBlank(c) || c == u',' || c == u'、';
}

QStringView trimmedView(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The two texts of a true/false question, the true one first.
const std::array<std::pair<QStringView, QStringView>, 5> trueFalsePairs{ {
        { u"对", u"错" },
        { u"正确", u"错误" },
        { u"√", u"×" },
        { u"T", u"F" },
        { u"True", u"False" },
} };

bool same(QStringView x, QStringView y)
{
    return x.compare(y, Qt::CaseInsensitive) == 0;
}

// The two texts of a true/false question, each pair either way round.
bool isTrueFalsePair(QStringView a, QStringView b)
{
    a = trimmedView(a);
    b = trimmedView(b);
    return std::any_of(trueFalsePairs.cbegin(), trueFalsePairs.cend(), [&](const auto &p) {
        return (same(a, p.first) && same(b, p.second)) || (same(a, p.second) && same(b, p.first));
    });
}

} // namespace

QString rightLetters(QStringView answer)
{
    const QStringView value = trimmedView(answer);
    if (value.isEmpty())
        return QString();
    // Letters, each once, with separators between them only: the value is
    // trimmed, so only ',' or '、' can stand at either end, and may not.
    bool seen[4] = {};
    for (const QChar c : value) {
        if (const char16_t letter = optionLetter(c)) {
            bool &was = seen[letter - u'A'];
            if (was)
                return QString();
            was = true;
        } else if (!isSeparator(c)) {
            return QString();
        }
    }
    if (!optionLetter(value.front()) || !optionLetter(value.back()))
        return QString();
    QString letters;
    for (int i = 0; i < 4; ++i)
        if (seen[i])
            letters += QChar(u'A' + i);
    return letters;
}

bool isEmptyOption(QStringView option)
{
    return std::all_of(option.cbegin(), option.cend(), isBlank);
}

AnswerKey answerKey(QStringView answer, QStringView a, QStringView b, QStringView c, QStringView d)
{
    AnswerKey key;
    key.right = rightLetters(answer);
    const std::array<QStringView, 4> options{ a, b, c, d };
    const bool twoOptions = !isEmptyOption(a) && !isEmptyOption(b) && isEmptyOption(c)
            && isEmptyOption(d) && !key.right.contains(u'C') && !key.right.contains(u'D');
    key.optionCount = twoOptions ? 2 : 4;
    if (key.right.size() > 1)
        key.kind = QuestionKind::Multiple;
    else if (twoOptions)
        key.kind = isTrueFalsePair(a, b) ? QuestionKind::TrueFalse : QuestionKind::TwoOptions;
    for (int i = 0; i < key.optionCount; ++i)
        if (isEmptyOption(options[std::size_t(i)]))
            key.emptyOptions += QChar(u'A' + i);
    return key;
}

AnswerKey answerKey(QStringView answer, const QStringView *options)
{
    return answerKey(answer, options[0], options[1], options[2], options[3]);
}

bool isTrueOption(QStringView option)
{
    option = trimmedView(option);
    return std::any_of(trueFalsePairs.cbegin(), trueFalsePairs.cend(),
                       [&](const auto &p) { return same(option, p.first); });
}

QString kindName(QuestionKind kind)
{
    switch (kind) {
    case QuestionKind::Single:
        return QStringLiteral("单选");
    case QuestionKind::Multiple:
        return QStringLiteral("多选");
    case QuestionKind::TrueFalse:
        return QStringLiteral("判断");
    case QuestionKind::TwoOptions:
        return QStringLiteral("二选一");
    }
    return QString();
}

} // namespace tk
