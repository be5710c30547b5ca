#pragma once

#include "errors.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QList>
#include <QVariant>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

namespace tk {

class Query;

// The program's one connection to the question bank.
//
// Opening applies the bank's settings in a fixed order (page cache, exclusive
// locking, no syncing, rollback journal, foreign keys) and no busy timeout: a
// lock held by another program makes a statement fail at once with the
// engine's "database is locked". A connection whose opening failed stays
// closed; every later statement tries to open it again first.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void setDatabase(const QString &path) { m_path = path; }
    const QString &database() const { return m_path; }

    void open();            // throws tk::Error with the engine's message
    // Drops every query's result first: the engine keeps a connection with
    // unfinished statements open, and with it the file's lock.
    void close();
    bool connected() const;
    QSqlDatabase &ensureOpen(); // opens when closed; throws on failure

    // The column names of a table, in column order (none for a missing table).
    QStringList fieldNames(const QString &table);

    void startTransaction();
    void commit();
    void rollback(); // never throws: it is the clean-up path

    // The engine's own handle of the open connection (opening it when closed).
    sqlite3 *handle();

private:
    friend class Query;
    // Runs BEGIN or COMMIT, compiled once per opening of the connection.
    void runKept(sqlite3_stmt *&kept, const char *sql);

    QList<Query *> m_queries; // the queries on this connection, for close()
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    QString m_name;
    QString m_path;
    QSqlDatabase m_db;
};

// A statement runner on a connection. A query holds at most one result; a new
// open() drops the previous one. Every failure throws tk::Error carrying the
// engine's own message ("no such table: x", "database is locked", ...).
//
// Rows are read straight from the engine on the connection's own handle, and
// only the values asked for are converted: a walk over a large subject that
// wants one column does not pay for the other six.
class Query
{
public:
    explicit Query(Connection &connection);
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Runs a statement that returns rows; the cursor stands before the first row.
    void open(const QString &sql);
    // Moves to the next row; false past the last one.
    bool next();
    // Runs a statement that returns no rows.
    void execSQL(const QString &sql);
    // Runs a statement that returns no rows with its parameters ("?") bound
    // to the values, as texts, in order; parameters past the values get "".
    // A value goes in exactly as it would as a quoted literal, and the same
    // checks apply. The statement is compiled once and kept for the next
    // call with the same text: a run of inserts parses it only once.
    void execBound(const QString &sql, const QStringList &values);
    // The same with the values as views of texts held by the caller: the
    // values go to the engine as UTF-8 without a copy of each as a QString.
    void execBound(const QString &sql, const QStringView *values, qsizetype count);
    // Drops the current result.
    void close();

    // Position of a result column, -1 when the result has no such column.
    int column(const QString &name) const;
    // The current row's value as text: an integer as its digits, NULL as "".
    QString text(int column) const;
    QString text(const QString &name) const { return text(column(name)); }
    // Appends the current row's value as text() gives it to out, in UTF-8,
    // as the engine holds it where it can (nothing for no row or no column).
    void appendUtf8(int column, QByteArray &out) const;
    // The current row's value as a whole number: 0 for NULL or no column;
    // a text that is not a whole number throws the platform's conversion error.
    qint64 integer(const QString &name) const;
    // The current row's value when the engine holds it as a whole number
    // (no conversion of a text or a NULL); nothing otherwise.
    std::optional<qint64> storedInteger(int column) const;

private:
    friend class Connection;
    void dropAll(); // the result and the kept statement, before the connection closes
    void run(const QString &sql);
    bool onRow(int column) const;
    QVariant value(int column) const;

    Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_firstRowPending = false; // the statement's first step found a row
    bool m_onRow = false;
    bool m_done = false;
    QString m_boundSql;               // execBound's kept statement and its text
    sqlite3_stmt *m_bound = nullptr;
    QByteArray m_boundBytes;          // the bound values as UTF-8, one after the other
};

// Rejects statement texts the engine could not take whole: a NUL would end
// the statement early, and a lone surrogate cannot be stored as UTF-8.
void checkStatementText(QStringView sql);

// The message a failed Qt SQL call carries, the engine's own wording first.
QString engineMessage(const class QSqlError &error);

// What both data modules share: the connection, the first query object and
// the opening of data/tk.db beside the executable.
class BankModule
{
public:
    explicit BankModule(const QString &programDir);
    virtual ~BankModule();

    // Opens data/tk.db in the program folder. The folder "data" is not
    // created; the file is created empty when missing. Throws on failure.
    void openBank();

    const QString &programDir() const { return m_programDir; }
    QString databasePath() const;

    // Walks the schema catalogue: every entry's name but exactly "base" and
    // "list", in the order the engine returns them.
    void forEachSubject(const std::function<void(const QString &)> &visit);

    Connection con1;
    Query fdqry1;

private:
    QString m_programDir;
};

} // namespace tk
