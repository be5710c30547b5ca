#pragma once

#include "care/bankbackups.h"
#include "care/bankcheck.h"
#include "files/exchange.h"
#include "question.h"
#include "store/bankstore.h"
#include "store/identifiers.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

namespace tk {


// The question bank, data/tk.db in the program folder, and every operation
// the two programs perform on it. Windows reach the bank only through this
// class; it never shows anything: every failure throws tk::Error with the
// engine's own message ("no such table: x", "database is locked", ...).
//
// The data lies in a store (tk::BankStore) chosen when the bank is made: by
// default the embedded file (tk::SqliteStore), which keeps one connection for
// its whole life. Opening applies the settings in a fixed order (page cache,
// exclusive locking, no syncing, rollback journal, foreign keys) and no busy
// timeout, so a lock held by the other program fails a statement at once. A
// bank whose opening failed stays closed; every operation tries to open it
// again first.
//
// Each operation runs its statements one at a time and commits each on its
// own, except where a transaction is named.
class QuestionBank
{
public:
    // The bank of the program in programDir: programDir/data/tk.db. Nothing
    // is opened yet.
    explicit QuestionBank(const QString &programDir);
    // The bank of the program in programDir with its data in store (the
    // folder is still where the programs keep their other files).
    QuestionBank(const QString &programDir, std::unique_ptr<BankStore> store);
    ~QuestionBank();
    QuestionBank(const QuestionBank &) = delete;
    QuestionBank &operator=(const QuestionBank &) = delete;

    // The folder given at construction, and the bank file in it.
    const QString &programDir() const { return m_programDir; }
    QString databasePath() const;

    // Opens the file (created empty when missing; the folder "data" is not
    // created) and applies the settings; an open bank is closed first.
    // Throws tk::Error on failure; the bank then stays closed.
    void open();
    // Is the connection open (the last opening, explicit or by an operation,
    // succeeded and no close() followed)?
    bool isOpen() const;
    // Closes the connection, releasing the file and every lock on it. The
    // next operation opens it again.
    void close();

    // ---- subjects

    // Every catalogue entry's name but exactly "base" and "list", in the
    // order the engine returns them (a repeated name repeats).
    QStringList subjects();
    // Is there a table of exactly this name (letter case included)?
    bool subjectExists(const QString &subject);
    // Makes an empty subject table with the template's columns.
    void createSubject(const QString &subject);
    // The subject table's column names in column order; none for a missing table.
    QStringList columnNames(const QString &subject);

    // ---- questions

    // Every row's identifier, in the order the engine returns the rows: the
    // practice client's deck source (whole numbers kept compactly).
    Identifiers questionIds(const QString &subject);
    // Every row's identifier as text, sorted as text, character by character
    // ("1", "10", "11", "2"): the editor's question list. When reading fails
    // part way, ids holds the identifiers read before the failure, sorted,
    // and the error is thrown.
    void questionIdsInTextOrder(const QString &subject, QStringList &ids);
    // Number of questions of a subject as the engine gives it (count(*) as text).
    QString questionCount(const QString &subject);
    // The first row with this identifier; nothing when no row has it.
    std::optional<Question> question(const QString &subject, const QString &id);
    // The numerically largest identifier, 0 for an empty subject.
    qint64 largestQuestionId(const QString &subject);
    // Replaces every row with question.id as identifier by one row of the
    // question's values, as given. The delete and the insert form one
    // transaction: when either fails, the old rows stay.
    void saveQuestion(const QString &subject, const Question &question);

    // ---- results

    // The student names stored so far, in the order the engine returns them.
    QStringList studentNames();
    // One finished exercise into the results table (values as given).
    void storeResult(const ExerciseResult &result);
    // The leaderboard: counts the stored results, then hands the best of them
    // to visit in rank order, at most ten. The rows handed over before a
    // failure stay handed over.
    void readLeaderboard(const std::function<void(const ResultRow &)> &visit);

    // ---- exchange file (used by tk::importSubject / tk::exportSubject)

    // One question line, its seven values (identifier, text, answer letter,
    // A, B, C, D) stored exactly as given, in a transaction of its own:
    // committed, or rolled back on any failure. Returns the engine's message
    // when the line did not go in; throws tk::Error when not even the
    // transaction could be begun (no later line could go in either).
    std::optional<QString> importQuestion(const QString &subject, const QStringView *values);
    // The export's walk: every row of the subject, in the order the engine
    // returns them, appended to out as a question line (values as the engine
    // holds them, in UTF-8). The identifiers of rows whose values would not
    // read back as written go to unfaithful. After each row, step(rows
    // written) may stop the walk by returning false. Returns the rows written.
    int writeExportRows(const QString &subject, exchange::Encoder &out, QStringList &unfaithful,
                        const std::function<bool(int)> &step);

    // ---- the mistake book's check

