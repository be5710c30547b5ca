// Both real programs on a bank whose last run did not end: the note that run
// left behind is one of a real program killed at its first window. A sound
// bank is used as it is; a damaged one is never used: the box names the
// damage and the newest backup that passes the check, No ends the program
// with every file as it was, Yes keeps the damaged file aside and the program
// goes on with the restored bank. Also examrun's backup of the day, and
// mkbank --restore from the command line.
//
// The boxes are read from Qt's accessibility log, which names every window
// and label as it appears; they are answered with real key presses on an X
// server of the test's own (Xvfb and xdotool), Enter for Yes and Esc for No.

#include "care/bankbackups.h"
#include "care/runnote.h"
#include "nothrow.h"
#include "programrun.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using tktest::ProgramRun;
using tktest::XServer;

namespace {

const QString promptTitle = QStringLiteral("提 示");

QString firstWindowOf(const QString &program)
{
    return program.endsWith(QLatin1String("examrun")) ? QStringLiteral("学生登录")
                                                      : QStringLiteral("选择题库");
}

// Every file under a folder with its bytes, by relative path.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), tktest::readFile(path));
    }
    return files;
}

// Overwrites the first half of a page (pageIndex from 0, pages of 4096
// bytes), its header included, with a byte that is no page type.
void damagePage(const QString &path, int pageIndex)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    QVERIFY2(f.size() >= (pageIndex + 1) * pageSize, qPrintable(path));
    f.seek(pageIndex * pageSize);
    f.write(QByteArray(pageSize / 2, '\x5a'));
}

QString timeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString noteFolder(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("data/running"));
}

QStringList notes(const QString &programDir)
{
    return QDir(noteFolder(programDir)).entryList(QDir::Files);
}

} // namespace

class TestUncleanEnd : public QObject
{
    Q_OBJECT

private slots:
    void soundBankAfterUncleanEnd_data();
    void soundBankAfterUncleanEnd();
    void damagedBankOffersTheNewestGoodBackup_data();
    void damagedBankOffersTheNewestGoodBackup();
    void cleanEndRemovesTheNote();
    void examrunBacksUpOnceADay();
    void failedDailyBackupIsSaidAndTheProgramGoesOn();
    void mkbankRestore();

private:
    // A program folder with the demo bank and the note of a real run of the
    // program killed at its first window.
    void leaveUncleanRun(const QString &programDir, const QString &program);
};

void TestUncleanEnd::leaveUncleanRun(const QString &programDir, const QString &program)
{
    QVERIFY(QDir().mkpath(programDir + "/data"));
    if (!QFile::exists(programDir + "/data/tk.db"))
        QCOMPARE(QProcess::execute(TK_MKBANK, { "--demo", programDir + "/data/tk.db" }), 0);
    ProgramRun run(programDir, program);
    QCOMPARE(run.waitForWindow(1), firstWindowOf(program));
    QCOMPARE(notes(programDir).size(), 1);
    run.kill();
    QCOMPARE(notes(programDir).size(), 1);
    QCOMPARE(tk::RunNote::uncleanRuns(programDir + "/data/tk.db").size(), 1);
}

void TestUncleanEnd::soundBankAfterUncleanEnd_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("examrun") << QStringLiteral(TK_EXAMRUN);
    QTest::newRow("itemforge") << QStringLiteral(TK_ITEMFORGE);
}

void TestUncleanEnd::soundBankAfterUncleanEnd()
{
    QFETCH(QString, program);
    QTemporaryDir dir;
    leaveUncleanRun(dir.path(), program);
    if (QTest::currentTestFailed())
        return;
    const QString killedNote = notes(dir.path()).constFirst();
    const QByteArray bank = tktest::readFile(dir.filePath("data/tk.db"));

    // The whole bank is checked, found sound and used: the first window
    // comes with no box before it, the killed run's note is gone and the
    // new run keeps one of its own.
    ProgramRun run(dir.path(), program);
    QCOMPARE(run.waitForWindow(1), firstWindowOf(program));
    QCOMPARE(run.windows(), QStringList{ firstWindowOf(program) });
    const QStringList now = notes(dir.path());
    QCOMPARE(now.size(), 1);
    QVERIFY(now.constFirst() != killedNote);
    QVERIFY(tk::RunNote::uncleanRuns(dir.filePath("data/tk.db")).isEmpty());
    run.kill();
    QCOMPARE(tktest::readFile(dir.filePath("data/tk.db")), bank);
}

