// Bad files and folders met by the real windows: no data folder, a tk.db
// that is no database, a bank or a program folder that cannot be written,
// and exchange files of junk or of one endless line. Each time a clear
// message, no crash, and nothing lost. A folder the user cannot write is
// said once at start-up, through the windows as another user and with the
// real programs run as another user (nobody) on an X server of the test's
// own.

#include "editordriver.h"
#include "exercisesizedialog.h"
#include "files/exchange.h"
#include "modal.h"
#include "nothrow.h"
#include "ordinaryuser.h"
#include "practicedriver.h"
#include "programrun.h"
#include "store/questionbank.h"
#include "store/sqlitestatements.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::PracticeDriver;
using tktest::ProgramRun;
using tktest::Row;
using tktest::TestBank;
using tktest::readFile;
using tktest::writeFile;
using Button = EditorDriver::Button;
using Field = EditorDriver::Field;

namespace {

const QString subject = QStringLiteral("数学");
const QList<Row> stock = { { "1", "一", "A", "a", "b", "c", "d" }, { "2", "二", "B", "a", "b", "c", "d" } };

const QString promptTitle = QStringLiteral("提 示");

// A program folder as a student finds it in Program Files or on a read-only
// share: root's, readable by all, writable by root alone (the folder with
// the program's copy, data/ and tk.db); config.ini sets exercises of two
// questions.
void makeReadOnlyForOthers(const TestBank &bank)
{
    tktest::writeFile(QDir(bank.programDir()).filePath(QStringLiteral("config.ini")), "[base]\nnum=2\n");
    tktest::setMode(bank.programDir(), 0555);
    tktest::setMode(QFileInfo(bank.dbPath()).path(), 0555);
    tktest::setMode(bank.dbPath(), 0444);
}

// Every file under the program folder with its bytes (the programs' copies
// left out): nothing made, changed or left.
QMap<QString, QByteArray> filesUnder(const QString &folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        if (name != QLatin1String("examrun") && name != QLatin1String("itemforge"))
            files.insert(name, readFile(path));
    }
    return files;
}

long peakMemoryKb()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

class TestBadFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void cleanup() { tktest::cancelPendingModalActions(); }

    void unusableBank_data();
    void unusableBank();
    void readOnlyBank();
    void readOnlyProgramFolder();
    void readOnlyFolderForTheRealClient();
    void readOnlyFolderForTheRealTool();
    void badExchangeFile_data();
    void badExchangeFile();
    void leadingFields_data();
    void leadingFields();
};

