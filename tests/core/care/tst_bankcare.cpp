// The bank's care on real files and real SQLite: backups made through the
// program's own connection, their naming and rotation, backups that fail
// (a full disk, a folder that cannot be written), the checks and what they
// find, the note a run leaves while it has the bank open (held by real
// processes), the start-up inspection, and the restore.

#include "bankcontent.h"
#include "care/bankbackups.h"
#include "care/bankcheck.h"
#include "care/bankstartup.h"
#include "care/runnote.h"
#include "errors.h"
#include "nothrow.h"
#include "sqlite/connection.h"
#include "store/questionbank.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <functional>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include "tmpfsmount.h"
#endif
#ifdef Q_OS_UNIX
#include "ordinaryuser.h"
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#else
#include <qt_windows.h>
#endif

using tktest::BankContent;

namespace {

const QDateTime monday = QDateTime(QDate(2025, 3, 17), QTime(8, 0, 0));

// A program folder with data/tk.db holding content.
struct ProgramDir
{
    QTemporaryDir dir;
    explicit ProgramDir(const BankContent &content)
    {
        if (!dir.isValid())
            qFatal("no temporary folder");
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        content.writeTo(bank());
    }
    QString path() const { return dir.path(); }
    QString bank() const { return QDir(dir.path()).filePath(QStringLiteral("data/tk.db")); }
    QString data() const { return QDir(dir.path()).filePath(QStringLiteral("data")); }
    QString backups() const { return QDir(dir.path()).filePath(QStringLiteral("data/backup")); }
};

BankContent someContent(int questions = 300)
{
    BankContent c;
    c.subjects.insert(QStringLiteral("语文"), BankContent::numberedQuestions(1, questions));
    c.subjects.insert(QStringLiteral("数学"), BankContent::numberedQuestions(1, 20));
    c.results << QStringList{ QStringLiteral("张三"), QStringLiteral("30"), QStringLiteral("28"),
                              QStringLiteral("2"), QStringLiteral("00:10:05") };
    return c;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(offset) || f.write(bytes) != bytes.size())
        qFatal("cannot change %s", qPrintable(path));
}

constexpr int pageSize = 4096;

// Damage as a power cut or a failing disk leaves it.
void damage(const QString &path, const QString &kind)
{
    const qint64 size = QFileInfo(path).size();
    if (kind == QLatin1String("header")) {
        writeBytes(path, 0, QByteArray(100, 'x'));
    } else if (kind == QLatin1String("catalogue")) {
        writeBytes(path, 100, QByteArray(200, '\x5A'));
    } else if (kind == QLatin1String("page")) {
        writeBytes(path, size - pageSize, QByteArray(pageSize, '\0')); // the last page, a leaf
    } else if (kind == QLatin1String("truncated")) {
        QFile::resize(path, size / 2);
    } else if (kind == QLatin1String("torn")) {
        // The first half of a table page from another page of the file.
        const QByteArray other = fileBytes(path).mid(int(size - 3 * pageSize), pageSize / 2);
        writeBytes(path, size - 2 * pageSize, other);
    } else if (kind != QLatin1String("none")) {
        qFatal("no such damage %s", qPrintable(kind));
    }
}

// A plain connection on a file, for backups made as a program makes them.
struct Handle
{
    sqlite3 *db = nullptr;
    explicit Handle(const QString &path)
    {
        if (sqlite3_open_v2(tk::engineFileName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
            != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~Handle() { sqlite3_close_v2(db); }
    void exec(const char *sql)
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(db));
    }
};

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// Leaves a note for a run that then ends without a clean end, as after a
// power cut.
void leaveUncleanNote(const QString &bank, const QString &program)
{
    tk::RunNote note(bank, program);
    if (!note.isLeft())
        qFatal("no note: %s", qPrintable(note.failure()));
}

// ---- a second process holding a note: this test's own program, started
// with "--hold-note BANK PROGRAM". It prints "held" once the note is there,
// then ends cleanly on "end", or leaves the note on end of input.

int holdNote(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    tk::RunNote note(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::printf("%s\n", note.isLeft() ? "held" : qPrintable(note.failure()));
    std::fflush(stdout);
    char line[64];
    if (std::fgets(line, sizeof line, stdin) && std::strncmp(line, "end", 3) == 0)
        return note.endCleanly() ? 0 : 1;
    return 0;
}

class NoteHolder
{
public:
    NoteHolder(const QString &bank, const QString &program)
    {
        m_proc.setProgram(QCoreApplication::applicationFilePath());
        m_proc.setArguments({ QStringLiteral("--hold-note"), bank, program });
        m_proc.start();
        if (!m_proc.waitForStarted(10000) || !m_proc.waitForReadyRead(10000)
            || m_proc.readLine().trimmed() != "held")
            qFatal("the note holder did not start");
    }
    ~NoteHolder()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(10000);
        }
    }
    qint64 pid() const { return m_proc.processId(); }
    bool endCleanly()
    {
        m_proc.write("end\n");
        return m_proc.waitForFinished(10000) && m_proc.exitCode() == 0;
    }
    void kill()
    {
        m_proc.kill();
        m_proc.waitForFinished(10000);
    }

private:
    QProcess m_proc;
};

// ---- another program starting at the same moment, probing a note: this
// test's own program, started with "--probe-note NOTE". It takes the lock a
// starting program's look at the notes takes (shared, without waiting),
// prints "probing" once it holds it, and lets go at the end of its input.

int probeNote(char **argv)
{
    const QString note = QString::fromLocal8Bit(argv[2]);
#ifdef Q_OS_WIN
    const HANDLE h = CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(note).utf16()),
                                 GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED range = {};
    range.OffsetHigh = 0x100; // the byte the notes are locked on, past their text
    const bool held = h != INVALID_HANDLE_VALUE
            && LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range);
#else
    const int fd = ::open(QFile::encodeName(note).constData(), O_RDONLY | O_CLOEXEC);
    const bool held = fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0;
#endif
    std::printf("%s\n", held ? "probing" : "no lock");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin)) {
    }
    return held ? 0 : 1;
}

class NoteProber
{
public:
    explicit NoteProber(const QString &note)
    {
        m_proc.setProgram(QCoreApplication::applicationFilePath());
        m_proc.setArguments({ QStringLiteral("--probe-note"), note });
        m_proc.start();
        if (!m_proc.waitForStarted(10000) || !m_proc.waitForReadyRead(10000))
            qFatal("the note prober did not start");
        m_said = m_proc.readLine().trimmed();
    }
    ~NoteProber()
    {
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(10000))
            m_proc.kill();
    }
    bool probing() const { return m_said == "probing"; }