void TestUncleanEnd::damagedBankOffersTheNewestGoodBackup_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("restore");
    QTest::newRow("examrun, No") << QStringLiteral(TK_EXAMRUN) << false;
    QTest::newRow("examrun, Yes") << QStringLiteral(TK_EXAMRUN) << true;
    QTest::newRow("itemforge, No") << QStringLiteral(TK_ITEMFORGE) << false;
    QTest::newRow("itemforge, Yes") << QStringLiteral(TK_ITEMFORGE) << true;
}

void TestUncleanEnd::damagedBankOffersTheNewestGoodBackup()
{
    QFETCH(QString, program);
    QFETCH(bool, restore);
    XServer x;
    QVERIFY2(x.failure().isEmpty(), qPrintable(x.failure()));
    if (x.display().isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/deps.sh test installs them)");

    QTemporaryDir dir;
    leaveUncleanRun(dir.path(), program);
    if (QTest::currentTestFailed())
        return;
    const QString bankPath = dir.filePath("data/tk.db");

    // Two backups of days before, each of a different bank, so that the
    // restored bank shows which one came back.
    tk::BankBackups backups(bankPath);
    for (const tk::Backup &b : backups.list())
        QVERIFY(QFile::remove(b.path));
    const QDateTime older = QDateTime::currentDateTime().addDays(-2).addSecs(-17);
    const QDateTime newer = QDateTime::currentDateTime().addDays(-1);
    {
        tk::QuestionBank bank(dir.path());
        TK_VERIFY_NO_THROW(bank.createSubject(QStringLiteral("备份科目")));
        QVERIFY(!bank.makeBackup(older).failed());
        TK_VERIFY_NO_THROW(bank.createSubject(QStringLiteral("较新科目")));
        QVERIFY(!bank.makeBackup(newer).failed());
    }
    QCOMPARE(backups.list().size(), 2);
    const QString olderPath = backups.list().at(1).path;
    damagePage(backups.list().at(0).path, 1);
    // The bank: a page of the catalogue is sound, one of the demo subject's
    // pages is not.
    damagePage(bankPath, 3);
    const QMap<QString, QByteArray> before = filesUnder(dir.filePath("data"));

    ProgramRun run(dir.path(), program, x.display());
    const QString box = run.waitForWindow(1);
    QVERIFY2(box.startsWith(promptTitle + ": "), qPrintable(box + run.output()));
    // What is wrong, the run that did not end, the backup offered by its
    // time, and the newer one that is damaged too.
    QVERIFY2(box.contains(QDir::toNativeSeparators(bankPath)), qPrintable(box));
    QVERIFY2(box.contains(QFileInfo(program).fileName() + QStringLiteral("（用户 ")), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("要恢复 %1 的备份吗").arg(timeText(older))), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("较新的备份 %1 也已损坏").arg(timeText(newer))), qPrintable(box));

    if (!restore) {
        QVERIFY(run.pressIn(promptTitle, QStringLiteral("Escape")));
        QCOMPARE(run.exitCode(), 1);
        QCOMPARE(run.windows().size(), 1);
        QCOMPARE(filesUnder(dir.filePath("data")), before);
        return;
    }

    QVERIFY(run.pressIn(promptTitle, QStringLiteral("Return")));
    const QString restored = run.waitForWindow(2);
    QVERIFY2(restored.startsWith(promptTitle + QStringLiteral(": 已恢复 ") + timeText(older)),
             qPrintable(restored + run.output()));
    QVERIFY(run.pressIn(promptTitle, QStringLiteral("Return")));
    QCOMPARE(run.waitForWindow(3), firstWindowOf(program));
    run.kill();

    // The damaged bank is kept aside byte for byte; the bank is a copy of
    // the older backup; every other file is as it was, but the notes: the
    // killed run's is gone, the one the last run left (killed too) is there.
    const QMap<QString, QByteArray> after = filesUnder(dir.filePath("data"));
    QStringList aside;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.key().startsWith(QLatin1String("tk-damaged-")))
            aside << it.key();
    QCOMPARE(aside.size(), 1);
    QVERIFY(aside.constFirst().endsWith(QLatin1String(".db")));
    QCOMPARE(after.value(aside.constFirst()), before.value("tk.db"));
    QCOMPARE(after.value("tk.db"), tktest::readFile(olderPath));
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (it.key() != QLatin1String("tk.db") && !it.key().startsWith(QLatin1String("running/")))
            QCOMPARE(after.value(it.key()), it.value());
    tk::QuestionBank bank(dir.path());
    TK_VERIFY_NO_THROW(QVERIFY(bank.subjects().contains(QStringLiteral("备份科目"))));
    TK_VERIFY_NO_THROW(QVERIFY(!bank.subjects().contains(QStringLiteral("较新科目"))));
    QVERIFY(bank.check(tk::CheckDepth::Full).sound());
}

