// The import of read questions into a real bank file: a transaction per
// question, identifiers numbered on or already in the subject, stopping,
// the report; and the workbooks written (a subject, the results) read back,
// a subject with the project's hostile texts byte for byte; a subject out
// through each of Moodle's formats and in again.

#include "errors.h"
#include "files/exchange.h"
#include "files/formatdetect.h"
#include "files/formattexts.h"
#include "files/questionexport.h"
#include "files/xlsxreader.h"
#include "files/xlsxwriter.h"
#include "store/questionbank.h"
#include "store/questionimport.h"
#include "store/subjectexport.h"
#include "nothrow.h"
#include "testbank.h"
#include "questionkind.h"
#include "textrules.h"
#include "workbookparts.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <atomic>

using namespace tk;
using namespace tk::files;
using tktest::Row;
using tktest::TestBank;
using R = ColumnRole;

namespace {

const QString subject = QStringLiteral("导入");

// The subject's rows as the file holds them; the bank is closed first (it
// keeps the file locked while open) and opens again at its next operation.
QList<QStringList> stored(const TestBank &tb, tk::QuestionBank &bank, const QString &name = subject)
{
    bank.close();
    return tb.rows(QStringLiteral("select 标识, 题目, 标准答案, A, B, C, D from \"%1\"").arg(name));
}

ReadQuestion question(int line, const QString &id, const QString &text, const QStringList &notes = {})
{
    ReadQuestion q;
    q.place = { QString(), line, QString() };
    q.identifier = id;
    q.text = text;
    q.answer = QStringLiteral("A");
    q.options[0] = QStringLiteral("a");
    q.options[1] = QStringLiteral("b");
    q.options[2] = QStringLiteral("c");
    q.options[3] = QStringLiteral("d");
    q.notes = notes;
    return q;
}

std::unique_ptr<SheetSource> csv(const QByteArray &bytes)
{
    return openSheetBytes(bytes, SheetFormat::Text, QStringLiteral("题.csv"));
}

QList<SheetRow> firstRows(SheetSource &source, int sheet = 0)
{
    QList<SheetRow> rows;
    source.readRows(sheet, [&](const SheetRow &r) {
        rows << r;
        return rows.size() < headerSearchRows;
    });
    return rows;
}

// The texts of the hostile values suite, and more that a workbook must carry
// exactly: every kind of line break, controls, its own escapes, what a
// spreadsheet would make a number, date or formula of, and a text beyond
// Excel's cell limit.
QStringList hostileTexts()
{
    return {
        QStringLiteral("it's"), QStringLiteral("a\"b\""), QStringLiteral("x'); drop table list; --"),
        QStringLiteral("a\r\nb\nc"), QStringLiteral("a\rb"), QStringLiteral("\n"), QStringLiteral("\r\n\r\n"),
        QStringLiteral("高一 物理"), QStringLiteral("\u3000数学\u3000"), QStringLiteral("  前后  "),
        QStringLiteral("𠀀字"), QString(QChar(0xFEFF)) + QStringLiteral("数学"), QStringLiteral("tab\there"),
        QStringLiteral("ctl\x01\x08\x0B\x0C\x1F end"), QStringLiteral("_x0041_"), QStringLiteral("_x005F_x0041_"),
        QStringLiteral("_x00zz_ _x12"), QStringLiteral("_x000D\r\nb _x0041"), QStringLiteral("<&>]]>"), QStringLiteral("00001100"),
        QStringLiteral("1/5"), QStringLiteral("2:3"), QStringLiteral("=1+1"), QStringLiteral("1E-3"),
        QStringLiteral("TRUE"), QStringLiteral("$M\\cap N$"), QStringLiteral("a|b,c;d"), QString(QChar(0xFFFD)),
        QString(40000, QChar(u'长')),
    };
}

} // namespace

class TestQuestionImport : public QObject
{
    Q_OBJECT

private slots:
    void calcWorkbook();
    void calcKinds_data();
    void calcKinds();
    void subjectOfEveryKindThroughAWorkbook();
    void numberedOn();
    void existing_data();
    void existing();
    void stopped();
    void skippedAndListed();
    void fileBrokenOff();
    void readerOutcome();
    void subjectRoundTrip();
    void subjectRoundTripThroughCsvIsNoClaim();
    void resultsWorkbook();
    void subjectThroughMoodleFormats_data();
    void subjectThroughMoodleFormats();
    void readingEndsWithTheImport();
    void readingThatFails();
};

