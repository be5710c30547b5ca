#include "sqlite/connection.h"

#include "sqlite/enginefailure.h"

#include "textrules.h"

#include <QStringEncoder>
#include <QVarLengthArray>

#include <sqlite3.h>

namespace tk {

QByteArray engineFileName(const QString &path)
{
    return path.toUtf8();
}

namespace {

// The settings every opening applies, in this order.
const char *const openSettings[] = {
    "PRAGMA cache_size = 10000",
    "PRAGMA locking_mode = EXCLUSIVE",
    "PRAGMA synchronous = OFF",
    "PRAGMA journal_mode = DELETE",
    "PRAGMA foreign_keys = ON",
};

static_assert(int(Query::Type::Integer) == SQLITE_INTEGER && int(Query::Type::Float) == SQLITE_FLOAT
                      && int(Query::Type::Text) == SQLITE_TEXT && int(Query::Type::Bytes) == SQLITE_BLOB
                      && int(Query::Type::Null) == SQLITE_NULL,
              "Query::Type holds the engine's own numbers");

// The one error path: the failure of a call on db that returned rc, as
// every failure of the engine is reported. A handle the engine could not
// make, or one that holds no failure of its own, says nothing itself: the
// code's text speaks then. Damage met on the bank is told here.
EngineError failureOn(sqlite3 *db, int rc, bool toldOfDamage)
{
    QString message;
    int code = rc;
    if (db && sqlite3_errcode(db) != SQLITE_OK) {
        message = QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(db)));
        code = sqlite3_extended_errcode(db);
    } else {
        message = QString::fromUtf8(sqlite3_errstr(rc));
    }
    if (toldOfDamage)
        engineFailed(code, message);
    return EngineError(std::move(message), code);
}

// Runs one statement to its end, its rows (if any) unread. Throws its
// failure.
void runToEnd(sqlite3 *db, const char *sql, bool toldOfDamage)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        do
            rc = sqlite3_step(stmt);
        while (rc == SQLITE_ROW);
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        const EngineError failure = failureOn(db, rc, toldOfDamage);
        sqlite3_finalize(stmt);
        throw failure;
    }
    sqlite3_finalize(stmt);
}

// The engine's flags for opening in a mode. No mutex inside the engine for
// any connection: each call on it would otherwise lock and unlock one, and
// reading a row's values makes several calls. Every user keeps a connection
// on the thread that made it: the two programs run their windows and all
// their work on the GUI thread (long work included, see longrun.h), and the
// bank tool, the benchmarks, the fuzz targets and the tests start no thread
// at all. A connection shared between threads would need this flag removed.
int openFlags(OpenMode mode)
{
    switch (mode) {
    case OpenMode::Bank:
    case OpenMode::NewFile:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    case OpenMode::ExistingFile:
        return SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    case OpenMode::ReadOnly:
        break;
    }
    return SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
}

} // namespace

void checkStatementText(QStringView sql)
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

Connection::Connection(OpenMode mode) : m_mode(mode) { }

Connection::~Connection()
{
    close();
}

