#include "store/subjectfile.h"

#include "errors.h"
#include "questionkind.h"
#include "store/questionbank.h"

#include <algorithm>

namespace tk {

namespace {

namespace ex = exchange;

// The import's loop over the items of a file: item 0 is the header, every
// further one a question line (or record) whose first fields fieldsOf puts
// into an array of seven views, returning how many there are. lineOf gives
// an item's line number, linesFrom the number of the file's lines from an
// item's first line to the end.
template <typename FieldsOf, typename LineOf, typename LinesFrom>
ex::ImportOutcome importItems(QuestionBank &bank, const QString &subject, qsizetype items,
                              const ImportProgress &progress, FieldsOf fieldsOf, LineOf lineOf,
                              LinesFrom linesFrom)
{
    ex::ImportOutcome outcome;
    const int total = int(std::max<qsizetype>(items - 1, 0));
    for (qsizetype i = 1; i < items; ++i) {
        const int lineNumber = lineOf(i);
        if (progress.before && !progress.before(int(i - 1), total)) {
            outcome.firstNotReached = lineNumber;
            outcome.notReached = int(linesFrom(i));
            break;
        }
        QStringView fields[ex::questionFields];
        const int found = fieldsOf(i, fields);
        std::optional<QString> skipped;
        if (found < ex::questionFields) {
            skipped = ex::tooFewFieldsReason(found);
        } else {
            try {
                skipped = bank.importQuestion(subject, fields);
            } catch (const Error &e) {
                // Not even a transaction could be begun: no later line can go in.
                outcome.stoppedBy = e.message();
                outcome.firstNotReached = lineNumber;
                outcome.notReached = int(linesFrom(i));
                break;
            }
        }
        if (skipped) {
            outcome.skipped.append({ lineNumber, *skipped });
        } else {
            ++outcome.imported;
            // Read as every window reads it: a 多选 answer is an answer,
            // and C and D of a question of two options are not missing.
            AnswerKey key = answerKey(fields[2], fields + 3);
            if (!key.hasAnswer())
                outcome.unusualAnswers.append({ lineNumber, fields[2].toString() });
            if (!key.emptyOptions.isEmpty())
                outcome.emptyOptions.append({ lineNumber, std::move(key.emptyOptions) });
        }
        if (progress.after)
            progress.after(lineNumber, skipped);
    }
    return outcome;
}

} // namespace

exchange::ImportOutcome importSubject(QuestionBank &bank, const QString &subject,
                                      const QString &path, const ImportProgress &progress)
{
    const QString text = ex::decode(ex::readFile(path));

    // A file a spreadsheet wrote with its texts quoted: read it with the
    // quoting removed when the caller agrees, after one example.
    if (progress.unquote && ex::holdsQuotedField(text)) {
        const QList<ex::Record> records = ex::splitRecords(text);
        const ex::Record *example = nullptr;
        for (qsizetype i = 1; i < records.size() && !example; ++i)
            if (records.at(i).quoted)
                example = &records.at(i);
        if (!example && !records.isEmpty() && records.first().quoted)
            example = &records.first();
        if (example && progress.unquote(example->text.toString(), example->fields)) {
            const qsizetype lines = ex::lineCount(text);
            return importItems(
                    bank, subject, records.size(), progress,
                    [&](qsizetype i, QStringView *fields) {
                        const QStringList &values = records.at(i).fields;
                        const int found = int(std::min<qsizetype>(values.size(), ex::questionFields));
                        for (int f = 0; f < found; ++f)
                            fields[f] = values.at(f);
                        return found;
                    },
                    [&](qsizetype i) { return records.at(i).lineNumber; },
                    [&](qsizetype i) { return lines - records.at(i).lineNumber + 1; });
        }
    }

    // Line 1 is the header. Line numbers count from 1, as an editor shows them.
    const QList<QStringView> lines = ex::splitLineViews(text);
    return importItems(
            bank, subject, lines.size(), progress,
            [&](qsizetype i, QStringView *fields) {
                return ex::leadingFieldViews(lines.at(i), fields, ex::questionFields);
            },
            [](qsizetype i) { return int(i + 1); },
            [&](qsizetype i) { return lines.size() - i; });
}

SubjectExport exportSubject(QuestionBank &bank, const QString &subject,
                            const std::function<bool(int)> &step)
{
    SubjectExport result;
    ex::Encoder out;
    out.append(ex::headerLine(bank.columnNames(subject)) + QLatin1String("\r\n"));
    result.written = bank.writeExportRows(subject, out, result.unfaithful, [&](int rows) {
        if (step && !step(rows))
            result.stopped = true;
        return !result.stopped;
    });
    result.bytes = out.finish();
    return result;
}

} // namespace tk
