// The results window of the authoring tool on a real bank: every stored
// result shown, sorted by each column (numbers as numbers, names as a
// Chinese reader orders them), filtered by name, exported as shown to a
// comma-separated file read back by a parser or to a workbook read back by
// our reader, and cleared after a confirmation.

#include "csvreader.h"
#include "editordriver.h"
#include "files/xlsxreader.h"
#include "files/zipcontainer.h"
#include "resultswindow.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::TestBank;

Q_DECLARE_METATYPE(EditorDriver::ResultsFileType)

namespace {

const QString subject = QStringLiteral("数学");
const QStringList header = { "姓名", "完成数量", "对题", "错题", "正确率", "完成时间" };

// name, size, right, wrong, time; stored in this order.
struct Stored
{
    QString name;
    int size, right, wrong;
    QString time;
};
const QList<Stored> stored = {
    { "张三", 30, 30, 6, "00:12:34" },
    { "李四", 100, 100, 0, "00:09:59" },
    { "Smith, John", 9, 9, 3, "01:00:00" },
    { "王五", 10, 10, 10, "00:10:00" },
    { "say \"hi\"\r\n第二行", 0, 0, 0, "00:00:00" },
};

// The rows as the table shows them, in stored order.
const QList<QStringList> shownInStoredOrder = {
    { "张三", "30", "30", "6", "83.3%", "00:12:34" },
    { "李四", "100", "100", "0", "100.0%", "00:09:59" },
    { "Smith, John", "9", "9", "3", "75.0%", "01:00:00" },
    { "王五", "10", "10", "10", "50.0%", "00:10:00" },
    { "say \"hi\"↵第二行", "0", "0", "0", "", "00:00:00" },
};

void fill(const TestBank &bank)
{
    bank.addSubject(subject, tktest::numberedQuestions(2));
    for (const Stored &s : stored)
        bank.addResult(s.name, s.size, s.right, s.wrong, s.time);
}

// The first cell of every shown row.
QStringList names(const QList<QStringList> &rows)
{
    QStringList out;
    for (const QStringList &r : rows)
        out << r.value(0);
    return out;
}

} // namespace

class TestResults : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void showsEveryStoredResult();
    void accuracyRoundsHalvesUp();
    void sortByColumn_data();
    void sortByColumn();
    void sortCountsThatAreNoNumbers_data();
    void sortCountsThatAreNoNumbers();
    void filterByName_data();
    void filterByName();
    void exportWritesWhatIsShown();
    void exportCancelledWritesNothing();
    void exportAsWorkbook_data();
    void exportAsWorkbook();
    void clearAfterConfirmation_data();
    void clearAfterConfirmation();
    void refreshReadsAfresh();
    void deleteChosenRows_data();
    void deleteChosenRows();
};

void TestResults::showsEveryStoredResult()
{
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    QCOMPARE(e.resultsWindow()->windowTitle(), QStringLiteral("成绩查询"));
    QCOMPARE(e.resultsHeader(), header);
    QCOMPARE(e.shownResults(), shownInStoredOrder);
    QCOMPARE(e.resultsCountText(), QStringLiteral("共 5 条成绩"));
    QVERIFY(boxes.boxes.isEmpty());
    // The editor still works beside it.
    e.showQuestion("2");
    QCOMPARE(e.field(EditorDriver::Field::Text), QStringLiteral("题 2"));
}

void TestResults::accuracyRoundsHalvesUp()
{
    // right, wrong, and the accuracy shown: right choices among all, in
    // tenths of a per cent, a half rounded up as a reader rounds it.
    const QList<std::tuple<int, int, QString>> cases = {
        { 23, 57, "28.8%" },  // 28.75; the nearest double of 23/80*100 is below it
        { 41, 39, "51.3%" },  // 51.25, likewise
        { 33, 47, "41.3%" },  // 41.25
        { 1, 7, "12.5%" },    // exact
        { 2, 1, "66.7%" },    { 1, 2, "33.3%" },  { 1, 1999, "0.1%" }, // 0.05
        { 0, 5, "0.0%" },     { 7, 0, "100.0%" }, { 0, 0, "" },        // no choices
    };
    TestBank bank;
    bank.addSubject(subject, tktest::numberedQuestions(1));
    for (const auto &[right, wrong, shown] : cases)
        bank.addResult("x", right, right, wrong, "00:00:01");
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    const QList<QStringList> rows = e.shownResults();
    QCOMPARE(rows.size(), cases.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i).at(4), std::get<2>(cases.at(i)));
}

