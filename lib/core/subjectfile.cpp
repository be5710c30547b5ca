#include "subjectfile.h"

#include "errors.h"
#include "questionbank.h"

#include <algorithm>

namespace tk {

exchange::ImportOutcome importSubject(QuestionBank &bank, const QString &subject,
                                      const QString &path, const ImportProgress &progress)
{
    namespace ex = exchange;
    const QString text = ex::decode(ex::readFile(path));
    const QList<QStringView> lines = ex::splitLineViews(text);

    // Line 1 is the header. Line numbers count from 1, as an editor shows them.
    ex::ImportOutcome outcome;
    const int total = int(std::max<qsizetype>(lines.size() - 1, 0));
    for (int i = 1; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        if (progress.before && !progress.before(i - 1, total)) {
            outcome.firstNotReached = lineNumber;
            outcome.notReached = int(lines.size()) - i;
            break;
        }
        QStringView fields[ex::questionFields];
        const int found = ex::leadingFieldViews(lines.at(i), fields, ex::questionFields);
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
                outcome.notReached = int(lines.size()) - i;
                break;
            }
        }
        if (skipped)
            outcome.skipped.append({ lineNumber, *skipped });
        else
            ++outcome.imported;
        if (progress.after)
            progress.after(lineNumber, skipped);
    }
    return outcome;
}

SubjectExport exportSubject(QuestionBank &bank, const QString &subject,
                            const std::function<bool(int)> &step)
{
    namespace ex = exchange;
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
