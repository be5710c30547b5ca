#pragma once

#include "server/serverconnection.h"
#include "server/serverlog.h"
#include "server/servermodule.h"
#include "store/bankstore.h"

namespace tk {

// The bank on the class server: the tables of schema "tk" (see
// tk::server::setup), reached through one tk::ServerConnection. Each
// operation is the embedded bank's, in the server's dialect: every name
// quoted by tk::quotedName, every value bound. Each failure carries the
// server's own message; a lost connection is said in the failure, and the
// next operation connects again.
//
// Where the server differs:
// - subjects() lists the schema's tables (not "base", "list" and the answer
//   log's, server::logTable) in the order they were made; every subject has
//   an index on 标识, so a question's layout, a deletion and the delete of a
//   save are index lookups;
// - an identifier is a whole number (the column is bigint): a text that is no
//   whole number names no question, and saving or importing it fails with the
//   server's message;
// - the leaderboard's last tie-break, and the order of readResults(), is the
//   order the results were stored in, as numbered by the server in "list"'s
//   column tk::server::resultOrderColumn (never where the row lies on disk,
//   which an UPDATE or VACUUM FULL changes); columnNames("list") leaves that
//   column out, and the login and time the server records for each result
//   (readResults() gives the login as StoredResults::storedBy);
// - the mistake book is the server's too, table tk::server::bookTable (no
//   subject), reached through its functions;
// - care of the data is the server's: makeBackup() makes nothing and check()
//   checks nothing, each saying so (the server's administrator backs it up
//   with the server's own tools, and the server checks its own pages).
class ServerStore final : public BankStore
{
public:
    // The libpq target (a connection string or a service name); nothing is
    // connected yet. With ServerLogin::Student every session takes the
    // student role first, so that a teacher's login running the practice
    // client has a student's rights there.
    explicit ServerStore(const QString &target, ServerLogin login = ServerLogin::Own);
    ~ServerStore() override;

    ServerConnection &connection() { return m_con; }
    // The practice client's way: no session held between operations (see
    // ServerConnection::setReleaseBetweenStatements), so that a lab of
    // students waiting for their next answer takes none of the server's
    // connections.
    void releaseBetweenOperations(bool release = true) { m_con.setReleaseBetweenStatements(release); }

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
    // A delete and an insert in one transaction, holding the subject's
    // SHARE ROW EXCLUSIVE lock: saves of one subject wait for each other,
    // students' reads do not.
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

    BackupOutcome makeBackup(const QDateTime &now) override;
    CheckReport check(CheckDepth depth) override;

    void readResults(StoredResults &out) override;
    qint64 resultCount() override;
    qint64 clearResults() override;
    qint64 deleteResult(qint64 key) override;
    void deleteQuestion(const QString &subject, const QString &id) override;
    void deleteSubject(const QString &subject) override;
    QStringList findQuestions(const QString &subject, const QString &what) override;
    // The server's mistake book (tk::ServerBook), on this store's connection.
    std::unique_ptr<BookStore> mistakeBook() override;

    // The identifier as the server's bigint column would take it (blanks
    // around it, a sign, decimal digits, in range); nothing for any other text.
    static std::optional<qint64> storedId(const QString &id);

    // The answer log's table on the server, on this store's connection.
    LogStore *answerLog() override { return &m_log; }

private:
    ServerConnection m_con;
    ServerLogStore m_log{ m_con };
};

} // namespace tk