void Connection::open()
{
    close();
    const bool bank = m_mode == OpenMode::Bank;
    sqlite3 *db = nullptr;
    // No busy timeout is set, so a lock held elsewhere fails a statement at
    // once.
    const int rc = sqlite3_open_v2(engineFileName(m_path).constData(), &db, openFlags(m_mode), nullptr);
    if (rc != SQLITE_OK) {
        // Without memory for a handle the engine gives none to ask.
        const EngineError failure = failureOn(db, rc, bank);
        sqlite3_close(db);
        throw failure;
    }
    if (bank) {
        try {
            for (const char *setting : openSettings)
                runToEnd(db, setting, bank);
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    m_db = db;
    ++m_openings;
}

qint64 Connection::lastInsertRowId() const
{
    return m_db ? qint64(sqlite3_last_insert_rowid(m_db)) : 0;
}

void Connection::close()
{
    for (Query *query : std::as_const(m_queries))
        query->dropAll();
    for (sqlite3_stmt **kept : { &m_begin, &m_commit }) {
        sqlite3_finalize(*kept);
        *kept = nullptr;
    }
    if (!m_db)
        return;
    // Every statement of this connection is finalized above, so the file and
    // its locks are let go here and now.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

sqlite3 *Connection::handle()
{
    if (!m_db)
        open();
    return m_db;
}

EngineError Connection::failure(int rc)
{
    return failureOn(m_db, rc, m_mode == OpenMode::Bank);
}

QStringList Connection::fieldNames(const QString &table)
{
    Query q(*this);
    q.open(QStringLiteral("PRAGMA table_info(") + quoted(table) + QLatin1Char(')'));
    const int nameColumn = q.column(QStringLiteral("name"));
    QStringList names;
    while (q.next())
        names << q.text(nameColumn);
    return names;
}

void Connection::runKept(sqlite3_stmt *&kept, const char *sql)
{
    sqlite3 *db = handle();
    if (!kept) {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &kept, nullptr);
        if (rc != SQLITE_OK) {
            const EngineError e = failure(rc);
            sqlite3_finalize(kept);
            kept = nullptr;
            throw e;
        }
    }
    const int rc = sqlite3_step(kept);
    if (rc != SQLITE_DONE) {
        const EngineError e = failure(rc);
        sqlite3_reset(kept);
        throw e;
    }
    sqlite3_reset(kept);
}

void Connection::startTransaction()
{
    runKept(m_begin, "BEGIN");
}

void Connection::commit()
{
    if (!m_db)
        throw Error(QStringLiteral("题库没有打开"));
    runKept(m_commit, "COMMIT");
}

void Connection::rollback()
{
    if (m_db)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// --------------------------------------------------------------------- Query

Query::Query(Connection &connection) : m_connection(connection)
{
    m_connection.m_queries.append(this);
}

Query::~Query()
{
    dropAll();
    m_connection.m_queries.removeOne(this);
}

void Query::run(const QString &sql)
{
    checkStatementText(sql);
    close();
    sqlite3 *db = m_connection.handle();
    const void *tail = nullptr;
    const int n = int(sql.size() * qsizetype(sizeof(QChar)));
    if (const int rc = sqlite3_prepare16_v2(db, sql.utf16(), n, &m_stmt, &tail); rc != SQLITE_OK) {
        const EngineError e = m_connection.failure(rc);
        close();
        throw e;
    }
    // One statement per text: whatever follows the first is never run.
    if (tail) {
        const auto *end = reinterpret_cast<const QChar *>(sql.utf16()) + sql.size();
        const QStringView rest(static_cast<const QChar *>(tail), end);
        if (!rest.trimmed().isEmpty()) {
            close();
            throw Error(QStringLiteral("Unable to execute multiple statements at a time"));
        }
    }
    if (!m_stmt) { // an empty text: nothing to run
        m_done = true;
        return;
    }
    firstStep();
}

void Query::firstStep()
{
    m_columns = sqlite3_column_count(m_stmt);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_firstRowPending = true;
    } else if (rc == SQLITE_DONE) {
        m_done = true;
        sqlite3_reset(m_stmt);
    } else {
        const EngineError e = m_connection.failure(rc);
        close();
        throw e;
    }
}

void Query::open(const QString &sql)
{
    run(sql);
}

bool Query::next()
{
    if (m_firstRowPending) {
        m_firstRowPending = false;
        m_onRow = true;
        return true;
    }
    m_onRow = false;
    if (!m_stmt || m_done)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        m_onRow = true;
        return true;
    }
    m_done = true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(m_stmt); // ends the statement's read at once
        return false;
    }
    const EngineError e = m_connection.failure(rc);
    sqlite3_reset(m_stmt);
    throw e;
}

void Query::execSQL(const QString &sql)
{
    run(sql);
    close();
}

void Query::execBound(const QString &sql, const QStringList &values)
{
    QVarLengthArray<QStringView, 16> views;
    for (const QString &value : values)
        views.append(value);
    execBound(sql, views.constData(), views.size());
}

void Query::execBound(const QString &sql, const QStringView *values, qsizetype count)
{
    checkStatementText(sql);
    for (qsizetype i = 0; i < count; ++i)
        checkStatementText(values[i]);
    close();
    if (!m_bound || m_boundSql != sql)
        compileBound(sql);
    if (!m_bound)
        return; // an empty text: nothing to run
    const int parameters = sqlite3_bind_parameter_count(m_bound);
    // Every value as UTF-8 into one buffer (the checks above leave no lone
    // surrogate, so the conversion is exact), then bound where it lies.
    qsizetype units = 0;
    for (int i = 0; i < parameters && i < count; ++i)
        units += values[i].size();
    if (m_boundBytes.size() < units * 3 + 1)
        m_boundBytes.resize(units * 3 + 1);
    QStringEncoder toUtf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    char *const base = m_boundBytes.data();
    char *at = base;
    QVarLengthArray<qsizetype, 16> ends;
    for (int i = 0; i < parameters && i < count; ++i) {
        at = toUtf8.appendToBuffer(at, values[i]);
        ends.append(at - base);
    }
    qsizetype from = 0;
    for (int i = 0; i < parameters; ++i) {
        // A quoted literal is a text, never NULL: so is an empty value, and a
        // parameter past the values.
        const qsizetype to = i < ends.size() ? ends[i] : from;
        const int rc = sqlite3_bind_text(m_bound, i + 1, base + from, int(to - from), SQLITE_STATIC);
        if (rc != SQLITE_OK) { // a value longer than the engine takes
            const EngineError e = m_connection.failure(rc);
            sqlite3_clear_bindings(m_bound);
            throw e;
        }
        from = to;
    }
    runBound();
}