void TestUncleanEnd::cleanEndRemovesTheNote()
{
    XServer x(true);
    QVERIFY2(x.failure().isEmpty(), qPrintable(x.failure()));
    if (x.display().isEmpty())
        QSKIP("needs Xvfb, openbox and xdotool (scripts/deps.sh test installs them)");
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    QCOMPARE(QProcess::execute(TK_MKBANK, { "--demo", dir.filePath("data/tk.db") }), 0);

    // itemforge's chooser closed from its title bar: the program ends
    // normally, and its note goes.
    ProgramRun run(dir.path(), TK_ITEMFORGE, x.display());
    QCOMPARE(run.waitForWindow(1), QStringLiteral("选择题库"));
    QCOMPARE(notes(dir.path()).size(), 1);
    QVERIFY(run.pressIn(QStringLiteral("选择题库"), QStringLiteral("alt+F4"), true));
    QCOMPARE(run.exitCode(), 0);
    QCOMPARE(notes(dir.path()), QStringList());
}

void TestUncleanEnd::examrunBacksUpOnceADay()
{
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    QCOMPARE(QProcess::execute(TK_MKBANK, { "--demo", dir.filePath("data/tk.db") }), 0);
    const QString bankPath = dir.filePath("data/tk.db");
    tk::BankBackups backups(bankPath);

    // A backup of yesterday does not count for today.
    {
        tk::QuestionBank bank(dir.path());
        QVERIFY(!bank.makeBackup(QDateTime::currentDateTime().addDays(-1)).failed());
    }
    QCOMPARE(backups.list().size(), 1);
    for (int start = 1; start <= 2; ++start) {
        ProgramRun run(dir.path(), TK_EXAMRUN);
        QCOMPARE(run.waitForWindow(1), QStringLiteral("学生登录"));
        run.kill();
        const QList<tk::Backup> now = backups.list();
        // The first start of the day makes one, the second none.
        QCOMPARE(now.size(), 2);
        QCOMPARE(now.constFirst().time.date(), QDate::currentDate());
        QVERIFY(tk::checkBackupFile(now.constFirst().path).sound());
    }
}

void TestUncleanEnd::failedDailyBackupIsSaidAndTheProgramGoesOn()
{
    XServer x;
    QVERIFY2(x.failure().isEmpty(), qPrintable(x.failure()));
    if (x.display().isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/deps.sh test installs them)");
    QTemporaryDir dir;
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    QCOMPARE(QProcess::execute(TK_MKBANK, { "--demo", dir.filePath("data/tk.db") }), 0);
    // The backup folder's name is taken by a file.
    tktest::writeFile(dir.filePath("data/backup"), "not a folder");

    ProgramRun run(dir.path(), TK_EXAMRUN, x.display());
    const QString box = run.waitForWindow(1);
    QVERIFY2(box.startsWith(promptTitle + ": "), qPrintable(box + run.output()));
    QVERIFY2(box.contains(QDir::toNativeSeparators(dir.filePath("data/backup"))), qPrintable(box));
    QVERIFY(run.pressIn(promptTitle, QStringLiteral("Return")));
    QCOMPARE(run.waitForWindow(2), QStringLiteral("学生登录"));
    QCOMPARE(tktest::readFile(dir.filePath("data/backup")), QByteArray("not a folder"));
}

