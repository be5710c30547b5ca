#include "care/bankbackups.h"

#include "care/filesync.h"
#include "care/runnote.h"
#include "errors.h"
#include "sqlite/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace tk {

namespace {

const QLatin1String partialSuffix(".partial");
const QString stampFormat = QStringLiteral("yyyyMMdd-HHmmss");

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Copies the database "main" of source into a new file at path through the
// engine's online backup API: the destination without a journal (a new file
// nobody else reads) and synced to the disk when the copy is complete.
// Returns the failure, nothing when the copy is there.
std::optional<QString> copyDatabase(sqlite3 *source, const QString &path)
{
    Connection dest(OpenMode::NewFile);
    dest.setDatabase(path);
    sqlite3_backup *backup = nullptr;
    try {
        dest.open();
        Query settings(dest);
        settings.execSQL(QStringLiteral("PRAGMA journal_mode = OFF"));
        settings.execSQL(QStringLiteral("PRAGMA synchronous = FULL"));
        // The engine's own calls: the online backup has no wrapper of its
        // own, its failures go through the connection's.
        backup = sqlite3_backup_init(dest.handle(), "main", source, "main");
        if (!backup)
            throw dest.failure(SQLITE_ERROR);
    } catch (const Error &e) {
        return e.message();
    }
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    // The step's own code: the destination's message may speak of the
    // source's lock or of the disk.
    if (rc != SQLITE_DONE)
        return dest.failure(rc).message();
    return std::nullopt;
}

// The same from a closed file.
std::optional<QString> copyDatabaseFile(const QString &from, const QString &to)
{
    Connection source(OpenMode::ReadOnly);
    source.setDatabase(from);
    try {
        source.open();
    } catch (const Error &e) {
        return e.message();
    }
    return copyDatabase(source.handle(), to);
}

// A name in folder for base plus stamp plus suffix that nothing holds yet
// (also not as a ".partial" or "-journal").
QString freeName(const QString &folder, const QString &base, const QDateTime &time,
                 const QString &suffix, int *sequence = nullptr)
{
    for (int n = 1;; ++n) {
        const QString name = base + time.toString(stampFormat)
                + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + partialSuffix)
            && !QFileInfo::exists(path + QStringLiteral("-journal"))) {
            if (sequence)
                *sequence = n;
            return path;
        }
    }
}

} // namespace

QString answerLogPath(const QString &bankPath)
{
    return QDir(QFileInfo(bankPath).absolutePath()).filePath(QStringLiteral("答题记录.db"));
}

QString Backup::answerLogFile() const
{
    QString p = path;
    if (p.endsWith(QLatin1String(".db")))
        p.chop(3);
    return p + QStringLiteral(".答题记录.db");
}

QString backupFailureMessage(const BackupOutcome &outcome)
{
    // Every line a sentence: the reason gets its full stop unless it has one.
    QString why = outcome.failure;
    if (!why.endsWith(QChar(u'。')) && !why.endsWith(QLatin1Char('.')))
        why += QChar(u'。');
    return QStringLiteral("题库没有备份成功：%1\n备份文件夹：%2\n工作照常进行。")
            .arg(why, shown(outcome.folder));
}

BankBackups::BankBackups(const QString &bankPath) : m_bankPath(bankPath) { }

QString BankBackups::folder() const
{
    return QDir(QFileInfo(m_bankPath).absolutePath()).filePath(QStringLiteral("backup"));
}

QString BankBackups::fileName(const QDateTime &time, int sequence)
{
    return QStringLiteral("tk-") + time.toString(stampFormat)
            + (sequence > 1 ? QStringLiteral("-%1").arg(sequence) : QString()) + QStringLiteral(".db");
}

