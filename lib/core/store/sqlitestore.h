#pragma once

#include "store/bankstore.h"

#include <memory>

namespace tk {

class Connection;
class Query;

// The embedded bank: one SQLite file (data/tk.db beside the programs) on the
// engine's C API, through tk::Connection. Each operation is described at
// tk::QuestionBank's function of the same name; the orders the rows come in
// are the engine's.
//
// The store keeps one connection for its whole life. Opening applies the
// settings in a fixed order (page cache, exclusive locking, no syncing,
// rollback journal, foreign keys) and no busy timeout, so a lock held by the
// other program fails a statement at once. A store whose opening failed stays
// closed; every operation tries to open it again first.
class SqliteStore final : public BankStore
{
public:
    // The bank file; nothing is opened yet.
    explicit SqliteStore(const QString &databasePath);
    ~SqliteStore() override;

    void open() override;
    bool isOpen() const override;
    void close() override;

    QStringList subjects() override;
    bool subjectExists(const QString &subject) override;
    void createSubject(const QString &subject) override;
    QStringList columnNames(const QString &subject) override;

    Identifiers questionIds(const QString &subject) override;
    void questionIdsInTextOrder(const QString &subject, QStringList &ids) override;
    QString questionCount(const QString &subject) override;
    std::optional<Question> question(const QString &subject, const QString &id) override;
    qint64 largestQuestionId(const QString &subject) override;
    void saveQuestion(const QString &subject, const Question &question) override;

    QStringList studentNames() override;
    void storeResult(const ExerciseResult &result) override;
    void readLeaderboard(const std::function<void(const ResultRow &)> &visit) override;

    std::optional<QString> importQuestion(const QString &subject,
                                          const QStringView *values) override;
    int writeExportRows(const QString &subject, exchange::Encoder &out, QStringList &unfaithful,
                        const std::function<bool(int)> &step) override;

    void walkQuestionKeys(
            const QString &subject, const std::function<bool(const BankRowId &)> &wanted,
            const std::function<bool(const BankRowId &, const QByteArray &key)> &visit) override;

    // On the store's own connection, which may hold the file's exclusive
    // lock, so that no other connection could read it.
    BackupOutcome makeBackup(const QDateTime &now) override;
    CheckReport check(CheckDepth depth) override;

    void readResults(StoredResults &out) override;
    qint64 resultCount() override;
    qint64 clearResults() override;
    qint64 deleteResult(qint64 key) override;
    void deleteQuestion(const QString &subject, const QString &id) override;
    void deleteSubject(const QString &subject) override;
    QStringList findQuestions(const QString &subject, const QString &what) override;

private:
    QString m_databasePath;
    std::unique_ptr<Connection> m_connection;
    // The import's insert, kept compiled from line to line (it must go before
    // the connection it runs on), and its text for the last subject.
    std::unique_ptr<Query> m_insert;
    QString m_insertSubject;
    QString m_insertSql;
};

} // namespace tk
