// Two real processes on one bank, cell by cell: while both have read, both
// go on reading and every write of either fails at once with "database is
// locked", reported the way each window reports it and changing nothing;
// once the other process has ended the same write goes through; once one
// side has written, the other cannot even read.
//
// The other process is the real examrun or itemforge (copied beside the
// bank, as an installation has it), or the peer that runs the programs'
// connection code from a command line.

#include "editordriver.h"
#include "files/exchange.h"
#include "modal.h"
#include "nothrow.h"
#include "practicedriver.h"
#include "settings/sizesetting.h"
#include "store/questionbank.h"
#include "store/sqlitestatements.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using tktest::BankPeer;
using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::PracticeDriver;
using tktest::Row;
using tktest::TestBank;
using Button = EditorDriver::Button;
using Field = EditorDriver::Field;

namespace {

const QString subject = QStringLiteral("数学");
const QString locked = QStringLiteral("database is locked.");

QList<Row> questions(int count)
{
    QList<Row> rows;
    for (int i = 1; i <= count; ++i)
        rows << Row{ QString::number(i), QStringLiteral("题 %1").arg(i), "A",
                     QStringLiteral("对%1").arg(i), "b", "c", "d" };
    return rows;
}

// Does another process hold a shared lock on the bank? Asked of the file's
// advisory locks without taking one, so the other process is never disturbed.
bool sharedLockHeldElsewhere(const QString &dbPath)
{
    const int fd = ::open(QFile::encodeName(dbPath).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000 + 2; // the engine's shared-lock range
    probe.l_len = 510;
    const bool held = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

// Has the other process read the bank in its first window? Its opening takes
// a passing shared lock too (the engine reads the schema before the locking
// mode is set) and lets it go at once; the lock its first window takes is
// kept. Only a lock held without a break for a whole second is taken as the
// window's.
bool steadySharedLockElsewhere(const QString &dbPath)
{
    QElapsedTimer deadline;
    deadline.start();
    QElapsedTimer held;
    while (deadline.elapsed() < 30000) {
        if (!sharedLockHeldElsewhere(dbPath))
            held.invalidate();
        else if (!held.isValid())
            held.start();
        else if (held.elapsed() >= 1000)
            return true;
        QTest::qWait(20);
    }
    return false;
}

// A real program started from a copy beside the bank; it stays in its first
// window (login or subject chooser), which has read the bank.
class RealProgram
{
public:
    RealProgram(const TestBank &bank, const QString &executable)
    {
        const QString copy = QDir(bank.programDir()).filePath(QFileInfo(executable).fileName());
        if (!QFile::exists(copy) && !QFile::copy(executable, copy))
            qFatal("cannot copy %s", qPrintable(executable));
        m_proc.setProgram(copy);
        m_proc.start();
        if (!m_proc.waitForStarted(10000))
            qFatal("%s did not start", qPrintable(copy));
    }
    ~RealProgram() { end(); }

    void end()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.kill();
        m_proc.waitForFinished(10000);
    }
    bool running() const { return m_proc.state() == QProcess::Running; }

private:
    QProcess m_proc;
};

// The practice client logged in and one answer short of finishing an
// exercise of two questions.
class Client
{
public:
    explicit Client(const TestBank &bank) : m_bank(bank)
    {
        tktest::writeFile(QDir(bank.programDir()).filePath("config.ini"), "[base]\nnum=2\n");
        driver = std::make_unique<PracticeDriver>(bank);
        if (!driver->logIn(subject, QStringLiteral("学生甲")))
            return; // the driver failed the test
        driver->show();
        driver->start();
        driver->chooseRight();
        driver->next();
    }

    // The choice on the last question; true when a leaderboard opened on the
    // stored attempt, its row selected (the driver reads it and closes it).
    bool finish()
    {
        const qsizetype boards = driver->leaderboardsShown().size();
        driver->chooseRight();
        return driver->leaderboardsShown().size() > boards
                && driver->leaderboardsShown().constLast().currentRow >= 1;
    }

    QList<QStringList> results()
    {
        driver->releaseBank(); // the next statement opens it again
        return m_bank.rows(QStringLiteral("SELECT 姓名, 完成数量, 对题, 错题 FROM list"));
    }

    const TestBank &m_bank;
    std::unique_ptr<PracticeDriver> driver;
};

} // namespace

class TestTwoProcesses : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void cleanup() { tktest::cancelPendingModalActions(); }

    void clientCannotStoreWhileToolRuns();
    void toolCannotWriteWhileClientRuns();
    void peerCannotReadAfterAWrite_data();
    void peerCannotReadAfterAWrite();
    void programsCannotReadAfterPeerWrote();
    void toolCannotDeleteWhileClientRuns_data();
    void toolCannotDeleteWhileClientRuns();
};

