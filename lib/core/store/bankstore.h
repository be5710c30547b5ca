#pragma once

#include "care/bankbackups.h"
#include "care/bankcheck.h"
#include "files/exchange.h"
#include "question.h"
#include "store/bookstore.h"
#include "store/identifiers.h"
#include "store/logstore.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>

namespace tk {

// A row's identifier as the mistake book's walk gives it: the number when the
// store holds a whole number (no text made), its text otherwise.
struct BankRowId
{
    std::optional<qint64> number;
    QString text; // only when number is empty
};

// Where the question bank keeps its data: the embedded file (SqliteStore) or
// the class server. tk::QuestionBank holds one store, chosen when it is made,
// and hands each operation to it; the store runs the statements of its own
// dialect. Each operation means what the QuestionBank function of the same
// name says; the bank itself makes the backup before the first write and
// refuses the names that are no subjects before a store is asked.
//
// Every failure throws tk::Error (or a class derived from it) carrying the
// store's own message.
class BankStore
{
public:
    virtual ~BankStore() = default;

    virtual void open() = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;

    virtual QStringList subjects() = 0;
    virtual bool subjectExists(const QString &subject) = 0;
    virtual void createSubject(const QString &subject) = 0;
    virtual QStringList columnNames(const QString &subject) = 0;

    virtual Identifiers questionIds(const QString &subject) = 0;
    virtual void questionIdsInTextOrder(const QString &subject, QStringList &ids) = 0;
    virtual QString questionCount(const QString &subject) = 0;
    virtual std::optional<Question> question(const QString &subject, const QString &id) = 0;
    virtual qint64 largestQuestionId(const QString &subject) = 0;
    virtual void saveQuestion(const QString &subject, const Question &question) = 0;

    virtual QStringList studentNames() = 0;
    virtual void storeResult(const ExerciseResult &result) = 0;
    virtual void readLeaderboard(const std::function<void(const ResultRow &)> &visit) = 0;

    virtual std::optional<QString> importQuestion(const QString &subject,
                                                  const QStringView *values) = 0;
    virtual int writeExportRows(const QString &subject, exchange::Encoder &out,
                                QStringList &unfaithful, const std::function<bool(int)> &step) = 0;

    virtual void walkQuestionKeys(
            const QString &subject, const std::function<bool(const BankRowId &)> &wanted,
            const std::function<bool(const BankRowId &, const QByteArray &key)> &visit) = 0;

    // Care of the store's data: a backup and a check, each never throwing
    // (a failure comes back in the outcome).
    virtual BackupOutcome makeBackup(const QDateTime &now) = 0;
    virtual CheckReport check(CheckDepth depth) = 0;

    virtual void readResults(StoredResults &out) = 0;
    virtual qint64 resultCount() = 0;
    virtual qint64 clearResults() = 0;
    // Deletes the one result of this key (StoredResults::Row::key); returns
    // how many went (0 when it was gone already).
    virtual qint64 deleteResult(qint64 key) = 0;
    virtual void deleteQuestion(const QString &subject, const QString &id) = 0;
    // Drops the subject; the bank has already refused "base" and "list".
    virtual void deleteSubject(const QString &subject) = 0;
    virtual QStringList findQuestions(const QString &subject, const QString &what) = 0;

    // The mistake book this store keeps for its students (on the store's
    // connection, so the store must outlive it); nothing when the book is a
    // file of its own beside the bank (the embedded bank).
    virtual std::unique_ptr<BookStore> mistakeBook() { return nullptr; }

    // Where the answer log keeps its exercises when the store keeps it
    // (the class server, on the store's own connection); nothing when the
    // log is the file beside the bank, as for the embedded file.
    virtual LogStore *answerLog() { return nullptr; }
};

} // namespace tk