void TestResults::sortByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("order"); // the names top to bottom
    const QString odd = QStringLiteral("say \"hi\"↵第二行");
    QTest::newRow("size as numbers") << 1 << 1 << QStringList{ odd, "Smith, John", "王五", "张三", "李四" };
    QTest::newRow("size descending") << 1 << 2 << QStringList{ "李四", "张三", "王五", "Smith, John", odd };
    QTest::newRow("right") << 2 << 1 << QStringList{ odd, "Smith, John", "王五", "张三", "李四" };
    QTest::newRow("wrong, ties in stored order")
            << 3 << 1 << QStringList{ "李四", odd, "Smith, John", "张三", "王五" };
    QTest::newRow("accuracy, none first") << 4 << 1
                                          << QStringList{ odd, "王五", "Smith, John", "张三", "李四" };
    QTest::newRow("time") << 5 << 1 << QStringList{ odd, "李四", "王五", "张三", "Smith, John" };
    // A Chinese reader's order: Chinese names first, by pinyin (li, wang,
    // zhang, where code points give 张 李 王), then Latin letters.
    QTest::newRow("name by pinyin") << 0 << 1 << QStringList{ "李四", "王五", "张三", odd, "Smith, John" };
}

void TestResults::sortByColumn()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, order);
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    for (int i = 0; i < clicks; ++i)
        e.clickResultsHeader(column);
#ifdef Q_OS_WIN
    if (column == 0) {
        // Windows' Chinese order goes by the sound and puts Latin names among
        // the Chinese ones (li, say, smith, wang, zhang): the Chinese names
        // keep their pinyin order, the others theirs.
        auto only = [](const QStringList &list, bool chinese) {
            QStringList out;
            for (const QString &name : list)
                if ((name.at(0).unicode() >= 0x4e00) == chinese)
                    out << name;
            return out;
        };
        for (bool chinese : { true, false })
            QCOMPARE(only(names(e.shownResults()), chinese), only(order, chinese));
    } else
#endif
        QCOMPARE(names(e.shownResults()), order);
    // Rows move whole: every shown row is one of the stored ones.
    for (const QStringList &row : e.shownResults())
        QVERIFY2(shownInStoredOrder.contains(row), qPrintable(row.join('|')));
}

void TestResults::sortCountsThatAreNoNumbers_data()
{
    // Results another tool stored with counts that are no whole numbers (a
    // text, NULL); "007" went in as the number 7. Sorted by a count, the
    // numbers come first by value, then the others by their text; the other
    // way round when descending.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("size") << 1 << 1 << QStringList{ "007", "n30", "n100", "NULL", "abc", "三十" };
    QTest::newRow("size descending") << 1 << 2 << QStringList{ "三十", "abc", "NULL", "n100", "n30", "007" };
    QTest::newRow("wrong") << 3 << 1 << QStringList{ "n100", "n30", "007", "abc", "三十", "NULL" };
}

void TestResults::sortCountsThatAreNoNumbers()
{
    QFETCH(int, column);
    QFETCH(int, clicks);
    QFETCH(QStringList, order);
    TestBank bank;
    bank.addSubject(subject, tktest::numberedQuestions(2));
    bank.exec(QStringLiteral("INSERT INTO list VALUES ('n30', 30, 30, 3, '00:00:01')"));
    bank.exec(QStringLiteral("INSERT INTO list VALUES ('三十', '三十', 30, 'x', '00:00:02')"));
    bank.exec(QStringLiteral("INSERT INTO list VALUES ('n100', 100, 100, 1, '00:00:03')"));
    bank.exec(QStringLiteral("INSERT INTO list VALUES ('abc', 'abc', 1, 'w', '00:00:04')"));
    bank.exec(QStringLiteral("INSERT INTO list VALUES ('007', '007', 7, 7, '00:00:05')"));
    bank.exec(QStringLiteral("INSERT INTO list VALUES ('NULL', NULL, 0, 'z', '00:00:06')"));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    for (int i = 0; i < clicks; ++i)
        e.clickResultsHeader(column);
    QCOMPARE(names(e.shownResults()), order);
    QCOMPARE(boxes.texts(), QStringList());
}