private:
    QProcess m_proc;
    QByteArray m_said;
};

// ---- a full disk (a small or read-only tmpfs: tmpfsmount.h)

#ifdef Q_OS_UNIX
// Files of this process may not grow past a size: a write beyond it fails
// as on a full disk (the signal the system sends is ignored meanwhile).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};
#endif

} // namespace

class TestBankCare : public QObject
{
    Q_OBJECT

private slots:
    // backups
    void backupNames_data();
    void backupNames();
    void rotation_data();
    void rotation();
    void rotationLeavesOtherFilesAlone();
    void backupThroughTheProgramsConnection();
    void backupFailures_data();
    void backupFailures();
    void firstWriteBackupTellsOnce();
    void backupOfTheDay_data();
    void backupOfTheDay();

    // checks
    void damageIsFound_data();
    void damageIsFound();
    void lostQuestionsAreFoundAgainstTheBackup();
    void lostEqualResults_data();
    void lostEqualResults();
    void subjectNamesAsStored();
    void damageToldOnlyOfTheBank_data();
    void damageToldOnlyOfTheBank();

    // the note of a run
    void notesOfRunsInOtherProcesses();
    void noteOfThisProcess();
    void deadNoteWhileAnotherStartProbesIt();

    // start-up and restore
    void startupFindings_data();
    void startupFindings();
    void startWhileTheOtherProgramHoldsTheBank();
    void startAfterBothProgramsEndedUncleanly();
    void restoreKeepsTheDamagedBankAside();
    void restoreIsRefused();
    void restoreKeepsTheBanksMode_data();
    void restoreKeepsTheBanksMode();
};

// ------------------------------------------------------------------ backups

void TestBankCare::backupNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDateTime>("time"); // invalid: not a backup's name
    QTest::addColumn<int>("sequence");

    QTest::newRow("first of a second") << "tk-20250317-080135.db" << QDateTime(QDate(2025, 3, 17), QTime(8, 1, 35)) << 1;
    QTest::newRow("third of a second") << "tk-20250317-080135-3.db" << QDateTime(QDate(2025, 3, 17), QTime(8, 1, 35)) << 3;
    QTest::newRow("unfinished") << "tk-20250317-080135.db.partial" << QDateTime() << 0;
    QTest::newRow("no such month") << "tk-20251317-080135.db" << QDateTime() << 0;
    QTest::newRow("a teacher's own copy") << "tk-copy.db" << QDateTime() << 0;
    QTest::newRow("the bank's name") << "tk.db" << QDateTime() << 0;
    QTest::newRow("a kept damaged bank") << "tk-damaged-20250317-080135.db" << QDateTime() << 0;
}

void TestBankCare::backupNames()
{
    QFETCH(QString, name);
    QFETCH(QDateTime, time);
    QFETCH(int, sequence);
    const std::optional<tk::Backup> b = tk::BankBackups::parse(QStringLiteral("/x/data/backup/") + name);
    QCOMPARE(b.has_value(), time.isValid());
    if (!b)
        return;
    QCOMPARE(b->time, time);
    QCOMPARE(b->sequence, sequence);
    QCOMPARE(tk::BankBackups::fileName(b->time, b->sequence), name);
}

void TestBankCare::rotation_data()
{
    // Ages of the backups in the folder, in hours before now, and the ages
    // the rotation keeps.
    QTest::addColumn<QList<int>>("ages");
    QTest::addColumn<QList<int>>("kept");

    QTest::newRow("a few, all kept") << QList<int>{ 0, 1, 50, 2000 } << QList<int>{ 0, 1, 50, 2000 };

    QList<int> today;
    for (int i = 0; i < 25; ++i)
        today << i; // one an hour for a day
    QTest::newRow("many in a day: the ten newest")
            << today << QList<int>{ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };

    QList<int> daily, dailyKept;
    for (int d = 0; d < 70; ++d)
        daily << 24 * d; // one a day for ten weeks
    for (int d : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 21, 28, 35, 42, 49 })
        dailyKept << 24 * d; // ten newest, then the newest of each week back to eight
    QTest::newRow("daily for ten weeks") << daily << dailyKept;

    QList<int> sessions, sessionsKept;
    for (int w = 0; w < 12; ++w)
        for (int s = 0; s < 3; ++s)
            sessions << 24 * 7 * w + 2 * s; // three sessions a week, an hour apart
    sessionsKept << 0 << 2 << 4 << 168 << 170 << 172 << 336 << 338 << 340 << 504 // ten newest
                 << 672 << 840 << 1008 << 1176; // then the newest of weeks 4 to 7
    QTest::newRow("three sessions a week for twelve weeks") << sessions << sessionsKept;

    QTest::newRow("only old ones: kept, never all gone")
            << QList<int>{ 3000, 3001, 4000 } << QList<int>{ 3000, 3001, 4000 };
}

void TestBankCare::rotation()
{
    QFETCH(QList<int>, ages);
    QFETCH(QList<int>, kept);
    ProgramDir program(someContent(5));
    QDir().mkpath(program.backups());
    const tk::BankBackups backups(program.bank());
    for (int age : ages)
        writeBytes(QDir(program.backups()).filePath(tk::BankBackups::fileName(monday.addSecs(-3600 * age))), 0, "x");

    tk::BankBackups(program.bank()).rotate(monday);
    QList<int> left;
    for (const tk::Backup &b : backups.list())
        left << int(b.time.secsTo(monday) / 3600);
    std::sort(kept.begin(), kept.end());
    QCOMPARE(left, kept);
    QVERIFY(left.size() <= tk::BankBackups::keepNewest + tk::BankBackups::keepWeeks);
}

