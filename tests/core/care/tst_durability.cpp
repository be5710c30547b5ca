// The order in which the care of the bank puts its files on the disk, read
// from the system calls of real runs. A rename survives a power cut only
// once its folder is synced, and a file renamed into its name is whole after
// the cut only when its bytes were synced before the rename: a backup, the
// note of a run and a restored bank are each written under a name of their
// own, synced, renamed, and then their folder synced.
//
// Each case runs this suite's own program with one piece of work (a backup
// made through the programs' bank, a run's note, a restore, the folder sync
// alone) under strace, which records every write, sync and rename with the
// file it went to; the case then checks their order.

#include "bankcontent.h"
#include "care/bankbackups.h"
#include "care/filesync.h"
#include "care/runnote.h"
#include "errors.h"
#include "nothrow.h"
#include "store/questionbank.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <optional>

using tktest::BankContent;

namespace {

const QDateTime monday = QDateTime(QDate(2025, 3, 17), QTime(8, 0, 0));

QString bankIn(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("data/tk.db"));
}

// ---- the work, in the program strace runs: "--work KIND PROGRAMDIR"

int work(const QString &kind, const QString &programDir)
{
    const QString bank = bankIn(programDir);
    try {
        if (kind == QLatin1String("backup")) {
            tk::QuestionBank questions(programDir);
            const tk::BackupOutcome made = questions.makeBackup(monday);
            if (made.failed()) {
                std::fprintf(stderr, "%s\n", qPrintable(made.failure));
                return 1;
            }
        } else if (kind == QLatin1String("note")) {
            tk::RunNote note(bank, QStringLiteral("itemforge"));
            if (!note.isLeft()) {
                std::fprintf(stderr, "%s\n", qPrintable(note.failure()));
                return 1;
            }
            note.endCleanly();
        } else if (kind == QLatin1String("restore")) {
            const QList<tk::Backup> backups = tk::BankBackups(bank).list();
            if (backups.isEmpty())
                return 1;
            tk::restoreBackup(bank, backups.first(), monday.addDays(1));
        } else if (kind == QLatin1String("sync")) {
            tk::syncFolder(QDir(programDir).filePath(QStringLiteral("data")));
        } else {
            return 2;
        }
    } catch (const tk::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// ---- what strace recorded

struct Call
{
    QString name;   // "pwrite64", "fsync", "rename" ...
    QString file;   // the file written or synced, the rename's source
    QString target; // the rename's new name
};

bool isWrite(const Call &c)
{
    return c.name.startsWith(QLatin1String("write")) || c.name.startsWith(QLatin1String("pwrite"));
}

bool isSync(const Call &c)
{
    return c.name == QLatin1String("fsync") || c.name == QLatin1String("fdatasync");
}

bool isRename(const Call &c)
{
    return c.name.startsWith(QLatin1String("rename"));
}

// The calls that succeeded, in the order they ended. strace -f writes a call
// a thread is in the middle of as "<unfinished ...>" and its end as
// "<... name resumed>"; -y writes a descriptor with its file (5</path>,
// AT_FDCWD</path>).
QList<Call> readTrace(const QByteArray &log)
{
    static const QRegularExpression line(QStringLiteral("^(\\d+) +(.*)$"));
    static const QRegularExpression resumed(QStringLiteral("^<\\.\\.\\. (\\w+) resumed>(.*)$"));
    static const QRegularExpression onFile(QStringLiteral("^(\\w+)\\(\\d+<([^>]*)>"));
    static const QRegularExpression rename(QStringLiteral(
            "^(rename|renameat|renameat2)\\((?:(?:AT_FDCWD|\\d+)(?:<[^>]*>)?, )?\"([^\"]*)\", "
            "(?:(?:AT_FDCWD|\\d+)(?:<[^>]*>)?, )?\"([^\"]*)\""));
    static const QRegularExpression result(QStringLiteral("\\) += (-?\\d+)"));
    QHash<QString, QString> pending; // by thread: the start of an unfinished call
    QList<Call> calls;
    for (const QByteArray &raw : log.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(raw));
        if (!m.hasMatch())
            continue;
        const QString thread = m.captured(1);
        QString text = m.captured(2);
        if (text.endsWith(QLatin1String("<unfinished ...>"))) {
            pending.insert(thread, text.chopped(16));
            continue;
        }
        if (const QRegularExpressionMatch r = resumed.match(text); r.hasMatch())
            text = pending.take(thread) + r.captured(2);
        const QRegularExpressionMatch done = result.match(text);
        if (!done.hasMatch() || done.captured(1).startsWith(u'-'))
            continue;
        if (const QRegularExpressionMatch r = rename.match(text); r.hasMatch()) {
            calls.append({ r.captured(1), r.captured(2), r.captured(3) });
            continue;
        }
        if (const QRegularExpressionMatch f = onFile.match(text); f.hasMatch())
            calls.append({ f.captured(1), f.captured(2), QString() });
    }
    return calls;
}

// Runs the work under strace; the calls it made, or nothing when it could
// not run (the test has failed then).
std::optional<QList<Call>> traced(const QString &kind, const QString &programDir)
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty()) {
        QTest::qFail("strace is missing (scripts/deps.sh test installs it)", __FILE__, __LINE__);
        return std::nullopt;
    }
    const QString log = QDir(programDir).filePath(QStringLiteral("strace.log"));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The leak check stops the process with ptrace at its end, which a
    // traced process cannot.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(strace, { QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-y"),
                      QStringLiteral("-e"),
                      QStringLiteral("trace=write,writev,pwrite64,pwritev,pwritev2,fsync,fdatasync,"
                                     "rename,renameat,renameat2"),
                      QStringLiteral("-o"), log, QCoreApplication::applicationFilePath(),
                      QStringLiteral("--work"), kind, programDir });
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        QTest::qFail(qPrintable(QStringLiteral("the traced %1 did not run: %2")
                                        .arg(kind, QString::fromLocal8Bit(p.readAllStandardError()))),
                     __FILE__, __LINE__);
        return std::nullopt;
    }
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) {
        QTest::qFail("strace wrote no log", __FILE__, __LINE__);
        return std::nullopt;
    }
    return readTrace(f.readAll());
}

