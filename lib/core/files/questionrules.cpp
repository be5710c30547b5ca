/*
 * Decides which parsed questions fit the bank, and holds the helpers that the export needs to
 * write questions these same rules accept again. sortOut() takes one parsed question, branches on
 * its kind and hands the sink exactly one result, either a question or a left-out entry with its
 * reason. choiceWeights() is its counterpart going out, and both sides agree on weights only
 * within small tolerances, because shares such as thirds are rounded. The remaining functions
 * normalise line breaks, identifiers and category paths without keeping any state.
 */
#include "files/questionrules.h"

#include "files/formattexts.h"


#include <algorithm>
#include <cmath>
#include <limits>

namespace tk::files {

namespace {

// A weight of 100 % may come as 99.99999 from a file that wrote thirds.
constexpr double fullMark = 100.0 - 1e-4;

// Weights up to 1e-4 count as nothing and those from fullMark up as the whole, so rounding noise
// is never partial. Negative weights are not partial either.
bool isPartial(double fraction)
{
    return fraction > 1e-4 && fraction < fullMark;
}

} // namespace

// Positions come out in ascending order, which sortOut() needs to form its letters.
QList<int> rightChoices(const QList<Choice> &choices)
{
    QList<int> right;
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).fraction >= fullMark)
            right.append(i);
    }
    return right;
}

// Consumes parsed: both lambdas below move out of it, so each path must call just one of them and
// then stop.
void sortOut(ParsedQuestion &&parsed, ReadSink &sink)
{
    const auto leaveOut = [&](const QString &why) {
        LeftOut out;
        out.place = std::move(parsed.place);
        out.what = texts::kindName(parsed.kind, parsed.formatType);
        out.why = why;
        sink.leftOut(std::move(out));
    };
    const auto take = [&](QString answer, QStringList notes) {
        ReadQuestion q;
        q.place = std::move(parsed.place);
        q.identifier = std::move(parsed.identifier);
        q.text = std::move(parsed.text);
        q.answer = std::move(answer);
        if (parsed.kind == FormatKind::TrueFalse) {
            q.options[0] = QStringLiteral("对");
            q.options[1] = QStringLiteral("错");
        } else {
            // options has four slots, so the callers must have refused more than four choices
            // before this loop; slots beyond the last choice stay empty.
            for (int i = 0; i < parsed.choices.size(); ++i)
                q.options[i] = std::move(parsed.choices[i].text);
        }
        q.notes = std::move(parsed.notes);
        q.notes.append(notes);
        sink.question(std::move(q));
    };
    // Positions 0 and 2 give "AC"; the letters are in order because the positions are collected
    // from first to last.
    const auto letters = [](const QList<int> &positions) {
        QString answer;
        for (const int i : positions)
            answer += QChar(u'A' + i);
        return answer;
    };

    if (parsed.kind == FormatKind::TrueFalse) {
        // Moodle's own reading: the answer "true" is the true one, and
        // without such texts the first is.
        int trueAt = 0;
        // Either text alone settles the order: "false" at position 0 puts the true answer at 1,
        // even if the other text is something else.
        for (int i = 0; i < parsed.choices.size() && i < 2; ++i) {
            const QString text = parsed.choices.at(i).text.trimmed();
            if (text.compare(u"true", Qt::CaseInsensitive) == 0)
                trueAt = i;
            else if (text.compare(u"false", Qt::CaseInsensitive) == 0)
                trueAt = 1 - i;
        }
        QList<bool> right; // true, false
        // A choice that is not there counts as not right, so a list of one choice or none is
        // handled without reading past its end.
        for (const int at : { trueAt, 1 - trueAt })
            right.append(at < parsed.choices.size() && parsed.choices.at(at).fraction >= fullMark);
        if (right[0] && right[1])
            return leaveOut(texts::severalRight(2));
        if (!right[0] && !right[1])
            return leaveOut(texts::noRightChoice());
        return take(right[0] ? QStringLiteral("A") : QStringLiteral("B"), {});
    }
    if (parsed.kind != FormatKind::Choice)
        return leaveOut(texts::notAChoice(parsed.kind));

    if (parsed.multipleResponse) {
        QList<int> right;
        double sum = 0;
        QList<double> weights;
        for (int i = 0; i < parsed.choices.size(); ++i) {
            const double fraction = parsed.choices.at(i).fraction;
            // Any positive weight makes a choice right here, unlike the single-answer case below,
            // where a part of the mark refuses the question.
            if (fraction > 1e-4) {
                right.append(i);
                weights.append(fraction);
                sum += fraction;
            }
        }
        if (right.isEmpty())
            return leaveOut(texts::noRightChoice());
        if (parsed.choices.size() > 4)
            return leaveOut(texts::tooManyChoices(int(parsed.choices.size())));
        if (parsed.choices.size() < 2)
            return leaveOut(texts::tooFewChoices(int(parsed.choices.size())));
        // Moodle's weights have five decimals: seven sevenths make 99.99997.
        if (std::abs(sum - 100) > 1e-3)
            return leaveOut(texts::rightWeightsNotFull(weights));
        QStringList notes;
        if (right.size() == 1)
            notes.append(texts::oneRightOfSeveral());
        else if (std::any_of(weights.cbegin(), weights.cend(),
                             [&](double w) { return std::abs(w - weights.first()) > 1e-3; }))
            notes.append(texts::unequalRightWeights(weights));
        return take(letters(right), notes);
    }

    // Comes before the count of right choices, so 50 and 50 with one answer to pick is reported as
    // partial marks and not as having no right choice.
    for (const Choice &c : std::as_const(parsed.choices)) {
        if (isPartial(c.fraction))
            return leaveOut(texts::partialMarks(c.fraction));
    }
    const QList<int> right = rightChoices(parsed.choices);
    if (right.size() > 1)
        return leaveOut(texts::severalRight(int(right.size())));
    if (right.isEmpty())
        return leaveOut(texts::noRightChoice());
    if (parsed.choices.size() > 4)
        return leaveOut(texts::tooManyChoices(int(parsed.choices.size())));
    if (parsed.choices.size() < 2)
        return leaveOut(texts::tooFewChoices(int(parsed.choices.size())));
    const bool penalties = std::any_of(parsed.choices.cbegin(), parsed.choices.cend(),
                                       [](const Choice &c) { return c.fraction < -1e-4; });
    take(letters(right), penalties ? QStringList{ texts::penaltiesDropped() } : QStringList());
}