void TestBankCare::rotationLeavesOtherFilesAlone()
{
    ProgramDir program(someContent(5));
    QDir().mkpath(program.backups());
    const QDir folder(program.backups());
    const QStringList others{ "tk-copy.db", "notes.txt", "tk-20250101-080000.db.bak" };
    for (const QString &name : others)
        writeBytes(folder.filePath(name), 0, "mine");
    // Twelve backups a minute apart: two too many.
    for (int i = 0; i < 12; ++i)
        writeBytes(folder.filePath(tk::BankBackups::fileName(monday.addSecs(-60 * i))), 0, "x");
    // A backup that never ended, two days ago, and one going on now.
    const QString stale = folder.filePath(tk::BankBackups::fileName(monday.addDays(-2)) + ".partial");
    const QString current = folder.filePath(tk::BankBackups::fileName(monday, 2) + ".partial");
    writeBytes(stale, 0, "x");
    writeBytes(current, 0, "x");

    const QStringList removed = tk::BankBackups(program.bank()).rotate(monday);
    QCOMPARE(removed.size(), 3);
    QVERIFY(removed.contains(stale));
    for (const QString &name : others)
        QVERIFY2(folder.exists(name), qPrintable(name));
    QVERIFY(QFileInfo::exists(current));
    QCOMPARE(tk::BankBackups(program.bank()).list().size(), tk::BankBackups::keepNewest);
}

void TestBankCare::backupThroughTheProgramsConnection()
{
    ProgramDir program(someContent());
    tk::QuestionBank bank(program.path());
    TK_VERIFY_NO_THROW(bank.open());
    tk::Question q{ QStringLiteral("301"), QStringLiteral("新题"), QStringLiteral("B"), { "a", "b", "c", "d" } };
    TK_VERIFY_NO_THROW(bank.saveQuestion(QStringLiteral("语文"), q));

    // After its write the program's connection holds the file's exclusive
    // lock: no other connection can read the bank, and a locked bank is not
    // called damaged.
    const tk::CheckReport other = tk::probeBankFile(program.bank());
    QCOMPARE(other.outcome, tk::CheckReport::Outcome::NotChecked);
    QVERIFY2(other.detail.contains(QLatin1String("locked")), qPrintable(other.detail));

    const tk::BackupOutcome first = bank.makeBackup(monday);
    QVERIFY2(first.made, qPrintable(first.failure));
    QCOMPARE(first.made->path, QDir(program.backups()).filePath(QStringLiteral("tk-20250317-080000.db")));
    QCOMPARE(first.folder, program.backups());
    QVERIFY(tk::checkBackupFile(first.made->path).sound());
    BankContent copy;
    QVERIFY(copy.readFrom(first.made->path));
    BankContent expected = someContent();
    expected.subjects[QStringLiteral("语文")] << QStringList{ "301", "新题", "B", "a", "b", "c", "d" };
    QCOMPARE(copy, expected);

    // A second one in the same second gets a name of its own; the day has
    // its backup now.
    const tk::BackupOutcome second = bank.makeBackup(monday);
    QVERIFY2(second.made, qPrintable(second.failure));
    QCOMPARE(QFileInfo(second.made->path).fileName(), QStringLiteral("tk-20250317-080000-2.db"));
    QCOMPARE(tk::BankBackups(program.bank()).list().first(), *second.made);
    QVERIFY(tk::BankBackups(program.bank()).hasBackupOn(monday.date()));
    QVERIFY(!tk::BankBackups(program.bank()).hasBackupOn(monday.date().addDays(1)));
    QCOMPARE(entries(program.backups()).size(), 2);

    // The program goes on with its connection.
    TK_VERIFY_NO_THROW(bank.saveQuestion(QStringLiteral("语文"), q));
    TK_VERIFY_NO_THROW(QCOMPARE(bank.question(QStringLiteral("语文"), QStringLiteral("301"))->text,
            QStringLiteral("新题")));
}

void TestBankCare::backupFailures_data()
{
    QTest::addColumn<QString>("folder");   // what stands where the backups go
    QTest::addColumn<QString>("expected"); // in the failure's text

    QTest::newRow("full disk (a small tmpfs)") << "full tmpfs" << "full";
    QTest::newRow("full disk (a file size limit)") << "size limit" << "disk I/O error";
    QTest::newRow("read-only file system") << "read-only tmpfs" << "unable to open database file";
    QTest::newRow("folder without write permission") << "read-only folder" << "unable to open database file";
    QTest::newRow("a file where the folder should be") << "a file" << "无法建立文件夹";
}

void TestBankCare::backupFailures()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    ProgramDir program(someContent());
    const QByteArray before = fileBytes(program.bank());
    QVERIFY(before.size() > 64 * 1024);

#ifdef Q_OS_LINUX
    tktest::TmpfsMount mount;
#endif
#ifdef Q_OS_UNIX
    std::optional<FileSizeLimit> limit;