std::optional<Backup> BankBackups::parse(const QString &path)
{
    // tk-yyyyMMdd-HHmmss[-N].db, N from 2 to 999999, matched by hand: the
    // backup is made on a thread of its own, and in the Windows build a
    // regular expression's per-thread JIT stack could crash such a thread
    // at its end (a thread_local freed after the thread's TLS storage).
    const QString name = QFileInfo(path).fileName();
    const auto digits = [](QStringView text) {
        return !text.isEmpty()
                && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    const qsizetype stampLength = 15; // yyyyMMdd-HHmmss
    if (!name.startsWith(QLatin1String("tk-")) || !name.endsWith(QLatin1String(".db"))
        || name.size() < 3 + stampLength + 3)
        return std::nullopt;
    const QStringView stamp = QStringView(name).mid(3, stampLength);
    if (!digits(stamp.left(8)) || stamp.at(8) != u'-' || !digits(stamp.mid(9)))
        return std::nullopt;
    const QStringView rest = QStringView(name).mid(3 + stampLength).chopped(3);
    int sequence = 1;
    if (!rest.isEmpty()) {
        const QStringView number = rest.mid(1);
        if (rest.at(0) != u'-' || !digits(number) || number.size() > 6 || number.at(0) == u'0')
            return std::nullopt;
        sequence = number.toInt();
    }
    const QDateTime time = QDateTime::fromString(stamp.toString(), stampFormat);
    if (!time.isValid())
        return std::nullopt;
    Backup b;
    b.path = path;
    b.time = time;
    b.sequence = sequence;
    return b;
}

namespace {

void sortNewestFirst(QList<Backup> &backups)
{
    std::sort(backups.begin(), backups.end(), [](const Backup &a, const Backup &b) {
        if (a.time != b.time)
            return a.time > b.time;
        return a.sequence > b.sequence;
    });
}

} // namespace

QList<Backup> BankBackups::list() const
{
    QList<Backup> backups;
    const QDir dir(folder());
    // Without name filters: QDir matches them with regular expressions
    // (see parse()); parse() tells the backups apart.
    for (const QString &name : dir.entryList(QDir::Files)) {
        if (std::optional<Backup> b = parse(dir.filePath(name)))
            backups.append(*b);
    }
    sortNewestFirst(backups);
    return backups;
}

bool BankBackups::hasBackupOn(const QDate &day) const
{
    const QList<Backup> all = list();
    return std::any_of(all.begin(), all.end(), [&](const Backup &b) { return b.time.date() == day; });
}

BackupOutcome BankBackups::make(sqlite3 *bank, const QDateTime &now)
{
    BackupOutcome outcome;
    const QString dir = folder();
    outcome.folder = dir;
    if (!bank) {
        outcome.failure = QStringLiteral("题库没有打开");
        return outcome;
    }
    if (!QFileInfo(dir).isDir()) {
        if (!QDir().mkpath(dir)) {
            outcome.failure = QStringLiteral("无法建立文件夹“%1”").arg(shown(dir));
            return outcome;
        }
        // Every user who may write the bank may add backups.
        QFile::setPermissions(dir, QFileInfo(QFileInfo(m_bankPath).absolutePath()).permissions());
    }
    int sequence = 1;
    const QString path = freeName(dir, QStringLiteral("tk-"), now, QStringLiteral(".db"), &sequence);
    const QString partial = path + partialSuffix;

    if (std::optional<QString> failure = copyDatabase(bank, partial)) {
        QFile::remove(partial);
        outcome.failure = *failure;
        return outcome;
    }
    const CheckReport check = checkBackupFile(partial);
    if (!check.sound()) {
        QFile::remove(partial);
        outcome.failure = QStringLiteral("备份没有通过检查：%1").arg(check.detail);
        return outcome;
    }
    // The answer log of this moment, renamed into its name before the bank's
    // copy: a backup there under its name has its log with it.
    Backup made;
    made.path = path;
    const QString log = answerLogPath(m_bankPath);
    if (QFileInfo::exists(log)) {
        const QString logCopy = made.answerLogFile();
        const QString logPartial = logCopy + partialSuffix;
        QFile::remove(logCopy);
        std::optional<QString> failure = copyDatabaseFile(log, logPartial);
        if (!failure) {
            const CheckReport logCheck = checkBankFile(logPartial, CheckDepth::Quick);
            if (!logCheck.sound())
                failure = QStringLiteral("答题记录没有通过检查：%1").arg(logCheck.detail);
            else if (!QFile::rename(logPartial, logCopy))
                failure = QStringLiteral("无法把答题记录的备份改名为“%1”").arg(shown(logCopy));
        }
        if (failure) {
            QFile::remove(logPartial);
            outcome.answerLogFailure = *failure;
        }
    }
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        QFile::remove(made.answerLogFile());
        outcome.failure = QStringLiteral("无法把备份改名为“%1”").arg(shown(path));
        return outcome;
    }
    syncFolder(dir);
    made.time = QDateTime::fromString(now.toString(stampFormat), stampFormat);
    made.sequence = sequence;
    outcome.made = made;
    outcome.removed = rotate(now);
    return outcome;
}