// With four options and A and C right the result is 50, -100, 50, -100; with only B right it is 0,
// 100, 0, 0.
QStringList choiceWeights(const AnswerKey &key)
{
    QStringList weights;
    const bool multiple = key.isMultiple();
    // The lower bound of 1 avoids a division by zero when the key has no right letter. Three right
    // ones give "33.33333", whose sum of 99.99999 is within sortOut()'s tolerance.
    QString share = QString::number(100.0 / double(std::max<qsizetype>(1, key.right.size())), 'f', 5);
    // The decimal point ends this loop, so "100.00000" shrinks to "100." and keeps the zeros
    // before the point; the point itself goes next.
    while (share.endsWith(u'0'))
        share.chop(1);
    if (share.endsWith(u'.'))
        share.chop(1);
    for (int i = 0; i < key.optionCount; ++i) {
        const bool right = key.right.contains(QChar(u'A' + i));
        if (multiple)
            weights << (right ? share : QStringLiteral("-100"));
        else
            weights << (right ? QStringLiteral("100") : QStringLiteral("0"));
    }
    return weights;
}

// The size is tested first, since a key without a right letter has nothing at position 0.
bool trueIsRight(const Question &question, const AnswerKey &key)
{
    return key.right.size() == 1 && isTrueOption(question.option(key.right.at(0)));
}

void leftOutBroken(const SourcePlace &place, const QString &why, ReadSink &sink)
{
    LeftOut out;
    out.place = place;
    out.what = texts::brokenPart();
    out.why = why;
    sink.leftOut(std::move(out));
}

// A text already in this form comes back the same, so applying it twice does no harm. "\r\r\n"
// becomes two breaks: the first CR stands alone, the second pairs with the LF.
QString withCrLf(const QString &text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            out += QStringLiteral("\r\n");
            // The LF of a pair is already written with its CR; without this step it would give a
            // second break.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QStringLiteral("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

bool isIdentifierNumber(QStringView text)
{
    QStringView digits = text;
    if (digits.startsWith(u'-'))
        digits = digits.sliced(1);
    // The largest 64-bit number has 19 digits, so anything longer is refused before conversion.
    if (digits.isEmpty() || digits.size() > 19)
        return false;
    for (const QChar c : digits) {
        // Compared by hand so that only ASCII digits pass, not those of other scripts.
        if (c < u'0' || c > u'9')
            return false;
    }
    // Refuses "007" and also "-0", because the whole text with its sign must be "0".
    if (digits.front() == u'0')
        return text == u"0";
    // Nineteen digits can still overflow: 9223372036854775807 passes, 9223372036854775808 does
    // not.
    bool ok = false;
    (void)text.toLongLong(&ok);
    return ok;
}

// "$course$/top/Maths/Algebra" gives "Maths/Algebra", and "$course$" alone gives an empty name.
QString categoryName(QStringView path)
{
    QStringView name = path.trimmed();
    // A context in front: "$" and a name of letters, digits and '_', "$",
    // then a '/' if there is one. (Matched by hand: this runs on the import's
    // reading thread, where a regular expression's per-thread stack is
    // freed at the thread's end, which MinGW's threads do not survive.)
    if (name.startsWith(u'$')) {
        qsizetype end = 1;
        while (end < name.size()
               && (name[end].isLetterOrNumber() ? name[end].unicode() < 0x80 : name[end] == u'_'))
            ++end;
        // Without a closing "$" directly after the name nothing is cut, so a category such as "$5
        // sums" stays whole.
        if (end > 1 && end < name.size() && name[end] == u'$') {
            ++end;
            if (end < name.size() && name[end] == u'/')
                ++end;
            name = name.sliced(end);
        }
    }
    // A bare "top" is kept, since cutting it would leave no name at all.
    if (name == u"top")
        return name.toString();
    if (name.startsWith(u"top/"))
        name = name.sliced(4);
    return name.toString();
}

} // namespace tk::files