void TestBadFiles::unusableBank_data()
{
    QTest::addColumn<bool>("withFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("no data folder") << false << "unable to open database file.";
    QTest::newRow("tk.db is no database") << true << "file is not a database.";
}

void TestBadFiles::unusableBank()
{
    QFETCH(bool, withFolder);
    QFETCH(QString, message);
    TestBank bank(withFolder, /*withTables=*/false);
    QByteArray junk;
    if (withFolder) {
        junk = QByteArray(5000, 'x') + "SQLite format 3" + QByteArray(100, '\0');
        writeFile(bank.dbPath(), junk);
    }
    BoxRecorder boxes;
    // Both programs: the opening of the bank shows the error, the first
    // window shows it again for its own statement and opens empty.
    {
        PracticeDriver client(bank);
        client.newLogin();
        QCOMPARE(boxes.texts(), (QStringList{ message, message }));
        QCOMPARE(client.offeredSubjects(), QStringList());
        QCOMPARE(client.offeredNames(), QStringList());
    }
    boxes.clear();
    {
        EditorDriver tool(bank, boxes);
        SubjectChooserDialog &chooser = tool.showChooser();
        QCOMPARE(boxes.texts(), (QStringList{ message, message }));
        QCOMPARE(tool.listedSubjects(), QStringList());
        // Creating a subject fails the same way.
        boxes.clear();
        tool.typeSubject(subject);
        tool.acceptSubject();
        QCOMPARE(boxes.texts(), QStringList{ message });
        QVERIFY(chooser.subject().isEmpty());
    }
    // Nothing was made or changed (junk is never empty, so an unreadable
    // file, read as no bytes, fails the comparison too).
    QCOMPARE(QDir(bank.programDir()).exists(QStringLiteral("data")), withFolder);
    if (withFolder)
        QCOMPARE(readFile(bank.dbPath()), junk);
}

void TestBadFiles::readOnlyBank()
{
    TestBank bank;
    bank.addSubject(subject, stock);
    bank.addResult(QStringLiteral("旧"), 2, 2, 0, QStringLiteral("00:00:05"));
    tktest::writeFile(QDir(bank.programDir()).filePath(QStringLiteral("config.ini")), "[base]\nnum=2\n");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("in.csv"));
    writeFile(file, tk::exchange::encode({ QStringLiteral("标识|题目|标准答案|A|B|C|D"), "3|q|A|a|b|c|d",
                                            "4|q|A|a|b|c|d" }));
    const QString before = bank.dump();
    const QString data = QFileInfo(bank.dbPath()).path();
    tktest::setMode(bank.programDir(), 0755);
    tktest::setMode(dir.path(), 0755);
    tktest::setMode(file, 0644);
    tktest::setMode(data, 0555);
    tktest::setMode(bank.dbPath(), 0444);
    const QStringList dataBefore = QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    const QString refusal = QStringLiteral("题库不能写入：文件 %1（Permission denied）")
                                    .arg(QDir::toNativeSeparators(bank.dbPath()));
    const auto refused = [&](const QString &action) {
        return QStringList{ refusal + QStringLiteral("。\n现在只能查看，不能%1。").arg(action) };
    };
    // What start-up says: once, naming the data folder, the bank and the
    // folder the administrator must open.
    const auto saidAtStart = [&](const BoxRecorder &boxes, const QString &head, const QString &folder) {
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
        const QString said = boxes.texts().first();
        QVERIFY2(said.startsWith(head), qPrintable(said));
        for (const QString &place : { QStringLiteral("文件夹 %1（Permission denied）").arg(QDir::toNativeSeparators(data)),
                                      QStringLiteral("文件 %1（Permission denied）").arg(QDir::toNativeSeparators(bank.dbPath())),
                                      QStringLiteral("请管理员让使用本程序的每个用户都能修改文件夹“%1”及其中").arg(QDir::toNativeSeparators(folder)) })
            QVERIFY2(said.contains(place), qPrintable(said));
    };
    BoxRecorder boxes;
    {
        tktest::OrdinaryUser user;
        if (user.failed())
            QSKIP("running as root, which cannot take another user's identity here: "
                  "a read-only file does not bind root");
        {
            // The tool reads and lists: read only, said before the chooser.
            EditorDriver e(bank, boxes);
            saidAtStart(boxes, QStringLiteral("题库不能写入：现在只能查看题目和成绩，不能出题、修改、导入或删除。"), data);
            boxes.clear();
            QVERIFY(e.open(subject));
            QCOMPARE(boxes.texts(), QStringList());
            QVERIFY2(e.window().windowTitle().endsWith(QStringLiteral("（只读）")), qPrintable(e.window().windowTitle()));
            QCOMPARE(e.listedQuestions().size(), 2);

            // Every change is refused at once: before a question is typed, a
            // file chosen or a deletion confirmed.
            e.newQuestion();
            QCOMPARE(boxes.texts(), refused(QStringLiteral("出题")));
            QCOMPARE(e.buttons(), (QList<bool>{ true, true, false }));
            QCOMPARE(e.field(Field::Identifier), QString());
            boxes.clear();
            // Shown, but nothing can be typed over it.
            e.showQuestion(QStringLiteral("1"));
            e.typeInto(Field::Text, QStringLiteral("abc"));
            QCOMPARE(e.field(Field::Text), QStringLiteral("一"));
            e.modifyQuestion();
            QCOMPARE(boxes.texts(), refused(QStringLiteral("修改题目")));
            QCOMPARE(e.buttons(), (QList<bool>{ true, true, false }));
            boxes.clear();
            e.importFile(file);
            QCOMPARE(boxes.texts(), refused(QStringLiteral("导入题目")));
            QVERIFY(e.askedFileDialogs().isEmpty());
            boxes.clear();
            e.deleteQuestion();
            QCOMPARE(boxes.texts(), refused(QStringLiteral("删除题目")));
            boxes.clear();
            QVERIFY(!e.deleteSubject([](SubjectChooserDialog &) {}));
            QCOMPARE(boxes.texts(), refused(QStringLiteral("删除科目")));
            boxes.clear();
            QVERIFY(e.openResults());
            e.clearResults();
            QCOMPARE(boxes.texts(), refused(QStringLiteral("清空成绩")));
            boxes.clear();
            e.showChooser();
            e.typeSubject(QStringLiteral("新科目"));
            e.acceptSubject();
            QCOMPARE(boxes.texts(), refused(QStringLiteral("新建科目“新科目”")));
            boxes.clear();
            e.typeSubject(subject);
            e.deleteSubjectInChooser();
            QCOMPARE(boxes.texts(), refused(QStringLiteral("删除科目")));
            QCOMPARE(e.listedQuestions().size(), 2);
        }
        boxes.clear();
        {
            // The client: said once before the login; the exercise runs to
            // its end, which gives its numbers and the board, and nothing
            // else is said.
            PracticeDriver client(bank);
            saidAtStart(boxes, QStringLiteral("题库不能写入：本次练习的成绩不会保存。\n"
                                              "可以照常练习，但结果不会保留，错题本也不会更新。\n"
                                              "此外，不会备份题库；不能记下程序正在运行"),
                        bank.programDir()); // config.ini cannot be made either
            boxes.clear();
            QVERIFY(client.logIn(subject, QStringLiteral("学生")));
            QVERIFY2(client.window().windowTitle().endsWith(QStringLiteral("（只读：成绩不会保存）")),
                     qPrintable(client.window().windowTitle()));
            QCOMPARE(boxes.texts(), QStringList());
            QVERIFY(client.show());
            client.start();
            client.chooseRight();
            client.next();
            client.elapse(3000);
            client.chooseWrong();
            QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("本次练习的成绩没有保存。\n原因：%1\n\n"
                                                                "学生：完成题目 2，对 1，错 1，用时 00:00:03\n\n"
                                                                "排行榜中是已保存的成绩，没有本次练习。\n"
                                                                "本次错题可在“练习 → 查看本次错题”中查看。")
                                                         .arg(refusal) });
            QCOMPARE(client.leaderboardsShown().size(), 1);
            QCOMPARE(client.leaderboardsShown().first().currentRow, -1);
            QVERIFY(client.isReviewEnabled());
            TK_VERIFY_NO_THROW(QCOMPARE(client.bank().studentNames(), QStringList{ "旧" }));
        }
    }
    tktest::setMode(data, 0755);
    tktest::setMode(bank.dbPath(), 0644);
    QCOMPARE(bank.dump(), before);
    // No journal, note, backup or book was made or left.
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), dataBefore);
}

