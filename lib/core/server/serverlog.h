#pragma once

#include "store/logstore.h"

#include <QString>
#include <QStringList>

namespace tk {

class ServerConnection;

namespace server {

// The answer log on the class server: one table in schema tk, the rows of
// tk::AnswerLog as the file keeps them, and the function through which a
// student stores one. It is no subject: the subject lists leave it out
// (server::isBankTable).
inline const QString logTable = QStringLiteral("答题记录");
// The function a student's exercise goes in through (SECURITY DEFINER): the
// student role may run it and nothing else on the log, so an exercise is
// stored only as the practice client stores it, with the login and the time
// the server records.
inline const QString storeExerciseFunction = QStringLiteral("store_exercise");

// The largest number of answers one exercise may have, and the bytes one
// packed answer may take at most, on the server.
constexpr int maxLoggedQuestions = 100000;
constexpr int maxPackedAnswerBytes = 1024;

// Makes, or brings up to date, the log's table, its index, its function
// and their rights; part of server::setup, inside its transaction. Returns
// what it made, a line for the setup's report.
QStringList setupLog(ServerConnection &con);

} // namespace server

// The log's rows on the class server, on a connection of the bank's
// (ServerStore::answerLog). store() calls the function (every login; a
// teacher's too, so that a row is stored one way only); the readings and
// clear() need a teacher's rights: a student's are refused with the
// server's message.
class ServerLogStore final : public LogStore
{
public:
    explicit ServerLogStore(ServerConnection &con) : m_con(con) {}

    qint64 store(const Row &row) override;
    QStringList subjects() override;
    // Reads the rows in pages of pageRows (by the subject's index), so that
    // no reading holds a whole school's log in memory at once.
    void walk(const Range &range, const std::function<void(const RowView &)> &each) override;
    int clear(const QString &subject) override;

    static constexpr int pageRows = 5000;

private:
    ServerConnection &m_con;
};

} // namespace tk