void TestResults::filterByName_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");
    QTest::newRow("none") << "" << QStringList{ "张三", "李四", "Smith, John", "王五", "say \"hi\"↵第二行" }
                          << "共 5 条成绩";
    QTest::newRow("chinese") << "四" << QStringList{ "李四" } << "显示 1 条，共 5 条成绩";
    QTest::newRow("letter case ignored") << "SMITH" << QStringList{ "Smith, John" }
                                         << "显示 1 条，共 5 条成绩";
    QTest::newRow("quote") << "\"" << QStringList{ "say \"hi\"↵第二行" } << "显示 1 条，共 5 条成绩";
    QTest::newRow("no one") << "赵" << QStringList{} << "显示 0 条，共 5 条成绩";
}

void TestResults::filterByName()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    e.filterResults(QStringLiteral("三")); // a filter before, replaced
    e.filterResults(filter);
    QCOMPARE(names(e.shownResults()), shown);
    QCOMPARE(e.resultsCountText(), count);
    QCOMPARE(e.resultsWindow()->shownCount(), shown.size());
}

void TestResults::exportWritesWhatIsShown()
{
    TestBank bank;
    fill(bank);
    bank.addResult("赵六, \"小\"", 5, 5, 1, "00:03:00");
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    // Sorted by wrong answers, most first; only names holding a comma or a quote.
    e.clickResultsHeader(3);
    e.clickResultsHeader(3);
    e.filterResults(QStringLiteral(","));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("成绩 导出")); // no suffix typed
    e.exportResults(path);
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("已导出 2 条成绩。") });

    const QString written = path + QStringLiteral(".csv");
    QVERIFY(QFile::exists(written));
    const tktest::CsvContent csv = tktest::readCsv(tktest::readFile(written));
    QVERIFY(csv.byteOrderMark);
    QCOMPARE(csv.records, (QList<QStringList>{
                                  header,
                                  { "Smith, John", "9", "9", "3", "75.0%", "01:00:00" },
                                  { "赵六, \"小\"", "5", "5", "1", "83.3%", "00:03:00" },
                          }));

    // Everything, in stored order: the name with a line break comes back whole.
    e.filterResults(QString());
    e.exportResults(written);
    const tktest::CsvContent all = tktest::readCsv(tktest::readFile(written));
    QCOMPARE(all.records.size(), 7);
    QVERIFY(all.records.contains(QStringList{ "say \"hi\"\r\n第二行", "0", "0", "0", "", "00:00:00" }));
    QVERIFY(all.records.contains(QStringList{ "张三", "30", "30", "6", "83.3%", "00:12:34" }));
}

void TestResults::exportCancelledWritesNothing()
{
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    QTemporaryDir dir;
    const QStringList before = QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    e.exportResults(QString());
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), before);
}

void TestResults::exportAsWorkbook_data()
{
    QTest::addColumn<EditorDriver::ResultsFileType>("type");
    QTest::addColumn<QString>("name"); // as typed
    QTest::newRow("the workbook type") << EditorDriver::ResultsFileType::Workbook << "成绩";
    QTest::newRow("a name typed as .xlsx") << EditorDriver::ResultsFileType::Csv << "成绩.xlsx";
}

