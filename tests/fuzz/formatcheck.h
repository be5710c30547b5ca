#pragma once

// What the fuzz targets of Moodle's formats check besides "no crash, no
// hang": a reader's questions are questions the bank can hold, and every
// question, whether a reader made it or the input's bytes are its texts,
// goes through each format and back unchanged or is listed for a reason
// before the file is written.

#include "files/exchange.h"
#include "files/formattexts.h"
#include "files/questionexport.h"
#include "files/questionrules.h"
#include "files/readquestions.h"
#include "question.h"
#include "questionkind.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzcheck {

[[noreturn]] inline void fail(const char *what, const QString &detail = {})
{
    std::fprintf(stderr, "format fuzz check failed: %s %s\n", what, detail.toUtf8().constData());
    std::abort();
}

inline tk::Question asQuestion(const tk::files::ReadQuestion &r)
{
    tk::Question q;
    q.id = r.identifier;
    q.text = r.text;
    q.answer = r.answer;
    for (std::size_t i = 0; i < 4; ++i)
        q.options[i] = r.options[i];
    return q;
}

// Exported in every format, nothing differs that is not listed.
inline void exportsFaithfully(const QList<tk::Question> &questions)
{
    using tk::files::ExportFormat;
    for (const ExportFormat format : {ExportFormat::MoodleXml, ExportFormat::Gift, ExportFormat::Aiken}) {
        const tk::files::ExportResult out = tk::files::exportQuestions(format, questions, QStringLiteral("学科"));
        for (const tk::files::ExportIssue &issue : out.issues) {
            if (issue.why == tk::files::texts::notReadBackAsWritten())
                fail("an export reads back otherwise than listed", issue.identifier);
        }
    }
}

// The reader's outcome holds questions of the bank's form only.
inline void checkOutcome(const tk::files::ReadOutcome &out)
{
    for (const tk::files::ReadQuestion &q : out.questions) {
        // The letters the one rule reads, as it gives them: "B", "AC".
        const tk::AnswerKey key = asQuestion(q).key();
        if (!key.hasAnswer() || key.right != q.answer)
            fail("a read question's letters are its right letters, A-D in order", q.answer);
        if (!q.identifier.isEmpty() && !tk::files::isIdentifierNumber(q.identifier))
            fail("an identifier read is a whole number as the bank writes it", q.identifier);
    }
    for (const tk::files::LeftOut &l : out.leftOut) {
        if (l.what.isEmpty() || l.why.isEmpty())
            fail("what is left out says what and why");
    }
    QList<tk::Question> questions;
    for (const tk::files::ReadQuestion &q : out.questions)
        questions.append(asQuestion(q));
    exportsFaithfully(questions);
}

// The input's bytes as the seven values of one question, cut at '|'.
inline void checkBytesAsQuestion(const QByteArray &bytes)
{
    const QStringList values = tk::exchange::leadingFields(QString::fromUtf8(bytes), 7);
    tk::Question q;
    QString *fields[7] = {&q.id, &q.text, &q.answer, &q.options[0], &q.options[1], &q.options[2], &q.options[3]};
    for (int i = 0; i < values.size(); ++i)
        *fields[i] = values.at(i);
    exportsFaithfully({q});
}

} // namespace fuzzcheck
