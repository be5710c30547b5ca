#pragma once

// The checks of a paper read from any input, shared by the paper's and the
// Word document's fuzz targets: every place names lines of the paper; every
// piece of a question's text and options stands, as it is, in the lines the
// question came from, in their order, and has no blank at either end;
// answers are letters or a true/false mark; every problem is said; the
// import gets every question once, kept or left out.

#include "files/paperreader.h"

#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace paperchecks {

using namespace tk::files;


[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "paper fuzz check failed: %s\n", what);
    std::abort();
}

inline bool isLayout(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000) || c == QChar(0xA0);
}

// Each CR LF-separated piece of the value stands in one of the lines
// [first, last] (line numbers), the pieces in the lines' order.
inline void checkPieces(const Paper &paper, const QString &value, int first, int last, const char *what)
{
    int line = first;
    qsizetype from = 0;
    while (from <= value.size()) {
        qsizetype end = value.indexOf(QLatin1String("\r\n"), from);
        if (end < 0)
            end = value.size();
        const QStringView piece = QStringView(value).sliced(from, end - from);
        if (!piece.isEmpty()) {
            if (isLayout(piece.front()) || isLayout(piece.back()))
                fail("a piece of a text starts or ends with a blank");
            while (line <= last && !paper.lines.text(line - 1).contains(piece))
                ++line;
            if (line > last)
                fail(what);
        }
        from = end + 2;
    }
}

inline bool isAnswer(const QString &answer)
{
    static const QStringList marks{ QStringLiteral("√"), QStringLiteral("✓"), QStringLiteral("✔"),
                                    QStringLiteral("×"), QStringLiteral("✗"), QStringLiteral("✘"),
                                    QStringLiteral("╳"), QStringLiteral("对"), QStringLiteral("错"),
                                    QStringLiteral("正确"), QStringLiteral("错误"), QStringLiteral("T") };
    if (marks.contains(answer))
        return true;
    if (answer.size() > 8)
        return false;
    for (const QChar c : answer)
        if (c < QLatin1Char('A') || c > QLatin1Char('H'))
            return false;
    return !answer.isEmpty();
}

inline void check(const Paper &paper)
{
    const int count = paper.lines.count();
    for (const PaperQuestion &q : paper.questions) {
        if (q.firstLine < 1 || q.firstLine > q.lastLine || q.lastLine > count)
            fail("a question's lines lie in the paper");
        if (q.keyLine < 0 || q.keyLine > count)
            fail("a key's line lies in the paper");
        if (q.number < 1)
            fail("every question has a number, written or where it stands");
        checkPieces(paper, q.text, q.firstLine, q.lastLine, "a question's text is not in its lines as written");
        for (const QString &o : q.options)
            checkPieces(paper, o, q.firstLine, q.lastLine, "an option's text is not in its lines as written");
        if (!q.answer.isEmpty() && !isAnswer(q.answer))
            fail("an answer is letters or a mark");
        if (q.answer.isEmpty() != (q.answerFrom == PaperQuestion::AnswerFrom::None))
            fail("an answer says where it came from");
        if (q.answer.isEmpty() && !q.has(PaperProblem::NoAnswer))
            fail("a question without an answer says so");
        if (q.text.isEmpty() != q.has(PaperProblem::NoText))
            fail("a question without a text says so");
        for (const PaperIssue &i : q.problems)
            if (i.text.isEmpty())
                fail("every problem is said");
    }
    for (const PaperLeftOut &l : paper.leftOut) {
        if (l.firstLine < 1 || l.firstLine > l.lastLine || l.lastLine > count)
            fail("a left-out item's lines lie in the paper");
        if (l.question < -1 || l.question >= paper.questions.size())
            fail("a left-out item belongs to a question of the paper or to none");
    }

    PaperChoice choice;
    choice.paperNumbers = true;
    for (qsizetype i = 0; i < paper.questions.size(); i += 3)
        choice.leaveOut.append(i % 2 == 0);
    const ReadOutcome out = paperOutcome(paper, choice);
    qsizetype questionsLeftOut = 0;
    for (const LeftOut &l : out.leftOut)
        questionsLeftOut += l.what.isEmpty() ? 1 : 0; // a question's, named by its place
    if (out.questions.size() + questionsLeftOut != paper.questions.size())
        fail("the import gets every question once, kept or left out");
    if (out.leftOut.size() != questionsLeftOut + paper.leftOut.size())
        fail("the import is told of every line left out");
}

} // namespace paperchecks