BackupOutcome BankBackups::makeFromFile(const QDateTime &now)
{
    Connection source(OpenMode::ReadOnly);
    source.setDatabase(m_bankPath);
    try {
        source.open();
    } catch (const Error &e) {
        BackupOutcome outcome;
        outcome.folder = folder();
        outcome.failure = e.message();
        return outcome;
    }
    return make(source.handle(), now);
}

QList<Backup> BankBackups::kept(QList<Backup> backups, const QDateTime &now)
{
    sortNewestFirst(backups);
    QList<Backup> keep = backups.mid(0, keepNewest);
    constexpr qint64 week = 7 * 24 * 3600;
    for (int w = 0; w < keepWeeks; ++w) {
        // The newest backup of ages [w weeks, w + 1 weeks).
        for (const Backup &b : std::as_const(backups)) {
            const qint64 age = b.time.secsTo(now);
            if (age >= w * week && age < (w + 1) * week) {
                if (!keep.contains(b))
                    keep.append(b);
                break;
            }
        }
    }
    sortNewestFirst(keep);
    return keep;
}

QStringList BankBackups::rotate(const QDateTime &now)
{
    QStringList removed;
    const QList<Backup> all = list();
    const QList<Backup> keep = kept(all, now);
    for (const Backup &b : all) {
        if (!keep.contains(b) && QFile::remove(b.path)) {
            removed << b.path;
            QFile::remove(b.answerLogFile());
        }
    }
    // A backup that never ended (the program stopped, the power went).
    const QDir dir(folder());
    for (const QString &name : dir.entryList(QDir::Files)) { // no name filters, as in list()
        if (!name.endsWith(partialSuffix, Qt::CaseInsensitive))
            continue;
        const QString path = dir.filePath(name);
        const std::optional<Backup> b = parse(path.chopped(partialSuffix.size()));
        if (b && b->time.secsTo(now) > 24 * 3600 && QFile::remove(path))
            removed << path;
    }
    // A log's copy whose backup is gone (a backup that never got its name,
    // or one removed by hand), or that never ended.
    const QString logSuffix = QStringLiteral(".答题记录.db");
    for (const QString &name : dir.entryList(QDir::Files)) { // no name filters, as in list()
        const bool partial = name.endsWith(partialSuffix);
        if (!name.startsWith(QStringLiteral("tk-"))
            || !(partial ? name.chopped(partialSuffix.size()) : name).endsWith(logSuffix))
            continue;
        const QString path = dir.filePath(name);
        const QString stem = name.left(name.size() - logSuffix.size()
                                       - (partial ? partialSuffix.size() : 0));
        const std::optional<Backup> b = parse(dir.filePath(stem + QStringLiteral(".db")));
        if (!b || QFileInfo::exists(b->path))
            continue;
        if (b->time.secsTo(now) > 24 * 3600 && QFile::remove(path))
            removed << path;
    }
    return removed;
}

std::optional<Backup> BankBackups::newestGood(QList<RejectedBackup> *rejected) const
{
    for (const Backup &b : list()) {
        const CheckReport check = checkBackupFile(b.path);
        if (check.sound())
            return b;
        if (rejected)
            rejected->append({ b, check.detail });
    }
    return std::nullopt;
}

