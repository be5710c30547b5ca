// The analysis windows of the authoring tool (menu 成绩 → 题目分析, 学生分析)
// on a real bank and a real answer log: the rows as shown, the right option
// marked, a question changed or deleted since, the texts on hover, sorting,
// the period, a double-click that opens the question in the editor, the
// export; the student's numbers, trend and missed questions, the class's
// histogram; and the small chart drawn (tested by rendering it).

#include "analysisperiod.h"
#include "dialogs.h"
#include "editordriver.h"
#include "practice/answerlog.h"
#include "questionanalysiswindow.h"
#include "smallchart.h"
#include "studentanalysiswindow.h"
#include "testbank.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::Row;
using tktest::TestBank;
using Log = tk::AnswerLog;

namespace {

const QString subject = QStringLiteral("物理");
const QDateTime week1(QDate(2026, 9, 7), QTime(9, 0));

const QList<Row> rows{
    { "1", "光在真空中的速度约为?", "A", "3×10⁸ m/s", "3×10⁵ m/s", "340 m/s", "1500 m/s" },
    { "2", "力的单位是?", "B", "焦耳", "牛顿", "瓦特", "帕斯卡" },
    { "10", "声音能在真空中传播吗?", "B", "能", "不能", "", "" },
};

tk::Question questionOf(const Row &r)
{
    tk::Question q;
    q.id = r.at(0);
    q.text = r.at(1);
    q.answer = r.at(2);
    for (int i = 0; i < 4; ++i)
        q.options[size_t(i)] = r.at(3 + i);
    return q;
}

Log::Answer answer(const Row &r, const QString &first, qint64 key = 0)
{
    Log::Answer a;
    const tk::Question q = questionOf(r);
    a.question = q.id;
    a.textKey = key ? key : Log::textKey(q);
    a.kind = q.key().kind;
    a.right = q.key().right;
    a.shown = "ABCD";
    a.choices << first;
    a.ms = 5000;
    return a;
}

// Twelve students: Q1 right for all; Q2 right for the first four, C for
// the others; Q10 asked with texts since changed; Q99 since deleted. The
// first student comes back a week later and gets Q2 wrong.
void fillLog(const TestBank &bank)
{
    Log log(bank.programDir());
    for (int i = 1; i <= 12; ++i) {
        Log::Exercise e;
        e.subject = subject;
        e.student = QStringLiteral("学生%1").arg(i, 2, 10, QLatin1Char('0'));
        e.started = week1.addSecs(60 * i);
        e.ended = e.started.addSecs(100);
        e.answers << answer(rows.at(0), "A") << answer(rows.at(1), i <= 4 ? "B" : "C")
                  << answer(rows.at(2), "B", 42) << answer(Row{ "99", "旧题", "A", "甲", "乙", "丙", "丁" }, "A");
        log.store(e);
    }
    Log::Exercise again;
    again.subject = subject;
    again.student = "学生01";
    again.started = week1.addDays(7);
    again.ended = again.started.addSecs(100);
    again.answers << answer(rows.at(1), "D");
    log.store(again);
}

QStringList rowTexts(const QStandardItemModel *model, int row)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->item(row, c)->text();
    return out;
}

// The rows in the order the view shows them.
QStringList shownColumn(QTableView *view, int column)
{
    QStringList out;
    const QAbstractItemModel *m = view->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString();
    return out;
}

void doubleClick(QTableView *view, int row, int column)
{
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

struct Teacher
{
    Teacher()
    {
        bank.addSubject(subject, rows);
        fillLog(bank);
        editor = std::make_unique<EditorDriver>(bank, boxes);
    }

    template<typename Window>
    Window *open(const char *action)
    {
        auto *command = editor->window().findChild<QAction *>(QLatin1String(action));
        if (!command)
            return nullptr;
        command->trigger();
        Window *w = editor->window().findChild<Window *>();
        return w && w->isVisible() ? w : nullptr;
    }

    TestBank bank;
    BoxRecorder boxes;
    std::unique_ptr<EditorDriver> editor;
};

} // namespace

class TestAnalysisWindows : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void questionAnalysis();
    void questionAnalysisSortsAndExports();
    void questionAnalysisOverAPeriod();
    void studentAnalysis();
    void studentsInPinyinOrder();
    void chartDrawn_data();
    void chartDrawn();
};