// LibreOffice's workbook, its header detected, into a subject.
void TestQuestionImport::calcWorkbook()
{
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetFile(QStringLiteral(TK_FIXTURES "/calc-workbook.xlsx")));
    ColumnMapping mapping;
    TK_VERIFY_NO_THROW(mapping = detectMapping(firstRows(*source)));
    QCOMPARE(mapping.toString(), QStringLiteral("header=3;columns=id,text,A,B,C,D,answer"));
    QList<int> after;
    QuestionImportProgress progress;
    progress.after = [&](const SourcePlace &p, const std::optional<QString> &) { after << p.line; };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importSheet(bank, subject, *source, 0, mapping, ExistingIdentifiers::Ask, progress));
    QCOMPARE(o.imported, 5);
    QCOMPARE(after, (QList<int>{ 4, 5, 8, 9, 10 }));
    const QList<QStringList> expected{
        { "1", "集合$M\\cap N$表示什么?", "A", "交集", "并集", "补集", "差集" },
        { "2", "竖线|逗号,和\"引号\"", "B", "a|b", "c,d", "\"e\"", "'f'" },
        { "3", "第一行\r\n第二行", "C", "00001100", "01/05/27", "02:03:00 AM", "  前后空格  " },
        { "4", "公式与数", "D", "2", "甲乙", "0.1", "12.5%" },
        { "5", "合并的选项", "AC", "跨两列", "", "丙", "丁" },
    };
    TK_VERIFY_NO_THROW(QCOMPARE(stored(tb, bank), expected));
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o),
                                QStringLiteral("“题库”：导入了 5 道题，其中 2 道题需要核对。\n\n"
                                               "已导入、请核对的 2 道题：\n"
                                               "第 8 行：D 列按日期或时间的显示导入“01/05/27”；E 列按日期或时间的显示导入“02:03:00 AM”\n"
                                               "第 10 行：选项为空（B）")));
}

// The kinds as a teacher types them in LibreOffice Calc (its own .xlsx and
// .ods, and the CSV it saves): 多选 answers in any order, case and with
// separators, 判断 and two-option questions with C and D empty (TRUE and
// FALSE as Calc's logical cells), each read by the one rule; only a letter
// twice and C right where C and D are empty are listed.
void TestQuestionImport::calcKinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << QStringLiteral(TK_FIXTURES "/calc-kinds.xlsx");
    QTest::newRow("ods") << QStringLiteral(TK_FIXTURES "/calc-kinds.ods");
    QTest::newRow("csv") << QStringLiteral(TK_FIXTURES "/calc-kinds.csv");
}

void TestQuestionImport::calcKinds()
{
    QFETCH(QString, file);
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetFile(file));
    ColumnMapping mapping;
    TK_VERIFY_NO_THROW(mapping = detectMapping(firstRows(*source)));
    QCOMPARE(mapping.toString(), QStringLiteral("header=1;columns=text,A,B,C,D,answer"));
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importSheet(bank, subject, *source, 0, mapping, ExistingIdentifiers::Ask, {}));
    QCOMPARE(o.imported, 11);
    const QList<QStringList> expected{
        { "1", "哪些是偶数?", "BD", "1", "2", "3", "4" },
        { "2", "哪些是质数?", "A,B", "2", "3", "4", "9" },
        { "3", "选出动物", "a、c", "猫", "石头", "狗", "水" },
        { "4", "全选", "D C B A", "甲", "乙", "丙", "丁" },
        { "5", "地球是圆的", "A", "对", "错", "", "" },
        { "6", "水往低处流", "a", "正确", "错误", "", "" },
        { "7", "1+1=3", "B", "TRUE", "FALSE", "", "" },
        { "8", "太阳从西边升起", "B", "√", "×", "", "" },
        { "9", "左还是右", "B", "左", "右", "", "" },
        { "10", "只填两项却选C", "C", "甲", "乙", "", "" },
        { "11", "同一字母两次", "AA", "甲", "乙", "丙", "丁" },
    };
    TK_VERIFY_NO_THROW(QCOMPARE(stored(tb, bank), expected));
    using K = tk::QuestionKind;
    const QList<std::pair<K, QString>> kinds{ { K::Multiple, "BD" },  { K::Multiple, "AB" },   { K::Multiple, "AC" },
                                              { K::Multiple, "ABCD" }, { K::TrueFalse, "A" },  { K::TrueFalse, "A" },
                                              { K::TrueFalse, "B" },  { K::TrueFalse, "B" },   { K::TwoOptions, "B" },
                                              { K::Single, "C" },     { K::Single, "" } };
    const QList<tk::Question> questions = subjectQuestions(bank, subject);
    for (int i = 0; i < kinds.size(); ++i) {
        QCOMPARE(int(questions.at(i).key().kind), int(kinds.at(i).first));
        QCOMPARE(questions.at(i).key().right, kinds.at(i).second);
    }
    // A workbook's report names its sheet; a text file has none.
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o), (file.endsWith(u".csv") ? QString() : QStringLiteral("“kinds”："))
                                                         + QStringLiteral("导入了 11 道题，其中 2 道题需要核对。\n\n"
                                                                          "已导入、请核对的 2 道题：\n"
                                                                          "第 11 行：选项为空（C、D）\n"
                                                                          "第 12 行：标准答案不是 A–D：“AA”（已按原样导入）")));
}