    // A row's identifier as the walk below gives it: the number when the
    // engine holds a whole number (no text made), its text otherwise.
    using RowId = BankRowId;
    // Every row of the subject, in the order the engine returns them. For a
    // row whose identifier wanted() accepts, visit() gets the row's six texts
    // (question, stored letter, A, B, C, D) as one key: each text's UTF-8
    // bytes after their length (see tk::appendTextKey). No text is decoded, so
    // a walk over a large subject stays cheap. visit() returns false to stop
    // the walk.
    void walkQuestionKeys(const QString &subject, const std::function<bool(const RowId &)> &wanted,
                          const std::function<bool(const RowId &, const QByteArray &key)> &visit);

    // ---- care of the file, on the bank's own connection (which may hold
    // the file's exclusive lock, so that no other connection could read it)

    // A backup of the bank into data/backup/ (see tk::BankBackups::make),
    // opening the bank first when it is closed. Never throws: a failure,
    // opening included, comes back in the outcome.
    BackupOutcome makeBackup(const QDateTime &now = QDateTime::currentDateTime());
    // Checks the open bank (see tk::checkConnection), opening it first when
    // closed. Never throws: a bank that cannot be opened is not checked.
    CheckReport check(CheckDepth depth);

    // ---- the backup before the first write of a run
    //
    // Every operation that changes the file (createSubject, saveQuestion,
    // importQuestion, storeResult, and every delete or clear) must call
    // beforeWrite() before its first statement. Once a program has asked for
    // it, the first of them in the run makes a backup (makeBackup); when that
    // fails, report is called once with the message for the user, and the
    // write goes on. No later write makes another.
    //
    // With a runner, the backup is made through it: the runner runs the
    // work it is given (which reads the bank's file through a connection of
    // its own, so that it may run on another thread) and returns its
    // outcome once it is done; the write waits for it, and a write asked
    // for meanwhile (from an event the runner let through) is refused.
    using BackupRunner = std::function<BackupOutcome(const std::function<BackupOutcome()> &work)>;
    void backUpBeforeFirstWrite(std::function<void(const QString &failure)> report,
                                BackupRunner runner = {});

    // ---- a bank this run cannot write
    //
    // Found before the bank is opened (tk::probeWriteAccess). From then on
    // every operation that changes the file throws tk::Error with why
    // (tk::bankWriteRefusal) before anything is done, backup included; the
    // windows ask writesRefused() first and refuse at once, before the user
    // does any work.
    void refuseWrites(const QString &why) { m_writeRefusal = why; }
    bool writesRefused() const { return !m_writeRefusal.isEmpty(); }
    const QString &writeRefusal() const { return m_writeRefusal; }

    // ---- the results window, deleting, finding

    // Every stored result, in the order the engine returns them, into out
    // (emptied first). The rows read before a failure stay in out.
    void readResults(StoredResults &out);
    // Number of stored results.
    qint64 resultCount();
    // Deletes every stored result in one transaction (counted, then
    // deleted) and returns how many there were. On a failure nothing is
    // deleted.
    qint64 clearResults();
    // Deletes the one stored result of this key, as readResults() gave it
    // (StoredResults::key); returns 1, or 0 when it was gone already.
    qint64 deleteResult(qint64 key);
    // Deletes every row with this identifier, in one statement.
    void deleteQuestion(const QString &subject, const QString &id);
    // Drops the subject's table with every question in it. "base" and
    // "list" are no subjects, in any letter case (the engine takes table
    // names so): asking for them throws tk::Error and drops nothing.
    void deleteSubject(const QString &subject);
    // Why deleteSubject refuses a name, in the words it throws; nothing for
    // a name it would drop. Windows ask it before they ask the user.
    static std::optional<QString> deletionRefusal(const QString &subject);
    // The identifiers (as text, in the order the engine returns the rows)
    // of the questions whose text or one of whose options contains what,
    // letter case ignored. The comparison is made here, not in a statement:
    // what is looked for never becomes part of one. An empty what finds
    // nothing.
    QStringList findQuestions(const QString &subject, const QString &what);

    // The store's own mistake book (see BankStore::mistakeBook): the class
    // server's, on the bank's connection; nothing on the embedded bank.
    std::unique_ptr<BookStore> mistakeBookStore() { return m_store->mistakeBook(); }

    // ---- the answer log

    // Where the store keeps the answer log (the class server's table), or
    // nothing when the log is the file beside the bank (tk::AnswerLog takes
    // either; the windows use that class, not this).
    LogStore *answerLogStore() { return m_store->answerLog(); }

private:
    void beforeWrite();
    std::unique_ptr<FirstWriteBackup> m_firstWrite;
    bool m_backingUp = false; // the first write's backup is being made
    std::function<void(const QString &)> m_reportBackupFailure;
    QString m_writeRefusal;

    QString m_programDir;
    std::unique_ptr<BankStore> m_store;
};

} // namespace tk
