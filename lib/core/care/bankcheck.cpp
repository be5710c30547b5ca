#include "care/bankcheck.h"

#include "sqlite/connection.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace tk {

namespace {

// The engine reports at most this many findings; a badly damaged file is
// then not read to its end only to list more of them.
constexpr int findingsLimit = 10;

CheckReport report(CheckReport::Outcome outcome, QString detail)
{
    CheckReport r;
    r.outcome = outcome;
    r.detail = std::move(detail);
    return r;
}

// A failure of the engine: damage when its code says so; otherwise the file
// is not checked, and the engine's message says why.
CheckReport failure(const EngineError &e)
{
    return report(e.damage() ? CheckReport::Outcome::Damaged : CheckReport::Outcome::NotChecked,
                  e.message());
}

// Runs part of a check; a failure of its opening or its statements becomes
// the report.
template<typename Part>
CheckReport attempt(Part &&part)
{
    try {
        return part();
    } catch (const EngineError &e) {
        return failure(e);
    } catch (const Error &e) { // a text the engine cannot be given
        return report(CheckReport::Outcome::NotChecked, e.message());
    }
}

QString identifierSql(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
            + QLatin1Char('"');
}

// Runs a check pragma: one row "ok" when sound, otherwise one row per finding.
CheckReport runCheck(Connection &c, const QString &sql)
{
    Query q(c);
    q.open(sql);
    QStringList findings;
    while (q.next())
        findings << q.text(0);
    if (findings == QStringList{ QStringLiteral("ok") })
        return report(CheckReport::Outcome::Sound, QString());
    return report(CheckReport::Outcome::Damaged, findings.join(QLatin1Char('\n')));
}

// Reads every row of every table as a statement of the programs reads it:
// each column of each row decoded, overflow pages followed. A record damaged
// inside a page whose structure is sound shows only then, as the
// "database disk image is malformed" of the statement that meets it.
CheckReport readEveryRow(Connection &c)
{
    QStringList names;
    {
        Query q(c);
        q.open(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table'"));
        while (q.next())
            names << q.text(0);
    }
    for (const QString &name : std::as_const(names)) {
        try {
            Query q(c);
            q.open(QStringLiteral("SELECT * FROM main.") + identifierSql(name));
            while (q.next()) { }
        } catch (const EngineError &e) {
            if (e.damage())
                return report(CheckReport::Outcome::Damaged, QStringLiteral("%1（表 %2）").arg(e.message(), name));
            // A table the engine cannot read for another reason (a virtual
            // table of a module this program lacks) is not one of the bank's.
            if (!isRefusedStatement(e.code()))
                throw;
        } catch (const Error &) {
            // Nor is one whose name no statement can hold (a U+0000 in it).
        }
    }
    return report(CheckReport::Outcome::Sound, QString());
}

QString checkStatement(CheckDepth depth)
{
    return (depth == CheckDepth::Quick ? QStringLiteral("PRAGMA quick_check(")
                                       : QStringLiteral("PRAGMA integrity_check("))
            + QString::number(findingsLimit) + QLatin1Char(')');
}

CheckReport missing(const QString &path)
{
    return report(CheckReport::Outcome::NotChecked,
                  QStringLiteral("文件“%1”不存在").arg(QDir::toNativeSeparators(path)));
}

// The check of a connection's main database to the given depth.
CheckReport checkDatabase(Connection &c, CheckDepth depth)
{
    CheckReport r = attempt([&] { return runCheck(c, checkStatement(depth)); });
    if (depth == CheckDepth::Full && r.sound())
        r = attempt([&] { return readEveryRow(c); });
    return r;
}

} // namespace

CheckReport checkConnection(Connection &connection, CheckDepth depth)
{
    if (!connection.connected())
        return report(CheckReport::Outcome::NotChecked, QStringLiteral("题库没有打开"));
    return checkDatabase(connection, depth);
}

// The check's own connections look at a file as it is (see OpenMode): their
// failures become the check's report, and the damage observer, which speaks
// for the bank of a running program, is not told of them.

CheckReport checkBankFile(const QString &path, CheckDepth depth)
{
    if (!QFileInfo(path).isFile())
        return missing(path);
    Connection c(OpenMode::ExistingFile);
    c.setDatabase(path);
    return attempt([&] {
        c.open();
        return checkDatabase(c, depth);
    });
}

CheckReport probeBankFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return missing(path);
    Connection c(OpenMode::ExistingFile);
    c.setDatabase(path);
    return attempt([&] {
        c.open();
        Query q(c);
        q.open(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        while (q.next()) { }
        return report(CheckReport::Outcome::Sound, QString());
    });
}

CheckReport checkBackupFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return missing(path);
    Connection c(OpenMode::ReadOnly);
    c.setDatabase(path);
    return attempt([&] {
        c.open();
        const CheckReport r = runCheck(c, checkStatement(CheckDepth::Quick));
        if (!r.sound())
            return r;
        qint64 tables = 0;
        try {
            Query q(c);
            q.open(QStringLiteral("SELECT count(*) FROM sqlite_master"
                                  " WHERE type = 'table' AND name IN ('base', 'list')"));
            if (q.next())
                tables = q.storedInteger(0).value_or(0);
        } catch (const Error &) {
            // A catalogue that cannot be read holds neither.
        }
        if (tables != 2)
            return report(CheckReport::Outcome::Damaged, QStringLiteral("备份中没有表 base 和 list"));
        return r;
    });
}