// A subject of every kind out as a workbook and back in: byte for byte,
// 多选 answers as typed, C and D of two options empty, and nothing to check.
void TestQuestionImport::subjectOfEveryKindThroughAWorkbook()
{
    TestBank tb;
    const QList<Row> rows{ { "1", "单选", "b", "甲", "乙", "丙", "丁" },
                           { "2", "多选", "AC", "甲", "乙", "丙", "丁" },
                           { "3", "多选，照输入的样子", " d、a, b ", "甲", "乙", "丙", "丁" },
                           { "4", "判断", "B", "对", "错", "", "" },
                           { "5", "判断，真假", "A", "True", "False", "", "" },
                           { "6", "二选一", "A", "左", "右", "", "" },
                           { "7", "两项的多选", "AB", "左", "右", "", "" } };
    tb.addSubject(subject, rows);
    tk::QuestionBank bank(tb.programDir());
    SubjectWorkbook book;
    TK_VERIFY_NO_THROW(book = exportSubjectWorkbook(bank, subject));
    QCOMPARE(book.written, rows.size());
    TK_VERIFY_NO_THROW(bank.close());
    tb.addSubject(QStringLiteral("回来"));
    XlsxReader reader(book.bytes, QStringLiteral("x.xlsx"));
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importSheet(bank, QStringLiteral("回来"), reader, 0,
                                       detectMapping(firstRows(reader)), ExistingIdentifiers::Ask, {}));
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o), QStringLiteral("导入成功")));
    TK_VERIFY_NO_THROW(QCOMPARE(stored(tb, bank, QStringLiteral("回来")), stored(tb, bank)));
}

// Without an identifier the numbers go on from the subject's largest, and
// after every number imported on the way.
void TestQuestionImport::numberedOn()
{
    TestBank tb;
    tb.addSubject(subject, tktest::numberedQuestions(3));
    tk::QuestionBank bank(tb.programDir());
    QuestionImport import(bank, subject, ExistingIdentifiers::Skip);
    TK_VERIFY_NO_THROW(QVERIFY(import.add(question(2, QString(), QStringLiteral("四")))));
    TK_VERIFY_NO_THROW(QVERIFY(import.add(question(3, QStringLiteral("10"), QStringLiteral("十")))));
    TK_VERIFY_NO_THROW(QVERIFY(import.add(question(4, QString(), QStringLiteral("十一")))));
    TK_VERIFY_NO_THROW(QVERIFY(import.add(question(5, QStringLiteral("甲1"), QStringLiteral("文字标识")))));
    TK_VERIFY_NO_THROW(QVERIFY(import.add(question(6, QString(), QStringLiteral("十二")))));
    TK_VERIFY_NO_THROW(QCOMPARE(import.outcome().imported, 5));
    QStringList ids;
    TK_VERIFY_NO_THROW(for (const QStringList &r : stored(tb, bank)) ids << r.first());
    QCOMPARE(ids, (QStringList{ "1", "2", "3", "4", "10", "11", "甲1", "12" }));
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(import.outcome()), QStringLiteral("导入成功")));
}

void TestQuestionImport::existing_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("answer"); // under Ask
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("report");
    const QStringList beside{ "1", "2", "3", "2", "3", "5", "5" };
    const QStringList skipped{ "1", "2", "3", "5" };
    const QString besideReport = QStringLiteral(
            "导入了 4 道题，其中 3 道题需要核对。\n\n已导入、请核对的 3 道题：\n"
            "第 2 行：标识“002”已在科目中\n第 3 行：标识“3”已在科目中\n第 5 行：标识“5”已在科目中");
    const QString skipReport = QStringLiteral(
            "导入了 1 道题，跳过 3 行。\n\n没有导入的 3 行：\n"
            "第 2 行：标识“002”已在科目中\n第 3 行：标识“3”已在科目中\n第 5 行：标识“5”已在科目中");
    QTest::newRow("ask, beside") << int(ExistingIdentifiers::Ask) << true << beside << 1 << besideReport;
    QTest::newRow("ask, skip") << int(ExistingIdentifiers::Ask) << false << skipped << 1 << skipReport;
    QTest::newRow("beside") << int(ExistingIdentifiers::AddBeside) << true << beside << 0 << besideReport;
    QTest::newRow("skip") << int(ExistingIdentifiers::Skip) << true << skipped << 0 << skipReport;
}

