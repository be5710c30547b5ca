#include "server/serverconnection.h"

#include "sqlite/connection.h"
#include "textrules.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <QVarLengthArray>

#include <libpq-fe.h>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif
#include <cstring>
#include <vector>

namespace tk {

namespace {

// Is something waiting to be read on the connection's socket? (Windows
// sockets are polled by WSAPoll, the same call under its own name.)
bool readableNow(int socket)
{
#ifdef Q_OS_WIN
    WSAPOLLFD waiting{ SOCKET(socket), POLLRDNORM, 0 };
    return WSAPoll(&waiting, 1, 0) > 0;
#else
    pollfd waiting{ socket, POLLIN, 0 };
    return poll(&waiting, 1, 0) > 0;
#endif
}

// The error box ends every message with its own full stop.
const char lostText[] = "与数据库服务器的连接已断开, 下一个操作将重新连接";
const char lostTransactionText[] =
    "与数据库服务器的连接已断开, 未完成的事务没有保存, 请撤销后重新操作";
const char abortedText[] = "事务中有一个操作失败, 整个事务已撤销";
const char notConnectedText[] = "没有连接到数据库服务器";
// The timeouts the setup gives the bank's sessions, said in words before the
// server's own message.
const char lockTimeoutText[] =
    "另一个会话占用着这些数据, 等待超时, 操作已取消, 数据没有改变; 请稍后再试";
const char statementTimeoutText[] = "操作超过了服务器允许的时间, 已取消, 数据没有改变";

QString fromLibpq(const char *text)
{
    return QString::fromUtf8(text).trimmed();
}

// Does the target name a connection string rather than a service?
bool isConnectionString(const QByteArray &target)
{
    return target.contains('=') || target.startsWith("postgresql://")
            || target.startsWith("postgres://");
}

} // namespace

bool targetHoldsPassword(const QString &target)
{
    const QByteArray text = target.toUtf8();
    if (!isConnectionString(text))
        return false; // a service name: the service file holds the rest
    char *error = nullptr;
    PQconninfoOption *options = PQconninfoParse(text.constData(), &error);
    PQfreemem(error);
    if (!options)
        return false;
    bool found = false;
    for (const PQconninfoOption *o = options; o->keyword; ++o)
        if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
            found = true;
    PQconninfoFree(options);
    return found;
}

QString quotedName(const QString &name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : name) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

void checkServerValue(const QString &value)
{
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < n && value.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            throw Error(QStringLiteral("文本中含有不成对的代理字符,无法写入题库"));
    }
}

// ---------------------------------------------------------------- ServerRows

ServerRows::ServerRows(PGresult *result) : m_result(result, PQclear) { }

int ServerRows::rowCount() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int ServerRows::columnCount() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

int ServerRows::column(const QString &name) const
{
    // Not PQfnumber: it folds unquoted names to lower case.
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (QString::fromUtf8(PQfname(m_result.get(), i)) == name)
            return i;
    }
    return -1;
}

QString ServerRows::columnName(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return QString::fromUtf8(PQfname(m_result.get(), column));
}

QString ServerRows::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    PGresult *r = m_result.get();
    return textFromUtf8(QByteArrayView(PQgetvalue(r, row, column), PQgetlength(r, row, column)));
}

bool ServerRows::isNull(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return true;
    return PQgetisnull(m_result.get(), row, column);
}

QByteArrayView ServerRows::utf8(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    PGresult *r = m_result.get();
    return QByteArrayView(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

qint64 ServerRows::affectedRows() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result.get())).toLongLong() : 0;
}

// ---------------------------------------------------------- ServerConnection

ServerConnection::ServerConnection(QString target) : m_target(std::move(target)) { }

ServerConnection::~ServerConnection()
{
    close();
}

namespace {

// A connection refused for want of room at that moment: the server's queue
// of connections arriving was full, or every slot (the login's, or the
// server's, or all but those the server keeps for its administrator) was
// taken. (Connections still logging in hold a slot too: over TCP, where each
// one's password exchange takes its round trips, a class arriving at once
// fills the server's slots before the login's limit refuses them.)
bool refusedForRoom(const QString &message)
{
    return message.contains(QLatin1String("Resource temporarily unavailable"))
            || message.contains(QLatin1String("too many clients already"))
            || message.contains(QLatin1String("remaining connection slots are reserved"))
            || message.contains(QLatin1String("too many connections for role"));
}

} // namespace

