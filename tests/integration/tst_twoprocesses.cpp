// Two real processes on one bank, cell by cell: while both have read, both
// go on reading and every write of either fails at once with "database is
// locked", reported the way each window reports it and changing nothing;
// once the other process has ended the same write goes through; once one
// side has written, the other cannot even read.
//
// The other process is the real examrun or itemforge (copied beside the
// bank, as an installation has it), or the peer that runs the programs'
// connection code from a command line.

#include "modal.h"
#include "Unit12.h"
#include "datam.h"
#include "examrunlogin.h"
#include "examrunmain.h"
#include "exchange.h"
#include "login.h"
#include "main.h"
#include "pxb.h"
#include "sizesetting.h"
#include "statements.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using tktest::BankPeer;
using tktest::BoxRecorder;
using tktest::Row;
using tktest::TestBank;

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
        tk::SizeSetting(bank.programDir()).write(QStringLiteral("2"));
        dm = std::make_unique<Tdm>(bank.programDir());
        w = std::make_unique<Tfrmmain>(*dm);
        tktest::onNextModal([](QWidget *login) {
            login->findChild<QComboBox *>(QStringLiteral("cbb1"))->setEditText(subject);
            login->findChild<QComboBox *>(QStringLiteral("cbb2"))->setEditText(QStringLiteral("学生甲"));
            login->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        });
        w->FormCreate();
        w->show();
        w->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        chooseRight();
        w->Label21Click();
    }

    void chooseRight()
    {
        w->findChild<QRadioButton *>(QStringLiteral("AdvOfficeRadioGroup1_") + w->exercise().answer)
                ->click();
    }

    // The choice on the last question; true when a leaderboard opened.
    bool finish()
    {
        bool board = false;
        tktest::onNextModal(
                [&board](QWidget *modal) {
                    board = qobject_cast<Tfrmcjpxb *>(modal) != nullptr;
                    modal->close();
                },
                500);
        chooseRight();
        QTest::qWait(50);
        tktest::cancelPendingModalActions();
        return board;
    }

    QList<QStringList> results()
    {
        dm->con1.close(); // the next statement opens it again
        return m_bank.rows(QStringLiteral("SELECT 姓名, 完成数量, 对题, 错题 FROM list"));
    }

    const TestBank &m_bank;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<Tfrmmain> w;
};

// The question editor open on the subject.
class Editor
{
public:
    explicit Editor(const TestBank &bank) : m_bank(bank), dm(bank.programDir()), form(dm)
    {
        tktest::onNextModal([](QWidget *chooser) {
            chooser->findChild<QComboBox *>(QStringLiteral("cbb1"))->setEditText(subject);
            chooser->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        });
        form.FormCreate();
        form.show();
    }

    template<typename T = QWidget>
    T *w(const char *name) const
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    void press(const char *button) { w<QPushButton>(button)->click(); }
    void show(const QString &id)
    {
        QListView *list = w<QListView>("lst1");
        list->setCurrentIndex(tktest::listedIndex(list, id));
    }
    void importFile(const QString &path)
    {
        form.setFileChooser([path](TForm11::FileDialog) { return path; });
        form.findChild<QAction *>(QStringLiteral("N3"))->trigger();
    }
    QList<QStringList> stored()
    {
        dm.con1.close();
        return m_bank.rows(QStringLiteral("SELECT * FROM ") + tk::quoted(subject)
                           + QStringLiteral(" ORDER BY rowid"));
    }

    const TestBank &m_bank;
    TDataModule12 dm;
    TForm11 form;
};

void writeExchangeFile(const QString &path, const QStringList &lines)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(tk::exchange::encode(lines));
}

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
};