// Identifiers the subject holds, "002" among them (the bank keeps it as 2),
// and one the same import brought in: asked once, then the same for all.
void TestQuestionImport::existing()
{
    QFETCH(int, policy);
    QFETCH(bool, answer);
    QFETCH(QStringList, ids);
    QFETCH(int, asked);
    QFETCH(QString, report);
    TestBank tb;
    tb.addSubject(subject, tktest::numberedQuestions(3));
    tk::QuestionBank bank(tb.programDir());
    int questions = 0;
    QString askedAbout;
    QuestionImportProgress progress;
    progress.existing = [&](const QString &id, const SourcePlace &place) {
        ++questions;
        askedAbout = id + QLatin1Char('@') + QString::number(place.line);
        return answer;
    };
    ReadOutcome read;
    read.questions = { question(2, QStringLiteral("002"), QStringLiteral("二")),
                       question(3, QStringLiteral("3"), QStringLiteral("三")),
                       question(4, QStringLiteral("5"), QStringLiteral("五")),
                       question(5, QStringLiteral("5"), QStringLiteral("又五")) };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importQuestions(bank, subject, read, ExistingIdentifiers(policy), progress));
    QStringList got;
    TK_VERIFY_NO_THROW(for (const QStringList &r : stored(tb, bank)) got << r.first());
    QCOMPARE(got, ids);
    QCOMPARE(questions, asked);
    if (asked)
        QCOMPARE(askedAbout, QStringLiteral("002@2"));
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o), report));
}

// The caller stops the run: what went in stays, the report says where it
// stopped.
void TestQuestionImport::stopped()
{
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    const auto source = csv("题目,A,B,C,D,答案\n一,a,b,c,d,A\n二,a,b,c,d,A\n三,a,b,c,d,A\n四,a,b,c,d,A\n");
    QList<int> totals;
    QuestionImportProgress progress;
    progress.before = [&](int done, int total) {
        totals << total;
        return done < 2;
    };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importSheet(bank, subject, *source, 0, detectMapping(firstRows(*source)),
                                       ExistingIdentifiers::Ask, progress));
    QCOMPARE(o.imported, 2);
    TK_VERIFY_NO_THROW(QCOMPARE(stored(tb, bank).size(), 2));
    QVERIFY(o.firstNotReached);
    QCOMPARE(o.firstNotReached->line, 4);
    // The file's lines less the header.
    QCOMPARE(totals, (QList<int>{ 4, 4, 4 }));
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o), QStringLiteral("导入了 2 道题。\n\n导入已中断，自第 4 行起没有导入。")));
}

// Rows that are no questions and a question the bank refuses are listed by
// line; the rest go in.
void TestQuestionImport::skippedAndListed()
{
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    const auto source = csv("说明：第一行不是表头\n题目,A,B,C,D,E,答案,备注\n好题,a,b,c,d,,B,\n,a,b,c,d,,A,\n"
                            "五个选项,a,b,c,d,e,A,\n,,,,,,,只有备注\n最后,a,b,c,,,E,\n");
    ColumnMapping m;
    TK_VERIFY_NO_THROW(m = detectMapping(firstRows(*source)));
    QCOMPARE(m.headerRow, 2);
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importSheet(bank, subject, *source, 0, m, ExistingIdentifiers::Ask));
    QCOMPARE(o.imported, 2);
    TK_VERIFY_NO_THROW(QCOMPARE(stored(tb, bank).size(), 2));
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o),
                                QStringLiteral("导入了 2 道题，跳过 3 行，其中 1 道题需要核对。\n\n"
                                               "没有导入的 3 行：\n第 4 行：没有题目\n第 5 行：多于四个选项（F 列）\n"
                                               "第 6 行：没有填写任何已指定的列\n\n"
                                               "已导入、请核对的 1 道题：\n第 7 行：选项为空（D）；标准答案不是 A–D：“E”（已按原样导入）")));
    // At most listLimit lines of a list, then how many more.
    TK_VERIFY_NO_THROW(QVERIFY(importReport(o, 1).contains(QStringLiteral("第 4 行：没有题目\n……另有 2 项未列出\n\n"))));
}

