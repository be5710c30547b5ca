#pragma once

#include "errors.h"
#include "sqlite/enginefailure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

namespace tk {

class Query;

// A file's name as the engine takes it: in UTF-8 on every system (on Windows
// the engine turns it into the system's wide characters; QFile::encodeName
// would give the ANSI code page there, which cannot name every file).
QByteArray engineFileName(const QString &path);

// How a connection opens its file.
enum class OpenMode {
    // The bank as the programs use it: for reading and writing, the file
    // created when missing, the bank's settings applied (see Connection).
    // Its failures of damage are told to the damage observer.
    Bank,
    // An existing file as it is, for reading and writing: nothing created,
    // no settings (a journal left by a run that did not end is rolled back
    // by the first statement, as the programs' opening would). The check's
    // own look at a bank file.
    ExistingFile,
    // An existing file as it is, for reading only: a backup looked at or
    // copied.
    ReadOnly,
    // A file being written anew, for reading and writing, created when
    // missing, no settings: a backup's copy.
    NewFile,
};

// One connection to a file of the engine, on the SQLite C API: the one
// wrapper of the core around it. Internal to the core: the programs reach the
// bank through QuestionBank; the care of the bank, the copy to and from the
// class server, the bank tool, the second-process helper of the tests and
// the tests of the connection itself use it directly.
//
// Opened as the bank (OpenMode::Bank), opening applies the bank's settings in
// a fixed order (page cache, exclusive locking, no syncing, rollback journal,
// foreign keys); no mode sets a busy timeout: a lock held by another program
// makes a statement fail at once with the engine's "database is locked". A
// connection whose opening failed stays closed; every later statement tries
// to open it again first.
//
// Every failure of the engine, in opening or in a statement, throws
// tk::EngineError with the engine's message and code (see failure()).
//
// A connection, its queries and every handle taken from it belong to the
// thread that made them: the engine takes no lock of its own around each
// call on them (see open()).
class Connection
{
public:
    // Closed, on no file yet; open() opens in the given mode.
    explicit Connection(OpenMode mode = OpenMode::Bank);
    ~Connection(); // closes
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The file the next open() opens; an open connection stays on its file.
    void setDatabase(const QString &path) { m_path = path; }
    const QString &database() const { return m_path; }

    // Closes first, then opens the file in the connection's mode (a file
    // created is created empty; no folder is created) and, as the bank,
    // applies the settings. Throws tk::EngineError; the connection is then
    // closed.
    void open();
    // Drops every query's result and kept statement first, then closes the
    // file, releasing every lock on it. Closing a closed connection does
    // nothing.
    void close();
    // Is the file open (the last opening succeeded and no close() followed)?
    bool connected() const { return m_db != nullptr; }
    // How many times the connection was opened: what was read while the
    // count stood still was read under the locks this connection holds.
    quint64 openings() const { return m_openings; }
    // The row id of the last row inserted on the connection (0 for none).
    qint64 lastInsertRowId() const;

    // The column names of a table, in column order (none for a missing
    // table). Opens the connection when closed; throws tk::Error.
    QStringList fieldNames(const QString &table);

    // BEGIN and COMMIT, each compiled once per opening of the connection.
    // Both throw tk::EngineError; commit() does not open a closed connection
    // (there is no transaction to commit then: tk::Error).
    void startTransaction();
    void commit();
    // Undoes the open transaction; never throws: it is the clean-up path.
    void rollback();

    // The engine's handle of the open connection, opening it when closed,
    // for the engine's online backup. Throws tk::EngineError when opening
    // fails. Valid until the next close().
    sqlite3 *handle();

    // The failure of a call on this connection that returned the code rc:
    // the engine's message for it (the handle's own, or the code's text when
    // the handle holds none, as after an online backup's step) and its
    // extended code. On a connection to the bank a failure of damage is
    // told to the damage observer; the other modes look at a file for a
    // caller that reports what it finds itself. Every failure here and of
    // the queries passes through this, and so do those of the online
    // backup's calls.
    EngineError failure(int rc);

private:
    friend class Query;
    // Runs BEGIN or COMMIT, compiled once per opening of the connection.
    void runKept(sqlite3_stmt *&kept, const char *sql);