namespace {

// A value as a key that compares as the engine compares values of one
// column: whole numbers as themselves, everything else as its type and bytes.
struct Keys
{
    std::vector<qint64> numbers;
    std::vector<QByteArray> others;

    void add(const Query &q, int column)
    {
        const Query::Stored v = q.stored(column);
        if (v.type == Query::Type::Integer) {
            numbers.push_back(v.integer);
            return;
        }
        QByteArray key(1, char('0' + int(v.type)));
        if (v.type == Query::Type::Float)
            key += QByteArray::number(v.real, 'g', 17);
        else
            key += v.bytes; // a text's UTF-8, bytes as they are, nothing for NULL
        others.push_back(key);
    }
    void sort()
    {
        std::sort(numbers.begin(), numbers.end());
        std::sort(others.begin(), others.end());
    }
};

// The values of a that b lacks (both sorted), at most limit of them named,
// all of them counted.
template<typename T>
qsizetype missingIn(const std::vector<T> &a, const std::vector<T> &b, bool repeats, int limit,
                    const std::function<void(const T &)> &name)
{
    qsizetype missing = 0;
    auto j = b.begin();
    for (auto i = a.begin(); i != a.end(); ++i) {
        if (!repeats && i != a.begin() && *i == *(i - 1))
            continue;
        while (j != b.end() && *j < *i)
            ++j;
        if (j != b.end() && *j == *i) {
            if (repeats)
                ++j; // each row of b stands for one row of a
            continue;
        }
        if (missing++ < limit)
            name(*i);
    }
    return missing;
}

// A row's values as one number (of 64 bits where the platform's hash is):
// each value's type and bytes hashed into it in turn.
size_t rowHash(const Query &q)
{
    size_t h = 0;
    const int columns = q.columnCount();
    for (int c = 0; c < columns; ++c) {
        const Query::Stored v = q.stored(c);
        h = qHash(int(v.type), h);
        switch (v.type) {
        case Query::Type::Integer:
            h = qHash(v.integer, h);
            break;
        case Query::Type::Float:
            h = qHash(v.real, h);
            break;
        case Query::Type::Null:
            break;
        case Query::Type::Text:  // as UTF-8 (the engine converts nothing for a bank in UTF-8)
        case Query::Type::Bytes: // as they are
            h = qHashBits(v.bytes.data(), size_t(v.bytes.size()), h);
            break;
        }
    }
    return h;
}

// A failure of a statement on the backup in the comparison: the bank is not
// checked against it then, whatever the failure.
struct BackupUnreadable
{
    QString message;
    bool refused; // the statement was refused as written (see isRefusedStatement)
};

// Calls row for each row of a statement on the backup; throws
// BackupUnreadable.
template<typename Row>
void eachBackupRow(Connection &backup, const QString &sql, Row &&row)
{
    try {
        Query q(backup);
        q.open(sql);
        while (q.next())
            row(q);
    } catch (const EngineError &e) {
        throw BackupUnreadable{ e.message(), isRefusedStatement(e.code()) };
    } catch (const Error &e) {
        throw BackupUnreadable{ e.message(), true };
    }
}

// The same on the bank: its failures are judged as the check's (see attempt).
template<typename Row>
void eachRow(Connection &bank, const QString &sql, Row &&row)
{
    Query q(bank);
    q.open(sql);
    while (q.next())
        row(q);
}

CheckReport compareFiles(Connection &bank, Connection &backup)
{
    constexpr int named = 5;
    QStringList lost;
    qsizetype lostCount = 0;

    QStringList subjects;
    eachBackupRow(backup,
                  QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"
                                 " AND name NOT IN ('base', 'list') ORDER BY rowid"),
                  [&](const Query &q) { subjects << q.text(0); });
    for (const QString &subject : std::as_const(subjects)) {
        // No statement can name a table with a U+0000 in its name: not a
        // subject the programs made.
        if (subject.contains(QChar(0)))
            continue;
        {
            Query q(bank);
            q.open(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ") + quoted(subject));
            if (!q.next()) {
                if (lostCount++ < named)
                    lost << QStringLiteral("科目“%1”").arg(subject);
                continue;
            }
        }
        // Every identifier of the backup's subject must still be there.
        const QString select = QStringLiteral("SELECT 标识 FROM ") + identifierSql(subject);
        Keys had, has;
        try {
            eachBackupRow(backup, select, [&](const Query &q) { had.add(q, 0); });
        } catch (const BackupUnreadable &e) {
            // A table without the identifier column: not one the programs made.
            if (e.refused)
                continue;
            throw;
        }
        eachRow(bank, select, [&](const Query &q) { has.add(q, 0); });
        had.sort();
        has.sort();
        const auto nameId = [&](const QString &id) {
            lost << QStringLiteral("科目“%1”的题 %2").arg(subject, id);
        };
        const int room = int(std::max<qsizetype>(0, named - lostCount));
        const qsizetype gone = missingIn<qint64>(had.numbers, has.numbers, false, room, [&](const qint64 &n) {
            nameId(QString::number(n));
        });
        lostCount += gone;
        lostCount += missingIn<QByteArray>(had.others, has.others, false,
                                           int(std::max<qsizetype>(0, named - lostCount)),
                                           [&](const QByteArray &k) { nameId(QString::fromUtf8(k.mid(1))); });
    }

    // Every result of the backup must still be there, as often as it was.
    std::vector<size_t> had, has;
    eachBackupRow(backup, QStringLiteral("SELECT * FROM list"), [&](const Query &q) { had.push_back(rowHash(q)); });
    eachRow(bank, QStringLiteral("SELECT * FROM list"), [&](const Query &q) { has.push_back(rowHash(q)); });
    std::sort(had.begin(), had.end());
    std::sort(has.begin(), has.end());
    std::vector<size_t> gone;
    missingIn<size_t>(had, has, true, std::numeric_limits<int>::max(),
                      [&](const size_t &h) { gone.push_back(h); });
    if (!gone.empty()) {
        lostCount += qsizetype(gone.size());
        // Named by their rows in the backup, each lost row once: of equal
        // rows only as many as were lost; should they not be read again,
        // they go unnamed.
        try {
            Query q(backup);
            q.open(QStringLiteral("SELECT * FROM list"));
            while (lost.size() < named && !gone.empty() && q.next()) {
                const size_t h = rowHash(q);
                const auto at = std::lower_bound(gone.begin(), gone.end(), h);
                if (at != gone.end() && *at == h) {
                    gone.erase(at);
                    lost << QStringLiteral("成绩“%1 %2”").arg(q.text(0), q.text(4));
                }
            }
        } catch (const Error &) {
        }
    }

    if (lostCount == 0)
        return report(CheckReport::Outcome::Sound, QString());
    return report(CheckReport::Outcome::Damaged,
                  QStringLiteral("题库中缺少备份里已有的 %1 项内容：").arg(lostCount)
                          + lost.join(QStringLiteral("；")) + (lostCount > lost.size() ? QStringLiteral("……") : QString()));
}

} // namespace

CheckReport compareWithBackup(const QString &bankPath, const QString &backupPath)
{
    if (!QFileInfo(bankPath).isFile())
        return missing(bankPath);
    Connection backup(OpenMode::ReadOnly);
    backup.setDatabase(backupPath);
    try {
        backup.open();
    } catch (const Error &e) {
        return report(CheckReport::Outcome::NotChecked, e.message());
    }
    Connection bank(OpenMode::ReadOnly);
    bank.setDatabase(bankPath);
    return attempt([&] {
        bank.open();
        try {
            return compareFiles(bank, backup);
        } catch (const BackupUnreadable &e) {
            return report(CheckReport::Outcome::NotChecked, e.message);
        }
    });
}

} // namespace tk