// A workbook damaged part way: the rows before go in, the report says the
// file was not read to its end.
void TestQuestionImport::fileBrokenOff()
{
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    const auto cell = [](const char *ref, const char *text) {
        return QByteArray("<c r=\"") + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    QByteArray data = "<sheetData><row r=\"1\">" + cell("A1", "题目") + cell("B1", "答案") + "</row><row r=\"2\">"
            + cell("A2", "一") + cell("B2", "A") + "</row><row r=\"3\">" + cell("A3", "二");
    XlsxReader reader(tktest::workbook({ { QStringLiteral("表"), data } }), QStringLiteral("坏.xlsx"));
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importSheet(bank, subject, reader, 0, detectMapping(firstRows(reader)),
                                       ExistingIdentifiers::Ask));
    QCOMPARE(o.imported, 1);
    QVERIFY(!o.fileFailure.isEmpty());
    QString report;
    TK_VERIFY_NO_THROW(report = importReport(o));
    QVERIFY2(report.startsWith(QStringLiteral("“表”：导入了 1 道题，其中 1 道题需要核对。\n\n文件没有读完：“坏.xlsx”中的 "
                                              "xl/worksheets/sheet1.xml 第 ")),
             qPrintable(report));
    QVERIFY(report.contains(QStringLiteral("行有错误：")));
    QVERIFY(report.endsWith(QStringLiteral("。此前的行已导入。\n\n已导入、请核对的 1 道题：\n"
                                           "第 2 行：选项为空（A、B、C、D）")));
}

// A reader that gives its whole outcome at once (as the Moodle readers do):
// the questions in order, what it left out with its name and kind.
void TestQuestionImport::readerOutcome()
{
    TestBank tb;
    tb.addSubject(subject, tktest::numberedQuestions(1));
    tk::QuestionBank bank(tb.programDir());
    ReadOutcome read;
    read.questions = { question(3, QString(), QStringLiteral("甲"), { QStringLiteral("图片没有导入") }),
                       question(9, QString(), QStringLiteral("乙")),
                       question(7, QString(), QStringLiteral("含空字符") + QChar(0) + QStringLiteral("的题")) };
    read.questions[0].place.part = QStringLiteral("默认类别");
    read.questions[1].place = { QStringLiteral("默认类别"), 9, QStringLiteral("Q2") };
    read.questions[2].place = { QStringLiteral("默认类别"), 7, QStringLiteral("坏题") };
    read.leftOut = { LeftOut{ { QStringLiteral("默认类别"), 5, QStringLiteral("真假题") }, QStringLiteral("判断题"),
                              QStringLiteral("不是单选题") } };
    read.fileNotes = { QStringLiteral("文件中有 2 个类别") };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importQuestions(bank, subject, read, ExistingIdentifiers::Ask));
    QCOMPARE(o.imported, 2);
    QStringList ids;
    TK_VERIFY_NO_THROW(for (const QStringList &r : stored(tb, bank)) ids << r.first());
    QCOMPARE(ids, (QStringList{ "1", "2", "3" }));
    // The bank's refusal is the reason.
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o), QStringLiteral("“默认类别”：导入了 2 道题，跳过 1 行，其中 1 道题需要核对。\n\n"
                                                                "没有导入的 1 行：\n第 7 行 “坏题”：文本中含有空字符 (U+0000),无法写入题库\n\n"
                                                                "已导入、请核对的 1 道题：\n第 3 行：图片没有导入\n\n"
                                                                "文件中另有 1 项没有导入：\n第 5 行 “真假题”：判断题，不是单选题\n\n"
                                                                "文件中有 2 个类别")));
}