// The calls on files under a folder as text, for a failure's message; a run
// of the same call on the same file once, with its count.
QString listed(const QList<Call> &calls, const QString &under)
{
    QStringList out;
    QString last;
    int repeated = 0;
    const auto flush = [&] {
        if (!last.isEmpty())
            out << (repeated > 1 ? QStringLiteral("%1 (%2 times)").arg(last).arg(repeated) : last);
    };
    for (const Call &c : calls) {
        if (!c.file.startsWith(under))
            continue;
        const QString text = c.name + QLatin1Char(' ') + QDir(under).relativeFilePath(c.file)
                + (c.target.isEmpty() ? QString() : QStringLiteral(" -> ") + QDir(under).relativeFilePath(c.target));
        if (text == last) {
            ++repeated;
            continue;
        }
        flush();
        last = text;
        repeated = 1;
    }
    flush();
    return out.join(QStringLiteral("; "));
}

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void writtenSyncedRenamedFolderSynced_data();
    void writtenSyncedRenamedFolderSynced();
    void folderSyncSyncsTheFolder();

private:
    void prepare(const QString &programDir);
};

void TestDurability::initTestCase()
{
#ifndef Q_OS_LINUX
    QSKIP("the system calls are read with strace, which is Linux's");
#endif
}

void TestDurability::prepare(const QString &programDir)
{
    QVERIFY(QDir(programDir).mkpath(QStringLiteral("data")));
    BankContent content;
    content.subjects.insert(QStringLiteral("语文"), BankContent::numberedQuestions(1, 200));
    content.results << QStringList{ QStringLiteral("张三"), QStringLiteral("30"), QStringLiteral("28"),
                                    QStringLiteral("2"), QStringLiteral("00:10:05") };
    content.writeTo(bankIn(programDir));
}

