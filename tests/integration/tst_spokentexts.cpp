// What a screen reader is told in every window of both programs: each window
// opened as a user meets it, with data in it, and every text it shows (a
// label's number, count or message, a field, a list's or table's cells)
// compared with what its accessible interface says (tktest::walkSpokenTexts).
// Where the data changes while a window stays open (the next question, the
// results filtered or read again), the window is walked again.

#include "dialogs.h"
#include "editordriver.h"
#include "exercisesizedialog.h"
#include "leaderboarddialog.h"
#include "longrun.h"
#include "modal.h"
#include "practicedriver.h"
#include "practice/answerlog.h"
#include "questionanalysiswindow.h"
#include "resultswindow.h"
#include "studentanalysiswindow.h"
#include "reviewdialog.h"
#include "smallchart.h"
#include "spokentexts.h"
#include "studentlogindialog.h"
#include "testbank.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::PracticeDriver;
using tktest::Row;
using tktest::SpokenWalk;
using tktest::TestBank;

namespace {

const QString subject = QStringLiteral("计算机基础");
const QString student = QStringLiteral("小明");

// Texts as teachers write them, '&' among them (a label could take it for
// a shortcut letter), identifiers up to 13.
QList<Row> questions()
{
    QList<Row> rows{
        { "1", "计算机的核心部件是什么？", "C", "内存", "硬盘", "中央处理器", "显示器" },
        { "2", "电子邮件地址中必须包含的符号是?", "C", "%", "#", "@", "&" },
        { "13", "表达式 a && b 在 a 为假时的值是?", "B", "真", "假", "不确定", "出错" },
    };
    for (int i = 3; i <= 12; ++i)
        rows << Row{ QString::number(i), QStringLiteral("第 %1 个问题 & 它的选项").arg(i), "A",
                     QStringLiteral("甲%1").arg(i), QStringLiteral("乙%1").arg(i),
                     QStringLiteral("丙 & 丁"), QStringLiteral("戊%1").arg(i) };
    return rows;
}

// A program folder with the subject, results of earlier exercises and an
// exercise of three questions.
void fill(TestBank &bank, int results = 11)
{
    bank.addSubject(subject, questions());
    const QStringList names{ "王芳", "李雷", "Tom & Jerry", "韩梅梅" };
    for (int i = 0; i < results; ++i)
        bank.addResult(names.at(i % names.size()), 3, 3 - i % 2, i % 3,
                       QStringLiteral("00:0%1:1%2").arg(i % 10).arg(i % 7));
    tktest::writeFile(QDir(bank.programDir()).filePath("config.ini"), "[base]\nnum=3\n");
}

// Walks a window: a control that does not say what it shows fails the test,
// naming the window and the control.
#define VERIFY_SPOKEN(walk, window)                                                                 \
    const SpokenWalk walk = tktest::walkSpokenTexts(window);                                        \
    QVERIFY2(walk.silent.isEmpty(), qPrintable(tktest::describe(walk)));                            \
    QVERIFY2(walk.controls > 0, "no control was walked")

// Runs on the next modal window: walks it, then closes it.
void walkNextModal(bool &walked)
{
    tktest::onNextModal([&walked](QWidget *modal) {
        walked = true;
        const SpokenWalk walk = tktest::walkSpokenTexts(modal);
        modal->close();
        QVERIFY2(walk.silent.isEmpty(), qPrintable(tktest::describe(walk)));
        QVERIFY2(walk.controls > 0, "no control was walked");
    });
}

} // namespace

class TestSpokenTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--答题端")); }
    void cleanup() { tktest::cancelPendingModalActions(); }

    void everyWindowSaysWhatItShows_data();
    void everyWindowSaysWhatItShows();

public:
    // ---- examrun
    void login();
    void exercise();
    void questionKinds();
    void bookExerciseSummary();
    // ---- itemforge
    void chooser();
    void editor();
    void results();
    void analysis();
    void findBox();
    void progressWindow();
    void fileDialog();
    void sheetPreview();
    void questionPreview();
    void paperPreview();
    // ---- both: the boxes of lib/gui
    void boxes();
};