void TestTwoProcesses::clientCannotStoreWhileToolRuns()
{
    TestBank bank;
    bank.addSubject(subject, questions(2));
    BoxRecorder boxes;
    Client c(bank);

    RealProgram itemforge(bank, QStringLiteral(TK_ITEMFORGE));
    QVERIFY(steadySharedLockElsewhere(bank.dbPath()));

    // Both have read: the finished exercise cannot be stored.
    const QString before = bank.dump();
    // The student is told why, with the numbers, and sees the board all the
    // same (its results readable: both programs only read).
    QVERIFY(!c.finish());
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("原因：database is locked\n")),
             qPrintable(boxes.texts().first()));
    QCOMPARE(c.driver->leaderboardsShown().size(), 1);
    QCOMPARE(c.results(), QList<QStringList>());
    QCOMPARE(bank.dump(), before);
    // The client still reads.
    QCOMPARE(c.driver->bank().questionIds(subject).toStringList(), (QStringList{ "1", "2" }));
    QVERIFY(itemforge.running());

    // The tool ends: the same choice stores the result and shows the board.
    itemforge.end();
    boxes.clear();
    QVERIFY(c.finish());
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(c.results(), (QList<QStringList>{ { "学生甲", "2", "3", "0" } }));
}

void TestTwoProcesses::toolCannotWriteWhileClientRuns()
{
    TestBank bank;
    bank.addSubject(subject, questions(2));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.csv"));
    tktest::writeFile(file, tk::exchange::encode({ QStringLiteral("标识|题目|标准答案|A|B|C|D"),
                                                   "3|q3|A|a|b|c|d", "4|q4|B|a|b|c|d",
                                                   "5|q5|C|a|b|c|d" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QCOMPARE(e.listedQuestions().size(), 2);

    RealProgram examrun(bank, QStringLiteral(TK_EXAMRUN));
    QVERIFY(steadySharedLockElsewhere(bank.dbPath()));
    const QString before = bank.dump();

    // Reading goes on.
    e.showQuestion("1");
    QCOMPARE(e.field(Field::A), QStringLiteral("对1"));
    QVERIFY(boxes.boxes.isEmpty());

    // A save keeps the old row, and "保 存" stays for another try.
    e.modifyQuestion();
    e.setField(Field::A, QStringLiteral("改"));
    e.saveQuestion();
    QCOMPARE(boxes.texts(), QStringList{ locked });
    QVERIFY(e.isEnabled(Button::Save));

    // An import reports every line.
    boxes.clear();
    e.importFile(file);
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入了 0 行，跳过 3 行：\n"
                                                        "第 2 行：database is locked\n"
                                                        "第 3 行：database is locked\n"
                                                        "第 4 行：database is locked") });
    // A new subject cannot be made.
    QCOMPARE([&] {
        try {
            e.bank().createSubject(QStringLiteral("新"));
        } catch (const tk::Error &err) {
            return err.message();
        }
        return QString();
    }(), QStringLiteral("database is locked"));
    QCOMPARE(e.storedQuestions(subject), questions(2));
    QCOMPARE(bank.dump(), before);
    QVERIFY(examrun.running());

    // The client ends: the same save and the same import go through.
    examrun.end();
    boxes.clear();
    e.saveQuestion();
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(!e.isEnabled(Button::Save));
    e.importFile(file);
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    TK_VERIFY_NO_THROW(e.bank().createSubject(QStringLiteral("新")));
    QList<Row> expected = questions(2);
    expected.removeFirst();
    expected << Row{ "1", "题 1", "A", "改", "b", "c", "d" } << Row{ "3", "q3", "A", "a", "b", "c", "d" }
             << Row{ "4", "q4", "B", "a", "b", "c", "d" } << Row{ "5", "q5", "C", "a", "b", "c", "d" };
    QCOMPARE(e.storedQuestions(subject), expected);
}

void TestTwoProcesses::peerCannotReadAfterAWrite_data()
{
    QTest::addColumn<bool>("tool"); // which program writes: the tool or the client
    QTest::newRow("the tool saved a question") << true;
    QTest::newRow("the client stored a result") << false;
}

void TestTwoProcesses::peerCannotReadAfterAWrite()
{
    QFETCH(bool, tool);
    TestBank bank;
    bank.addSubject(subject, questions(2));
    BoxRecorder boxes;
    std::unique_ptr<EditorDriver> editor;
    std::unique_ptr<Client> client;
    if (tool) {
        editor = std::make_unique<EditorDriver>(bank, boxes);
        QVERIFY(editor->open(subject));
        editor->showQuestion("2");
        editor->modifyQuestion();
        editor->saveQuestion();
    } else {
        client = std::make_unique<Client>(bank);
        QVERIFY(client->finish());
    }
    QCOMPARE(boxes.texts(), QStringList());

    {
        BankPeer peer(bank.dbPath());
        for (const QString &command :
             { QStringLiteral("read SELECT * FROM sqlite_master"),
               QStringLiteral("read SELECT * FROM ") + tk::quoted(subject),
               QStringLiteral("exec ") + tk::sql::insertResult("p", "1", "1", "0", "00:00:01") }) {
            const QString reply = peer.command(command);
            QVERIFY2(reply.startsWith("error ") && reply.endsWith("database is locked"), qPrintable(reply));
            QVERIFY2(reply.section(' ', 1, 1).toInt() < 300, qPrintable(reply));
        }
    }
    // The writer goes on with its own work meanwhile.
    if (tool) {
        editor->showQuestion("1");
        QCOMPARE(editor->field(Field::A), QStringLiteral("对1"));
    } else {
        QVERIFY(client->finish());
    }
    QCOMPARE(boxes.texts(), QStringList());

    // The writer ends: the other reads again.
    editor.reset();
    client.reset();
    BankPeer peer(bank.dbPath());
    const QString reply = peer.command(QStringLiteral("read SELECT * FROM ") + tk::quoted(subject));
    QVERIFY2(reply.startsWith("ok 2 "), qPrintable(reply));
}