void TestDurability::writtenSyncedRenamedFolderSynced_data()
{
    // The work, the file it writes under a name of its own, the name that
    // file is renamed to, and the folder both are in (relative to the
    // program folder; an empty name part: any file of that ending there).
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("renamedTo");
    QTest::addColumn<QString>("folder");
    QTest::newRow("a backup") << "backup" << "data/backup/tk-20250317-080000.db.partial"
                              << "data/backup/tk-20250317-080000.db" << "data/backup";
    QTest::newRow("a run's note") << "note" << ".note.tmp" << ".note" << "data/running";
    QTest::newRow("a restore") << "restore" << "data/tk.db.restoring" << "data/tk.db" << "data";
}

void TestDurability::writtenSyncedRenamedFolderSynced()
{
    QFETCH(QString, kind);
    QFETCH(QString, written);
    QFETCH(QString, renamedTo);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    prepare(dir.path());
    if (kind == QLatin1String("restore")) {
        tk::QuestionBank questions(dir.path());
        tk::BackupOutcome made;
        TK_VERIFY_NO_THROW(made = questions.makeBackup(monday));
        QVERIFY2(!made.failed(), qPrintable(made.failure));
    }
    const QString folderPath = QDir(dir.path()).filePath(folder);
    const auto matches = [&](const QString &path, const QString &name) {
        if (name.startsWith(u'.')) // a note: its name has the run's time and number
            return QFileInfo(path).absolutePath() == folderPath && path.endsWith(name);
        return path == QDir(dir.path()).filePath(name);
    };

    std::optional<QList<Call>> calls = traced(kind, dir.path());
    if (!calls)
        return;
    const QString all = listed(*calls, dir.path());

    // The rename into the name.
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < calls->size(); ++i)
        if (isRename(calls->at(i)) && matches(calls->at(i).file, written) && matches(calls->at(i).target, renamedTo))
            renamed = i;
    QVERIFY2(renamed >= 0, qPrintable(QStringLiteral("no rename into %1: %2").arg(renamedTo, all)));
    const QString file = calls->at(renamed).file;

    // Before it: the file's last write, then a sync of the file.
    qsizetype lastWrite = -1, syncAfterWrite = -1;
    for (qsizetype i = 0; i < renamed; ++i) {
        const Call &c = calls->at(i);
        if (c.file != file)
            continue;
        if (isWrite(c)) {
            lastWrite = i;
            syncAfterWrite = -1;
        } else if (isSync(c) && lastWrite >= 0 && syncAfterWrite < 0) {
            syncAfterWrite = i;
        }
    }
    QVERIFY2(lastWrite >= 0, qPrintable(QStringLiteral("%1 was never written: %2").arg(file, all)));
    QVERIFY2(syncAfterWrite >= 0,
             qPrintable(QStringLiteral("%1 was renamed without a sync after its last write: %2").arg(file, all)));

    // After it: the folder synced.
    bool folderSynced = false;
    for (qsizetype i = renamed + 1; i < calls->size(); ++i)
        if (isSync(calls->at(i)) && calls->at(i).file == folderPath)
            folderSynced = true;
    QVERIFY2(folderSynced, qPrintable(QStringLiteral("%1 was not synced after the rename: %2").arg(folder, all)));
}

void TestDurability::folderSyncSyncsTheFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    prepare(dir.path());
    std::optional<QList<Call>> calls = traced(QStringLiteral("sync"), dir.path());
    if (!calls)
        return;
    const QString data = QDir(dir.path()).filePath(QStringLiteral("data"));
    QStringList synced;
    for (const Call &c : *calls)
        if (isSync(c))
            synced << c.file;
    QCOMPARE(synced, QStringList{ data });
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--work") == 0)
        return work(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QCoreApplication app(argc, argv);
    TestDurability test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_durability.moc"