void TestTwoProcesses::clientCannotStoreWhileToolRuns()
{
    TestBank bank;
    bank.addSubject(subject, questions(2));
    BoxRecorder boxes;
    Client c(bank);

    RealProgram itemforge(bank, QStringLiteral(TK_ITEMFORGE));
    QTRY_VERIFY_WITH_TIMEOUT(sharedLockHeldElsewhere(bank.dbPath()), 20000);

    // Both have read: the finished exercise cannot be stored.
    const QString before = bank.dump();
    QVERIFY(!c.finish());
    QCOMPARE(boxes.texts(), QStringList{ locked });
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
    QCOMPARE(c.results(), QList<QStringList>());
    QCOMPARE(bank.dump(), before);
    // The client still reads.
    QCOMPARE(c.dm->questionIds(subject).toStringList(), (QStringList{ "1", "2" }));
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
    writeExchangeFile(file, { QStringLiteral("标识|题目|标准答案|A|B|C|D"), "3|q3|A|a|b|c|d",
                              "4|q4|B|a|b|c|d", "5|q5|C|a|b|c|d" });
    BoxRecorder boxes;
    Editor e(bank);
    QCOMPARE(e.w<QListView>("lst1")->model()->rowCount(), 2);

    RealProgram examrun(bank, QStringLiteral(TK_EXAMRUN));
    QTRY_VERIFY_WITH_TIMEOUT(sharedLockHeldElsewhere(bank.dbPath()), 20000);
    const QString before = bank.dump();

    // Reading goes on.
    e.show("1");
    QCOMPARE(e.w<QLineEdit>("Edit2")->text(), QStringLiteral("对1"));
    QVERIFY(boxes.boxes.isEmpty());

    // A save keeps the old row, and "保 存" stays for another try.
    e.press("btn3");
    e.w<QLineEdit>("Edit2")->setText(QStringLiteral("改"));
    e.press("btn2");
    QCOMPARE(boxes.texts(), QStringList{ locked });
    QVERIFY(e.w<QPushButton>("btn2")->isEnabled());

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
            e.dm.createSubject(QStringLiteral("新"));
        } catch (const tk::Error &err) {
            return err.message();
        }
        return QString();
    }(), QStringLiteral("database is locked"));
    QCOMPARE(e.stored(), questions(2));
    QCOMPARE(bank.dump(), before);
    QVERIFY(examrun.running());

    // The client ends: the same save and the same import go through.
    examrun.end();
    boxes.clear();
    e.press("btn2");
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(!e.w<QPushButton>("btn2")->isEnabled());
    e.importFile(file);
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    e.dm.createSubject(QStringLiteral("新"));
    QList<Row> expected = questions(2);
    expected.removeFirst();
    expected << Row{ "1", "题 1", "A", "改", "b", "c", "d" } << Row{ "3", "q3", "A", "a", "b", "c", "d" }
             << Row{ "4", "q4", "B", "a", "b", "c", "d" } << Row{ "5", "q5", "C", "a", "b", "c", "d" };
    QCOMPARE(e.stored(), expected);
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
    std::unique_ptr<Editor> editor;
    std::unique_ptr<Client> client;
    if (tool) {
        editor = std::make_unique<Editor>(bank);
        editor->show("2");
        editor->press("btn3");
        editor->press("btn2");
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
        editor->show("1");
        QCOMPARE(editor->w<QLineEdit>("Edit2")->text(), QStringLiteral("对1"));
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
    Tdm dm(bank.programDir());
    {
        Tfrmlogin login(dm);
        QVERIFY(boxes.texts().contains(locked));
        QCOMPARE(login.findChild<QComboBox *>(QStringLiteral("cbb1"))->count(), 0);
        QCOMPARE(login.findChild<QComboBox *>(QStringLiteral("cbb2"))->count(), 0);
    }
    boxes.clear();
    TDataModule12 dm12(bank.programDir());
    {
        TForm1 chooser(dm12);
        QVERIFY(boxes.texts().contains(locked));
        QCOMPARE(chooser.findChild<QComboBox *>(QStringLiteral("cbb1"))->count(), 0);
    }

    // The writer ends: the next statement of each reads what it wrote.
    peer.reset();
    QCOMPARE(dm.studentNames(), (QStringList{ "旧", "p" }));
    QStringList subjects;
    dm12.forEachSubject([&](const QString &s) { subjects << s; });
    QCOMPARE(subjects, QStringList{ subject });
}

QTEST_MAIN(TestTwoProcesses)
#include "tst_twoprocesses.moc"