void TestAnalysisWindows::questionAnalysis()
{
    Teacher t;
    QVERIFY(t.editor->open(subject));
    auto *w = t.open<QuestionAnalysisWindow>("actQuestionAnalysis");
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("题目分析 - 物理"));
    const QStandardItemModel *m = w->table();
    QCOMPARE(m->rowCount(), 4);
    // By identifier, numbers by value: 1, 2, 10, 99.
    QCOMPARE(rowTexts(m, 0), (QStringList{ "1", "光在真空中的速度约为?", "单选", "A", "12", "100%", "100% ✓", "0%",
                                           "0%", "0%", "0%", "5.0", "—", "太容易" }));
    QCOMPARE(rowTexts(m, 1), (QStringList{ "2", "力的单位是?", "单选", "B", "13", "31%", "0%", "31% ✓", "62%",
                                           "8%", "0%", "5.0", "0.19", "" }));
    QCOMPARE(m->item(2, QuestionAnalysisWindow::Text)->text(), QStringLiteral("（已修改）声音能在真空中传播吗?"));
    QCOMPARE(m->item(2, QuestionAnalysisWindow::Kind)->text(), QStringLiteral("二选一"));
    QCOMPARE(m->item(3, QuestionAnalysisWindow::Text)->text(), QStringLiteral("（已删除）"));
    QCOMPARE(w->summaryText(), QStringLiteral("共 13 次练习，49 个答案，4 道题"));
    // The texts on hover.
    const QString hover = m->item(0, QuestionAnalysisWindow::Text)->toolTip();
    QCOMPARE(hover, QStringLiteral("光在真空中的速度约为?\nA. 3×10⁸ m/s\nB. 3×10⁵ m/s\nC. 340 m/s\nD. 1500 m/s\n标准答案: A"));
    QCOMPARE(m->item(0, QuestionAnalysisWindow::Id)->toolTip(), hover);
    QVERIFY(m->item(2, QuestionAnalysisWindow::Text)->toolTip().contains(QStringLiteral("修改之前")));
    QVERIFY(m->item(1, QuestionAnalysisWindow::OptionB)->font().bold());
    QVERIFY(!m->item(1, QuestionAnalysisWindow::OptionC)->font().bold());

    // A double-click opens the question in the editor; a deleted one is said.
    doubleClick(w->view(), 1, QuestionAnalysisWindow::Facility);
    QCOMPARE(t.editor->field(EditorDriver::Field::Text), QStringLiteral("力的单位是?"));
    QVERIFY(t.boxes.boxes.isEmpty());
    doubleClick(w->view(), 3, QuestionAnalysisWindow::Text);
    QCOMPARE(t.boxes.texts(), QStringList{ QStringLiteral("题库中已没有这道题。") });
}

void TestAnalysisWindows::questionAnalysisSortsAndExports()
{
    Teacher t;
    QVERIFY(t.editor->open(subject));
    auto *w = t.open<QuestionAnalysisWindow>("actQuestionAnalysis");
    QVERIFY(w);
    // The facility as a number, not as text ("100%" < "31%" as text).
    QHeaderView *header = w->view()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(QuestionAnalysisWindow::Facility) + 5, 5));
    QCOMPARE(shownColumn(w->view(), QuestionAnalysisWindow::Id), (QStringList{ "2", "1", "10", "99" }));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(QuestionAnalysisWindow::Facility) + 5, 5));
    QCOMPARE(shownColumn(w->view(), QuestionAnalysisWindow::Id).first(), QStringLiteral("1"));

    // The export writes the rows as shown, in the order shown.
    const QString path = QDir(t.bank.programDir()).filePath("分析");
    w->setFileChooser([&] { return path; });
    w->findChild<QPushButton *>("btnExport")->click();
    const QByteArray csv = tktest::readFile(path + ".csv");
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    QCOMPARE(lines.first(), QByteArray("标识,题目,题型,答案,次数,答对率,A,B,C,D,看答案,用时中位数(秒),区分度,提示\r"));
    QCOMPARE(lines.size(), 6); // the titles, four rows, the end
    QVERIFY2(lines.at(1).startsWith("1,光在真空中的速度约为?,单选,A,12,100%,100% ✓,"), lines.at(1).constData());
    QCOMPARE(t.boxes.texts(), QStringList{ QStringLiteral("已导出 4 道题的分析。") });
}