void TestBadFiles::readOnlyProgramFolder()
{
    TestBank bank;
    bank.addSubject(subject, stock);
    const QString ini = QDir(bank.programDir()).filePath(QStringLiteral("config.ini"));
    const QString unable = QStringLiteral("Unable to write to %1.").arg(QDir::toNativeSeparators(ini));
    tktest::setMode(QFileInfo(bank.dbPath()).path(), 0777);
    tktest::setMode(bank.dbPath(), 0666);
    tktest::setMode(bank.programDir(), 0555);
    BoxRecorder boxes;
    {
        tktest::OrdinaryUser user;
        if (user.failed())
            QSKIP("running as root, which cannot take another user's identity here: "
                  "a read-only folder does not bind root");
        PracticeDriver c(bank);
        // Start-up says it once, before the login, and goes on with the
        // default size, capped; the login does not try again.
        QCOMPARE(boxes.boxes.size(), 1);
        const QString said = boxes.texts().first();
        QVERIFY2(said.startsWith(QStringLiteral("题库照常使用，但练习题目数的设置不能保存。")), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("文件夹 %1（Permission denied）").arg(QDir::toNativeSeparators(bank.programDir()))),
                 qPrintable(said));
        boxes.clear();
        const bool loggedIn = c.logIn(subject, QStringLiteral("学生"));
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(loggedIn);
        QCOMPARE(c.session().questionCount(), 2);
        QCOMPARE(c.session().exerciseSize(), 2);

        // The settings window: shows 30 and the count; saving fails and the
        // window stays open.
        bool stayed = false;
        QString shown, count;
        c.openSettings([&] {
            shown = c.sizeText();
            count = c.countText();
            c.typeSize(QStringLiteral("1"));
            c.saveSize();
            ExerciseSizeDialog *dialog = c.settings();
            stayed = dialog && dialog->isVisible();
            c.closeSettings();
        });
        QCOMPARE(shown, QStringLiteral("30"));
        QCOMPARE(count, QStringLiteral("当前题库总题目: 2"));
        QVERIFY(stayed);
        QCOMPARE(boxes.texts(), QStringList{ unable });

        // The exercise runs all the same, and its result is stored.
        c.start();
        QCOMPARE(c.session().deck().size(), 1);
        boxes.clear();
        c.chooseRight();
        QCOMPARE(c.leaderboardsShown().size(), 1);
        QCOMPARE(c.leaderboardsShown().first().currentRow, 1);
        QCOMPARE(boxes.texts(), QStringList());
    }
    tktest::setMode(bank.programDir(), 0755);
    QVERIFY(!QFile::exists(ini));
    QCOMPARE(QDir(bank.programDir()).entryList(QDir::Files), QStringList());
    QCOMPARE(bank.rows(QStringLiteral("SELECT 姓名 FROM list")), QList<QStringList>{ { "学生" } });
}

