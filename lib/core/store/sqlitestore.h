#pragma once

#include "store/bankstore.h"
#include "store/rowindex.h"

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

    // How many questions were found by a scan of their subject, not by row
    // id, since the store was made (for the tests and the benchmark).
    qint64 questionScans() const { return m_questionScans; }
    // How many times the leaderboard was read from every stored result, not
    // kept current from the results this store stored.
    qint64 leaderboardScans() const { return m_leaderboardScans; }

private:
    // The identifier walk of both programs; it also notes where each number
    // lies (m_rows) when the subject's rows can be read by row id.
    template<typename Number, typename Other>
    void walkIdentifiers(Query &query, const QString &subject, Number number, Other other);
    bool rowIdsReadable(const QString &subject, bool indexesAllowed = false);
    // The row id's column of a result (its last one), unless a column of
    // the table is named like the row id; -1 then.
    static int rowIdColumn(const Query &query);
    void readBoardRows(Query &query, const std::function<void(const ResultRow &)> &visit);
    void touchedTable(const QString &table);
    std::optional<Question> questionAtRow(const QString &subject, const QString &id);
    // What the program's own writes do to m_rows.
    bool rowsOf(const QString &table) const;
    void noteInsert(const QString &table);
    void noteReplace(const QString &subject);
    void noteNewTable(const QString &table);

    QString m_databasePath;
    std::unique_ptr<Connection> m_connection;
    // The import's insert, kept compiled from line to line (it must go before
    // the connection it runs on), and its text for the last subject.
    std::unique_ptr<Query> m_insert;
    QString m_insertSubject;
    QString m_insertSql;

    // Where the questions of the subject walked last lie, read on the
    // connection's opening m_rowsOpening. While the connection stays open it
    // holds the file's lock from its first read on (exclusive locking), so
    // no other program can change the table: only this store's own writes,
    // which keep the index current. The row read by row id goes through
    // m_lookup, its statement kept compiled.
    RowIndex m_rows;
    QString m_rowsSubject;
    quint64 m_rowsOpening = 0;
    std::unique_ptr<Query> m_lookup;
    qint64 m_questionScans = 0;

    // The leaderboard as last read (ten or more results), kept current from
    // the results this store stored since, under the same lock: the ten best
    // after an insert are among the ten before and the rows inserted, since
    // the ranking ends in the row id and so orders every row.
    struct KeptBoard
    {
        bool valid = false;
        quint64 opening = 0;
        std::vector<qint64> rowIds; // the rows shown, in rank order
        std::vector<ResultRow> rows;
        std::vector<qint64> stored; // row ids of the results stored since
    };
    KeptBoard m_board;
    std::unique_ptr<Query> m_boardQuery;
    qint64 m_leaderboardScans = 0;
};

} // namespace tk