void TestUncleanEnd::mkbankRestore()
{
    QTemporaryDir dir;
    const QString bankPath = dir.filePath("data/tk.db");
    QCOMPARE(QProcess::execute(TK_MKBANK, { "--demo", bankPath }), 0);
    tk::BankBackups backups(bankPath);

    // No backup: nothing to restore, nothing changed.
    QProcess p;
    p.start(TK_MKBANK, { "--restore", bankPath });
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("passes the check"));

    const QDateTime older = QDateTime::currentDateTime().addSecs(-7200);
    const QDateTime newer = QDateTime::currentDateTime().addSecs(-3600);
    {
        tk::QuestionBank bank(dir.path());
        QVERIFY(!bank.makeBackup(older).failed());
        TK_VERIFY_NO_THROW(bank.createSubject(QStringLiteral("新科目")));
        QVERIFY(!bank.makeBackup(newer).failed());
    }
    const QString olderPath = backups.list().at(1).path;
    const QString newerPath = backups.list().at(0).path;
    damagePage(newerPath, 1);
    damagePage(bankPath, 3);
    const QByteArray damaged = tktest::readFile(bankPath);

    // While a program has the bank open the restore is refused.
    {
        ProgramRun run(dir.path(), TK_ITEMFORGE);
        // Without a note of an unclean end only the catalogue is read, which
        // is sound: the program comes to its first window, its note live.
        QVERIFY(!run.waitForWindow(1).isEmpty());
        p.start(TK_MKBANK, { "--restore", bankPath });
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("itemforge 正在使用题库")));
        QCOMPARE(tktest::readFile(bankPath), damaged);
    }

    // The newest backup is damaged: it is skipped and said, the older one
    // restored, the damaged bank kept aside.
    p.start(TK_MKBANK, { "--restore", bankPath });
    QVERIFY(p.waitForFinished(20000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(err.contains("skipped " + QDir::toNativeSeparators(newerPath)), qPrintable(err));
    QVERIFY2(out.startsWith("restored the backup of " + timeText(older)), qPrintable(out));
    QCOMPARE(tktest::readFile(bankPath), tktest::readFile(olderPath));
    QStringList aside = QDir(dir.filePath("data")).entryList({ "tk-damaged-*.db" }, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(tktest::readFile(dir.filePath("data/" + aside.constFirst())), damaged);
    QVERIFY(out.contains(QDir::toNativeSeparators(dir.filePath("data/" + aside.constFirst()))));

    // --from a file of the teacher's own: the restored bank is that copy,
    // the one it replaces kept aside too.
    const QString own = dir.filePath("my copy.db");
    QVERIFY(QFile::copy(olderPath, own));
    {
        tk::QuestionBank bank(dir.path());
        TK_VERIFY_NO_THROW(bank.createSubject(QStringLiteral("之后的科目")));
    }
    const QByteArray replaced = tktest::readFile(bankPath);
    p.start(TK_MKBANK, { "--restore", "--from", own, bankPath });
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(tktest::readFile(bankPath), tktest::readFile(own));
    aside = QDir(dir.filePath("data")).entryList({ "tk-damaged-*.db" }, QDir::Files);
    QCOMPARE(aside.size(), 2);
    QVERIFY(tktest::readFile(dir.filePath("data/" + aside.at(0))) == replaced
            || tktest::readFile(dir.filePath("data/" + aside.at(1))) == replaced);

    // --from a damaged file: refused, nothing changed.
    const QByteArray now = tktest::readFile(bankPath);
    p.start(TK_MKBANK, { "--restore", "--from", newerPath, bankPath });
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitCode(), 1);
    QCOMPARE(tktest::readFile(bankPath), now);
    QCOMPARE(QDir(dir.filePath("data")).entryList({ "tk-damaged-*.db" }, QDir::Files).size(), 2);
}

QTEST_GUILESS_MAIN(TestUncleanEnd)
#include "tst_uncleanend.moc"