void TestAnalysisWindows::questionAnalysisOverAPeriod()
{
    Teacher t;
    QVERIFY(t.editor->open(subject));
    auto *w = t.open<QuestionAnalysisWindow>("actQuestionAnalysis");
    QVERIFY(w);
    AnalysisPeriod *period = w->period();
    QVERIFY(period->allTime()->isChecked());
    QVERIFY(!period->from()->isEnabled());
    period->allTime()->click();
    QVERIFY(period->from()->isEnabled());
    // The second week alone: one exercise, Q2 only.
    period->from()->setDate(week1.date().addDays(7));
    period->to()->setDate(week1.date().addDays(7));
    period->analyseButton()->click();
    QCOMPARE(w->table()->rowCount(), 1);
    QCOMPARE(w->summaryText(), QStringLiteral("共 1 次练习，1 个答案，1 道题"));
    // The first day alone: the 'to' day is included.
    period->from()->setDate(week1.date());
    period->to()->setDate(week1.date());
    period->analyseButton()->click();
    QCOMPARE(w->table()->item(1, QuestionAnalysisWindow::Asked)->text(), QStringLiteral("12"));
    // Nothing in the period.
    period->from()->setDate(week1.date().addDays(-30));
    period->to()->setDate(week1.date().addDays(-20));
    period->analyseButton()->click();
    QCOMPARE(w->table()->rowCount(), 0);
    QCOMPARE(w->summaryText(), QStringLiteral("答题记录中没有这个科目在这段时间里的练习。"));
    QVERIFY(t.boxes.boxes.isEmpty());
}

void TestAnalysisWindows::studentAnalysis()
{
    Teacher t;
    QVERIFY(t.editor->open(subject));
    auto *w = t.open<StudentAnalysisWindow>("actStudentAnalysis");
    QVERIFY(w);
    const QStandardItemModel *m = w->students();
    QCOMPARE(m->rowCount(), 12);
    QCOMPARE(rowTexts(m, 0), (QStringList{ "学生01", "2", "5", "80%", "2026-09-14 09:00" }));
    QCOMPARE(rowTexts(m, 4).mid(0, 4), (QStringList{ "学生05", "1", "4", "75%" }));
    // The first student is shown at once: 4 of 4 (a question deleted since
    // counts: it was asked), then 0 of 1.
    QCOMPARE(w->studentText(), QStringLiteral("学生01：2 次练习，5 题，首次答对率 80%"));
    QCOMPARE(w->trendChart()->values(), (QList<double>{ 100, 0 }));
    QCOMPARE(w->missed()->rowCount(), 1);
    QCOMPARE(rowTexts(w->missed(), 0), (QStringList{ "2", "力的单位是?", "1/2" }));
    // Another student, chosen in the table.
    w->studentView()->setCurrentIndex(m->index(5, 0));
    QCOMPARE(w->studentText(), QStringLiteral("学生06：1 次练习，4 题，首次答对率 75%"));
    QCOMPARE(rowTexts(w->missed(), 0), (QStringList{ "2", "力的单位是?", "1/1" }));
    QVERIFY(w->missed()->item(0, 1)->toolTip().contains(QStringLiteral("B. 牛顿")));
    // The class: four exercises at 100 %, eight at 75 %, one at 0 %.
    QCOMPARE(w->histogram()->values(), (QList<double>{ 1, 0, 0, 0, 0, 0, 0, 8, 0, 4 }));
    QCOMPARE(w->histogram()->accessibleDescription().section(QStringLiteral("，"), 7, 7),
             QStringLiteral("70-79：8"));
    // A missed question opens in the editor.
    doubleClick(w->missedView(), 0, 1);
    QCOMPARE(t.editor->field(EditorDriver::Field::Text), QStringLiteral("力的单位是?"));
    // The export: the students' table as shown.
    const QString path = QDir(t.bank.programDir()).filePath("学生.csv");
    w->setFileChooser([&] { return path; });
    w->findChild<QPushButton *>("btnExport")->click();
    const QList<QByteArray> lines = tktest::readFile(path).mid(3).split('\n');
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines.at(1), QByteArray("学生01,2,5,80%,2026-09-14 09:00\r"));
    QCOMPARE(t.boxes.texts(), QStringList{ QStringLiteral("已导出 12 名学生的分析。") });
}