// The shown rows as a workbook: the titles, the names as texts (a name that
// looks like a number too), the counts as numbers, the accuracy as a
// percentage; read back by our own reader as the table shows them.
void TestResults::exportAsWorkbook()
{
    QFETCH(EditorDriver::ResultsFileType, type);
    QFETCH(QString, name);
    TestBank bank;
    fill(bank);
    bank.addResult(QStringLiteral("007"), 4, 4, 0, QStringLiteral("00:00:40"));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    e.clickResultsHeader(1); // by questions, fewest first
    QTemporaryDir dir;
    e.exportResults(dir.filePath(name), type);
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("已导出 6 条成绩。") });
    const QString written = dir.filePath(QStringLiteral("成绩.xlsx"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{ QStringLiteral("成绩.xlsx") });

    const QByteArray bytes = tktest::readFile(written);
    tk::files::XlsxReader reader(bytes, QStringLiteral("成绩.xlsx"));
    QCOMPARE(reader.sheets().value(0).name, QStringLiteral("成绩"));
    QList<QStringList> back;
    reader.readRows(0, [&](const tk::files::SheetRow &row) {
        QStringList texts;
        for (int c = 0; c < header.size(); ++c)
            texts << row.text(c);
        back << texts;
        return true;
    });
    // The percentages as the spreadsheet's number reads back: no trailing 0.
    QList<QStringList> expected{ header };
    for (QStringList row : e.shownResults()) {
        row[4].replace(QStringLiteral(".0%"), QStringLiteral("%"));
        row[0].replace(QStringLiteral("↵"), QStringLiteral("\r\n"));
        expected << row;
    }
    QCOMPARE(back, expected);
    // Counts are number cells, names text cells.
    const QByteArray sheet = tk::files::ZipReader(bytes, QStringLiteral("成绩.xlsx"))
                                     .readAll(QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY2(sheet.contains("<c r=\"B2\"><v>0</v></c>"), sheet.left(600).constData());
    QVERIFY(sheet.contains("<c r=\"A3\" s=\"2\" t=\"s\">")); // "007", kept as a text
}

void TestResults::clearAfterConfirmation_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestResults::clearAfterConfirmation()
{
    QFETCH(bool, yes);
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    e.filterResults(QStringLiteral("四")); // the count named is every result, not what is shown
    boxes.answers = { yes };
    e.clearResults();
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("确定要清空全部 5 条成绩吗？清空后不能恢复。") });
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Question);
    if (yes) {
        QCOMPARE(e.shownResults(), QList<QStringList>());
        QCOMPARE(e.resultsCountText(), QStringLiteral("共 0 条成绩"));
    } else {
        QCOMPARE(names(e.shownResults()), QStringList{ "李四" });
    }
    e.releaseBank();
    QCOMPARE(bank.rows("SELECT count(*) FROM list").at(0).at(0), yes ? "0" : "5");
    QCOMPARE(bank.rows("SELECT count(*) FROM 数学").at(0).at(0), "2");

    // Nothing left to clear: said so, nothing asked.
    if (yes) {
        boxes.clear();
        e.clearResults();
        QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("没有成绩可以清空。") });
        QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
    }
}

void TestResults::refreshReadsAfresh()
{
    TestBank bank;
    fill(bank);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    e.clickResultsHeader(1); // by size
    e.releaseBank();
    bank.addResult("新同学", 50, 50, 5, "00:20:00");
    e.refreshResults();
    QCOMPARE(e.resultsCountText(), QStringLiteral("共 6 条成绩"));
    // The new row takes its place in the order kept.
    QCOMPARE(names(e.shownResults()).mid(3), (QStringList{ "张三", "新同学", "李四" }));
    // Opening it again from the menu reads afresh as well.
    e.releaseBank();
    bank.exec("delete from list where 姓名='李四'");
    QVERIFY(e.openResults());
    QCOMPARE(e.resultsCountText(), QStringLiteral("共 5 条成绩"));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestResults::deleteChosenRows_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

// The rows chosen in the table as sorted and filtered, and only they, are
// deleted after a confirmation; the embedded bank records no login, so
// there is no column for one.
void TestResults::deleteChosenRows()
{
    QFETCH(bool, yes);
    TestBank bank;
    fill(bank);
    bank.addResult("张三", 30, 30, 6, "00:12:34"); // the same as the first in every value
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QVERIFY(e.openResults());
    QCOMPARE(e.resultsHeader(), header);
    QVERIFY(!e.canDeleteResults());
    e.clickResultsHeader(1); // by size: 0 (say hi), 9, 10, 30, 30, 100
    e.selectResults({ 1, 4 }); // Smith, John and the second 张三
    QVERIFY(e.canDeleteResults());
    boxes.answers = { yes };
    e.deleteSelectedResults();
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("确定要删除所选的 2 条成绩吗？删除后不能恢复。") });
    e.releaseBank();
    const QList<QStringList> left = bank.rows("SELECT 姓名, 完成时间 FROM list ORDER BY rowid");
    if (yes) {
        // The first 张三 stays: the row chosen, not every row of equal values.
        QCOMPARE(left, (QList<QStringList>{ { "张三", "00:12:34" }, { "李四", "00:09:59" },
                                            { "王五", "00:10:00" }, { "say \"hi\"\r\n第二行", "00:00:00" } }));
        QCOMPARE(e.resultsCountText(), QStringLiteral("共 4 条成绩"));
        QVERIFY(!e.canDeleteResults());
    } else {
        QCOMPARE(left.size(), 6);
        QCOMPARE(e.resultsCountText(), QStringLiteral("共 6 条成绩"));
    }
}

QTEST_MAIN(TestResults)
#include "tst_results.moc"