void ServerConnection::open()
{
    // A program that ends its session between statements takes a slot for
    // each: when a class acts at the same moment (all starting at the
    // teacher's word) the server may have no room for a moment. It tries
    // again for up to ten seconds, at random moments so that the class
    // spreads out, before it says so. (A slow machine's password exchanges
    // hold their slots longer: a class of Windows machines under Wine took
    // more than the three seconds this once allowed.)
    if (!m_release) {
        connectOnce();
        return;
    }
    thread_local QRandomGenerator wait(quint32(quintptr(this)) ^ quint32(QDateTime::currentMSecsSinceEpoch()));
    QElapsedTimer trying;
    trying.start();
    for (;;) {
        try {
            connectOnce();
            return;
        } catch (const ServerError &e) {
            if (trying.elapsed() > 10000 || !refusedForRoom(e.message()))
                throw;
        }
        QThread::msleep(20 + wait.bounded(180));
    }
}

void ServerConnection::connectOnce()
{
    close();
    const QByteArray target = m_target.toUtf8();
    const QByteArray appName = QCoreApplication::applicationName().toUtf8();
    // Later keywords win over earlier ones and over the service file and the
    // environment: the encoding is always UTF-8.
    std::vector<const char *> keys;
    std::vector<const char *> values;
    if (!appName.isEmpty()) {
        keys.push_back("fallback_application_name");
        values.push_back(appName.constData());
    }
    if (!target.isEmpty()) {
        keys.push_back(isConnectionString(target) ? "dbname" : "service");
        values.push_back(target.constData());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);

    PGconn *conn = PQconnectdbParams(keys.data(), values.data(), /*expand_dbname=*/1);
    if (!conn)
        throw ServerError(QString::fromLatin1("out of memory"), {}, false);
    if (PQstatus(conn) != CONNECTION_OK) {
        const QString message = fromLibpq(PQerrorMessage(conn));
        PQfinish(conn);
        throw ServerError(message, {}, false);
    }
    if (qstrcmp(pg_encoding_to_char(PQclientEncoding(conn)), "UTF8") != 0) {
        PQfinish(conn);
        throw ServerError(QStringLiteral("数据库服务器不接受 UTF-8 编码"), {}, false);
    }
    // Notices ("... already exists, skipping") are not the user's business.
    // But a server that ends the session while it waits for the next
    // statement says why in a message libpq can tie to no statement and
    // hands on as a notice; it is kept for the failure that follows.
    m_endedBecause.clear();
    PQsetNoticeReceiver(
            conn,
            [](void *self, const PGresult *notice) {
                const char *severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
                const char *primary = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
                if (severity && primary && (qstrcmp(severity, "FATAL") == 0 || qstrcmp(severity, "PANIC") == 0))
                    static_cast<ServerConnection *>(self)->m_endedBecause = fromLibpq(primary);
            },
            this);
    m_conn = conn;
    if (!m_sessionRole.isEmpty()) {
        m_opening = true;
        try {
            exec(QStringLiteral("SET ROLE ") + quotedName(m_sessionRole));
        } catch (...) {
            m_opening = false;
            close();
            throw;
        }
        m_opening = false;
    }
}