void TestAnalysisWindows::studentsInPinyinOrder()
{
    // 张 comes before 王 in the character table, after it in pinyin.
    TestBank bank;
    bank.addSubject(subject, rows);
    Log log(bank.programDir());
    for (const char *name : { "张伟", "王芳", "Tom", "李雷" }) {
        Log::Exercise e;
        e.subject = subject;
        e.student = QString::fromUtf8(name);
        e.started = week1;
        e.ended = week1;
        e.answers << answer(rows.at(0), "A");
        log.store(e);
    }
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.window().findChild<QAction *>("actStudentAnalysis")->trigger();
    auto *w = editor.window().findChild<StudentAnalysisWindow *>();
    QVERIFY(w);
    const QStringList shown = shownColumn(w->studentView(), StudentAnalysisWindow::Student);
#ifdef Q_OS_WIN
    // Windows' Chinese order goes by the sound and puts a Latin name among
    // the Chinese ones (li, tom, wang, zhang), as in the results window: the
    // Chinese names keep their pinyin order.
    QStringList chinese = shown;
    chinese.removeAll(QStringLiteral("Tom"));
    QCOMPARE(chinese, (QStringList{ "李雷", "王芳", "张伟" }));
    QCOMPARE(shown.size(), 4);
#else
    QCOMPARE(shown, (QStringList{ "李雷", "王芳", "张伟", "Tom" }));
#endif
}

void TestAnalysisWindows::chartDrawn_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<double>>("values");
    QTest::newRow("bars") << int(SmallChart::Kind::Bars) << QList<double>{ 0, 2, 4 };
    QTest::newRow("line") << int(SmallChart::Kind::Line) << QList<double>{ 20, 80, 50, 100 };
    QTest::newRow("one point") << int(SmallChart::Kind::Line) << QList<double>{ 40 };
    QTest::newRow("nothing") << int(SmallChart::Kind::Bars) << QList<double>{};
}

void TestAnalysisWindows::chartDrawn()
{
    QFETCH(int, kind);
    QFETCH(QList<double>, values);
    SmallChart chart{ SmallChart::Kind(kind) };
    chart.resize(300, 160);
    chart.setValues(values);
    QImage image(chart.size(), QImage::Format_RGB32);
    chart.render(&image);
    const QRgb ink = SmallChart::inkColor().rgb();
    const auto inkAt = [&](QPointF p) {
        // The ink within two pixels of the point: antialiasing softens edges.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy) {
                const QPoint q = p.toPoint() + QPoint(dx, dy);
                if (image.rect().contains(q) && image.pixel(q) == ink)
                    return true;
            }
        return false;
    };
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += image.pixel(x, y) == ink;
    if (values.isEmpty()) {
        QCOMPARE(inked, 0);
        QCOMPARE(chart.accessibleDescription(), QStringLiteral("没有数据"));
        return;
    }
    const QRect area = chart.plotArea();
    const double top = kind == int(SmallChart::Kind::Bars) ? 4 : 100;
    for (int i = 0; i < values.size(); ++i) {
        const QPointF p = chart.pointOf(i);
        // Where the value puts it, left to right.
        QVERIFY(qAbs(p.y() - (area.bottom() - values.at(i) / top * area.height())) < 0.5);
        if (i > 0)
            QVERIFY(p.x() > chart.pointOf(i - 1).x());
        if (kind == int(SmallChart::Kind::Bars)) {
            // A bar from the axis up to its value, nothing above it.
            if (values.at(i) > 0) {
                QVERIFY(inkAt(p + QPointF(0, 3)));
                QVERIFY(inkAt(QPointF(p.x(), area.bottom() - 3)));
            }
            QVERIFY(!inkAt(p - QPointF(0, 6)));
        } else {
            QVERIFY2(inkAt(p), qPrintable(QString::number(i)));
        }
    }
    // Nothing drawn outside the plot (bar labels and the scale are text).
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == ink)
                QVERIFY2(area.adjusted(-4, -4, 4, 4).contains(x, y), qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

QTEST_MAIN(TestAnalysisWindows)
#include "tst_analysis_windows.moc"