namespace {

using Scene = void (TestSpokenTexts::*)();
const struct
{
    const char *name;
    Scene scene;
} scenes[] = {
    { "examrun: login", &TestSpokenTexts::login },
    { "examrun: practice, settings, leaderboard, review", &TestSpokenTexts::exercise },
    { "examrun: 多选 and 判断 questions, their review", &TestSpokenTexts::questionKinds },
    { "examrun: mistake-book exercise's summary", &TestSpokenTexts::bookExerciseSummary },
    { "itemforge: chooser", &TestSpokenTexts::chooser },
    { "itemforge: editor", &TestSpokenTexts::editor },
    { "itemforge: results", &TestSpokenTexts::results },
    { "itemforge: question and student analysis", &TestSpokenTexts::analysis },
    { "itemforge: find box", &TestSpokenTexts::findBox },
    { "itemforge: progress window", &TestSpokenTexts::progressWindow },
    { "itemforge: file dialog", &TestSpokenTexts::fileDialog },
    { "itemforge: a sheet's preview", &TestSpokenTexts::sheetPreview },
    { "itemforge: a file of questions' preview", &TestSpokenTexts::questionPreview },
    { "itemforge: a test paper's preview", &TestSpokenTexts::paperPreview },
    { "both: error, prompt and question boxes", &TestSpokenTexts::boxes },
};

} // namespace

void TestSpokenTexts::everyWindowSaysWhatItShows_data()
{
    QTest::addColumn<int>("scene");
    for (int i = 0; i < int(std::size(scenes)); ++i)
        QTest::newRow(scenes[i].name) << i;
}

void TestSpokenTexts::everyWindowSaysWhatItShows()
{
    QFETCH(int, scene);
    // Taken apart from the call: GCC's bounds check misreads the index of a
    // call through a member pointer read from the table.
    const Scene walkScene = scenes[scene].scene;
    (this->*walkScene)();
}

// ------------------------------------------------------------------ examrun

void TestSpokenTexts::login()
{
    TestBank bank;
    fill(bank);
    PracticeDriver d(bank);
    StudentLoginDialog &login = d.newLogin();
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    d.fillLogin(subject, QStringLiteral("Tom & Jerry"));
    VERIFY_SPOKEN(walk, &login);
    QVERIFY(walk.drawn.contains(d.subjectText()));
    QVERIFY(walk.drawn.contains(d.nameText()));
}

void TestSpokenTexts::exercise()
{
    TestBank bank;
    fill(bank);
    PracticeDriver d(bank);
    QVERIFY(d.logIn(subject, student));
    QVERIFY(d.show());

    // The first question answered wrong, the answer peeked at.
    d.start();
    d.chooseWrong();
    d.peek();
    d.elapse(2000);
    {
        VERIFY_SPOKEN(walk, &d.window());
        for (const QString &shown : { d.questionNumber(), d.questionText(), d.option(0), d.option(1),
                                      d.option(2), d.option(3), d.revealed(), d.counter(),
                                      d.studentName(), d.clock() })
            QVERIFY2(walk.drawn.contains(shown), qPrintable(shown));
    }

    // The next question: the number, the counter and the texts say the new ones.
    const QString firstNumber = d.questionNumber();
    const QString firstText = d.questionText();
    d.next();
    QVERIFY(d.questionNumber() != firstNumber);
    QVERIFY(d.questionText() != firstText);
    {
        VERIFY_SPOKEN(walk, &d.window());
        for (const QString &shown : { d.questionNumber(), d.questionText(), d.counter() })
            QVERIFY2(walk.drawn.contains(shown), qPrintable(shown));
        QVERIFY(!walk.drawn.contains(firstText));
    }

    // The exercise size, from the menu.
    bool settingsWalked = false;
    d.openSettings([&] {
        settingsWalked = true;
        const SpokenWalk walk = tktest::walkSpokenTexts(d.settings());
        const bool shown = walk.drawn.contains(d.countText()) && walk.drawn.contains(d.sizeText());
        d.closeSettings();
        QVERIFY2(walk.silent.isEmpty(), qPrintable(tktest::describe(walk)));
        QVERIFY(shown);
    });
    QVERIFY(settingsWalked);

    // The leaderboard the last answer opens, with the new result selected.
    bool boardWalked = false;
    d.onLeaderboard = [&](LeaderboardDialog *board) {
        boardWalked = true;
        VERIFY_SPOKEN(walk, board);
        QVERIFY(walk.drawn.contains(student));
        QVERIFY(walk.drawn.contains(QStringLiteral("Tom & Jerry")));
    };
    d.chooseRight();
    d.next();
    d.chooseRight();
    QVERIFY(boardWalked);

    // The review of the first question's mistake.
    const bool reviewed = d.openReview([&] {
        VERIFY_SPOKEN(walk, d.review());
        QVERIFY(walk.drawn.contains(d.reviewSummary()));
    });
    QVERIFY(reviewed);
}

