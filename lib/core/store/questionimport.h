#pragma once

#include "files/columnmapping.h"
#include "files/formatdetect.h"
#include "files/questionrules.h"
#include "files/readquestions.h"
#include "files/sheetsource.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Questions read from another program's file into a subject, whatever the
// format: each question in a transaction of its own through
// QuestionBank::importQuestion, as the exchange file's import does, with a
// report that names by place every question skipped, every note on one that
// went in, and everything the reader left out. The readers and the column
// mapping are the files folder's (tk::files); this is where their questions
// meet the bank.
namespace tk {

class QuestionBank;

// What becomes of a question whose identifier the subject already holds
// (also one that an earlier question of the same import brought in).
enum class ExistingIdentifiers {
    Ask,       // ask once (QuestionImportProgress::existing), at the first
    AddBeside, // stored beside the others, as the exchange import does
    Skip,      // not imported; listed
};

// What the import tells its caller as it goes (the shape of
// tk::ImportProgress, so that the progress window and its stop work alike).
struct QuestionImportProgress
{
    // Before each question: the questions taken up so far, and all of them
    // (0 when not known: a sheet gives a hint at most). False stops the
    // import there.
    std::function<bool(int done, int total)> before;
    // After each question: its place, and why it was skipped (nothing when
    // it went in).
    std::function<void(const files::SourcePlace &place, const std::optional<QString> &skipped)> after;
    // Asked once, at the first question whose identifier the subject holds,
    // under ExistingIdentifiers::Ask: true adds it and every later such
    // question beside, false skips them all. Not set: they go in beside.
    std::function<bool(const QString &identifier, const files::SourcePlace &place)> existing;
};

// One line of the report: where, and what.
struct PlaceNote
{
    files::SourcePlace place;
    QString text;
};

struct QuestionImportOutcome
{
    int imported = 0;
    QList<PlaceNote> skipped;  // not imported, and why
    QList<PlaceNote> noted;    // imported, with what to check (notes joined)
    QList<files::LeftOut> leftOut;    // what the reader did not make a question of
    QStringList fileNotes;     // what concerns the file as a whole
    // The caller stopped the import, or the bank could not begin a
    // transaction: the place of the first question not taken up.
    std::optional<files::SourcePlace> firstNotReached;
    int notReached = 0;        // questions not taken up; 0 for a sheet, which is not read on
    std::optional<QString> stoppedBy; // the bank's error that stopped it
    // The file broke off (damaged, a limit reached): why. What came before
    // it was imported.
    QString fileFailure;
    // Under Ask, what was answered (nothing when no identifier was asked about).
    std::optional<bool> addedBeside;
};

// The import's loop, one question at a time, for readers that give their
// questions as they read them.
class QuestionImport
{
public:
    // Reads the subject's identifiers and its largest one first; throws
    // tk::Error when they cannot be read. total is handed to before().
    QuestionImport(QuestionBank &bank, const QString &subject, ExistingIdentifiers policy,
                   const QuestionImportProgress &progress = {}, int total = 0);

    // One question. A question without an identifier gets the next number
    // after the subject's largest (and after every number imported so far).
    // False once the import is over: the caller stopped it or the bank
    // cannot begin a transaction; later questions are not taken up.
    bool add(const files::ReadQuestion &question);
    // A row of the file that is no question (the mapping's reason): counted
    // and reported as add() reports a skipped question. False as for add().
    bool skip(const files::SourcePlace &place, const QString &why);
    // A question of the file not taken up because the import was over.
    void notReached() { ++m_outcome.notReached; }
    void leftOut(const files::LeftOut &item) { m_outcome.leftOut.append(item); }
    void fileNotes(const QStringList &notes) { m_outcome.fileNotes += notes; }
    void fileFailure(const QString &why) { m_outcome.fileFailure = why; }
    void setTotal(int total) { m_total = total; }
    bool over() const { return m_over; }

    const QuestionImportOutcome &outcome() const { return m_outcome; }

private:
    bool known(const QString &identifier) const;
    void remember(const QString &identifier);

    QuestionBank &m_bank;
    QString m_subject;
    ExistingIdentifiers m_policy;
    QuestionImportProgress m_progress;
    int m_total = 0;
    int m_done = 0;
    bool m_over = false;
    qint64 m_largest = 0;
    QSet<qint64> m_numbers; // identifiers that are whole numbers
    QSet<QString> m_texts;  // the others, as stored
    QuestionImportOutcome m_outcome;
};

// A reader's whole outcome into the subject: its questions in order, its
// left-out items and notes into the report.
QuestionImportOutcome importQuestions(QuestionBank &bank, const QString &subject,
                                      const files::ReadOutcome &read, ExistingIdentifiers policy,
                                      const QuestionImportProgress &progress = {});

// One sheet into the subject under the mapping, read as a stream: each row
// goes in as it is read. The file is read on a thread of its own while the
// bank is written on the caller's, where the callbacks run too; the source
// is the reading thread's until the call returns. Keep the source the
// preview read from: its shared texts are read once. A file that breaks
// off is said in the outcome.
// Throws tk::Error when the sheet cannot be begun or the subject's
// identifiers cannot be read; nothing is imported then.
QuestionImportOutcome importSheet(QuestionBank &bank, const QString &subject, files::SheetSource &source,
                                  int sheet, const files::ColumnMapping &mapping, ExistingIdentifiers policy,
                                  const QuestionImportProgress &progress = {});

// Questions into the subject as a reader gives them: read() hands what it
// finds to the sink in file order (tk::files::ReadSink) and runs on a thread
// of its own while the bank is written on the caller's, where the callbacks
// run too; what it finds goes in as it is found, so a file of a million
// questions is never held whole. When the import stops (the caller, or the
// bank), the reading is ended from its sink. A reader that throws
// tk::Error before a question went in throws it from here (nothing was
// imported); later, the outcome's fileFailure says why the file broke off.
QuestionImportOutcome importReading(QuestionBank &bank, const QString &subject,
                                    const std::function<void(files::ReadSink &sink)> &read,
                                    ExistingIdentifiers policy, const QuestionImportProgress &progress = {});

// A file of Moodle's formats (Gift, Aiken, MoodleXml) into the subject,
// read by tk::files::readMoodleFormat as importReading reads. Throws
// tk::Error when the file cannot be read or the subject's identifiers
// cannot be read; nothing is imported then.
QuestionImportOutcome importMoodleFile(QuestionBank &bank, const QString &subject, files::FileFormat format,
                                       const QString &path, ExistingIdentifiers policy,
                                       const QuestionImportProgress &progress = {});

// What the teacher is told after such an import: "导入成功" alone when every
// question went in with nothing to check; otherwise how many went in, where
// the import stopped, and the lists (skipped, to check, left out, notes on
// the file), each at most listLimit long, then how many more. Where every
// place lies in one sheet or category, it is named once at the top.
QString importReport(const QuestionImportOutcome &outcome, int listLimit = 20);

} // namespace tk
