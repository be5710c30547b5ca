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

// The values of one column as keys that compare as the engine compares
// them: whole numbers as themselves, everything else as its type and bytes.
struct ColumnKeys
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

// How the keys of the backup are counted against the bank's.
enum class Counted {
    EachKeyOnce, // a key in the bank stands for every equal key of the backup
    EachRow,     // a key in the bank stands for one equal key of the backup
};

// Counts the keys of the backup that the bank lacks (both sorted) and calls
// nameLost for the first nameAtMost of them.
template<typename T>
qsizetype countMissing(const std::vector<T> &backupKeys, const std::vector<T> &bankKeys, Counted counted,
                       qsizetype nameAtMost, const std::function<void(const T &)> &nameLost)
{
    qsizetype missing = 0;
    auto inBank = bankKeys.begin();
    for (auto inBackup = backupKeys.begin(); inBackup != backupKeys.end(); ++inBackup) {
        if (counted == Counted::EachKeyOnce && inBackup != backupKeys.begin() && *inBackup == *(inBackup - 1))
            continue;
        while (inBank != bankKeys.end() && *inBank < *inBackup)
            ++inBank;
        if (inBank != bankKeys.end() && *inBank == *inBackup) {
            if (counted == Counted::EachRow)
                ++inBank; // used up by this row of the backup
            continue;
        }
        if (missing++ < nameAtMost)
            nameLost(*inBackup);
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
    // The report names this many of the bank's losses and counts them all.
    constexpr qsizetype namedAtMost = 5;
    QStringList lostNames;
    qsizetype lostCount = 0;
    const auto stillToName = [&] { return std::max<qsizetype>(0, namedAtMost - lostCount); };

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
                if (lostCount++ < namedAtMost)
                    lostNames << QStringLiteral("科目“%1”").arg(subject);
                continue;
            }
        }
        // Every identifier of the backup's subject must still be there; an
        // identifier on several rows is one question.
        const QString select = QStringLiteral("SELECT 标识 FROM ") + identifierSql(subject);
        ColumnKeys backupIds, bankIds;
        try {
            eachBackupRow(backup, select, [&](const Query &q) { backupIds.add(q, 0); });
        } catch (const BackupUnreadable &e) {
            // A table without the identifier column: not one the programs made.
            if (e.refused)
                continue;
            throw;
        }
        eachRow(bank, select, [&](const Query &q) { bankIds.add(q, 0); });
        backupIds.sort();
        bankIds.sort();
        const auto nameLostQuestion = [&](const QString &id) {
            lostNames << QStringLiteral("科目“%1”的题 %2").arg(subject, id);
        };
        lostCount += countMissing<qint64>(backupIds.numbers, bankIds.numbers, Counted::EachKeyOnce, stillToName(),
                                          [&](const qint64 &n) { nameLostQuestion(QString::number(n)); });
        lostCount += countMissing<QByteArray>(
                backupIds.others, bankIds.others, Counted::EachKeyOnce, stillToName(),
                [&](const QByteArray &key) { nameLostQuestion(QString::fromUtf8(key.mid(1))); });
    }

    // Every result of the backup must still be there, as often as it was:
    // of two equal results (the same student, counts and time), one lost is
    // a loss.
    std::vector<size_t> backupResults, bankResults;
    eachBackupRow(backup, QStringLiteral("SELECT * FROM list"),
                  [&](const Query &q) { backupResults.push_back(rowHash(q)); });
    eachRow(bank, QStringLiteral("SELECT * FROM list"), [&](const Query &q) { bankResults.push_back(rowHash(q)); });
    std::sort(backupResults.begin(), backupResults.end());
    std::sort(bankResults.begin(), bankResults.end());
    std::vector<size_t> lostResults; // sorted, one for each lost row
    lostCount += countMissing<size_t>(backupResults, bankResults, Counted::EachRow,
                                      std::numeric_limits<qsizetype>::max(),
                                      [&](const size_t &result) { lostResults.push_back(result); });
    if (!lostResults.empty()) {
        // Named by their rows in the backup, each lost row once: of equal
        // rows only as many as were lost; should they not be read again,
        // they go unnamed.
        try {
            Query q(backup);
            q.open(QStringLiteral("SELECT * FROM list"));
            while (lostNames.size() < namedAtMost && !lostResults.empty() && q.next()) {
                const size_t result = rowHash(q);
                const auto lost = std::lower_bound(lostResults.begin(), lostResults.end(), result);
                if (lost == lostResults.end() || *lost != result)
                    continue;
                lostResults.erase(lost);
                lostNames << QStringLiteral("成绩“%1 %2”").arg(q.text(0), q.text(4));
            }
        } catch (const Error &) {
        }
    }

    if (lostCount == 0)
        return report(CheckReport::Outcome::Sound, QString());
    return report(CheckReport::Outcome::Damaged,
                  QStringLiteral("题库中缺少备份里已有的 %1 项内容：").arg(lostCount)
                          + lostNames.join(QStringLiteral("；"))
                          + (lostCount > lostNames.size() ? QStringLiteral("……") : QString()));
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