void TestBadFiles::readOnlyFolderForTheRealClient()
{
    // The real examrun as an ordinary user (nobody) on a folder it cannot
    // write: said once before the login; an exercise runs to its end, shows
    // its numbers and the board, and the next one starts.
    tktest::XServer x;
    QVERIFY2(x.failure().isEmpty(), qPrintable(x.failure()));
    if (x.display().isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/deps.sh test installs them)");
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("needs root and setpriv, to run the program as another user");
    TestBank bank;
    bank.addSubject(QStringLiteral("Math"), stock);
    bank.addResult(QStringLiteral("旧"), 2, 2, 0, QStringLiteral("00:00:05"));
    QVERIFY(QFile::copy(TK_EXAMRUN, QDir(bank.programDir()).filePath(QStringLiteral("examrun"))));
    makeReadOnlyForOthers(bank);
    const QMap<QString, QByteArray> before = filesUnder(bank.programDir());

    ProgramRun client(bank.programDir(), TK_EXAMRUN, x.display(), QStringLiteral("nobody"));
    const QString told = client.waitForWindow(1);
    QVERIFY2(told.startsWith(promptTitle + QStringLiteral(": 题库不能写入：本次练习的成绩不会保存。")),
             qPrintable(told + client.output()));
    QVERIFY2(told.contains(QStringLiteral("文件 %1（").arg(bank.dbPath())), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("当前用户（nobody）")), qPrintable(told));
    QVERIFY(client.pressIn(promptTitle, QStringLiteral("Return")));
    QCOMPARE(client.waitForWindow(2), QStringLiteral("学生登录"));
    QVERIFY(client.typeIn(QStringLiteral("学生登录"), QStringLiteral("li")));
    QVERIFY(client.pressIn(QStringLiteral("学生登录"), QStringLiteral("Return")));
    const QString main = QStringLiteral("通用选择题练习--答题端（只读：成绩不会保存）");
    QCOMPARE(client.waitForWindow(3), main);

    // Two exercises: each ends with its numbers, then the board of the
    // stored results.
    for (int exercise = 0; exercise < 2; ++exercise) {
        QVERIFY(client.pressIn(main, QStringLiteral("space"))); // "开  始", which has the focus
        QVERIFY(client.pressIn(main, QStringLiteral("1")));
        QVERIFY(client.pressIn(main, QStringLiteral("Return"))); // "下一题"
        QVERIFY(client.pressIn(main, QStringLiteral("2")));
        const int n = 4 + 2 * exercise;
        const QString summary = client.waitForWindow(n);
        QVERIFY2(summary.startsWith(promptTitle + QStringLiteral(": 本次练习的成绩没有保存。\n原因：题库不能写入：文件 %1（")
                                                          .arg(bank.dbPath())),
                 qPrintable(summary + client.output()));
        QVERIFY2(summary.contains(QStringLiteral("li：完成题目 2，对 ")), qPrintable(summary));
        QVERIFY(client.pressIn(promptTitle, QStringLiteral("Return")));
        QCOMPARE(client.waitForWindow(n + 1), QStringLiteral("成绩排行榜"));
        QVERIFY(client.pressIn(QStringLiteral("成绩排行榜"), QStringLiteral("Escape")));
    }
    QTest::qWait(300);
    QCOMPARE(client.windows().size(), 7); // nothing else was said
    QVERIFY(client.running());
    client.kill();
    QCOMPARE(filesUnder(bank.programDir()), before);
    tktest::setMode(bank.programDir(), 0755);
}