void TestSpokenTexts::questionKinds()
{
    // A 多选 question (its boxes, 确定 and the hint) and a true/false one
    // (two options) on screen, each marked and its answer peeked at; then
    // the review of both.
    TestBank bank;
    bank.addSubject(subject, { { "1", "哪些是输入设备 & 输出设备?", "A、C", "键盘", "显示器", "鼠标", "音箱" },
                               { "2", "CPU 是中央处理器。", "A", "对", "错", "", "" } });
    tktest::writeFile(QDir(bank.programDir()).filePath("config.ini"), "[base]\nnum=2\n");
    PracticeDriver d(bank);
    QVERIFY(d.logIn(subject, student));
    QVERIFY(d.show());
    d.start();
    bool reviewed = false;
    d.onLeaderboard = [&](LeaderboardDialog *board) {
        reviewed = d.reviewFromLeaderboard(board, [&] {
            VERIFY_SPOKEN(walk, d.review());
            QVERIFY(walk.drawn.contains(d.reviewSummary()));
        });
    };
    for (int q = 0; q < 2; ++q) {
        const bool multiple = d.session().kind() == tk::QuestionKind::Multiple;
        if (multiple) {
            d.tickSlots(d.wrongSlots());
            d.confirm();
        } else {
            d.chooseWrong();
        }
        d.peek();
        {
            VERIFY_SPOKEN(walk, &d.window());
            QStringList shown{ d.questionText(), d.option(0), d.option(1), d.revealed() };
            if (multiple)
                shown << d.multipleHint() << d.option(2) << d.option(3) << QStringLiteral("确定");
            for (const QString &text : shown)
                QVERIFY2(walk.drawn.contains(text), qPrintable(text));
            // C and D of the true/false question are not on screen.
            QCOMPARE(walk.drawn.contains(QStringLiteral("C:")), multiple);
        }
        if (q == 0)
            d.next();
    }
    QVERIFY(reviewed);
}

void TestSpokenTexts::bookExerciseSummary()
{
    TestBank bank;
    fill(bank);
    PracticeDriver d(bank);
    QVERIFY(d.logIn(subject, student));
    QVERIFY(d.show());
    // One exercise with a mistake fills the book; the book's exercise ends
    // with its summary in the prompt box.
    d.start();
    for (int q = 0; q < 3; ++q) {
        if (q == 0)
            d.chooseWrong();
        d.chooseRight();
        if (q < 2)
            d.next();
    }
    bool walked = false;
    walkNextModal(walked);
    d.bookExercise();
    d.chooseRight();
    QTRY_VERIFY(walked);
}

// ---------------------------------------------------------------- itemforge

void TestSpokenTexts::chooser()
{
    TestBank bank;
    fill(bank);
    bank.addSubject(QStringLiteral("C & C++"));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    SubjectChooserDialog &chooser = e.showChooser();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    e.pickSubject(1);
    VERIFY_SPOKEN(walk, &chooser);
    QVERIFY(walk.drawn.contains(QStringLiteral("C & C++")));
}