void Query::compileBound(const QString &sql)
{
    sqlite3 *db = m_connection.handle();
    sqlite3_finalize(m_bound);
    m_bound = nullptr;
    m_boundSql.clear();
    const void *tail = nullptr;
    const int n = int(sql.size() * qsizetype(sizeof(QChar)));
    if (const int rc = sqlite3_prepare16_v2(db, sql.utf16(), n, &m_bound, &tail); rc != SQLITE_OK) {
        const EngineError e = m_connection.failure(rc);
        sqlite3_finalize(m_bound);
        m_bound = nullptr;
        throw e;
    }
    if (m_bound)
        m_boundSql = sql;
}

inline void Query::runBound()
{
    const int rc = sqlite3_step(m_bound);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(m_bound);
        sqlite3_clear_bindings(m_bound);
        return;
    }
    const EngineError e = m_connection.failure(rc);
    sqlite3_reset(m_bound);
    sqlite3_clear_bindings(m_bound);
    throw e;
}

void Query::prepare(const QString &sql)
{
    checkStatementText(sql);
    close();
    if (!m_bound || m_boundSql != sql)
        compileBound(sql);
}

void Query::bindNull(int parameter)
{
    if (const int rc = sqlite3_bind_null(m_bound, parameter + 1); rc != SQLITE_OK)
        throw m_connection.failure(rc);
}

void Query::bindInteger(int parameter, qint64 value)
{
    if (const int rc = sqlite3_bind_int64(m_bound, parameter + 1, value); rc != SQLITE_OK)
        throw m_connection.failure(rc);
}

void Query::bindText(int parameter, QByteArrayView utf8)
{
    if (const int rc = sqlite3_bind_text(m_bound, parameter + 1, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        throw m_connection.failure(rc);
}

void Query::bindBytes(int parameter, QByteArrayView bytes)
{
    // A zero-length blob, not NULL, for no bytes.
    static const char none = 0;
    if (const int rc = sqlite3_bind_blob(m_bound, parameter + 1, bytes.isEmpty() ? &none : bytes.data(),
                                         int(bytes.size()), SQLITE_TRANSIENT);
        rc != SQLITE_OK)
        throw m_connection.failure(rc);
}

void Query::execPrepared()
{
    if (!m_bound)
        throw Error(QStringLiteral("no statement prepared"));
    runBound();
}

void Query::openBound(const QString &sql, const QStringList &values)
{
    checkStatementText(sql);
    for (const QString &value : values)
        checkStatementText(value);
    close();
    sqlite3 *db = m_connection.handle();
    if (!m_keptSelect || m_keptSelectSql != sql) {
        sqlite3_finalize(m_keptSelect);
        m_keptSelect = nullptr;
        m_keptSelectSql.clear();
        const void *tail = nullptr;
        const int n = int(sql.size() * qsizetype(sizeof(QChar)));
        if (const int rc = sqlite3_prepare16_v2(db, sql.utf16(), n, &m_keptSelect, &tail); rc != SQLITE_OK) {
            const EngineError e = m_connection.failure(rc);
            sqlite3_finalize(m_keptSelect);
            m_keptSelect = nullptr;
            throw e;
        }
        const auto *end = reinterpret_cast<const QChar *>(sql.utf16()) + sql.size();
        if (!m_keptSelect
            || (tail && !QStringView(static_cast<const QChar *>(tail), end).trimmed().isEmpty())) {
            sqlite3_finalize(m_keptSelect);
            m_keptSelect = nullptr;
            throw Error(QStringLiteral("Unable to execute multiple statements at a time"));
        }
        m_keptSelectSql = sql;
    }
    const int parameters = sqlite3_bind_parameter_count(m_keptSelect);
    for (int i = 0; i < parameters; ++i) {
        // A value is a text, never NULL, also past the values given.
        const QByteArray utf8 = i < values.size() ? values.at(i).toUtf8() : QByteArray("");
        const int rc = sqlite3_bind_text(m_keptSelect, i + 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        if (rc != SQLITE_OK) {
            const EngineError e = m_connection.failure(rc);
            sqlite3_clear_bindings(m_keptSelect);
            throw e;
        }
    }
    m_stmt = m_keptSelect;
    firstStep();
}

void Query::dropAll()
{
    close();
    if (m_bound)
        sqlite3_finalize(m_bound);
    m_bound = nullptr;
    m_boundSql.clear();
    sqlite3_finalize(m_keptSelect);
    m_keptSelect = nullptr;
    m_keptSelectSql.clear();
}

void Query::close()
{
    if (m_stmt && m_stmt == m_keptSelect) {
        // Kept for the next openBound(): only its run ends here.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    } else if (m_stmt) {
        sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
    m_columns = 0;
    m_firstRowPending = false;
    m_onRow = false;
    m_done = false;
}

int Query::column(const QString &name) const
{
    if (!m_stmt)
        return -1;
    // Column names as the result gives them, double quotes removed, matched
    // regardless of letter case.
    const int n = sqlite3_column_count(m_stmt);
    for (int i = 0; i < n; ++i) {
        const auto *p = static_cast<const QChar *>(sqlite3_column_name16(m_stmt, i));
        if (p && QString(p).remove(QLatin1Char('"')).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

sqlite3_value *Query::cell(int column) const
{
    // One call to the engine per value: its type and contents are then read
    // from the value itself, not asked of the statement again. (Such a value
    // may only be read on the connection's own thread, which is the only one
    // any connection here is used on.)
    if (!m_onRow || column < 0 || column >= m_columns)
        return nullptr;
    return sqlite3_column_value(m_stmt, column);
}

namespace {

// Kept out of utf8Of(), which is read for every value of a walk.
[[noreturn]] Q_DECL_COLD_FUNCTION Q_NEVER_INLINE void throwNoMemory()
{
    throw EngineError(QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM)), SQLITE_NOMEM);
}

// A value's bytes as UTF-8 text (a whole number as its digits), in place
// until the next row. Only for values that are not NULL: for them the
// engine gives no bytes only when it found no memory for them.
QByteArrayView utf8Of(sqlite3_value *cell)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(cell));
    if (Q_UNLIKELY(!p))
        throwNoMemory();
    return QByteArrayView(p, sqlite3_value_bytes(cell));
}

} // namespace

// The value as the engine holds it: a whole number, a floating-point number,
// a text, bytes or NULL.
QVariant Query::value(sqlite3_value *cell)
{
    switch (sqlite3_value_type(cell)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(cell)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(cell));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_value_blob(cell)),
                                   sqlite3_value_bytes(cell)));
    case SQLITE_NULL:
        return QVariant();
    default:
        break;
    }
    return QVariant(textFromUtf8(utf8Of(cell)));
}

