#include "store/logfile.h"

#include "errors.h"
#include "sqlite/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tk {

namespace {

// The log's one table: an exercise a row, its answers packed (pack()).
// Times are seconds since 1970 (UTC).
const QStringList createTables = {
    QStringLiteral("CREATE TABLE exercises ("
                   " id INTEGER PRIMARY KEY,"
                   " subject TEXT NOT NULL,"
                   " student TEXT NOT NULL,"
                   " kind INTEGER NOT NULL,"
                   " started INTEGER NOT NULL,"
                   " ended INTEGER NOT NULL,"
                   " questions INTEGER NOT NULL,"
                   " answers BLOB NOT NULL)"),
    QStringLiteral("CREATE INDEX exercises_by_subject ON exercises (subject, started)"),
};

const QString insertExercise = QStringLiteral(
        "INSERT INTO exercises (subject, student, kind, started, ended, questions, answers)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)");

// The log's file opened for one operation; closed when it goes out of scope.
class OpenLog
{
public:
    explicit OpenLog(const QString &path)
    {
        m_connection.setDatabase(path);
        m_connection.open();
        // The bank's settings, but synced: nothing checks the log at the
        // next start, so a power cut must leave it whole.
        Query(m_connection).execSQL(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }

    Connection &connection() { return m_connection; }

    // Checks that the file is a log this program can use: false for a file
    // without tables yet; with makeTables, they are made then and true
    // returned. Throws tk::Error for another file or a newer log.
    bool checkSchema(bool makeTables)
    {
        Query q(m_connection);
        q.open(QStringLiteral("PRAGMA user_version"));
        const qint64 version = q.next() ? q.text(0).toLongLong() : 0;
        if (version > LogFile::schemaVersion)
            throw Error(QStringLiteral("答题记录文件是较新版本 (%1) 的程序写的, 本程序无法使用: %2")
                                .arg(version)
                                .arg(QDir::toNativeSeparators(m_connection.database())));
        if (version == LogFile::schemaVersion)
            return true;
        q.open(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (q.next() && q.text(0) != QLatin1String("0"))
            throw Error(QStringLiteral("答题记录文件不是答题记录: %1")
                                .arg(QDir::toNativeSeparators(m_connection.database())));
        if (!makeTables)
            return false;
        for (const QString &sql : createTables)
            q.execSQL(sql);
        q.execSQL(QStringLiteral("PRAGMA user_version = %1").arg(LogFile::schemaVersion));
        return true;
    }

    template<typename Work>
    void inTransaction(Work &&work)
    {
        m_connection.startTransaction();
        try {
            work();
            m_connection.commit();
        } catch (...) {
            m_connection.rollback();
            throw;
        }
    }

private:
    Connection m_connection;
};

QString rangeSql(const LogStore::Range &r, QStringList *values)
{
    QString sql = QStringLiteral("SELECT id, student, kind, started, ended, answers, questions FROM exercises WHERE subject = ?");
    *values << r.subject;
    if (r.from) {
        sql += QStringLiteral(" AND started >= ?");
        *values << QString::number(*r.from);
    }
    if (r.to) {
        sql += QStringLiteral(" AND started < ?");
        *values << QString::number(*r.to);
    }
    QStringList kinds;
    for (const int k : r.kinds)
        kinds << QString::number(k);
    // The subject's index gives the rows in this order: no sort.
    sql += QStringLiteral(" AND kind IN (%1) ORDER BY started, id")
                   .arg(kinds.isEmpty() ? QStringLiteral("-1") : kinds.join(QLatin1Char(',')));
    return sql;
}

// Binds a text, the empty one as empty text (not NULL).
void bindTextOf(Query &q, int parameter, const QString &text)
{
    static const char empty[] = "";
    const QByteArray utf8 = text.toUtf8();
    q.bindText(parameter, utf8.isEmpty() ? QByteArrayView(empty, 0) : QByteArrayView(utf8));
}

} // namespace

LogFile::LogFile(QString path, QString bankPath) : m_path(std::move(path)), m_bankPath(std::move(bankPath)) {}

qint64 LogFile::store(const Row &row)
{
    const bool made = !QFileInfo::exists(m_path);
    OpenLog log(m_path);
    if (made && QFileInfo::exists(m_bankPath))
        QFile::setPermissions(m_path, QFile::permissions(m_bankPath));
    Connection &c = log.connection();
    Query q(c);
    qint64 id = 0;
    log.inTransaction([&] {
        log.checkSchema(true);
        q.prepare(insertExercise);
        bindTextOf(q, 0, row.subject);
        bindTextOf(q, 1, row.student);
        q.bindInteger(2, row.kind);
        q.bindInteger(3, row.started);
        q.bindInteger(4, row.ended);
        q.bindInteger(5, row.questions);
        q.bindBytes(6, row.answers);
        q.execPrepared();
        Query last(c);
        last.open(QStringLiteral("SELECT last_insert_rowid()"));
        id = last.next() ? last.storedInteger(0).value_or(0) : 0;
    });
    return id;
}

QStringList LogFile::subjects()
{
    QStringList out;
    if (!QFileInfo::exists(m_path))
        return out;
    OpenLog log(m_path);
    if (!log.checkSchema(false))
        return out;
    Query q(log.connection());
    q.open(QStringLiteral("SELECT DISTINCT subject FROM exercises ORDER BY subject"));
    while (q.next())
        out << q.text(0);
    return out;
}

void LogFile::walk(const Range &range, const std::function<void(const RowView &)> &each)
{
    if (!QFileInfo::exists(m_path))
        return;
    OpenLog log(m_path);
    if (!log.checkSchema(false))
        return;
    QStringList values;
    const QString sql = rangeSql(range, &values);
    Query q(log.connection());
    q.openBound(sql, values);
    RowView e;
    while (q.next()) {
        e.id = q.storedInteger(0).value_or(0);
        e.student = q.stored(1).bytes;
        e.kind = int(q.storedInteger(2).value_or(0));
        e.started = q.storedInteger(3).value_or(0);
        e.ended = q.storedInteger(4).value_or(0);
        e.answers = q.stored(5).bytes;
        e.questions = int(q.storedInteger(6).value_or(0));
        each(e);
    }
}

int LogFile::clear(const QString &subject)
{
    if (!QFileInfo::exists(m_path))
        return 0;
    OpenLog log(m_path);
    int removed = 0;
    log.inTransaction([&] {
        if (!log.checkSchema(false))
            return;
        Query q(log.connection());
        const QString where = subject.isEmpty() ? QString() : QStringLiteral(" WHERE subject = ?");
        const QStringList values = subject.isEmpty() ? QStringList() : QStringList{ subject };
        q.openBound(QStringLiteral("SELECT count(*) FROM exercises") + where, values);
        removed = q.next() ? int(q.storedInteger(0).value_or(0)) : 0;
        q.close();
        q.execBound(QStringLiteral("DELETE FROM exercises") + where, values);
    });
    return removed;
}

void LogFile::storeAll(const std::function<bool(Row &)> &next)
{
    OpenLog log(m_path);
    Connection &c = log.connection();
    log.inTransaction([&] {
        log.checkSchema(true);
        Query q(c);
        q.prepare(insertExercise);
        Row row;
        while (next(row)) {
            bindTextOf(q, 0, row.subject);
            bindTextOf(q, 1, row.student);
            q.bindInteger(2, row.kind);
            q.bindInteger(3, row.started);
            q.bindInteger(4, row.ended);
            q.bindInteger(5, row.questions);
            q.bindBytes(6, row.answers);
            q.execPrepared();
        }
    });
}

} // namespace tk