void TestTwoProcesses::programsCannotReadAfterPeerWrote()
{
    TestBank bank;
    bank.addSubject(subject, questions(2));
    bank.addResult(QStringLiteral("旧"), 2, 2, 0, QStringLiteral("00:00:05"));
    auto peer = std::make_unique<BankPeer>(bank.dbPath());
    const QString wrote = peer->command(QStringLiteral("exec ")
                                        + tk::sql::insertResult("p", "1", "1", "0", "00:00:01"));
    QVERIFY2(wrote.startsWith("ok "), qPrintable(wrote));

    // Both programs' first windows start and fill nothing: the error is shown.
    BoxRecorder boxes;
    PracticeDriver client(bank);
    client.newLogin();
    QVERIFY(boxes.texts().contains(locked));
    QCOMPARE(client.offeredSubjects(), QStringList());
    QCOMPARE(client.offeredNames(), QStringList());
    boxes.clear();
    EditorDriver tool(bank, boxes);
    tool.showChooser();
    QVERIFY(boxes.texts().contains(locked));
    QCOMPARE(tool.listedSubjects(), QStringList());

    // The writer ends: the next statement of each reads what it wrote.
    peer.reset();
    TK_VERIFY_NO_THROW(QCOMPARE(client.bank().studentNames(), (QStringList{ "旧", "p" })));
    TK_VERIFY_NO_THROW(QCOMPARE(tool.bank().subjects(), QStringList{ subject }));
}

void TestTwoProcesses::toolCannotDeleteWhileClientRuns_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("clear results") << "clear";
    QTest::newRow("delete a question") << "question";
    QTest::newRow("delete the open subject") << "subject";
    QTest::newRow("delete a subject in the chooser") << "chooser";
}

void TestTwoProcesses::toolCannotDeleteWhileClientRuns()
{
    QFETCH(QString, what);
    const QString other = QStringLiteral("语文");
    TestBank bank;
    bank.addSubject(subject, questions(3));
    bank.addSubject(other, questions(1));
    bank.addResult(QStringLiteral("学生甲"), 3, 3, 1, QStringLiteral("00:01:00"));
    bank.addResult(QStringLiteral("学生乙"), 3, 3, 0, QStringLiteral("00:02:00"));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    QCOMPARE(e.shownResults().size(), 2);
    e.showQuestion("2");

    RealProgram examrun(bank, QStringLiteral(TK_EXAMRUN));
    QVERIFY(steadySharedLockElsewhere(bank.dbPath()));
    const QString before = bank.dump();

    // Each is confirmed, then refused at once with the engine's message;
    // the windows stay as they were.
    auto attempt = [&] {
        boxes.clear();
        boxes.answers = { true };
        bool chooserShown = false;
        if (what == QLatin1String("clear")) {
            e.clearResults();
        } else if (what == QLatin1String("question")) {
            e.deleteQuestion();
        } else if (what == QLatin1String("subject")) {
            chooserShown = e.deleteSubject([](SubjectChooserDialog &chooser) { chooser.close(); });
        } else {
            e.showChooser();
            e.pickSubject(1);
            e.deleteSubjectInChooser();
        }
        return !chooserShown;
    };
    QVERIFY(attempt());
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Question);
    QCOMPARE(boxes.boxes.at(1).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(1).text, locked);
    QCOMPARE(e.shownResults().size(), 2);
    QCOMPARE(e.listedQuestions(), (QStringList{ "1", "2", "3" }));
    QCOMPARE(e.field(Field::Identifier), QStringLiteral("2"));
    QCOMPARE(e.window().subject(), subject);
    if (what == QLatin1String("chooser"))
        QCOMPARE(e.listedSubjects(), (QStringList{ subject, other }));
    e.releaseBank(); // its failed write may have left it holding the file
    QCOMPARE(bank.dump(), before);
    QVERIFY(examrun.running());

    // The client ends: the same command goes through.
    examrun.end();
    if (what == QLatin1String("subject")) {
        QVERIFY(!attempt()); // the chooser asked for the next subject
    } else {
        QVERIFY(attempt());
    }
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Question);
    e.releaseBank();
    if (what == QLatin1String("clear"))
        QCOMPARE(bank.rows("SELECT count(*) FROM list").at(0).at(0), "0");
    else if (what == QLatin1String("question"))
        QCOMPARE(bank.rows("SELECT 标识 FROM 数学").size(), 2);
    else
        QCOMPARE(bank.rows("SELECT name FROM sqlite_master").size(), 3);
}

QTEST_MAIN(TestTwoProcesses)
#include "tst_twoprocesses.moc"