// Our export, our import: every value back as the bank gave it, hostile
// texts and all; the texts Excel would cut are listed before writing.
void TestQuestionImport::subjectRoundTrip()
{
    TestBank tb;
    QList<Row> rows;
    const QStringList texts = hostileTexts();
    const QStringList ids{ "1", "-5", "999999999999999", "1234567890123456789", "A-1", "  7x", "1.5" };
    for (int i = 0; i < texts.size(); ++i) {
        const QString t = texts.at(i);
        const QString other = texts.at((i + 1) % texts.size());
        rows << Row{ ids.value(i, QString::number(100 + i)), t, i % 2 ? QStringLiteral("A") : t, t, other, t, other };
    }
    rows << Row{ "200", "空的选项", "", "", "", "", "" };
    tb.addSubject(subject, rows);
    tk::QuestionBank bank(tb.programDir());
    SubjectWorkbook book;
    TK_VERIFY_NO_THROW(book = exportSubjectWorkbook(bank, subject));
    QCOMPARE(book.written, rows.size());
    // The long text stands in the last row, and as an option in the one before.
    QCOMPARE(book.tooLong, (QStringList{ QString::number(100 + texts.size() - 2), QString::number(100 + texts.size() - 1) }));

    // Identifiers the bank holds as whole numbers of 15 digits or fewer
    // are numbers in the workbook; the rest are text.
    tk::files::ZipReader zip(book.bytes, QStringLiteral("x.xlsx"));
    const QByteArray sheet = zip.readAll(QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet.contains("<c r=\"A3\"><v>-5</v></c>"));
    QVERIFY(sheet.contains("<c r=\"A4\"><v>999999999999999</v></c>"));
    QVERIFY(sheet.contains("<c r=\"A5\" s=\"2\" t=\"s\"><v>"));
    QVERIFY(zip.readAll(QStringLiteral("xl/sharedStrings.xml")).contains("<si><t>1234567890123456789</t></si>"));

    TK_VERIFY_NO_THROW(bank.close());
    tb.addSubject(QStringLiteral("回来"));
    XlsxReader reader(book.bytes, QStringLiteral("x.xlsx"));
    ColumnMapping m;
    TK_VERIFY_NO_THROW(m = detectMapping(firstRows(reader)));
    QCOMPARE(m.toString(), QStringLiteral("header=1;columns=id,text,answer,A,B,C,D"));
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importSheet(bank, QStringLiteral("回来"), reader, 0, m, ExistingIdentifiers::AddBeside));
    QCOMPARE(o.imported, rows.size());
    QVERIFY(o.skipped.isEmpty());
    QVERIFY(o.fileNotes.isEmpty());
    QList<QStringList> before, after;
    TK_VERIFY_NO_THROW(before = stored(tb, bank));
    TK_VERIFY_NO_THROW(after = stored(tb, bank, QStringLiteral("回来")));
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i), before.at(i));
}

// A CSV the teacher saves from the workbook is read back too; no byte for
// byte promise (a spreadsheet decides how it saves), but what the export
// wrote as text is text.
void TestQuestionImport::subjectRoundTripThroughCsvIsNoClaim()
{
    const auto source = csv("标识,题目,标准答案,A,B,C,D\r\n1,\"a,b\",A,00012,1/5,2:3,\"x\r\ny\"\r\n");
    QList<SheetRow> rows;
    TK_VERIFY_NO_THROW(rows = firstRows(*source));
    MappedRow m;
    TK_VERIFY_NO_THROW(m = mapRow(rows.at(1), detectMapping(rows)));
    QVERIFY(m.question);
    QCOMPARE(m.question->options[0], QStringLiteral("00012"));
    QCOMPARE(m.question->options[3], QStringLiteral("x\r\ny"));
}

// The results table: the titles shown, counts and the accuracy as numbers,
// names and times as text (a name of digits included).
void TestQuestionImport::resultsWorkbook()
{
    const QList<QStringList> shownRows{ { "张三", "10", "8", "2", "80.0%", "00:05:12" },
                                        { "123", "5", "abc", "0", "100.0%", "00:00:07" },
                                        { "李,四", "3", "1", "2", "", "01:02:03" } };
    const QByteArray bytes = tableWorkbook(QStringLiteral("成绩"), resultColumns(), int(shownRows.size()),
                                           [&](int r, int c) { return shownRows.at(r).at(c); });
    tk::files::ZipReader zip(bytes, QStringLiteral("成绩.xlsx"));
    const QByteArray sheet = zip.readAll(QStringLiteral("xl/worksheets/sheet1.xml"));
    QVERIFY(sheet.contains("<c r=\"B2\"><v>10</v></c>"));
    QVERIFY(sheet.contains("<c r=\"E2\" s=\"1\"><v>0.8</v></c>"));
    QVERIFY(sheet.contains("<c r=\"E3\" s=\"1\"><v>1</v></c>"));
    QVERIFY(sheet.contains("<c r=\"A3\" s=\"2\" t=\"s\">"));
    QVERIFY(sheet.contains("<c r=\"C3\" s=\"2\" t=\"s\">"));
    // Each distinct text once, the names as texts.
    const QByteArray strings = zip.readAll(QStringLiteral("xl/sharedStrings.xml"));
    QVERIFY(strings.contains("<si><t>123</t></si>"));
    QVERIFY(strings.contains("<si><t>abc</t></si>"));
    QCOMPARE(strings.count("<si><t>张三</t></si>"), 1);
    QVERIFY(!sheet.contains("r=\"E4\""));
    QVERIFY(zip.readAll(QStringLiteral("xl/styles.xml")).contains("formatCode=\"0.0%\""));
    QVERIFY(zip.readAll(QStringLiteral("xl/workbook.xml")).contains("name=\"成绩\""));

    XlsxReader reader(bytes, QStringLiteral("成绩.xlsx"));
    QList<QStringList> back;
    reader.readRows(0, [&](const SheetRow &row) {
        QStringList texts;
        for (int c = 0; c < 6; ++c)
            texts << row.text(c);
        back << texts;
        return true;
    });
    const QList<QStringList> expected{ { "姓名", "完成数量", "对题", "错题", "正确率", "完成时间" },
                                       { "张三", "10", "8", "2", "80%", "00:05:12" },
                                       { "123", "5", "abc", "0", "100%", "00:00:07" },
                                       { "李,四", "3", "1", "2", "", "01:02:03" } };
    QCOMPARE(back, expected);
}

