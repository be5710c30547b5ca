// Test papers into a real bank file through the choices of the preview:
// each question its own transaction through the format-neutral import, the
// identifiers numbered on from the subject's largest or the paper's own
// numbers taken (asked once where the subject holds them), the questions
// the teacher leaves out not stored, and the report with every question to
// check and every line left out, for a Word document LibreOffice wrote and
// for a pasted text.

#include "files/docxreader.h"
#include "files/paperreader.h"
#include "store/questionbank.h"
#include "store/questionimport.h"
#include "nothrow.h"
#include "testbank.h"

#include <QTest>

using namespace tk;
using namespace tk::files;
using tktest::TestBank;

namespace {

const QString subject = QStringLiteral("试卷");

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QList<QStringList> stored(const TestBank &tb, tk::QuestionBank &bank)
{
    bank.close();
    return tb.rows(QStringLiteral("select 标识, 题目, 标准答案, A, B, C, D from \"%1\"").arg(subject));
}

// A paper pasted from the clipboard: the second part numbered from 1
// again, a question with several letters, one whose answer is in the key.
const char *const pasted = "一、单项选择题\n"                             // 1
                           "1．中国的首都是（　　）\n"                     // 2
                           "A．北京　B．上海　C．广州　D．深圳\n"           // 3
                           "答案：A\n"                                     // 4
                           "2．下列城市在南方的是（　　）\n"               // 5
                           "A．哈尔滨　B．广州　C．长春　D．沈阳\n"         // 6
                           "二、多项选择题\n"                             // 7
                           "1．下列是直辖市的是（　　）\n"                 // 8
                           "A．北京　B．南京　C．上海　D．杭州\n"           // 9
                           "答案：AC\n"                                    // 10
                           "参考答案\n"                                    // 11
                           "一、1-2 AB\n";                                 // 12

} // namespace

class TestPaperImport : public QObject
{
    Q_OBJECT

private slots:
    void wordDocument();
    void paperNumbers_data();
    void paperNumbers();
    void leftOutInThePreview();
    void trueFalseBecomeJudgements_data();
    void trueFalseBecomeJudgements();
};

// LibreOffice Writer's document with Word's numbers, a table key, an image
// and a formula: the texts as written, the identifiers on from the
// subject's largest, the image and the formula to check.
void TestPaperImport::wordDocument()
{
    TestBank tb;
    tb.addSubject(subject, tktest::numberedQuestions(3));
    tk::QuestionBank bank(tb.programDir());
    Paper paper;
    TK_VERIFY_NO_THROW(paper = readDocxFile(QStringLiteral(TK_FIXTURES "/writer-numbered.docx")));
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importQuestions(bank, subject, paperOutcome(paper), ExistingIdentifiers::Ask));
    QCOMPARE(o.imported, 3);
    QList<QStringList> rows;
    TK_VERIFY_NO_THROW(rows = stored(tb, bank));
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.mid(3), (QList<QStringList>{
                                  { "4", text("中国的首都是（　　）"), "A", text("北京"), text("上海"), text("广州"), text("深圳") },
                                  { "5", text("下图中的图形是（　　）"), "C", text("三角形"), text("正方形"), text("圆"), text("梯形") },
                                  { "6", text("方程的解是（　　）"), "B", "1", "2", "3", "4" },
                          }));
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o), text("导入了 3 道题，其中 2 道题需要核对。\n\n已导入、请核对的 2 道题：\n"
                                                      "第 7 行 “第 2 题”：有一张图片，无法带入\n"
                                                      "第 12 行 “第 3 题”：有一个公式，无法带入\n\n"
                                                      "文件中另有 2 项没有导入：\n"
                                                      "第 1 行：试卷标题或说明，不是题目\n"
                                                      "第 17 行：答案标题，不是题目")));
}

void TestPaperImport::paperNumbers_data()
{
    QTest::addColumn<bool>("beside"); // the answer when asked
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("report");

    const QString leftOut = text("文件中另有 3 项没有导入：\n第 1 行：大题标题，不是题目\n第 7 行：大题标题，不是题目\n"
                                 "第 11 行：答案标题，不是题目");
    QTest::newRow("beside") << true << QStringList{ "1", "2", "1" }
                            << text("导入了 3 道题，其中 1 道题需要核对。\n\n已导入、请核对的 1 道题：\n"
                                    "第 8 行 “第 1 题”：标识“1”已在科目中；题号重新从 1 开始\n\n")
                                       + leftOut;
    QTest::newRow("skip") << false << QStringList{ "1", "2" }
                          << text("导入了 2 道题，跳过 1 行。\n\n没有导入的 1 行：\n第 8 行 “第 1 题”：标识“1”已在科目中\n\n")
                                     + leftOut;
}