void TestBadFiles::readOnlyFolderForTheRealTool()
{
    // The real itemforge as an ordinary user on a folder it cannot write:
    // said once before the chooser; a new subject is refused at once, not
    // asked about; the editor opens read only.
    tktest::XServer x;
    QVERIFY2(x.failure().isEmpty(), qPrintable(x.failure()));
    if (x.display().isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/deps.sh test installs them)");
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("needs root and setpriv, to run the program as another user");
    TestBank bank;
    bank.addSubject(QStringLiteral("Math"), stock);
    QVERIFY(QFile::copy(TK_ITEMFORGE, QDir(bank.programDir()).filePath(QStringLiteral("itemforge"))));
    makeReadOnlyForOthers(bank);
    const QMap<QString, QByteArray> before = filesUnder(bank.programDir());

    ProgramRun tool(bank.programDir(), TK_ITEMFORGE, x.display(), QStringLiteral("nobody"));
    const QString told = tool.waitForWindow(1);
    QVERIFY2(told.startsWith(promptTitle + QStringLiteral(": 题库不能写入：现在只能查看题目和成绩，不能出题、修改、导入或删除。")),
             qPrintable(told + tool.output()));
    QVERIFY(tool.pressIn(promptTitle, QStringLiteral("Return")));
    const QString chooser = QStringLiteral("选择题库");
    QCOMPARE(tool.waitForWindow(2), chooser);
    QVERIFY(tool.pressIn(chooser, QStringLiteral("ctrl+a")));
    QVERIFY(tool.typeIn(chooser, QStringLiteral("New")));
    QVERIFY(tool.pressIn(chooser, QStringLiteral("Return")));
    QCOMPARE(tool.waitForWindow(3),
             promptTitle + QStringLiteral(": 题库不能写入：文件 %1（Permission denied）。\n现在只能查看，不能新建科目“New”。")
                                   .arg(bank.dbPath()));
    QVERIFY(tool.pressIn(promptTitle, QStringLiteral("Return")));
    QVERIFY(tool.pressIn(chooser, QStringLiteral("ctrl+a")));
    QVERIFY(tool.typeIn(chooser, QStringLiteral("Math")));
    QVERIFY(tool.pressIn(chooser, QStringLiteral("Return")));
    QCOMPARE(tool.waitForWindow(4), QStringLiteral("通用练习题库--出题端（只读）"));
    QTest::qWait(300);
    QCOMPARE(tool.windows().size(), 4);
    tool.kill();
    QCOMPARE(filesUnder(bank.programDir()), before);
    tktest::setMode(bank.programDir(), 0755);
}