void TestSpokenTexts::editor()
{
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    // 第 13 题: the number in the blanks says "13", the fields their texts,
    // the list its identifiers.
    e.showQuestion("13");
    QCOMPARE(e.field(EditorDriver::Field::Identifier), QStringLiteral("13"));
    {
        VERIFY_SPOKEN(walk, &e.window());
        for (const QString &shown : e.fields())
            QVERIFY2(walk.drawn.contains(shown), qPrintable(shown));
    }
    // Another question, and a new one: the number says each in turn.
    for (const QString &next : { QStringLiteral("2"), QString() }) {
        if (next.isEmpty())
            e.newQuestion();
        else
            e.showQuestion(next);
        const QString number = e.field(EditorDriver::Field::Identifier);
        QCOMPARE(number, next.isEmpty() ? QStringLiteral("14") : next);
        VERIFY_SPOKEN(walk, &e.window());
        QVERIFY2(walk.drawn.contains(number), qPrintable(number));
    }
}

void TestSpokenTexts::results()
{
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    ResultsWindow *window = e.openResults();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(e.resultsCountText(), QStringLiteral("共 11 条成绩"));
    {
        VERIFY_SPOKEN(walk, window);
        QVERIFY(walk.drawn.contains(e.resultsCountText()));
    }
    // Filtered, then read again with a result stored since: the count says
    // each in turn.
    e.filterResults(QStringLiteral("Tom"));
    QCOMPARE(e.resultsCountText(), QStringLiteral("显示 3 条，共 11 条成绩"));
    {
        VERIFY_SPOKEN(walk, window);
        QVERIFY(walk.drawn.contains(e.resultsCountText()));
    }
    e.filterResults(QString());
    e.releaseBank();
    bank.addResult(student, 3, 3, 0, "00:00:31");
    e.refreshResults();
    QCOMPARE(e.resultsCountText(), QStringLiteral("共 12 条成绩"));
    {
        VERIFY_SPOKEN(walk, window);
        QVERIFY(walk.drawn.contains(e.resultsCountText()));
        QVERIFY(walk.drawn.contains(student));
    }
}