#endif
    if (folder == QLatin1String("full tmpfs") || folder == QLatin1String("read-only tmpfs")) {
#ifdef Q_OS_LINUX
        if (!mount.mount(program.backups(), "64k", folder == QLatin1String("read-only tmpfs")))
            QSKIP("this process may not mount a tmpfs (run as root)");
#else
        QSKIP("tmpfs is Linux only");
#endif
    } else if (folder == QLatin1String("read-only folder")) {
#ifdef Q_OS_UNIX
        if (geteuid() == 0)
            QSKIP("root writes into any folder");
#else
        QSKIP("a folder's write permission is POSIX only");
#endif
        QDir().mkpath(program.backups());
        QFile::setPermissions(program.backups(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    } else if (folder == QLatin1String("a file")) {
        writeBytes(program.backups(), 0, "not a folder");
    } else if (folder == QLatin1String("size limit")) {
#ifndef Q_OS_UNIX
        QSKIP("a file size limit (setrlimit) is POSIX only");
#endif
    }

    tk::QuestionBank bank(program.path());
    TK_VERIFY_NO_THROW(bank.open());
    TK_VERIFY_NO_THROW(bank.subjects());
    const QStringList present = entries(program.backups());
    tk::BackupOutcome outcome;
    {
#ifdef Q_OS_UNIX
        if (folder == QLatin1String("size limit"))
            limit.emplace(rlim_t(64 * 1024));
#endif
        outcome = bank.makeBackup(monday);
#ifdef Q_OS_UNIX
        limit.reset();
#endif
    }
    QVERIFY(outcome.failed());
    QVERIFY2(outcome.failure.contains(expected), qPrintable(outcome.failure));
    QVERIFY2(tk::backupFailureMessage(outcome).contains(outcome.failure), "the user is told why");
    // Nothing of the failed backup is left, and the bank is as it was.
    QCOMPARE(entries(program.backups()), present);
    QCOMPARE(fileBytes(program.bank()), before);

    // The work goes on.
    tk::Question q{ QStringLiteral("7"), QStringLiteral("改过"), QStringLiteral("C"), { "a", "b", "c", "d" } };
    TK_VERIFY_NO_THROW(bank.saveQuestion(QStringLiteral("语文"), q));
    TK_VERIFY_NO_THROW(QCOMPARE(*bank.question(QStringLiteral("语文"), QStringLiteral("7")), q));
    QFile::setPermissions(program.backups(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

void TestBankCare::firstWriteBackupTellsOnce()
{
    ProgramDir program(someContent(5));
    writeBytes(program.backups(), 0, "not a folder");
    tk::QuestionBank bank(program.path());
    int made = 0;
    tk::FirstWriteBackup failing([&] {
        ++made;
        return bank.makeBackup(monday);
    });
    const std::optional<QString> told = failing.beforeWrite();
    QVERIFY(told);
    QVERIFY2(told->contains(QDir::toNativeSeparators(program.backups())), qPrintable(*told));
    QVERIFY(!failing.beforeWrite());
    QVERIFY(!failing.beforeWrite());
    QCOMPARE(made, 1);

    QFile::remove(program.backups());
    tk::FirstWriteBackup working([&] {
        ++made;
        return bank.makeBackup(monday);
    });
    QVERIFY(!working.beforeWrite());
    QVERIFY(!working.beforeWrite());
    QCOMPARE(made, 2);
    QVERIFY(working.outcome()->made);
    QCOMPARE(tk::BankBackups(program.bank()).list().size(), 1);
}

void TestBankCare::backupOfTheDay_data()
{
    // The days of the backups in the folder (from monday) and the day asked
    // about: examrun makes its backup of the day when this says no.
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<int>("asked");
    QTest::addColumn<bool>("found");

    QTest::newRow("none") << QList<int>{} << 0 << false;
    QTest::newRow("the day of the only one") << QList<int>{ 0 } << 0 << true;
    QTest::newRow("only a later one") << QList<int>{ 1 } << 0 << false;
    QTest::newRow("only an earlier one") << QList<int>{ -1 } << 0 << false;
    QTest::newRow("one before and one after") << QList<int>{ -1, 1 } << 0 << false;
    QTest::newRow("the day among others") << QList<int>{ -7, 0, 3 } << 0 << true;
    QTest::newRow("the same time of day, a week later") << QList<int>{ 7 } << 0 << false;
}

void TestBankCare::backupOfTheDay()
{
    QFETCH(QList<int>, days);
    QFETCH(int, asked);
    QFETCH(bool, found);
    ProgramDir program(someContent(5));
    {
        Handle h(program.bank());
        for (int day : days) {
            // Late in the evening and early in the morning, so that a day is
            // not told by the hours since.
            const tk::BackupOutcome o = tk::BankBackups(program.bank())
                                                .make(h.db, QDateTime(monday.date().addDays(day),
                                                                      day < 0 ? QTime(23, 59) : QTime(0, 1)));
            QVERIFY2(o.made, qPrintable(o.failure));
        }
    }
    QCOMPARE(tk::BankBackups(program.bank()).list().size(), days.size());
    QCOMPARE(tk::BankBackups(program.bank()).hasBackupOn(monday.date().addDays(asked)), found);
}

// ------------------------------------------------------------------- checks

void TestBankCare::damageIsFound_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("probeFinds"); // the cheap look of every start
    QTest::addColumn<bool>("checkFinds"); // quick_check and integrity_check

    QTest::newRow("sound") << "none" << false << false;
    QTest::newRow("header overwritten") << "header" << true << true;
    QTest::newRow("catalogue overwritten") << "catalogue" << true << true;
    QTest::newRow("a page of questions zeroed") << "page" << false << true;
    QTest::newRow("a torn page") << "torn" << false << true;
    QTest::newRow("cut to half its size") << "truncated" << true << true;
}

void TestBankCare::damageIsFound()
{
    QFETCH(QString, kind);
    QFETCH(bool, probeFinds);
    QFETCH(bool, checkFinds);
    ProgramDir program(someContent());
    damage(program.bank(), kind);

    const tk::CheckReport probe = tk::probeBankFile(program.bank());
    QCOMPARE(probe.damaged(), probeFinds);
    QCOMPARE(probe.sound(), !probeFinds);
    for (tk::CheckDepth depth : { tk::CheckDepth::Quick, tk::CheckDepth::Full }) {
        const tk::CheckReport check = tk::checkBankFile(program.bank(), depth);
        QCOMPARE(check.damaged(), checkFinds);
        QCOMPARE(check.sound(), !checkFinds);
        QCOMPARE(check.detail.isEmpty(), !checkFinds);
        QVERIFY2(tk::checkBackupFile(program.bank()).damaged() == checkFinds, "a backup's check finds it too");
    }

    // The programs' own connection: its first statement fails the same way
    // when the probe finds the damage, and the check on it finds the rest.
    tk::QuestionBank bank(program.path());
    try {
        bank.subjects();
        QVERIFY(!probeFinds);
        QCOMPARE(bank.check(tk::CheckDepth::Quick).damaged(), checkFinds);
    } catch (const tk::Error &e) {
        QVERIFY2(probeFinds, qPrintable(e.message()));
        QVERIFY2(tk::isDamageMessage(e.message()), qPrintable(e.message()));
    }
}

void TestBankCare::lostQuestionsAreFoundAgainstTheBackup()
{
    ProgramDir program(someContent());
    {
        // Identifiers on two rows each, a number's and a text's.
        Handle h(program.bank());
        h.exec("INSERT INTO 语文 (标识, 题目) VALUES (5, '又一行'), ('甲', 'a'), ('甲', 'b')");
    }
    const QString backup = QDir(program.data()).filePath(QStringLiteral("copy.db"));
    QFile::copy(program.bank(), backup);
    QVERIFY(tk::compareWithBackup(program.bank(), backup).sound());
    {
        // What the programs do after a backup never makes it a loss: a
        // question saved with a new text, new questions, results and subjects,
        // one of an identifier's two rows deleted (the question is still
        // there).
        Handle h(program.bank());
        h.exec("DELETE FROM 语文 WHERE 题目 IN ('又一行', 'b')");
        h.exec("UPDATE 语文 SET 题目 = '新的' WHERE 标识 = 5");
        h.exec("INSERT INTO 语文 (标识, 题目) VALUES (9999, 'x')");
        h.exec("INSERT INTO list VALUES ('李四', 30, 30, 0, '00:05:00')");
        h.exec("CREATE TABLE 英语 AS SELECT * FROM base WHERE 1=0");
    }
    const tk::CheckReport after = tk::compareWithBackup(program.bank(), backup);
    QVERIFY2(after.sound(), qPrintable(after.detail));

    struct Loss
    {
        const char *sql;
        const char *named;
    };
    for (const Loss &loss : { Loss{ "DELETE FROM 语文 WHERE 标识 = 17", "题 17" },
                              Loss{ "DELETE FROM list", "张三" },
                              Loss{ "DROP TABLE 数学", "科目“数学”" } }) {
        Handle(program.bank()).exec(loss.sql);
        const tk::CheckReport r = tk::compareWithBackup(program.bank(), backup);
        QVERIFY2(r.damaged(), loss.sql);
        QVERIFY2(r.detail.contains(QString::fromUtf8(loss.named)), qPrintable(r.detail));
    }
}

void TestBankCare::lostEqualResults_data()
{
    // The same student with the same counts and time on several rows: as
    // many exercises, as many rows of the leaderboard.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("lost");

    QTest::newRow("one of two") << 2 << 1;
    QTest::newRow("both of two") << 2 << 2;
    QTest::newRow("one of three") << 3 << 1;
    QTest::newRow("two of three") << 3 << 2;
    QTest::newRow("six of six, more than are named") << 6 << 6;
}

void TestBankCare::lostEqualResults()
{
    QFETCH(int, rows);
    QFETCH(int, lost);
    BankContent content = someContent(5);
    while (content.results.size() < rows)
        content.results << content.results.first();
    content.results << QStringList{ QStringLiteral("李四"), QStringLiteral("30"), QStringLiteral("30"),
                                    QStringLiteral("0"), QStringLiteral("00:05:00") };
    ProgramDir program(content);
    const QString backup = QDir(program.data()).filePath(QStringLiteral("copy.db"));
    QFile::copy(program.bank(), backup);
    const tk::CheckReport same = tk::compareWithBackup(program.bank(), backup);
    QVERIFY2(same.sound(), qPrintable(same.detail));

    // Each lost row is counted and named once, the other student's result
    // not at all; five are named at most.
    Handle(program.bank()).exec(QStringLiteral("DELETE FROM list WHERE rowid IN"
                                               " (SELECT rowid FROM list WHERE 姓名 = '张三' LIMIT %1)")
                                        .arg(lost)
                                        .toUtf8()
                                        .constData());
    const tk::CheckReport r = tk::compareWithBackup(program.bank(), backup);
    QVERIFY2(r.damaged(), "lost results of a student with equal results went unseen");
    QStringList named;
    for (int i = 0; i < std::min(lost, 5); ++i)
        named << QStringLiteral("成绩“张三 00:10:05”");
    QCOMPARE(r.detail, QStringLiteral("题库中缺少备份里已有的 %1 项内容：").arg(lost) + named.join(QStringLiteral("；"))
                     + (lost > 5 ? QStringLiteral("……") : QString()));
}

void TestBankCare::subjectNamesAsStored()
{
    // A subject named with a U+FEFF first, as a file's byte-order mark can
    // leave it: the checks read the name as the programs do, whole.
    const QString subject = QString(QChar(0xFEFF)) + QStringLiteral("英语");
    BankContent content = someContent();
    content.subjects.insert(subject, BankContent::numberedQuestions(1, 30));
    ProgramDir program(content);
    const QString backup = QDir(program.data()).filePath(QStringLiteral("copy.db"));
    QFile::copy(program.bank(), backup);
    const tk::CheckReport same = tk::compareWithBackup(program.bank(), backup);
    QVERIFY2(same.sound(), qPrintable(same.detail));

    Handle(program.bank()).exec("DELETE FROM \"\xEF\xBB\xBF英语\" WHERE 标识 = 12");
    const tk::CheckReport lost = tk::compareWithBackup(program.bank(), backup);
    QVERIFY(lost.damaged());
    QVERIFY2(lost.detail.contains(QStringLiteral("科目“%1”的题 12").arg(subject)), qPrintable(lost.detail));
}

void TestBankCare::damageToldOnlyOfTheBank_data()
{
    // Whose statements meet the damage. The observer speaks for the bank a
    // program runs on: the checks' own looks at a file report what they find
    // instead, and may look at a backup, which is not the bank.
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("told");
    QTest::newRow("the check on the programs' connection") << "connection" << true;
    QTest::newRow("the check of the bank file") << "bank file" << false;
    QTest::newRow("the probe") << "probe" << false;
    QTest::newRow("a backup's check") << "backup" << false;
    QTest::newRow("the comparison with a backup") << "comparison" << false;
}

void TestBankCare::damageToldOnlyOfTheBank()
{
    QFETCH(QString, who);
    QFETCH(bool, told);
    ProgramDir program(someContent());
    const QString backup = QDir(program.data()).filePath(QStringLiteral("copy.db"));
    QFile::copy(program.bank(), backup);
    QStringList heard;
    tk::setDamageObserver([&](const QString &message) { heard << message; });
    const auto stop = qScopeGuard([] { tk::setDamageObserver(nullptr); });

    tk::QuestionBank bank(program.path());
    TK_VERIFY_NO_THROW(bank.open()); // before the damage: the catalogue is read only by the check
    damage(program.bank(), QStringLiteral("header"));
    tk::CheckReport r;
    if (who == QLatin1String("connection"))
        r = bank.check(tk::CheckDepth::Quick);
    else if (who == QLatin1String("bank file"))
        r = tk::checkBankFile(program.bank(), tk::CheckDepth::Quick);
    else if (who == QLatin1String("probe"))
        r = tk::probeBankFile(program.bank());
    else if (who == QLatin1String("backup"))
        r = tk::checkBackupFile(program.bank());
    else
        r = tk::compareWithBackup(program.bank(), backup);
    QVERIFY2(r.damaged(), qPrintable(r.detail));
    QCOMPARE(!heard.isEmpty(), told);
    if (told)
        QCOMPARE(heard.first(), r.detail);
}

// ----------------------------------------------------------------- run notes

void TestBankCare::notesOfRunsInOtherProcesses()
{
    ProgramDir program(someContent(5));
    NoteHolder examrun(program.bank(), QStringLiteral("examrun"));
    NoteHolder itemforge(program.bank(), QStringLiteral("itemforge"));

    // Both programs run: their notes are live, none is unclean.
    QList<tk::RunNote::Run> live = tk::RunNote::liveRuns(program.bank());
    QCOMPARE(live.size(), 2);
    QVERIFY(tk::RunNote::uncleanRuns(program.bank()).isEmpty());
    // A live note is never cleared.
    QCOMPARE(tk::RunNote::clear(live).size(), 2);
    QCOMPARE(entries(tk::RunNote::folderOf(program.bank())).size(), 2);

    // A clean end takes its note away.
    QVERIFY(itemforge.endCleanly());
    live = tk::RunNote::liveRuns(program.bank());
    QCOMPARE(live.size(), 1);
    QCOMPARE(live.first().program, QStringLiteral("examrun"));
    QCOMPARE(live.first().pid, examrun.pid());

    // A run killed in its stride leaves its note, nobody holding it.
    const qint64 pid = examrun.pid();
    examrun.kill();
    QVERIFY(tk::RunNote::liveRuns(program.bank()).isEmpty());
    const QList<tk::RunNote::Run> unclean = tk::RunNote::uncleanRuns(program.bank());
    QCOMPARE(unclean.size(), 1);
    QCOMPARE(unclean.first().program, QStringLiteral("examrun"));
    QCOMPARE(unclean.first().pid, pid);
    QVERIFY(!unclean.first().user.isEmpty());
    QVERIFY(!unclean.first().host.isEmpty());
    QVERIFY(qAbs(unclean.first().started.secsTo(QDateTime::currentDateTime())) < 600);

    QVERIFY(tk::RunNote::clear(unclean).isEmpty());
    QVERIFY(entries(tk::RunNote::folderOf(program.bank())).isEmpty());
}

void TestBankCare::noteOfThisProcess()
{
    ProgramDir program(someContent(5));
    {
        tk::RunNote note(program.bank(), QStringLiteral("itemforge"));
        QVERIFY2(note.isLeft(), qPrintable(note.failure()));
        QCOMPARE(tk::RunNote::liveRuns(program.bank()).size(), 1);
        QVERIFY(tk::RunNote::uncleanRuns(program.bank()).isEmpty());
        QVERIFY(note.endCleanly());
    }
    QVERIFY(entries(tk::RunNote::folderOf(program.bank())).isEmpty());

    // Gone without a clean end (the process's objects destroyed, as when it
    // dies): unclean.
    leaveUncleanNote(program.bank(), QStringLiteral("itemforge"));
    QCOMPARE(tk::RunNote::uncleanRuns(program.bank()).size(), 1);
    tk::RunNote::clear(tk::RunNote::uncleanRuns(program.bank()));

    // A run that met a damaged file keeps its note through a clean end, so
    // that the next start checks.
    {
        tk::RunNote note(program.bank(), QStringLiteral("examrun"));
        note.damageSeen();
        QVERIFY(!note.endCleanly());
    }
    QCOMPARE(tk::RunNote::uncleanRuns(program.bank()).size(), 1);

    // Where no folder for the notes can be made, the run goes on without one.
    QTemporaryDir bare;
    writeBytes(QDir(bare.path()).filePath(QStringLiteral("data")), 0, "a file");
    tk::RunNote none(QDir(bare.path()).filePath(QStringLiteral("data/tk.db")), QStringLiteral("examrun"));
    QVERIFY(!none.isLeft());
    QVERIFY(!none.failure().isEmpty());
    QVERIFY(!none.endCleanly());
}

void TestBankCare::deadNoteWhileAnotherStartProbesIt()
{
    // Both programs start at once after a power cut: while one looks at the
    // notes, the other does. The look takes a shared lock, so the note of the
    // run that did not end is unclean to both, and each checks the bank.
    ProgramDir program(someContent(5));
    leaveUncleanNote(program.bank(), QStringLiteral("itemforge"));
    const QList<tk::RunNote::Run> dead = tk::RunNote::uncleanRuns(program.bank());
    QCOMPARE(dead.size(), 1);
    damage(program.bank(), QStringLiteral("page"));
    {
        NoteProber other(dead.first().notePath);
        QVERIFY2(other.probing(), "the other start could not take the probe's lock");
        QCOMPARE(tk::RunNote::uncleanRuns(program.bank()).size(), 1);
        QVERIFY(tk::RunNote::liveRuns(program.bank()).isEmpty());
        const tk::StartupFinding f = tk::inspectBankAtStart(program.bank());
        QCOMPARE(f.uncleanRuns.size(), 1);
        QVERIFY(f.checked);
        QVERIFY2(f.damaged(), qPrintable(f.report.detail));
    }
    // The other start is over: nothing of its look is left on the note.
    QCOMPARE(tk::RunNote::uncleanRuns(program.bank()).size(), 1);
    QVERIFY(tk::RunNote::clear(tk::RunNote::uncleanRuns(program.bank())).isEmpty());
}

// ------------------------------------------------------- start-up, restore

void TestBankCare::startupFindings_data()
{
    QTest::addColumn<bool>("unclean");      // a run ended without its clean end
    QTest::addColumn<QString>("change");    // to the bank after the two backups
    QTest::addColumn<QString>("backups");   // "good", "newest damaged", "both damaged", "none"
    QTest::addColumn<bool>("checked");      // the whole file was checked
    QTest::addColumn<bool>("damaged");
    QTest::addColumn<int>("offered");       // which backup, newest first; -1: none
    QTest::addColumn<int>("rejected");

    QTest::newRow("clean start") << false << "none" << "good" << false << false << -1 << 0;
    QTest::newRow("clean start, not a database") << false << "header" << "good" << false << true << 0 << 0;
    QTest::newRow("clean start, a damaged page is not looked for")
            << false << "page" << "good" << false << false << -1 << 0;
    QTest::newRow("unclean end, sound") << true << "none" << "good" << true << false << -1 << 0;
    QTest::newRow("unclean end, a question saved since") << true << "saved" << "good" << true << false << -1 << 0;
    QTest::newRow("unclean end, a damaged page") << true << "page" << "good" << true << true << 0 << 0;
    QTest::newRow("unclean end, a torn page") << true << "torn" << "good" << true << true << 0 << 0;
    QTest::newRow("unclean end, a question lost") << true << "lost" << "good" << true << true << 0 << 0;
    QTest::newRow("unclean end, the newest backup damaged")
            << true << "page" << "newest damaged" << true << true << 1 << 1;
    QTest::newRow("unclean end, no good backup") << true << "page" << "both damaged" << true << true << -1 << 2;
    QTest::newRow("unclean end, no backup at all") << true << "page" << "none" << true << true << -1 << 0;
}

void TestBankCare::startupFindings()
{
    QFETCH(bool, unclean);
    QFETCH(QString, change);
    QFETCH(QString, backups);
    QFETCH(bool, checked);
    QFETCH(bool, damaged);
    QFETCH(int, offered);
    QFETCH(int, rejected);

    ProgramDir program(someContent());
    QList<tk::Backup> made;
    if (backups != QLatin1String("none")) {
        Handle h(program.bank());
        for (int i : { 2, 1 }) {
            const tk::BackupOutcome o = tk::BankBackups(program.bank()).make(h.db, monday.addSecs(-3600 * i));
            QVERIFY2(o.made, qPrintable(o.failure));
            made.prepend(*o.made); // newest first
        }
    }
    if (backups == QLatin1String("newest damaged") || backups == QLatin1String("both damaged"))
        damage(made[0].path, QStringLiteral("page"));
    if (backups == QLatin1String("both damaged"))
        damage(made[1].path, QStringLiteral("header"));
    if (change == QLatin1String("saved"))
        Handle(program.bank()).exec("UPDATE 语文 SET 题目 = '改过' WHERE 标识 = 3");
    else if (change == QLatin1String("lost"))
        Handle(program.bank()).exec("DELETE FROM 语文 WHERE 标识 = 3");
    else
        damage(program.bank(), change);
    if (unclean)
        leaveUncleanNote(program.bank(), QStringLiteral("itemforge"));
    const QByteArray before = fileBytes(program.bank());

    const tk::StartupFinding f = tk::inspectBankAtStart(program.bank());
    QCOMPARE(f.uncleanRuns.size(), unclean ? 1 : 0);
    QCOMPARE(f.checked, checked);
    QCOMPARE(f.damaged(), damaged);
    QVERIFY2(f.report.outcome != tk::CheckReport::Outcome::NotChecked, qPrintable(f.report.detail));
    QCOMPARE(f.offer.has_value(), offered >= 0);
    if (offered >= 0)
        QCOMPARE(*f.offer, made[offered]);
    QCOMPARE(f.rejected.size(), rejected);
    // The notes go once the bank was found sound, and stay while it is
    // damaged (until it is restored).
    QCOMPARE(tk::RunNote::uncleanRuns(program.bank()).size(), unclean && damaged ? 1 : 0);

    if (!damaged)
        return;
    const QString message = tk::damageMessage(f);
    QVERIFY2(message.contains(f.report.detail.section(QLatin1Char('\n'), 0, 0)), qPrintable(message));
    if (f.offer)
        QVERIFY2(message.contains(f.offer->time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), qPrintable(message));
    else
        QVERIFY2(message.contains(QStringLiteral("没有可用的备份")), qPrintable(message));
    // Refusing the offer leaves everything as it was: the next start finds
    // the same.
    QCOMPARE(fileBytes(program.bank()), before);
    const tk::StartupFinding again = tk::inspectBankAtStart(program.bank());
    QCOMPARE(again.damaged(), true);
    QCOMPARE(again.offer.has_value(), f.offer.has_value());
    QCOMPARE(again.report.detail, f.report.detail);
}

void TestBankCare::startWhileTheOtherProgramHoldsTheBank()
{
    ProgramDir program(someContent(5));
    leaveUncleanNote(program.bank(), QStringLiteral("examrun"));
    // The other program has written: it holds the file until it ends.
    tk::QuestionBank other(program.path());
    TK_VERIFY_NO_THROW(other.storeResult({ QStringLiteral("王五"), 30, 29, 1, QStringLiteral("00:09:00") }));

    const tk::StartupFinding f = tk::inspectBankAtStart(program.bank());
    QCOMPARE(f.report.outcome, tk::CheckReport::Outcome::NotChecked);
    QVERIFY2(f.report.detail.contains(QLatin1String("locked")), qPrintable(f.report.detail));
    QVERIFY(!f.damaged());
    // Not checked: the note stays for a later start.
    QCOMPARE(tk::RunNote::uncleanRuns(program.bank()).size(), 1);

    other.close();
    const tk::StartupFinding later = tk::inspectBankAtStart(program.bank());
    QVERIFY(later.checked);
    QVERIFY(later.report.sound());
    QVERIFY(tk::RunNote::uncleanRuns(program.bank()).isEmpty());
}

void TestBankCare::startAfterBothProgramsEndedUncleanly()
{
    ProgramDir program(someContent());
    {
        Handle h(program.bank());
        QVERIFY(tk::BankBackups(program.bank()).make(h.db, monday).made);
    }
    {
        // Both programs on the bank when the power goes.
        NoteHolder examrun(program.bank(), QStringLiteral("examrun"));
        NoteHolder itemforge(program.bank(), QStringLiteral("itemforge"));
        examrun.kill();
        itemforge.kill();
    }
    damage(program.bank(), QStringLiteral("page"));

    const tk::StartupFinding f = tk::inspectBankAtStart(program.bank());
    QCOMPARE(f.uncleanRuns.size(), 2);
    QCOMPARE(f.uncleanRuns[0].program, QStringLiteral("examrun"));
    QCOMPARE(f.uncleanRuns[1].program, QStringLiteral("itemforge"));
    QVERIFY(f.damaged());
    QVERIFY2(tk::damageMessage(f).contains(QStringLiteral("itemforge")), qPrintable(tk::damageMessage(f)));
    // Whichever program starts next restores once, for both.
    TK_VERIFY_NO_THROW(tk::restoreAtStart(f, monday.addDays(1)));
    QVERIFY(tk::RunNote::uncleanRuns(program.bank()).isEmpty());
    const tk::StartupFinding next = tk::inspectBankAtStart(program.bank());
    QVERIFY(!next.checked);
    QVERIFY(next.report.sound());
}

void TestBankCare::restoreKeepsTheDamagedBankAside()
{
    ProgramDir program(someContent());
    {
        Handle h(program.bank());
        QVERIFY(tk::BankBackups(program.bank()).make(h.db, monday).made);
    }
    // A run that did not end: the bank and its journal as the cut left them
    // (a transaction in the middle, copied while it was open).
    ProgramDir cut(someContent());
    {
        Handle h(cut.bank());
        h.exec("PRAGMA journal_mode = DELETE");
        h.exec("BEGIN");
        h.exec("DELETE FROM 语文 WHERE 标识 < 100");
        h.exec("PRAGMA cache_size = 1"); // let the change reach the file before the commit
        h.exec("INSERT INTO 语文 SELECT * FROM 语文");
        QVERIFY(QFileInfo::exists(cut.bank() + "-journal"));
        QFile::remove(program.bank());
        QVERIFY(QFile::copy(cut.bank(), program.bank()));
        QVERIFY(QFile::copy(cut.bank() + "-journal", program.bank() + "-journal"));
        h.exec("ROLLBACK");
    }
    damage(program.bank(), QStringLiteral("page"));
    const QByteArray damagedBank = fileBytes(program.bank());
    const QByteArray damagedJournal = fileBytes(program.bank() + "-journal");
    leaveUncleanNote(program.bank(), QStringLiteral("itemforge"));

    tk::StartupFinding f;
    f.bankPath = program.bank();
    f.uncleanRuns = tk::RunNote::uncleanRuns(program.bank());
    f.offer = tk::BankBackups(program.bank()).newestGood();
    QVERIFY(f.offer);
    tk::RestoreOutcome outcome;
    TK_VERIFY_NO_THROW(outcome = tk::restoreAtStart(f, monday.addDays(1)));

    // The damaged bank and its journal are kept, as they were, under a name
    // with the time; the journal never reaches the restored file.
    QCOMPARE(outcome.keptAside, QDir(program.data()).filePath(QStringLiteral("tk-damaged-20250318-080000.db")));
    QCOMPARE(fileBytes(outcome.keptAside), damagedBank);
    QCOMPARE(outcome.keptAsideJournal, outcome.keptAside + "-journal");
    QCOMPARE(fileBytes(outcome.keptAsideJournal), damagedJournal);
    QVERIFY(!QFileInfo::exists(program.bank() + "-journal"));
    QVERIFY(!QFileInfo::exists(program.bank() + ".restoring"));
    QVERIFY(tk::RunNote::uncleanRuns(program.bank()).isEmpty());
    QVERIFY2(tk::restoredMessage(outcome).contains(QStringLiteral("2025-03-17 08:00:00")),
             qPrintable(tk::restoredMessage(outcome)));

    // The bank is the backup, and the programs open it as always.
    QCOMPARE(tktest::integrityOf(program.bank()), QStringLiteral("ok"));
    BankContent restored;
    QVERIFY(restored.readFrom(program.bank()));
    QCOMPARE(restored, someContent());
    tk::QuestionBank bank(program.path());
    TK_VERIFY_NO_THROW(QCOMPARE(bank.questionCount(QStringLiteral("语文")), QStringLiteral("300")));
    QVERIFY(!tk::inspectBankAtStart(program.bank()).damaged());
}

void TestBankCare::restoreIsRefused()
{
    ProgramDir program(someContent());
    {
        Handle h(program.bank());
        QVERIFY(tk::BankBackups(program.bank()).make(h.db, monday).made);
        QVERIFY(tk::BankBackups(program.bank()).make(h.db, monday.addSecs(60)).made);
    }
    damage(program.bank(), QStringLiteral("page"));
    const QByteArray before = fileBytes(program.bank());
    const QList<tk::Backup> backups = tk::BankBackups(program.bank()).list();

    const auto refused = [&](const tk::Backup &b, const QString &why) {
        const QStringList files = entries(program.data());
        try {
            tk::restoreBackup(program.bank(), b, monday.addDays(1));
        } catch (const tk::Error &e) {
            QVERIFY2(e.message().contains(why), qPrintable(e.message()));
            QCOMPARE(fileBytes(program.bank()), before);
            QCOMPARE(entries(program.data()), files);
            return;
        }
        QFAIL("restored");
    };
    // While another program has the bank open.
    {
        NoteHolder examrun(program.bank(), QStringLiteral("examrun"));
        refused(backups[0], QStringLiteral("examrun"));
    }
    // From a backup damaged since it was made.
    damage(backups[0].path, QStringLiteral("page"));
    tk::RunNote::clear(tk::RunNote::uncleanRuns(program.bank()));
    refused(backups[0], QStringLiteral("没有通过检查"));
    // The one before still does.
    TK_VERIFY_NO_THROW(QCOMPARE(tk::restoreBackup(program.bank(), backups[1], monday.addDays(1)).from,
            backups[1]));
}

void TestBankCare::restoreKeepsTheBanksMode_data()
{
    QTest::addColumn<int>("mode");
    // The package's shared bank, writable by every user of the computer; a
    // group's; one user's.
    QTest::newRow("0666, the package's") << 0666;
    QTest::newRow("0664") << 0664;
    QTest::newRow("0600") << 0600;
}

void TestBankCare::restoreKeepsTheBanksMode()
{
#ifndef Q_OS_UNIX
    QSKIP("a file's mode is POSIX only");
#else
    QFETCH(int, mode);
    ProgramDir program(someContent(5));
    {
        Handle h(program.bank());
        QVERIFY(tk::BankBackups(program.bank()).make(h.db, monday).made);
    }
    damage(program.bank(), QStringLiteral("page"));
    tktest::setMode(program.bank(), mode_t(mode));
    // Whatever mode this process would give a new file.
    const mode_t mask = ::umask(022);
    const auto restoreMask = qScopeGuard([&] { ::umask(mask); });

    const QList<tk::Backup> backups = tk::BankBackups(program.bank()).list();
    TK_VERIFY_NO_THROW(tk::restoreBackup(program.bank(), backups.first(), monday.addDays(1)));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(program.bank()).constData(), &st), 0);
    QCOMPARE(QString::number(st.st_mode & 07777, 8), QString::number(mode, 8));
    QCOMPARE(tktest::integrityOf(program.bank()), QStringLiteral("ok"));
#endif
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--hold-note") == 0)
        return holdNote(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--probe-note") == 0)
        return probeNote(argv);
    QCoreApplication app(argc, argv);
    TestBankCare test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bankcare.moc"
