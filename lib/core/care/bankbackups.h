#pragma once

#include "care/bankcheck.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

namespace tk {

// The answer log beside the bank at bankPath: data/答题记录.db. It is kept
// in the bank's backups and restored with it.
QString answerLogPath(const QString &bankPath);

// One backup of the bank: data/backup/tk-yyyyMMdd-HHmmss.db, the local time
// it was made in its name (a second backup in the same second gets "-2",
// "-3", ... before ".db"). The answer log of that moment goes with it, in
// tk-yyyyMMdd-HHmmss.答题记录.db (answerLogFile()), when there was one.
struct Backup
{
    QString path;
    QDateTime time;
    int sequence = 1;

    // The backup's copy of the answer log (there or not).
    QString answerLogFile() const;

    friend bool operator==(const Backup &a, const Backup &b) { return a.path == b.path; }
};

// A backup that did not pass the check, and what the check found.
struct RejectedBackup
{
    Backup backup;
    QString why;
};

// How making a backup went: either made (and checked), or a failure that
// says why; the work goes on either way.
struct BackupOutcome
{
    std::optional<Backup> made;
    QString failure;     // why no backup was made; empty when one was
    QStringList removed; // backups the rotation removed after this one
    QString folder;      // where the backups are
    // Why the backup holds no copy of the answer log that is there (it is
    // damaged, locked, ...); the bank's backup is made all the same.
    QString answerLogFailure;

    bool failed() const { return !made.has_value(); }
};

// What the user is told when a backup failed: why, and where the backups go.
QString backupFailureMessage(const BackupOutcome &outcome);

// The backups of a bank, in the folder "backup" beside it.
//
// A backup is a copy made with the engine's online backup API through the
// program's own connection: that connection may hold the file's exclusive
// lock (both programs keep every lock they take until they end), so no other
// connection could read the bank then. The copy is written to a ".partial"
// file, synced to the disk, checked (quick_check, and the two fixed tables
// must be there) and only then renamed into its name: a backup that is there
// under its name is complete and was sound when it was made.
//
// The set is bounded: the 10 newest backups are kept, and besides them the
// newest of each of the 8 weeks before now (ages 0-7 days, 7-14 days, ...):
// at most 18 files. itemforge makes one before its first write in a run, so
// the 10 newest cover a teacher's last sessions, for a mistake or a damage
// found soon; examrun makes at most one a day. The weekly ones reach back
// about two months, for damage found late (a subject overwritten by an
// import, a fault no check sees). Anything in the folder that is not named
// like a backup is left alone.
class BankBackups
{
public:
    static constexpr int keepNewest = 10;
    static constexpr int keepWeeks = 8;

    // The backups of the bank at bankPath (data/tk.db): data/backup/.
    explicit BankBackups(const QString &bankPath);

    QString folder() const;

    // The file name of a backup made at time (the sequence above 1 for a
    // second one in the same second), and the time and sequence in a name
    // (nothing for a name that is not one of a backup).
    static QString fileName(const QDateTime &time, int sequence = 1);
    static std::optional<Backup> parse(const QString &path);

    // Every backup in the folder, newest first.
    QList<Backup> list() const;
    // Is there a backup made on this day (local time)?
    bool hasBackupOn(const QDate &day) const;

    // Copies the bank that the open connection bank holds ("main") into a
    // new backup, checks it and then rotates the set. Never throws: a failure
    // (no room on the disk, a folder that cannot be written, a lock held by
    // the other program) comes back in the outcome, and nothing of the
    // failed backup is left behind.
    BackupOutcome make(sqlite3 *bank, const QDateTime &now = QDateTime::currentDateTime());
    // The same read through a connection of its own to the bank's file, for
    // reading while the bank's connection holds no more than a shared lock
    // (it has not written in this run): on any thread, since it uses no
    // connection of another.
    BackupOutcome makeFromFile(const QDateTime &now = QDateTime::currentDateTime());

    // Removes the backups that the bounded set does not keep, and ".partial"
    // files older than a day (left by a backup that never ended). Returns
    // what it removed.
    QStringList rotate(const QDateTime &now = QDateTime::currentDateTime());
    // The backups of the bounded set, out of these (any order), newest first.
    static QList<Backup> kept(QList<Backup> backups, const QDateTime &now);

    // The newest backup that passes the check, newest first; every newer one
    // that did not goes to rejected, with what the check found.
    std::optional<Backup> newestGood(QList<RejectedBackup> *rejected = nullptr) const;

private:
    QString m_bankPath;
};

// How a restore went: the backup now in the bank's place, and where the
// bank that was there (and its journal, if it had one) was kept.
struct RestoreOutcome
{
    Backup from;
    QString keptAside;        // data/tk-damaged-yyyyMMdd-HHmmss.db; empty when there was no bank
    QString keptAsideJournal; // the same with "-journal"; empty when there was none
    // The answer log that was there: data/答题记录-damaged-yyyyMMdd-HHmmss.db;
    // empty when there was none.
    QString answerLogKeptAside;
};

// Puts a copy of the backup in the place of the bank at bankPath. The bank
// is never deleted: it is renamed to data/tk-damaged-<time>.db, its journal
// (a run that did not end leaves one) with it, so that the engine never
// plays that journal into the restored file. The backup is checked first,
// and the copy is written beside the bank, synced and checked before
// anything is renamed. Refuses while any program has the bank open (a note
// of a live run): the restored file would not be the one it holds.
// The answer log goes back with the bank: the log that was there is kept
// aside, and the backup's copy, when it has one, takes its place (a backup
// without one leaves no log: the exercises after it are not the bank's).
// Throws tk::Error with a message for the user; everything is then as it
// was.
RestoreOutcome restoreBackup(const QString &bankPath, const Backup &backup,
                             const QDateTime &now = QDateTime::currentDateTime());

// The backup itemforge makes before its first write in a run (create a
// subject, save, import): made the first time beforeWrite() is called, and
// never again in the run; when it failed, that first call returns the
// message to show, and later calls nothing, so that the user is told once
// and the work goes on.
class FirstWriteBackup
{
public:
    explicit FirstWriteBackup(std::function<BackupOutcome()> make) : m_make(std::move(make)) { }

    std::optional<QString> beforeWrite();
    bool attempted() const { return m_outcome.has_value(); }
    const std::optional<BackupOutcome> &outcome() const { return m_outcome; }

private:
    std::function<BackupOutcome()> m_make;
    std::optional<BackupOutcome> m_outcome;
};

} // namespace tk