void TestSpokenTexts::analysis()
{
    // A class of twelve in the answer log: every question once each, the
    // first right for all, the others by turns.
    TestBank bank;
    fill(bank);
    tk::AnswerLog log(bank.programDir());
    const QList<Row> rows = questions();
    for (int s = 0; s < 12; ++s) {
        tk::AnswerLog::Exercise e;
        e.subject = subject;
        e.student = QStringList{ "王芳", "李雷", "Tom & Jerry", "韩梅梅" }.at(s % 4) + QString::number(s);
        e.started = QDateTime(QDate(2026, 9, 7), QTime(9, s));
        e.ended = e.started.addSecs(200);
        for (int q = 0; q < rows.size(); ++q) {
            tk::Question question;
            question.id = rows.at(q).at(0);
            question.text = rows.at(q).at(1);
            question.answer = rows.at(q).at(2);
            for (int o = 0; o < 4; ++o)
                question.options[size_t(o)] = rows.at(q).at(3 + o);
            tk::AnswerLog::Answer a;
            a.question = question.id;
            a.textKey = tk::AnswerLog::textKey(question);
            a.right = question.answer;
            a.shown = "ABCD";
            a.choices << ((q + s) % 3 ? question.answer : QStringLiteral("D"));
            a.ms = 1000 * (q + 1);
            e.answers << a;
        }
        log.store(e);
    }
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    for (const char *name : { "actQuestionAnalysis", "actStudentAnalysis" })
        e.window().findChild<QAction *>(QLatin1String(name))->trigger();
    auto *questionsWindow = e.window().findChild<QuestionAnalysisWindow *>();
    auto *students = e.window().findChild<StudentAnalysisWindow *>();
    QVERIFY(questionsWindow && students);
    QVERIFY(QTest::qWaitForWindowExposed(questionsWindow));
    QCOMPARE(questionsWindow->table()->rowCount(), rows.size());
    {
        VERIFY_SPOKEN(walk, questionsWindow);
        QVERIFY(walk.drawn.contains(questionsWindow->summaryText()));
        // The right options' cells, marked, among the texts read.
        QVERIFY(std::any_of(walk.drawn.cbegin(), walk.drawn.cend(),
                            [](const QString &t) { return t.endsWith(QStringLiteral("% ✓")); }));
    }
    QVERIFY(QTest::qWaitForWindowExposed(students));
    {
        VERIFY_SPOKEN(walk, students);
        QVERIFY(walk.drawn.contains(students->studentText()));
    }
    // Another student chosen: the numbers, the missed questions and the
    // chart's description follow.
    students->studentView()->setCurrentIndex(students->students()->index(3, 0));
    {
        VERIFY_SPOKEN(walk, students);
        QVERIFY(walk.drawn.contains(students->studentText()));
    }
    QVERIFY(students->trendChart()->accessibleDescription().endsWith(QStringLiteral("%")));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestSpokenTexts::findBox()
{
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.find(QStringLiteral("&"));
    bool walked = false;
    e.onFindBox = [&](QDialog *box) {
        walked = true;
        VERIFY_SPOKEN(walk, box);
        QVERIFY(walk.drawn.contains(QStringLiteral("&"))); // the last text looked for
    };
    e.find(QStringLiteral("a && b"));
    QVERIFY(walked);
}

void TestSpokenTexts::progressWindow()
{
    // The import's progress window, as the editor makes it.
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    tk::LongRun run(&e.window(), 0, QStringLiteral("正在导入：第 %1 / %2 行"), 40);
    QVERIFY(run.step(12));
    QProgressDialog *window = e.window().findChild<QProgressDialog *>();
    QVERIFY(window && window->isVisible());
    VERIFY_SPOKEN(walk, window);
    QVERIFY(walk.drawn.contains(QStringLiteral("正在导入：第 12 / 40 行")));
}

void TestSpokenTexts::fileDialog()
{
    // "导入"'s own dialog, on the program folder.
#ifdef Q_OS_WIN
    QSKIP("on Windows the file dialog is the system's own, which a test cannot reach");
#endif
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    bool walked = false;
    tktest::onNextModal([&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialog);
        walked = true;
        dialog->setDirectory(bank.programDir());
        QTest::qWait(200); // the folder is read in the background
        const SpokenWalk walk = tktest::walkSpokenTexts(dialog);
        dialog->reject();
        QVERIFY2(walk.silent.isEmpty(), qPrintable(tktest::describe(walk)));
        QVERIFY(walk.drawn.contains(QStringLiteral("data")));
    });
    e.importFile();
    QVERIFY(walked);
}

void TestSpokenTexts::sheetPreview()
{
    // LibreOffice's workbook, then the same texts as a text file, whose
    // separator and encoding the preview shows; and with the numbering said.
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    bool walked = false;
    e.importFile(QStringLiteral(TK_FIXTURES "/calc-workbook.xlsx"), [&] {
        walked = true;
        {
            VERIFY_SPOKEN(walk, e.preview());
            QVERIFY(walk.drawn.contains(e.previewText(EditorDriver::PreviewText::Summary)));
            QVERIFY(walk.drawn.contains(QStringLiteral("集合$M\\cap N$表示什么?")));
            QVERIFY(walk.drawn.contains(QStringLiteral("题干"))); // a box's use and the header's cell
        }
        e.choosePreviewRole(0, tk::files::ColumnRole::NotUsed);
        {
            VERIFY_SPOKEN(walk, e.preview());
            QVERIFY(walk.drawn.contains(e.previewText(EditorDriver::PreviewText::Numbering)));
            QVERIFY(walk.drawn.contains(QStringLiteral("14"))); // the first number given
        }
        e.cancelPreview();
    });
    QVERIFY(walked);
    walked = false;
    e.importFile(QStringLiteral(TK_FIXTURES "/calc-workbook.csv"), [&] {
        walked = true;
        VERIFY_SPOKEN(walk, e.preview());
        QVERIFY(walk.drawn.contains(QStringLiteral("逗号 ,")));
        QVERIFY(walk.drawn.contains(QStringLiteral("UTF-8")));
        e.cancelPreview();
    });
    QVERIFY(walked);
}