    QList<Query *> m_queries; // the queries on this connection, for close()
    sqlite3_stmt *m_begin = nullptr;
    sqlite3_stmt *m_commit = nullptr;
    QString m_path;
    sqlite3 *m_db = nullptr;
    quint64 m_openings = 0;
    OpenMode m_mode;
};

// A statement runner on a connection. A query holds at most one result; a new
// open() drops the previous one. Every failure of the engine throws
// tk::EngineError carrying the engine's own message ("no such table: x",
// "database is locked", ...) and code; a text refused before it reaches the
// engine throws tk::Error. A query must not outlive its connection.
//
// Rows are read straight from the engine, and only the values asked for are
// converted: a walk over a large subject that wants one column does not pay
// for the other six.
class Query
{
public:
    // A query without a result on the connection, which it does not open yet.
    explicit Query(Connection &connection);
    ~Query(); // drops its result and kept statement
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Runs a statement that returns rows; the cursor stands before the first
    // row. One statement per text: a text holding a second one is refused
    // and nothing of it runs. Opens the connection when closed.
    void open(const QString &sql);
    // Moves to the next row; false past the last one (and without a result).
    bool next();
    // Runs a statement that returns no rows; the same rules as open().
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
    // Runs a statement that returns rows with its parameters ("?") bound to
    // the values, as texts, in order, like execBound(); the cursor stands
    // before the first row. The statement is compiled once and kept for the
    // next call with the same text.
    void openBound(const QString &sql, const QStringList &values);
    // Drops the current result (the kept bound statements stay).
    void close();

    // Compiles a statement that returns no rows, for runs with values of
    // their own types bound one by one, each run by execPrepared(). It is
    // execBound()'s kept statement: compiled once for the same text.
    // Parameters ("?") are counted from 0, as columns are.
    void prepare(const QString &sql);
    void bindNull(int parameter);
    void bindInteger(int parameter, qint64 value);
    // A text as UTF-8 bytes, copied: they need not outlive the call. Each
    // bind throws tk::EngineError when the engine refuses the value (one
    // longer than it takes), as execBound() and openBound() do.
    void bindText(int parameter, QByteArrayView utf8);
    // Bytes as a blob, copied.
    void bindBytes(int parameter, QByteArrayView bytes);
    // Runs the prepared statement with the values bound since its last run
    // (NULL where none was), then lets them go.
    void execPrepared();

    // Position of a result column, -1 when the result has no such column.
    // Names are matched regardless of letter case and double quotes.
    int column(const QString &name) const;
    // The current row's value as text: an integer as its digits, NULL as ""
    // (nothing for no row or no such column).
    QString text(int column) const;
    QString text(const QString &name) const { return text(column(name)); }
    // Appends the current row's value as text() gives it to out, in UTF-8,
    // as the engine holds it where it can (nothing for no row or no column).
    void appendUtf8(int column, QByteArray &out) const;
    // The current row's value as a whole number: 0 for NULL, no row or no
    // column; a text that is not a whole number throws tk::Error with
    // notAnIntegerMessage.
    qint64 integer(const QString &name) const;
    // The current row's value when the engine holds it as a whole number
    // (no conversion of a text or a NULL); nothing otherwise.
    std::optional<qint64> storedInteger(int column) const;
    // The current row's value as the engine's UTF-8 bytes, viewed in place
    // until the next row, when the engine holds it as text; nothing otherwise.
    std::optional<QByteArrayView> storedText(int column) const;

    // How the engine holds a value; the numbers are the engine's own.
    enum class Type { Integer = 1, Float = 2, Text = 3, Bytes = 4, Null = 5 };
    // A value as the engine holds it. Its bytes are viewed in place until
    // the next row.
    struct Stored
    {
        Type type = Type::Null;
        qint64 integer = 0;   // for Integer
        double real = 0;      // for Float
        QByteArrayView bytes; // for Text (UTF-8) and Bytes
    };
    // The current row's value as the engine holds it, its type and contents
    // taken with one call to the engine (NULL for no row or no such column):
    // for reading values of any type, each by its type.
    Stored stored(int column) const;
    // The number of columns of the current result.
    int columnCount() const { return m_columns; }
    // The current row's value as the engine writes it as text, in UTF-8,
    // viewed in place until the next row: a number as the engine writes it
    // (not as text() does a floating-point one), bytes as they are, NULL as
    // nothing.
    QByteArrayView engineUtf8(int column) const;

private:
    friend class Connection;
    void dropAll(); // the result and the kept statement, before the connection closes
    void run(const QString &sql);
    void firstStep();
    // Compiles sql into m_bound, in place of the statement it held.
    void compileBound(const QString &sql);
    // Runs m_bound once, then makes it ready for the next values.
    void runBound();
    // The current row's value in the engine, taken with one call; null for
    // no row or no such column. Valid until the next row.
    sqlite3_value *cell(int column) const;
    static QVariant value(sqlite3_value *cell);

    Connection &m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    int m_columns = 0; // of m_stmt's result
    bool m_firstRowPending = false; // the statement's first step found a row
    bool m_onRow = false;
    bool m_done = false;
    QString m_boundSql;               // execBound's kept statement and its text
    sqlite3_stmt *m_bound = nullptr;
    QByteArray m_boundBytes;          // the bound values as UTF-8, one after the other
    QString m_keptSelectSql;          // openBound's kept statement and its text
    sqlite3_stmt *m_keptSelect = nullptr;
};

// Rejects statement texts the engine could not take whole: a NUL would end
// the statement early, and a lone surrogate cannot be stored as UTF-8.
// Throws tk::Error with the message the user sees.
void checkStatementText(QStringView sql);

} // namespace tk
