#include "files/questionrules.h"

#include "files/formattexts.h"


#include <limits>

namespace tk::files {

namespace {

// A weight of 100 % may come as 99.99999 from a file that wrote thirds.
constexpr double fullMark = 100.0 - 1e-4;

bool isPartial(double fraction)
{
    return fraction > 1e-4 && fraction < fullMark;
}

} // namespace

QList<int> rightChoices(const QList<Choice> &choices)
{
    QList<int> right;
    for (int i = 0; i < choices.size(); ++i) {
        if (choices.at(i).fraction >= fullMark)
            right.append(i);
    }
    return right;
}

void sortOut(ParsedQuestion &&parsed, ReadSink &sink)
{
    const auto leaveOut = [&](const QString &why) {
        LeftOut out;
        out.place = std::move(parsed.place);
        out.what = texts::kindName(parsed.kind, parsed.formatType);
        out.why = why;
        sink.leftOut(std::move(out));
    };
    if (parsed.kind != FormatKind::Choice)
        return leaveOut(texts::notSingleChoice(parsed.kind));
    if (parsed.multipleResponse)
        return leaveOut(texts::multipleResponse());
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

    ReadQuestion q;
    q.place = std::move(parsed.place);
    q.identifier = std::move(parsed.identifier);
    q.text = std::move(parsed.text);
    q.answer = QString(QChar(u'A' + right.first()));
    bool penalties = false;
    for (int i = 0; i < parsed.choices.size(); ++i) {
        q.options[i] = std::move(parsed.choices[i].text);
        penalties = penalties || parsed.choices.at(i).fraction < -1e-4;
    }
    q.notes = std::move(parsed.notes);
    if (penalties)
        q.notes.append(texts::penaltiesDropped());
    sink.question(std::move(q));
}

void leftOutBroken(const SourcePlace &place, const QString &why, ReadSink &sink)
{
    LeftOut out;
    out.place = place;
    out.what = texts::brokenPart();
    out.why = why;
    sink.leftOut(std::move(out));
}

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
    if (digits.isEmpty() || digits.size() > 19)
        return false;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    if (digits.front() == u'0')
        return text == u"0";
    bool ok = false;
    (void)text.toLongLong(&ok);
    return ok;
}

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
        if (end > 1 && end < name.size() && name[end] == u'$') {
            ++end;
            if (end < name.size() && name[end] == u'/')
                ++end;
            name = name.sliced(end);
        }
    }
    if (name == u"top")
        return name.toString();
    if (name.startsWith(u"top/"))
        name = name.sliced(4);
    return name.toString();
}

} // namespace tk::files
