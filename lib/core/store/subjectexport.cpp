/*
 * Turns a subject's stored questions into a list or into workbook bytes. Both functions walk the
 * bank's rows with a filter that accepts every row, and split each row's key into its texts, so
 * neither sorts or looks up a question itself. The list walk always runs on; the workbook walk can
 * be ended by its caller.
 */
#include "store/subjectexport.h"

#include "columns.h"
#include "files/xlsxwriter.h"
#include "store/questionbank.h"
#include "store/questionkey.h"
#include "textrules.h"

namespace tk {

QList<Question> subjectQuestions(QuestionBank &bank, const QString &subject)
{
    QList<Question> questions;
    bank.walkQuestionKeys(
            subject, [](const QuestionBank::RowId &) { return true; },
            [&](const QuestionBank::RowId &id, const QByteArray &key) {
                Question q;
                q.id = id.number ? decimalText(*id.number) : id.text;
                const QStringList texts = textsOfKey(key);
                // The order must match that of the texts in the key, since values are assigned by
                // position alone.
                QString *values[6] = { &q.text, &q.answer, &q.options[0], &q.options[1], &q.options[2],
                                       &q.options[3] };
                // With fewer than six texts the remaining fields keep their defaults; texts past
                // the sixth are dropped.
                for (qsizetype i = 0; i < texts.size() && i < 6; ++i)
                    *values[i] = texts.at(i);
                questions.append(std::move(q));
                return true;
            });
    return questions;
}

SubjectWorkbook exportSubjectWorkbook(QuestionBank &bank, const QString &subject,
                                      const std::function<bool(int)> &step)
{
    SubjectWorkbook result;
    files::XlsxWriter out(subject);
    for (const QString &title : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        out.text(title);
    out.endRow();
    bank.walkQuestionKeys(
            subject, [](const QuestionBank::RowId &) { return true; },
            [&](const QuestionBank::RowId &id, const QByteArray &key) {
                // Both bounds below are exclusive: 999999999999999 becomes a number cell,
                // 1000000000000000 a text cell.
                const QString identifier = id.number ? QString::number(*id.number) : id.text;
                // Whole numbers up to 15 digits are what a spreadsheet keeps exactly.
                if (id.number && *id.number > -1000000000000000 && *id.number < 1000000000000000)
                    out.number(identifier);
                else
                    out.text(identifier);
                bool tooLong = identifier.size() > files::excelCellLimit;
                for (const QString &text : textsOfKey(key)) {
                    tooLong = tooLong || text.size() > files::excelCellLimit;
                    out.text(text);
                }
                out.endRow();
                // An overlong question still gets its row, and is listed once however many of its
                // values are too long.
                if (tooLong)
                    result.tooLong << identifier;
                ++result.written;
                // The row is already counted here, so returning false at 3 leaves written at 3.
                if (step && !step(result.written)) {
                    result.stopped = true;
                    return false;
                }
                return true;
            });
    if (!result.stopped)
        result.bytes = out.finish();
    return result;
}

} // namespace tk