void TestSpokenTexts::questionPreview()
{
    // Moodle's examples: the questions, what was left out and why; then a
    // reader's lines beside a question.
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    bool walked = false;
    e.importFile(QStringLiteral(TK_FIXTURES "/moodlexml-documented.xml"), [&] {
        walked = true;
        e.toggleQuestion(0);
        VERIFY_SPOKEN(walk, e.preview());
        QVERIFY(walk.drawn.contains(QStringLiteral("不导入")));
        QVERIFY(walk.drawn.contains(e.previewText(EditorDriver::PreviewText::Summary)));
        QVERIFY(walk.drawn.contains(e.previewLeftOut().first().last()));
        e.cancelPreview();
    });
    QVERIFY(walked);
    tk::files::ReadOutcome read;
    tk::files::ReadQuestion q;
    q.text = QStringLiteral("第 1 题 & 它的选项");
    read.questions << q;
    walked = false;
    e.showQuestionPreview(read, { QStringLiteral("1. 第 1 题 & 它的选项\nA. 甲 B. 乙") }, [&] {
        walked = true;
        VERIFY_SPOKEN(walk, e.preview());
        QVERIFY(walk.drawn.contains(e.previewSource()));
        e.cancelPreview();
    });
    QVERIFY(walked);
}

void TestSpokenTexts::paperPreview()
{
    // Writer's document: a question with its image said, its lines with
    // Word's numbers and the key's row, what was left out with its line;
    // then a pasted paper with a question that cannot be imported, the
    // paper's numbers taken.
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    bool walked = false;
    e.importFile(QStringLiteral(TK_FIXTURES "/writer-numbered.docx"), [&] {
        walked = true;
        e.chooseQuestion(1);
        VERIFY_SPOKEN(walk, e.preview());
        QVERIFY(walk.drawn.contains(QStringLiteral("有一张图片，无法带入")));
        QVERIFY(walk.drawn.contains(e.previewText(EditorDriver::PreviewText::ChosenNotes)));
        QVERIFY(walk.drawn.contains(e.previewSource()));
        QVERIFY(walk.drawn.contains(e.previewText(EditorDriver::PreviewText::Numbering)));
        QVERIFY(walk.drawn.contains(QStringLiteral("高一综合 期中练习"))); // the title's line, left out
        QVERIFY(walk.drawn.contains(QStringLiteral("用试卷上的题号作标识(P)")));
        e.cancelPreview();
    });
    QVERIFY(walked);
    walked = false;
    e.pastePaper(QStringLiteral("1．中国的首都是（　　）\nA．北京　B．上海　C．广州　D．深圳\n答案：A\n"
                                "2．下列是直辖市的是（　　）\nA．北京 B．南京 C．上海 D．杭州 E．重庆\n答案：AC\n"),
                 [&] {
                     walked = true;
                     e.takePaperNumbers(true);
                     VERIFY_SPOKEN(walk, e.preview());
                     QVERIFY(walk.drawn.contains(QStringLiteral("不能导入")));
                     QVERIFY(walk.drawn.contains(e.previewText(EditorDriver::PreviewText::Numbering)));
                     QVERIFY(walk.drawn.contains(e.previewText(EditorDriver::PreviewText::Summary)));
                     e.cancelPreview();
                 });
    QVERIFY(walked);
}

// --------------------------------------------------------------------- both

void TestSpokenTexts::boxes()
{
    // The real boxes (no recorder answers them), with texts the programs show.
    const QStringList texts{
        QStringLiteral("确定要删除科目“C & C++”及其全部 13 道题目吗？删除后不能恢复。"),
        QStringLiteral("导入了 4 行，跳过 1 行：\n第 4 行：只有 3 个字段，少于 7 个"),
        QStringLiteral("database is locked"),
    };
    for (const QString &text : texts) {
        bool walked = false;
        walkNextModal(walked);
        if (text == texts.first())
            tk::askYesNo(nullptr, text);
        else if (text == texts.last())
            tk::showError(nullptr, text);
        else
            tk::showMessage(nullptr, text);
        QVERIFY2(walked, qPrintable(text));
    }
}

QTEST_MAIN(TestSpokenTexts)
#include "tst_spokentexts.moc"