QString Query::text(int column) const
{
    sqlite3_value *const v = cell(column);
    if (!v)
        return QString();
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
        // Banks hold UTF-8; decoding it here is much quicker than the
        // engine's own conversion to UTF-16.
        return textFromUtf8(utf8Of(v));
    case SQLITE_INTEGER:
        return decimalText(qint64(sqlite3_value_int64(v)));
    case SQLITE_NULL:
        return QString();
    default:
        return value(v).toString();
    }
}

void Query::appendUtf8(int column, QByteArray &out) const
{
    sqlite3_value *const v = cell(column);
    if (!v)
        return;
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
    case SQLITE_INTEGER:
        // The engine writes a whole number's digits as text() does.
        out.append(utf8Of(v));
        return;
    case SQLITE_NULL:
        return;
    default:
        out += value(v).toString().toUtf8();
        return;
    }
}

qint64 Query::integer(const QString &name) const
{
    sqlite3_value *const v = cell(column(name));
    if (!v)
        return 0;
    const QVariant held = value(v);
    if (held.isNull())
        return 0;
    bool ok = false;
    const qint64 number = held.toLongLong(&ok);
    if (!ok)
        throw Error(notAnIntegerMessage(held.toString()));
    return number;
}

std::optional<QByteArrayView> Query::storedText(int column) const
{
    sqlite3_value *const v = cell(column);
    if (!v || sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    return utf8Of(v);
}

std::optional<qint64> Query::storedInteger(int column) const
{
    sqlite3_value *const v = cell(column);
    if (!v || sqlite3_value_type(v) != SQLITE_INTEGER)
        return std::nullopt;
    return qint64(sqlite3_value_int64(v));
}

Query::Stored Query::stored(int column) const
{
    Stored out;
    sqlite3_value *const v = cell(column);
    if (!v)
        return out;
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.type = Type::Integer;
        out.integer = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        out.type = Type::Float;
        out.real = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        out.type = Type::Text;
        out.bytes = utf8Of(v);
        break;
    case SQLITE_BLOB:
        out.type = Type::Bytes;
        out.bytes = QByteArrayView(static_cast<const char *>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    default:
        break;
    }
    return out;
}

QByteArrayView Query::engineUtf8(int column) const
{
    sqlite3_value *const v = cell(column);
    if (!v || sqlite3_value_type(v) == SQLITE_NULL)
        return QByteArrayView();
    return utf8Of(v);
}

} // namespace tk