// The paper's numbers taken: they restart in the second part, so the
// identifier 1 comes twice; the teacher is asked once.
void TestPaperImport::paperNumbers()
{
    QFETCH(bool, beside);
    QFETCH(QStringList, ids);
    QFETCH(QString, report);
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    Paper paper;
    TK_VERIFY_NO_THROW(paper = readPaperText(text(pasted)));
    QCOMPARE(paper.questions.size(), 3);
    PaperChoice choice;
    choice.paperNumbers = true;
    int asked = 0;
    QuestionImportProgress progress;
    progress.existing = [&](const QString &id, const SourcePlace &place) {
        ++asked;
        return id == QStringLiteral("1") && place.line == 8 && beside;
    };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importQuestions(bank, subject, paperOutcome(paper, choice), ExistingIdentifiers::Ask, progress));
    QCOMPARE(asked, 1);
    QStringList got;
    TK_VERIFY_NO_THROW(for (const QStringList &r : stored(tb, bank)) got << r.first());
    QCOMPARE(got, ids);
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o), report));
}

// A question left out in the preview is not stored and is listed; the
// others go in, numbered on, each as its own transaction.
void TestPaperImport::leftOutInThePreview()
{
    TestBank tb;
    tb.addSubject(subject, tktest::numberedQuestions(5));
    tk::QuestionBank bank(tb.programDir());
    Paper paper;
    TK_VERIFY_NO_THROW(paper = readPaperText(text(pasted)));
    PaperChoice choice;
    choice.leaveOut = { false, true };
    QList<int> after;
    QuestionImportProgress progress;
    progress.after = [&](const SourcePlace &p, const std::optional<QString> &) { after << p.line; };
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importQuestions(bank, subject, paperOutcome(paper, choice), ExistingIdentifiers::Ask, progress));
    QCOMPARE(o.imported, 2);
    QCOMPARE(after, (QList<int>{ 2, 8 }));
    QList<QStringList> rows;
    TK_VERIFY_NO_THROW(rows = stored(tb, bank));
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.at(5), (QStringList{ "6", text("中国的首都是（　　）"), "A", text("北京"), text("上海"), text("广州"), text("深圳") }));
    QCOMPARE(rows.at(6).mid(0, 3), (QStringList{ "7", text("下列是直辖市的是（　　）"), "AC" }));
    TK_VERIFY_NO_THROW(QVERIFY2(importReport(o).contains(text("第 5 行 “第 2 题”：预览中选择不导入")), qPrintable(importReport(o))));
}

void TestPaperImport::trueFalseBecomeJudgements_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("stored"); // 标准答案, A, B, C, D
    QTest::addColumn<bool>("listed");        // under 标准答案不是 A–D

    const QStringList right{ "A", text("对"), text("错"), "", "" };
    const QStringList wrong{ "B", text("对"), text("错"), "", "" };
    QTest::newRow("√") << text("√") << right << false;
    QTest::newRow("×") << text("×") << wrong << false;
    QTest::newRow("对") << text("对") << right << false;
    QTest::newRow("错误") << text("错误") << wrong << false;
    QTest::newRow("T") << "T" << right << false;
    QTest::newRow("F") << "F" << wrong << false;
    // Anything else with no options goes in as written and is listed.
    QTest::newRow("a letter of no option") << "B" << QStringList{ "B", "", "", "", "" } << false;
}

// A true/false question of a paper (a statement, its answer a mark, no
// options) goes in as a 判断 question: A 对, B 错, the mark's letter right.
void TestPaperImport::trueFalseBecomeJudgements()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, stored);
    QFETCH(bool, listed);
    TestBank tb;
    tb.addSubject(subject);
    tk::QuestionBank bank(tb.programDir());
    Paper paper;
    TK_VERIFY_NO_THROW(paper = readPaperText(text("三、判断题\n1．地球绕着太阳转。（　　）\n答案：") + answer + u'\n'));
    QCOMPARE(paper.questions.size(), 1);
    QuestionImportOutcome o;
    TK_VERIFY_NO_THROW(o = importQuestions(bank, subject, paperOutcome(paper, PaperChoice{}),
                                           ExistingIdentifiers::Ask, QuestionImportProgress{}));
    QCOMPARE(o.imported, 1);
    QList<QStringList> rows;
    TK_VERIFY_NO_THROW(rows = ::stored(tb, bank));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(1), text("地球绕着太阳转。（　　）"));
    QCOMPARE(rows.at(0).mid(2), stored);
    TK_VERIFY_NO_THROW(QCOMPARE(importReport(o).contains(text("标准答案不是 A–D")), listed));
}

QTEST_GUILESS_MAIN(TestPaperImport)
#include "tst_paperimport.moc"
