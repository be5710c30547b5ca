/*
 * Runs SQL text on a SQLite file through Qt and reports failures of the engine as a thrown Error.
 * Connection holds one named Qt connection and opens it on demand: ensureOpen() opens the file
 * when it is closed, so a Query needs no open connection beforehand. Query checks the text,
 * executes it on that connection and steps through the rows, its values being readable only while
 * it stands on a row. BankModule ties both to the bank below the program folder and walks its
 * catalogue with one shared query.
 */
#include "bank.h"

#include "statements.h"
#include "textrules.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlError>
#include <QSqlRecord>

namespace tk {

namespace {

// Gives each Connection a Qt name of its own, since addDatabase() with a name in use would replace
// the earlier connection.
QAtomicInt connectionCounter;

// open() runs these after every opening, because settings such as foreign_keys belong to the
// connection and are lost when it closes. With EXCLUSIVE, a lock once taken is held until then.
const char *const openSettings[] = {
    "PRAGMA cache_size = 10000",
    "PRAGMA locking_mode = EXCLUSIVE",
    "PRAGMA synchronous = OFF",
    "PRAGMA journal_mode = DELETE",
    "PRAGMA foreign_keys = ON",
};

} // namespace

QString engineMessage(const QSqlError &error)
{
    const QString engine = error.databaseText();
    if (!engine.isEmpty())
        return engine;
    const QString driver = error.driverText();
    if (!driver.isEmpty())
        return driver;
    return error.text();
}

// Refuses text the engine could not take whole: U+0000 ends a statement early, and half a
// surrogate pair has no UTF-8 form. D83D followed by DE00 passes as one pair and both units are
// skipped; D83D alone or DE00 alone throws.
void checkStatementText(const QString &sql)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        if (c.unicode() == 0)
            throw Error(QStringLiteral("文本中含有空字符 (U+0000),无法写入题库"));
        if (c.isHighSurrogate()) {
            if (i + 1 < n && sql.at(i + 1).isLowSurrogate()) {
                ++i;
                continue;
            }
            throw Error(QStringLiteral("文本中含有不成对的代理字符,无法写入题库"));
        }
        if (c.isLowSurrogate())
            throw Error(QStringLiteral("文本中含有不成对的代理字符,无法写入题库"));
    }
}

// ---------------------------------------------------------------- Connection

Connection::Connection()
    : m_name(QStringLiteral("tk-bank-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
}

Connection::~Connection()
{
    m_db.close();
    // The handle has to be let go before removeDatabase(), or Qt still counts the connection as in
    // use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// Closes first, so it also serves to reopen. A failing setting closes the file again: the
// connection is either open with all settings run or not open at all, and the next ensureOpen()
// starts afresh.
void Connection::open()
{
    m_db.close();
    m_db.setDatabaseName(m_path);
    // No waiting on another program's lock: fail at once.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!m_db.open()) {
        const QString message = engineMessage(m_db.lastError());
        m_db.close();
        throw Error(message);
    }
    for (const char *setting : openSettings) {
        QSqlQuery q(m_db);
        if (!q.exec(QString::fromLatin1(setting))) {
            const QString message = engineMessage(q.lastError());
            // Releases the statement before its connection closes; the message was copied out
            // beforehand because this clears the error too.
            q = QSqlQuery();
            m_db.close();
            throw Error(message);
        }
    }
}

void Connection::close()
{
    m_db.close();
}

bool Connection::connected() const
{
    return m_db.isOpen();
}

QSqlDatabase &Connection::ensureOpen()
{
    if (!m_db.isOpen())
        open();
    return m_db;
}

QStringList Connection::fieldNames(const QString &table)
{
    QSqlQuery q(ensureOpen());
    q.setForwardOnly(true);
    const QString sql = QStringLiteral("PRAGMA table_info(") + quoted(table) + QLatin1Char(')');
    checkStatementText(sql);
    if (!q.exec(sql))
        throw Error(engineMessage(q.lastError()));
    QStringList names;
    const int nameColumn = q.record().indexOf(QStringLiteral("name"));
    while (q.next())
        names << q.value(nameColumn).toString();
    if (q.lastError().isValid())
        throw Error(engineMessage(q.lastError()));
    return names;
}

void Connection::startTransaction()
{
    QSqlDatabase &db = ensureOpen();
    if (!db.transaction())
        throw Error(engineMessage(db.lastError()));
}

// Works on m_db directly, unlike startTransaction(): a connection reopened here would have no
// transaction to commit.
void Connection::commit()
{
    if (!m_db.commit())
        throw Error(engineMessage(m_db.lastError()));
}

void Connection::rollback()
{
    if (m_db.isOpen())
        m_db.rollback();
}

// --------------------------------------------------------------------- Query

Query::Query(Connection &connection) : m_connection(connection) { }

// The query object is made anew on each run, as ensureOpen() may have reopened the connection
// since the last one. Forward-only has to be set before exec() to take effect.
void Query::run(const QString &sql, bool forwardOnly)
{
    checkStatementText(sql);
    m_query = QSqlQuery(m_connection.ensureOpen());
    m_query.setForwardOnly(forwardOnly);
    if (!m_query.exec(sql))
        throw Error(engineMessage(m_query.lastError()));
}

void Query::open(const QString &sql)
{
    run(sql, true);
}

// The driver answers false both at the end of the rows and on a failure; only the error tells them
// apart, so a broken read is not taken for a complete one.
bool Query::next()
{
    if (m_query.next())
        return true;
    if (m_query.lastError().isValid())
        throw Error(engineMessage(m_query.lastError()));
    return false;
}

void Query::execSQL(const QString &sql)
{
    run(sql, true);
    m_query.finish();
}

void Query::close()
{
    m_query = QSqlQuery();
}

int Query::column(const QString &name) const
{
    return m_query.record().indexOf(name);
}

// An unknown column (-1 from column()), no current row and SQL NULL all give a null string.
QString Query::text(int column) const
{
    if (column < 0 || !m_query.isValid())
        return QString();
    const QVariant v = m_query.value(column);
    if (v.isNull())
        return QString();
    return v.toString();
}

// A missing column, no current row and NULL count as 0, but a value that is no number throws: "12"
// gives 12, "abc" an Error.
qint64 Query::integer(const QString &name) const
{
    const int c = column(name);
    if (c < 0 || !m_query.isValid())
        return 0;
    const QVariant v = m_query.value(c);
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 value = v.toLongLong(&ok);
    if (!ok)
        throw Error(notAnIntegerMessage(v.toString()));
    return value;
}

// ---------------------------------------------------------------- BankModule

BankModule::BankModule(const QString &programDir)
    : fdqry1(con1), m_programDir(programDir)
{
}

BankModule::~BankModule() = default;

QString BankModule::databasePath() const
{
    return QDir(m_programDir).filePath(QStringLiteral("data/tk.db"));
}

void BankModule::openBank()
{
    con1.close();
    con1.setDatabase(databasePath());
    con1.open();
}

// visit runs while fdqry1 is still stepping, so it must not use fdqry1 itself.
void BankModule::forEachSubject(const std::function<void(const QString &)> &visit)
{
    fdqry1.open(sql::catalogue());
    const int nameColumn = fdqry1.column(QStringLiteral("name"));
    while (fdqry1.next()) {
        const QString name = fdqry1.text(nameColumn);
        if (name == QLatin1String("base") || name == QLatin1String("list"))
            continue;
        visit(name);
    }
}

} // namespace tk