// A subject of hostile texts and of every kind out of the bank through each
// of Moodle's formats (what the format cannot carry listed), read from the
// file and imported into another subject: byte for byte, the identifiers
// still whole numbers, each question of the kind and the right letters the
// one rule read in it before (tk::answerKey).
void TestQuestionImport::subjectThroughMoodleFormats_data()
{
    QTest::addColumn<int>("format");
    QTest::newRow("Moodle XML") << int(ExportFormat::MoodleXml);
    QTest::newRow("GIFT") << int(ExportFormat::Gift);
    QTest::newRow("Aiken") << int(ExportFormat::Aiken);
}

void TestQuestionImport::subjectThroughMoodleFormats()
{
    QFETCH(int, format);
    const auto exportFormat = ExportFormat(format);
    TestBank tb;
    const QString from = QStringLiteral("源 学科"), to = QStringLiteral("目标'学科");
    const bool aiken = exportFormat == ExportFormat::Aiken;
    // Texts every format carries, but for Aiken's line breaks.
    const QString breakText = aiken ? QStringLiteral("一行") : QStringLiteral("两行\r\n第二行");
    tb.addSubject(from, { { "3", breakText, "A", "<b>&amp;</b>", "{=~#:}", "\\n\\", "中文" },
                          { "10", "  blanks  ", "D", "a->b", "%50%", "[html]", "$CATEGORY:" },
                          { "-2", "Q", "c", "x", "y", "z", "w" },
                          { "7", "多选", "AC", "a", "%50%b", "c", "d" },
                          { "8", "多选，照输入的样子", "d, b", "a", "b", "c", "d" },
                          { "11", "判断", "B", "对", "错", "", "" },
                          { "12", "二选一", "A", "甲", "乙", "", "" },
                          { "13", "AA 不导出", "AA", "a", "b", "c", "d" } });
    tk::QuestionBank bank(tb.programDir());
    const QList<tk::Question> questions = subjectQuestions(bank, from);
    QCOMPARE(questions.size(), 8);
    QCOMPARE(questions.at(1).id, QStringLiteral("10"));
    QCOMPARE(questions.at(1).options[3], QStringLiteral("$CATEGORY:"));

    ExportResult out;
    TK_VERIFY_NO_THROW(out = exportQuestions(exportFormat, questions, from));
    QStringList whys;
    QList<int> leftOut;
    for (const ExportIssue &issue : out.issues) {
        whys << issue.why;
        if (issue.leftOut)
            leftOut << issue.index;
    }
    if (aiken) {
        QCOMPARE(whys, (QStringList{ texts::letterAs("c", "C"), texts::aikenSeveralRight(), texts::aikenSeveralRight(),
                                     texts::letterNotAD("AA") }));
        QCOMPARE(leftOut, (QList<int>{ 3, 4, 7 }));
    } else {
        QCOMPARE(whys, (QStringList{ texts::letterAs("c", "C"), texts::letterAs("d, b", "BD"),
                                     texts::letterNotAD("AA") }));
        QCOMPARE(leftOut, QList<int>{ 7 });
    }
    QCOMPARE(out.written, 8 - leftOut.size());

    // Written, its format told, and imported from the file as the import
    // dialog will, the reading on a thread of its own.
    const QString path = QDir(tb.programDir()).filePath(QStringLiteral("export.") + fileSuffix(exportFormat));
    tk::exchange::writeFile(path, out.bytes);
    const FileFormat detected = detectFileFormat(path);
    QCOMPARE(int(detected), int(aiken ? FileFormat::Aiken : exportFormat == ExportFormat::Gift ? FileFormat::Gift
                                                                                               : FileFormat::MoodleXml));
    TK_VERIFY_NO_THROW(bank.createSubject(to));
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importMoodleFile(bank, to, detected, path, ExistingIdentifiers::Ask));
    QCOMPARE(o.leftOut.size(), 0);
    QCOMPARE(o.imported, out.written);
    QVERIFY(o.skipped.isEmpty());
    QVERIFY(o.fileFailure.isEmpty());
    QVERIFY(o.noted.isEmpty());

    QList<tk::Question> sent;
    for (int i = 0; i < questions.size(); ++i)
        if (!leftOut.contains(i))
            sent << questions.at(i);
    const QList<tk::Question> back = subjectQuestions(bank, to);
    QCOMPARE(back.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i) {
        const tk::Question &a = sent.at(i), &b = back.at(i);
        QCOMPARE(b.id, aiken ? QString::number(i + 1) : a.id);
        QCOMPARE(b.text, a.text);
        QCOMPARE(b.options, a.options);
        QCOMPARE(int(b.key().kind), int(a.key().kind));
        QCOMPARE(b.key().right, a.key().right);
        // The letters as the rule gives them: "BD", not "d, b".
        QCOMPARE(b.answer, a.key().right);
    }
    TK_VERIFY_NO_THROW(bank.close());
    QCOMPARE(tb.rows(QStringLiteral("SELECT DISTINCT typeof(标识) FROM %1").arg(tk::quoted(to))),
             (QList<QStringList>{ { "integer" } }));
}