RestoreOutcome restoreBackup(const QString &bankPath, const Backup &backup, const QDateTime &now)
{
    const CheckReport check = checkBackupFile(backup.path);
    if (!check.sound())
        throw Error(QStringLiteral("备份“%1”没有通过检查：%2").arg(shown(backup.path), check.detail));
    const QList<RunNote::Run> live = RunNote::liveRuns(bankPath);
    if (!live.isEmpty()) {
        const RunNote::Run &run = live.first();
        throw Error(QStringLiteral("%1 正在使用题库（用户 %2，%3 起），请先关闭它再恢复")
                            .arg(run.program, run.user,
                                 run.started.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }

    const QFileInfo bank(bankPath);
    const QString dataDir = bank.absolutePath();
    const QString restoring = bankPath + QStringLiteral(".restoring");
    QFile::remove(restoring);
    if (std::optional<QString> failure = copyDatabaseFile(backup.path, restoring)) {
        QFile::remove(restoring);
        throw Error(QStringLiteral("无法写入“%1”：%2").arg(shown(restoring), *failure));
    }
    const CheckReport copied = checkBackupFile(restoring);
    if (!copied.sound()) {
        QFile::remove(restoring);
        throw Error(QStringLiteral("恢复的副本没有通过检查：%1").arg(copied.detail));
    }

    RestoreOutcome outcome;
    outcome.from = backup;
    const QString journal = bankPath + QStringLiteral("-journal");
    const bool hadBank = bank.exists();
    const QFileDevice::Permissions permissions = bank.permissions();
    if (hadBank) {
        outcome.keptAside = freeName(dataDir, bank.completeBaseName() + QStringLiteral("-damaged-"), now,
                                     QLatin1Char('.') + bank.suffix());
        if (!QFile::rename(bankPath, outcome.keptAside)) {
            QFile::remove(restoring);
            throw Error(QStringLiteral("无法把题库改名为“%1”").arg(shown(outcome.keptAside)));
        }
        if (QFileInfo::exists(journal)) {
            outcome.keptAsideJournal = outcome.keptAside + QStringLiteral("-journal");
            if (!QFile::rename(journal, outcome.keptAsideJournal)) {
                QFile::rename(outcome.keptAside, bankPath);
                QFile::remove(restoring);
                throw Error(QStringLiteral("无法把“%1”改名为“%2”")
                                    .arg(shown(journal), shown(outcome.keptAsideJournal)));
            }
        }
    } else if (QFileInfo::exists(journal)) {
        // A journal without its bank belongs to nothing we could restore into.
        outcome.keptAsideJournal =
                freeName(dataDir, bank.completeBaseName() + QStringLiteral("-damaged-"), now,
                         QLatin1Char('.') + bank.suffix() + QStringLiteral("-journal"));
        if (!QFile::rename(journal, outcome.keptAsideJournal)) {
            QFile::remove(restoring);
            throw Error(QStringLiteral("无法把“%1”改名为“%2”")
                                .arg(shown(journal), shown(outcome.keptAsideJournal)));
        }
    }
    if (!QFile::rename(restoring, bankPath)) {
        if (!outcome.keptAsideJournal.isEmpty())
            QFile::rename(outcome.keptAsideJournal, journal);
        if (!outcome.keptAside.isEmpty())
            QFile::rename(outcome.keptAside, bankPath);
        QFile::remove(restoring);
        throw Error(QStringLiteral("无法把“%1”改名为“%2”").arg(shown(restoring), shown(bankPath)));
    }
    if (hadBank)
        QFile::setPermissions(bankPath, permissions);

    // The answer log goes back with the bank. Kept aside, never deleted; a
    // log that cannot be put back leaves none rather than one that does not
    // belong to the bank.
    const QString log = answerLogPath(bankPath);
    if (QFileInfo::exists(log)) {
        const QString aside = freeName(dataDir, QStringLiteral("答题记录-damaged-"), now, QStringLiteral(".db"));
        if (QFile::rename(log, aside)) {
            outcome.answerLogKeptAside = aside;
            QFile::rename(log + QStringLiteral("-journal"), aside + QStringLiteral("-journal"));
        } else {
            QFile::remove(log);
        }
        QFile::remove(log + QStringLiteral("-journal"));
    }
    if (QFileInfo::exists(backup.answerLogFile())) {
        const QString logRestoring = log + QStringLiteral(".restoring");
        QFile::remove(logRestoring);
        if (!copyDatabaseFile(backup.answerLogFile(), logRestoring)
            && checkBankFile(logRestoring, CheckDepth::Quick).sound())
            QFile::rename(logRestoring, log);
        QFile::remove(logRestoring);
        if (hadBank && QFileInfo::exists(log))
            QFile::setPermissions(log, permissions);
    }
    syncFolder(dataDir);
    return outcome;
}

std::optional<QString> FirstWriteBackup::beforeWrite()
{
    if (m_outcome)
        return std::nullopt;
    m_outcome = m_make();
    if (m_outcome->failed())
        return backupFailureMessage(*m_outcome);
    return std::nullopt;
}

} // namespace tk