void ServerConnection::releaseIfIdle()
{
    if (m_release && !m_opening && m_conn && !m_transaction && !m_transactionLost
        && PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        close();
}

void ServerConnection::close()
{
    if (!m_conn)
        return;
    PQfinish(m_conn);
    m_conn = nullptr;
    m_transaction = false;
    // Prepared statements live as long as the session.
    m_prepared.clear();
}

PGconn *ServerConnection::handle()
{
    if (!m_conn)
        open();
    return m_conn;
}

void ServerConnection::fail(PGresult *result, bool sent)
{
    QString message;
    QByteArray state;
    if (result) {
        if (const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY))
            message = fromLibpq(primary);
        if (const char *code = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            state = code;
        if (message.isEmpty())
            message = fromLibpq(PQresultErrorMessage(result));
        PQclear(result);
    }
    const bool lost = PQstatus(m_conn) == CONNECTION_BAD;
    // The server's own word on why it ended the session, when it gave one
    // before libpq found the connection closed.
    if (lost && !m_endedBecause.isEmpty() && state.isEmpty())
        message = m_endedBecause;
    if (message.isEmpty())
        message = fromLibpq(PQerrorMessage(m_conn));
    if (state == "55P03") // lock_not_available: lock_timeout, or NOWAIT
        message = QString::fromUtf8(lockTimeoutText) + QStringLiteral(" (") + message + QLatin1Char(')');
    else if (state == "57014" && message.contains(QLatin1String("statement timeout")))
        message = QString::fromUtf8(statementTimeoutText) + QStringLiteral(" (") + message + QLatin1Char(')');
    if (lost) {
        // The transaction, if one was open, went with the connection; the
        // statements after this one must not run outside it unnoticed.
        m_transactionLost = m_transaction;
        close();
        message += QLatin1Char('\n') + QString::fromUtf8(lostText);
    }
    throw ServerError(message, state, lost, sent);
}

ServerRows ServerConnection::exec(const QString &sql, const QStringList &values)
{
    return run(sql, values, false);
}

ServerRows ServerConnection::execPrepared(const QString &sql, const QStringList &values)
{
    return run(sql, values, true);
}

ServerRows ServerConnection::run(const QString &sql, const QStringList &values, bool prepared)
{
    // Whatever the statement's end, a session released between statements
    // goes after it.
    struct Release
    {
        ServerConnection *con;
        ~Release() { con->releaseIfIdle(); }
    } release{ this };
    if (m_release)
        prepared = false;
    checkStatementText(sql);
    for (const QString &v : values)
        checkServerValue(v);
    if (m_transactionLost)
        throw ServerError(QString::fromUtf8(lostTransactionText), {}, true);

    const QByteArray text = sql.toUtf8();
    const int n = int(values.size());
    QVarLengthArray<QByteArray, 16> bytes(n);
    QVarLengthArray<const char *, 16> pointers(n);
    QVarLengthArray<int, 16> lengths(n);
    QVarLengthArray<int, 16> formats(n);
    for (int i = 0; i < n; ++i) {
        bytes[i] = values.at(i).toUtf8();
        pointers[i] = bytes[i].constData();
        lengths[i] = int(bytes[i].size());
        // The text form ends a value at its first NUL byte. A value holding
        // one goes in the binary form, which carries every byte, and the
        // server refuses it rather than a shortened value being stored.
        formats[i] = bytes[i].contains('\0') ? 1 : 0;
    }
    PGconn *conn = handle();
    // Between statements nothing is expected from the server, unless it
    // ended the session: then its reason and the end of the stream are
    // waiting. They are read first (the reason would be lost once a
    // statement is written to the closed socket), and the statement is not
    // sent. Anything else waiting (a notice) is read on the way.
    if (readableNow(PQsocket(conn)) && (!PQconsumeInput(conn) || PQstatus(conn) == CONNECTION_BAD))
        fail(nullptr, false);
    PGresult *result = nullptr;
    if (prepared) {
        QByteArray name = m_prepared.value(sql);
        if (name.isEmpty()) {
            // Named by the session's count: unique on it, and no text of
            // the statement's in the name.
            name = "tk_" + QByteArray::number(m_prepared.size() + 1);
            PGresult *made = PQprepare(conn, name.constData(), text.constData(), n, nullptr);
            // Only the statement's text went: nothing of it was carried out.
            if (!made || PQresultStatus(made) != PGRES_COMMAND_OK)
                fail(made, false);
            PQclear(made);
            m_prepared.insert(sql, name);
        }
        result = PQexecPrepared(conn, name.constData(), n, pointers.constData(), lengths.constData(),
                                formats.constData(), 0);
    } else {
        result = PQexecParams(conn, text.constData(), n, nullptr, pointers.constData(),
                              lengths.constData(), formats.constData(), 0);
    }
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        fail(result);
    return ServerRows(result);
}

void ServerConnection::startTransaction()
{
    exec(QStringLiteral("BEGIN"));
    m_transaction = true;
}

void ServerConnection::commit()
{
    if (m_transactionLost)
        throw ServerError(QString::fromUtf8(lostTransactionText), {}, true);
    if (!m_conn)
        throw ServerError(QString::fromUtf8(notConnectedText), {}, false);
    const ServerRows done = exec(QStringLiteral("COMMIT"));
    m_transaction = false;
    releaseIfIdle();
    // The server ends a transaction in which a statement failed with a
    // rollback, and says so only in the command's tag.
    if (qstrcmp(PQcmdStatus(done.m_result.get()), "ROLLBACK") == 0)
        throw ServerError(QString::fromUtf8(abortedText), {}, false);
}

void ServerConnection::rollback()
{
    m_transactionLost = false;
    m_transaction = false;
    if (!m_conn)
        return;
    PQclear(PQexec(m_conn, "ROLLBACK"));
    if (PQstatus(m_conn) == CONNECTION_BAD)
        close();
    else
        releaseIfIdle();
}

bool ServerConnection::inTransaction() const
{
    return m_conn && PQtransactionStatus(m_conn) != PQTRANS_IDLE;
}

void ServerConnection::transaction(const std::function<void()> &work)
{
    startTransaction();
    try {
        work();
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

} // namespace tk
