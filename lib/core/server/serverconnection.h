#pragma once

#include "errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace tk {

// A name (table, column, schema, role, database) as a quoted identifier of
// the server's dialect: enclosed in double quotes, every double quote inside
// doubled. Every name that reaches a statement's text passes here; values
// never reach a statement's text at all (they are bound).
QString quotedName(const QString &name);

// A statement the server refused, with the server's own message and its
// five-character SQLSTATE code ("42501" for a refused privilege); the code is
// empty when the failure is the connection's, not a statement's.
class ServerError : public Error
{
public:
    ServerError(QString message, QByteArray sqlState, bool connectionLost, bool sent = false)
        : Error(std::move(message)), m_sqlState(std::move(sqlState)), m_lost(connectionLost),
          m_sent(sent)
    {
    }
    const QByteArray &sqlState() const noexcept { return m_sqlState; }
    // The connection broke during the statement: the next one connects again.
    bool connectionLost() const noexcept override { return m_lost; }
    // The connection broke after the statement was sent: the server may
    // have carried it out, or not. A loss found before anything was sent
    // (the server had ended the session while the program waited) is not.
    bool outcomeUnknown() const noexcept override { return m_lost && m_sent; }

private:
    QByteArray m_sqlState;
    bool m_lost;
    bool m_sent;
};

// The rows a statement returned, read whole (the server sends them all at
// once). Values come as text in UTF-8; NULL reads as "" (see isNull()).
class ServerRows
{
public:
    ServerRows() = default;
    int rowCount() const;
    int columnCount() const;
    // Position of a result column by its exact name, -1 when there is none.
    int column(const QString &name) const;
    QString columnName(int column) const;
    // The value as text, every character as the server sent it (a leading
    // U+FEFF included); "" for NULL or a row or column out of range.
    QString text(int row, int column) const;
    QString text(int row, const QString &name) const { return text(row, column(name)); }
    bool isNull(int row, int column) const;
    // The value's UTF-8 bytes as the server sent them, valid while these
    // rows live; empty for NULL or a row or column out of range.
    QByteArrayView utf8(int row, int column) const;
    // The number of rows a statement changed (INSERT, UPDATE, DELETE ...).
    qint64 affectedRows() const;

private:
    friend class ServerConnection;
    explicit ServerRows(PGresult *result);
    std::shared_ptr<PGresult> m_result;
};

// One connection to the class server, on libpq's C API: the server's
// counterpart of tk::Connection.
//
// The target is either a libpq connection string ("service=tk",
// "host=... dbname=...", "postgresql://...") or a bare service name of the
// service file; the password, if any, comes from libpq's password file, never
// from the target. The client encoding is always UTF-8, whatever the service
// or the environment says.
//
// Every statement has its values bound as parameters ($1, $2 ...) in text
// form; a value never enters a statement's text. Every failure throws
// ServerError carrying the server's own message. A failure that breaks the
// connection (the server ended it, the network went) says so in its message
// and closes the connection; the next statement connects again, as the
// embedded bank reopens its file. A connection that could not be made stays
// closed, and every later statement tries again first.
//
// Like tk::Connection, a connection belongs to the thread that made it.
class ServerConnection
{
public:
    explicit ServerConnection(QString target = {});
    ~ServerConnection(); // closes
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // The target the next open() connects to; an open connection stays.
    void setTarget(const QString &target) { m_target = target; }
    const QString &target() const { return m_target; }
    // A role the session takes at every connection (SET ROLE) before any
    // statement, so that only that role's rights count; empty (the default)
    // keeps the login's own. A login that is no member of the role cannot
    // connect: opening fails with the server's message.
    void setSessionRole(const QString &role) { m_sessionRole = role; }
    // Ends the session after every statement that leaves no transaction
    // open, and makes a new one at the next statement: a program waiting for
    // its user holds none of the server's connections. Costs a connection
    // (and the session role) per statement; prepared statements are then
    // run unprepared, since no session lives to run one twice. A connection
    // refused for want of room at that moment (the server's queue of
    // arriving connections full, no slot free) is tried again a few times
    // within about three seconds before the failure is thrown.
    void setReleaseBetweenStatements(bool release) { m_release = release; }
    bool releasesBetweenStatements() const { return m_release; }

    // Closes first, then connects. Throws ServerError with libpq's or the
    // server's message; the connection is then closed.
    void open();
    // Ends the session with the server; closing a closed connection does nothing.
    void close();
    bool connected() const { return m_conn != nullptr; }

    // Runs one statement with its parameters bound to the values, in order;
    // returns its rows (none for a statement that returns none). Connects
    // first when closed. A value holding U+0000 is sent as it is and refused
    // by the server (libpq's text form would cut it short silently); a
    // statement text holding one, or a lone surrogate anywhere, is refused
    // before anything is sent.
    ServerRows exec(const QString &sql, const QStringList &values = {});
    // Runs one statement as exec() does, but prepared: the first time this
    // connection runs the text, the server parses and plans it and keeps it
    // under a name for the rest of the session; every later run only binds
    // the values and executes. For the statements a program repeats many
    // times (a question's layout, an import's insert, a result). After a
    // reconnection the text is prepared again on the new session; a text the
    // server refused to prepare is not kept. The failures are exec()'s.
    ServerRows execPrepared(const QString &sql, const QStringList &values = {});

    // BEGIN, COMMIT and ROLLBACK. commit() throws when there is no open
    // connection, and when the server rolled the transaction back instead (a
    // statement inside it failed). A connection lost inside a transaction
    // took the transaction with it: every statement and commit() is then
    // refused until rollback(), so that nothing of the rest runs outside it.
    // rollback() never throws: it is the clean-up path.
    void startTransaction();
    void commit();
    void rollback();
    // Is a transaction open on the server (begun, not yet ended)?
    bool inTransaction() const;
    // Runs work inside one transaction: committed when work returns, rolled
    // back (and the exception passed on) when it throws.
    void transaction(const std::function<void()> &work);

    // libpq's handle of the open connection, connecting when closed.
    PGconn *handle();

private:
    // sent: the statement had gone to the server (see ServerError::outcomeUnknown).
    [[noreturn]] void fail(PGresult *result, bool sent = true);
    void connectOnce();
    ServerRows run(const QString &sql, const QStringList &values, bool prepared);
    // In release mode, ends a session that holds no transaction.
    void releaseIfIdle();

    QString m_target;
    QString m_sessionRole;
    PGconn *m_conn = nullptr;
    bool m_transaction = false;     // startTransaction() ran, no commit() or rollback() yet
    bool m_transactionLost = false; // the connection broke inside it; until rollback()
    QString m_endedBecause;         // the server's message when it ended the session
    bool m_release = false;         // see setReleaseBetweenStatements
    bool m_opening = false;         // open() runs its own statements
    // The statements prepared on this session: text, and the name it has there.
    QHash<QString, QByteArray> m_prepared;
};

// Does the target hold a password (a "password" keyword of a connection
// string, or one in a URI's user part)? A target libpq cannot parse holds
// none here; opening it fails with libpq's message.
bool targetHoldsPassword(const QString &target);

// Rejects a value libpq could not send as it is: a lone surrogate cannot be
// UTF-8. Throws tk::Error with the message the user sees.
void checkServerValue(const QString &value);

} // namespace tk