// A reader far ahead of the bank waits, and ends once the import stops:
// of a file of 100,000 questions, little more than what went in is read.
void TestQuestionImport::readingEndsWithTheImport()
{
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    std::atomic<int> given{ 0 };
    const auto read = [&](ReadSink &sink) {
        for (int i = 1; i <= 100000; ++i) {
            sink.question(question(i, QString(), QStringLiteral("Q%1").arg(i)));
            ++given;
        }
    };
    QuestionImportProgress progress;
    progress.before = [](int done, int) { return done < 500; };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importReading(bank, subject, read, ExistingIdentifiers::Ask, progress));
    QCOMPARE(o.imported, 500);
    QVERIFY(o.firstNotReached);
    QCOMPARE(o.firstNotReached->line, 501);
    QVERIFY2(given < 5000, qPrintable(QString::number(given)));
    QList<QStringList> rows;
    TK_VERIFY_NO_THROW(rows = stored(tb, bank));
    QCOMPARE(rows.size(), 500);
    QCOMPARE(rows.last().mid(0, 2), (QStringList{ "500", "Q500" }));
}

// A file that cannot be read at all throws, and nothing goes in; one that
// breaks off keeps what came before and says why; and a reader's notes and
// left-out items reach the report.
void TestQuestionImport::readingThatFails()
{
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    const QString why = QStringLiteral("无法读取“题.xml”：磁盘错误");
    QVERIFY_THROWS_EXCEPTION(tk::Error, importReading(bank, subject, [&](ReadSink &) { throw tk::Error(why); },
                                                      ExistingIdentifiers::Ask));
    QVERIFY_THROWS_EXCEPTION(tk::Error, importMoodleFile(bank, subject, FileFormat::MoodleXml,
                                                         QDir(tb.programDir()).filePath("missing.xml"),
                                                         ExistingIdentifiers::Ask));
    TK_VERIFY_NO_THROW(QCOMPARE(stored(tb, bank).size(), 0));

    const auto read = [&](ReadSink &sink) {
        sink.question(question(1, QString(), QStringLiteral("一")));
        sink.leftOut(LeftOut{ { QString(), 2, QStringLiteral("判断") }, QStringLiteral("判断题"),
                              QStringLiteral("不是单选题") });
        sink.question(question(3, QString(), QStringLiteral("二")));
        sink.fileNote(QStringLiteral("文件中有 2 个类别"));
        throw tk::Error(why);
    };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importReading(bank, subject, read, ExistingIdentifiers::Ask));
    QCOMPARE(o.imported, 2);
    QCOMPARE(o.fileFailure, why);
    QCOMPARE(o.leftOut.size(), 1);
    QCOMPARE(o.fileNotes, QStringList{ QStringLiteral("文件中有 2 个类别") });
    TK_VERIFY_NO_THROW(QVERIFY(importReport(o).contains(why)));
    TK_VERIFY_NO_THROW(QCOMPARE(stored(tb, bank).size(), 2));
}

QTEST_GUILESS_MAIN(TestQuestionImport)
#include "tst_questionimport.moc"