void TestBadFiles::badExchangeFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The box's text; empty: the file is refused as none to import.
    QTest::addColumn<QString>("message");
    QTest::addColumn<Row>("added");
    QTest::addColumn<bool>("preview"); // a sheet's preview comes first, accepted as it is

    QRandomGenerator random(20240601);
    QByteArray junk(256 * 1024, Qt::Uninitialized);
    for (char &c : junk) {
        c = char(random.bounded(256));
        if (c == '|')
            c = 'x'; // some lines would otherwise hold seven fields by chance
    }
    const QByteArray hundredMB(100 * 1024 * 1024, 'x');
    const QByteArray header = tk::exchange::encode({ QStringLiteral("标识|题目|标准答案|A|B|C|D") });
    QTest::newRow("binary junk") << junk << QString() << Row() << false;
    // No header: a sheet of one cell, which holds no question's text.
    QTest::newRow("100 MB, no line break")
            << hundredMB << QStringLiteral("导入了 0 道题，跳过 1 行。\n\n没有导入的 1 行：\n第 1 行：没有题目")
            << Row() << true;
    // Only the first seven fields of a line count, however many follow.
    QTest::newRow("a header, then 100 MB of bars without a break")
            << header + "9|q|A|a|b|c|" + QByteArray(100 * 1024 * 1024, '|')
            << QStringLiteral("导入成功，但有 1 行的选项为空（已按原样导入）：\n第 2 行：D")
            << Row{ "9", "q", "A", "a", "b", "c", "" } << false;
    QTest::newRow("a header, then a 100 MB question text")
            << header + "10|" + hundredMB + "|A|a|b|c|d\r\n"
            << QStringLiteral("导入成功") << Row{ "10", QString::fromLatin1(hundredMB), "A", "a", "b", "c", "d" }
            << false;
}

void TestBadFiles::badExchangeFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(Row, added);
    QFETCH(bool, preview);
    TestBank bank;
    bank.addSubject(subject, stock);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("坏.csv"));
    writeFile(path, bytes);
    bytes.clear();
    const QString before = bank.dump();
    const long memoryBefore = peakMemoryKb();

    BoxRecorder boxes;
    {
        EditorDriver e(bank, boxes);
        QVERIFY(e.open(subject));
        e.window().setProgressDelay(60000);
        if (preview)
            e.importFile(path, [&] { e.acceptPreview(); });
        else
            e.importFile(path);
        QCOMPARE(boxes.boxes.size(), 1);
        if (message.isEmpty()) {
            // Junk: refused as no file of questions, before anything is read.
            QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
            QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("不能导入“%1”：").arg(QDir::toNativeSeparators(path))),
                     qPrintable(boxes.texts().first().left(200)));
        } else {
            QCOMPARE(boxes.texts().first(), message);
        }
        QCOMPARE(e.listedQuestions().size(), added.isEmpty() ? 2 : 3);
    }
    // A file of 100 MB must not take gigabytes: a few copies of its text at most.
    const long grownMb = (peakMemoryKb() - memoryBefore) / 1024;
    QVERIFY2(grownMb < 1500, qPrintable(QStringLiteral("peak memory grew by %1 MB").arg(grownMb)));
    if (added.isEmpty()) {
        QCOMPARE(bank.dump(), before);
        return;
    }
    const QList<QStringList> stored = bank.rows(QStringLiteral("SELECT * FROM ") + tk::quoted(subject)
                                                + QStringLiteral(" ORDER BY rowid"));
    QCOMPARE(stored, stock + QList<QStringList>{ added });
    QCOMPARE(bank.rows(QStringLiteral("SELECT count(*) FROM list")), QList<QStringList>{ { "0" } });
}

void TestBadFiles::leadingFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("empty") << "";
    QTest::newRow("no bar") << "abc";
    QTest::newRow("six fields") << "1|2|3|4|5|6";
    QTest::newRow("seven, last empty") << "1|2|3|4|5|6|";
    QTest::newRow("only bars") << "||||||||||";
    QTest::newRow("nine fields") << "1|题|A|a|b|c|d|e|f";
}

void TestBadFiles::leadingFields()
{
    // The first seven fields are those a full split gives.
    QFETCH(QString, line);
    QCOMPARE(tk::exchange::leadingFields(line, tk::exchange::questionFields),
             tk::exchange::splitFields(line).mid(0, tk::exchange::questionFields));
}

QTEST_MAIN(TestBadFiles)
#include "tst_badfiles.moc"
