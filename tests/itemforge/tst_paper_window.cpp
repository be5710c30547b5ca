// Test papers into a real bank through the editor window: a Word document
// LibreOffice Writer wrote, the same paper as text files and pasted from
// the clipboard, each through the question preview with the lines every
// question came from and what was left out; questions left out there,
// those that cannot be imported, the paper's numbers taken; an empty
// clipboard, a bank this run cannot write, files that are no paper.

#include "editordriver.h"
#include "files/paperreader.h"
#include "store/questionbank.h"
#include "store/questionimport.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::Row;
using tktest::TestBank;
using PreviewText = EditorDriver::PreviewText;

namespace {

const QString subject = QStringLiteral("信息技术");

// The questions a subject holds before an import: identifiers up to 40.
const QList<Row> before = {
    { "2", "旧题二", "A", "a", "b", "c", "d" },
    { "40", "旧题四十", "B", "a", "b", "c", "d" },
};

// The paper tests/core/files/fixtures/make-paper-fixtures.sh gave Writer
// for writer-typed.docx, as a teacher types it: full-width and half-width
// marks, options on one line and one per line, an explanation, a page's
// footer.
const char *const typedPaper = "2023-2024学年第一学期期中考试 高一信息技术\n"           // 1
                               "\n"                                                      // 2
                               "一、单项选择题（本大题共5小题，每小题2分，共10分）\n" // 3
                               "1．下列设备中，属于输入设备的是（　　）\n"             // 4
                               "A．显示器　　B．键盘　　C．打印机　　D．音箱\n"         // 5
                               "答案：B\n"                                             // 6
                               "2.计算机中存储数据的最小单位是(    )\n"                 // 7
                               "A. 位     B. 字节\n"                                   // 8
                               "C. 字     D. 千字节\n"                                 // 9
                               "【答案】A\n"                                           // 10
                               "3、 在 Excel 中，公式“=SUM(A1:A3)”的作用是（ ）\n"    // 11
                               "  A、求和\n"                                           // 12
                               "  B、求平均值\n"                                       // 13
                               "  C、求最大值\n"                                       // 14
                               "  D、计数\n"                                           // 15
                               "【答案】A\n"                                           // 16
                               "【解析】SUM 函数用于求和。\n"                           // 17
                               "（4）以下哪个是 Python 的关键字？\n"                     // 18
                               "(A) print （B）if (C) main （D） input\n"              // 19
                               "正确答案: B\n"                                         // 20
                               "5 ．二进制数 1011 转换成十进制是\n"                     // 21
                               "A．9\n"                                                // 22
                               "B．11\n"                                               // 23
                               "C．13\n"                                               // 24
                               "D．15\n"                                               // 25
                               "答案 B\n"                                              // 26
                               "第 1 页 共 1 页\n";                                    // 27

// Its questions as stored, numbered on after 40.
const QList<Row> typedStored = {
    { "41", "下列设备中，属于输入设备的是（　　）", "B", "显示器", "键盘", "打印机", "音箱" },
    { "42", "计算机中存储数据的最小单位是(    )", "A", "位", "字节", "字", "千字节" },
    { "43", "在 Excel 中，公式“=SUM(A1:A3)”的作用是（ ）", "A", "求和", "求平均值", "求最大值", "计数" },
    { "44", "以下哪个是 Python 的关键字？", "B", "print", "if", "main", "input" },
    { "45", "二进制数 1011 转换成十进制是", "B", "9", "11", "13", "15" },
};

// A paper pasted with what the preview has to say about it: the second
// question's answer in the key, a third with five options (it cannot be
// imported), a fourth without options, answered with a mark.
const char *const pastedPaper = "高一地理 期中练习\n"                       // 1
                                "考试时间：60 分钟\n"                       // 2
                                "一、选择题\n"                               // 3
                                "1．中国的首都是（　　）\n"                 // 4
                                "A．北京　B．上海　C．广州　D．深圳\n"       // 5
                                "答案：A\n"                                 // 6
                                "2．下列城市在南方的是（　　）\n"           // 7
                                "A．哈尔滨　B．广州　C．长春　D．沈阳\n"     // 8
                                "3．下列是直辖市的是（　　）\n"             // 9
                                "A．北京 B．南京 C．上海 D．杭州 E．重庆\n"  // 10
                                "答案：AC\n"                                // 11
                                "4．地球绕着太阳转。\n"                     // 12
                                "答案：√\n"                                 // 13
                                "参考答案\n"                                // 14
                                "1-2 AB\n";                                 // 15

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The columns of the preview's list a test compares: kept, place,
// identifier, text, answer, A, B, C, D.
QList<QStringList> listed(const QList<QStringList> &rows)
{
    QList<QStringList> out;
    for (const QStringList &r : rows)
        out << r.mid(0, 10);
    return out;
}

} // namespace

class TestPaperWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }
    void everyWayInReadsTheSame_data();
    void everyWayInReadsTheSame();
    void wordNumbersImagesAndTheKey();
    void choicesInThePreview();
    void cancelledChangesNothing();
    void keyboard();
    void nothingToPaste();
    void bankThatCannotBeWritten();
    void notAPaper_data();
    void notAPaper();
};

void TestPaperWindow::everyWayInReadsTheSame_data()
{
    QTest::addColumn<QString>("how"); // "pasted", or the file's name
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");

    QFile docx(QStringLiteral(TK_FIXTURES "/writer-typed.docx"));
    QVERIFY(docx.open(QIODevice::ReadOnly));
    QTest::newRow("Writer's .docx") << "期中考试.docx" << docx.readAll() << "Word 文档（.docx）";
    const QString paper = text(typedPaper);
    QTest::newRow("UTF-8 text, CR LF") << "期中考试.txt" << QString(paper).replace(u'\n', QStringLiteral("\r\n")).toUtf8()
                                       << "文本试卷";
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QTest::newRow("UTF-16 text") << "期中考试.txt" << QByteArray(utf16(paper)) << "文本试卷";
    QTest::newRow("pasted") << "pasted" << QByteArray() << QString();
}

// The same paper as Writer saved it, as text files and pasted: the same
// questions in the preview, each beside its lines, what was left out with
// its lines and why; stored as written, numbered on after the subject's
// largest; the report.
void TestPaperWindow::everyWayInReadsTheSame()
{
    QFETCH(QString, how);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    QTemporaryDir dir;
    const QString path = dir.filePath(how);
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    bool shown = false;
    const auto inPreview = [&] {
        shown = true;
        if (how == QLatin1String("pasted")) {
            QCOMPARE(e.previewText(PreviewText::Title), QStringLiteral("粘贴试题"));
            QCOMPARE(e.previewText(PreviewText::File), QStringLiteral("从剪贴板粘贴的试卷，共 27 行"));
        } else {
            QCOMPARE(e.previewText(PreviewText::Title), QStringLiteral("导入试卷 - ") + how);
            QCOMPARE(e.previewText(PreviewText::File),
                     QStringLiteral("文件：%1（%2）").arg(QDir::toNativeSeparators(path), format));
        }
        QCOMPARE(listed(e.previewQuestions()),
                 (QList<QStringList>{
                         { "导入", "第 4 行 “第 1 题”", "（接着编号）", typedStored[0][1], "B", "单选", "显示器", "键盘", "打印机", "音箱" },
                         { "导入", "第 7 行 “第 2 题”", "（接着编号）", typedStored[1][1], "A", "单选", "位", "字节", "字", "千字节" },
                         { "导入", "第 11 行 “第 3 题”", "（接着编号）", typedStored[2][1], "A", "单选", "求和", "求平均值", "求最大值", "计数" },
                         { "导入", "第 18 行 “第 4 题”", "（接着编号）", typedStored[3][1], "B", "单选", "print", "if", "main", "input" },
                         { "导入", "第 21 行 “第 5 题”", "（接着编号）", typedStored[4][1], "B", "单选", "9", "11", "13", "15" },
                 }));
        // Every question whole: nothing to say of any.
        for (const QStringList &row : e.previewQuestions())
            QCOMPARE(row.last(), QString());
        // The lines each came from as written, its explanation among them,
        // each led by its number.
        QCOMPARE(e.previewSource(), text("4  1．下列设备中，属于输入设备的是（　　）\n"
                                         "5  A．显示器　　B．键盘　　C．打印机　　D．音箱\n"
                                         "6  答案：B"));
        e.chooseQuestion(2);
        QCOMPARE(e.previewSource(), text("11  3、 在 Excel 中，公式“=SUM(A1:A3)”的作用是（ ）\n"
                                         "12    A、求和\n13    B、求平均值\n14    C、求最大值\n15    D、计数\n"
                                         "16  【答案】A\n17  【解析】SUM 函数用于求和。"));
        QCOMPARE(e.previewLeftOut(),
                 (QList<QStringList>{
                         { "第 1 行", "试卷标题或说明", "2023-2024学年第一学期期中考试 高一信息技术", "不是题目" },
                         { "第 3 行", "大题标题", "一、单项选择题（本大题共5小题，每小题2分，共10分）", "不是题目" },
                         { "第 17 行 “第 3 题”", "解析", "【解析】SUM 函数用于求和。", "题库不存解析" },
                         { "第 27 行", "页眉页脚", "第 1 页 共 1 页", "不是题目" },
                 }));
        QVERIFY(e.paperNumbersShown());
        QCOMPARE(e.previewText(PreviewText::Numbering),
                 QStringLiteral("题目的标识从本科目最大的标识 40 之后接着编；要用试卷上的题号作标识，勾选上面的框。"));
        QCOMPARE(e.previewText(PreviewText::Summary),
                 QStringLiteral("读到 5 道题，将导入 5 道；另有 4 项不能导入（见上面的列表）。"));
        e.acceptPreview();
    };
    if (how == QLatin1String("pasted")) {
        e.pastePaper(text(typedPaper), inPreview);
    } else {
        tktest::writeFile(path, bytes);
        e.importFile(path, inPreview);
    }
    QVERIFY(shown);
    QCOMPARE(e.storedQuestions(subject), before + typedStored);
    QCOMPARE(e.listedQuestions(), (QStringList{ "2", "40", "41", "42", "43", "44", "45" }));
    QCOMPARE(boxes.texts(), QStringList{ text("导入了 5 道题。\n\n文件中另有 4 项没有导入：\n"
                                              "第 1 行：试卷标题或说明，不是题目\n"
                                              "第 3 行：大题标题，不是题目\n"
                                              "第 17 行 “第 3 题”：解析，题库不存解析\n"
                                              "第 27 行：页眉页脚，不是题目") });
}

// Writer's numbered list (the numbers and letters are Word's, not in the
// text), an image, a formula, the key in a table: the lines with Word's
// numbers, the key's row beside the question it answers, the image and the
// formula said of their questions.
void TestPaperWindow::wordNumbersImagesAndTheKey()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    const QString path = QStringLiteral(TK_FIXTURES "/writer-numbered.docx");
    bool shown = false;
    e.importFile(path, [&] {
        shown = true;
        const QList<QStringList> questions = e.previewQuestions();
        QCOMPARE(questions.size(), 3);
        QCOMPARE(questions.at(1),
                 (QStringList{ "导入", "第 7 行 “第 2 题”", "（接着编号）", "下图中的图形是（　　）", "C", "单选", "三角形",
                               "正方形", "圆", "梯形", "有一张图片，无法带入" }));
        QCOMPARE(questions.at(2).last(), QStringLiteral("有一个公式，无法带入"));
        e.chooseQuestion(1);
        // What to check about it, over its lines; nothing for the first.
        QCOMPARE(e.previewText(PreviewText::ChosenNotes), QStringLiteral("要核对：有一张图片，无法带入"));
        const QStringList source = e.previewSource().split(u'\n');
        QCOMPARE(source.first(), text(" 7  2.\t下图中的图形是（　　）"));
        QCOMPARE(source.at(1), text(" 8  A.\t三角形"));
        // The key's row after the question's lines.
        QCOMPARE(source.at(source.size() - 2), text(" ⋮"));
        QVERIFY2(source.last().startsWith(QStringLiteral("1")) && source.last().contains(QStringLiteral("答案")),
                 qPrintable(source.last()));
        e.chooseQuestion(0);
        QCOMPARE(e.previewText(PreviewText::ChosenNotes), QString());
        QCOMPARE(e.previewText(PreviewText::Numbering),
                 QStringLiteral("本科目还没有题，题目的标识从 1 编起；要用试卷上的题号作标识，勾选上面的框。"));
        e.acceptPreview();
    });
    QVERIFY(shown);
    QCOMPARE(e.storedQuestions(subject).size(), 3);
    QCOMPARE(e.storedQuestions(subject).at(1),
             (Row{ "2", "下图中的图形是（　　）", "C", "三角形", "正方形", "圆", "梯形" }));
    QVERIFY2(boxes.texts().value(0).contains(QStringLiteral("第 7 行 “第 2 题”：有一张图片，无法带入")),
             qPrintable(boxes.texts().value(0)));
}

// The teacher leaves the first question out and takes the paper's numbers;
// the third cannot be imported (five options) and has no box; the paper's
// 2 is in the subject already, and the teacher skips it when asked.
void TestPaperWindow::choicesInThePreview()
{
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    boxes.answers = { false };
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    bool shown = false;
    e.pastePaper(text(pastedPaper), [&] {
        shown = true;
        QList<QStringList> rows = e.previewQuestions();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(2).mid(0, 3), (QStringList{ "不能导入", "第 9 行 “第 3 题”", "（接着编号）" }));
        QVERIFY2(rows.at(2).last().contains(QStringLiteral("E")), qPrintable(rows.at(2).last()));
        // A true/false question written with a mark: a 判断 question.
        QCOMPARE(rows.at(3).mid(4, 6), (QStringList{ "A", "判断", "对", "错", "", "" }));
        QVERIFY(!rows.at(3).last().isEmpty());
        // The title and the note under it, left out as one, shown by its
        // first line.
        QCOMPARE(e.previewLeftOut().first(),
                 (QStringList{ "第 1 行", "试卷标题或说明", "高一地理 期中练习 …（共 2 行）", "不是题目" }));
        // The second's answer came from the key: its row follows its lines.
        e.chooseQuestion(1);
        QCOMPARE(e.previewSource(), text(" 7  2．下列城市在南方的是（　　）\n"
                                         " 8  A．哈尔滨　B．广州　C．长春　D．沈阳\n"
                                         " ⋮\n"
                                         "15  1-2 AB"));

        // A question that cannot be imported takes no box, neither by a
        // click, nor with Space, nor with 全部导入.
        e.toggleQuestion(2);
        e.chooseQuestion(2);
        e.keyInPreview(Qt::Key_Space);
        QCOMPARE(e.previewQuestions().at(2).first(), QStringLiteral("不能导入"));
        e.toggleQuestion(0);
        QCOMPARE(e.previewQuestions().at(0).first(), QStringLiteral("不导入"));
        QCOMPARE(e.previewText(PreviewText::Summary),
                 QStringLiteral("读到 4 道题，将导入 2 道，1 道取消了勾选，不导入，1 道不能导入（见“说明”）；"
                                "另有 3 项不能导入（见上面的列表）。"));

        e.takePaperNumbers(true);
        rows = e.previewQuestions();
        QCOMPARE(rows.at(1).at(2), QStringLiteral("2"));
        QCOMPARE(rows.at(3).at(2), QStringLiteral("4"));
        QCOMPARE(e.previewText(PreviewText::Numbering),
                 QStringLiteral("试卷上的题号作为标识：题号重新开始或本科目已有的标识，导入时会问一次怎样处理。"));
        e.takePaperNumbers(false);
        QCOMPARE(e.previewQuestions().at(1).at(2), QStringLiteral("（接着编号）"));
        e.takePaperNumbers(true);
        e.acceptPreview();
    });
    QVERIFY(shown);
    const QList<Row> added{ { "4", "地球绕着太阳转。", "A", "对", "错", "", "" } };
    QCOMPARE(e.storedQuestions(subject), before + added);

    // Asked once, at the paper's 2; then the report, as the import makes
    // it from the same choices.
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Question);
    QVERIFY2(boxes.boxes.first().text.startsWith(QStringLiteral("第 7 行 “第 2 题”的题，标识“2”在本科目里已经有了")),
             qPrintable(boxes.boxes.first().text));
    TestBank other;
    other.addSubject(subject, before);
    tk::QuestionBank otherBank(other.programDir());
    tk::files::PaperChoice choice;
    choice.leaveOut = { true, false, false, false };
    choice.paperNumbers = true;
    tk::QuestionImportProgress skip;
    skip.existing = [](const QString &, const tk::files::SourcePlace &) { return false; };
    const QString report = tk::importReport(tk::importQuestions(
            otherBank, subject, tk::files::paperOutcome(tk::files::readPaperText(text(pastedPaper)), choice),
            tk::ExistingIdentifiers::Ask, skip));
    QCOMPARE(boxes.boxes.last().text, report);
    for (const char *said : { "第 4 行 “第 1 题”：预览中选择不导入", "第 9 行 “第 3 题”", "标识“2”已在科目中" })
        QVERIFY2(report.contains(text(said)), said);
}

void TestPaperWindow::cancelledChangesNothing()
{
    TestBank bank;
    bank.addSubject(subject, before);
    const QString dump = bank.dump();
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.pastePaper(text(typedPaper), [&] { e.cancelPreview(); });
    e.importFile(QStringLiteral(TK_FIXTURES "/writer-typed.docx"), [&] { e.keyInPreview(Qt::Key_Escape); });
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.listedQuestions(), (QStringList{ "2", "40" }));
    e.releaseBank();
    QCOMPARE(bank.dump(), dump);
}

// Every control of a paper's preview is reached with Tab in reading order;
// Alt+P takes the paper's numbers, Enter imports.
void TestPaperWindow::keyboard()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.pastePaper(text(typedPaper), [&] {
        QStringList order{ e.focusedControl() };
        for (int i = 0; i < 8; ++i) {
            e.pressTab();
            order << e.focusedControl();
        }
        QCOMPARE(order, (QStringList{ "tblQuestions", "txtSource", "btnAll", "btnNone", "chkPaperNumbers",
                                      "tblLeftOut", "btnImport", "btnCancel", "tblQuestions" }));
        // A button's letter clicks it as a shown click, a moment later.
        e.keyInPreview(Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(e.previewQuestions().first().at(2), QStringLiteral("1"));
        e.keyInPreview(Qt::Key_Q, Qt::AltModifier);
        QCOMPARE(e.focusedControl(), QStringLiteral("tblQuestions"));
        e.keyInPreview(Qt::Key_Return);
    });
    QStringList ids;
    for (const Row &r : e.storedQuestions(subject))
        ids << r.first();
    QCOMPARE(ids, (QStringList{ "1", "2", "3", "4", "5" }));
}

// A clipboard without text (or only blanks) is said, and no preview shown.
void TestPaperWindow::nothingToPaste()
{
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    for (const QString &clipboard : { QString(), QStringLiteral(" \r\n\t　\n") }) {
        boxes.clear();
        e.pastePaper(clipboard);
        QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("剪贴板里没有文字。先在 Word、WPS 或记事本里选中试卷的内容并复制，"
                                                            "再选“粘贴试题”。") });
        QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
    }
    QCOMPARE(e.storedQuestions(subject), before);
}

void TestPaperWindow::bankThatCannotBeWritten()
{
    TestBank bank;
    bank.addSubject(subject, before);
    const QString dump = bank.dump();
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.bank().refuseWrites(QStringLiteral("题库不能写入：文件 tk.db（Permission denied）"));
    e.pastePaper(text(typedPaper));
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("题库不能写入：文件 tk.db（Permission denied）。\n"
                                                        "现在只能查看，不能导入题目。") });
    e.releaseBank();
    QCOMPARE(bank.dump(), dump);
}

void TestPaperWindow::notAPaper_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said"); // a part of the error box's text

    // An old Word document: an OLE compound file.
    QTest::newRow("old .doc") << "旧试卷.doc" << QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, '\0')
                              << ".docx";
    QFile workbook(QStringLiteral(TK_FIXTURES "/calc-workbook.xlsx"));
    QVERIFY(workbook.open(QIODevice::ReadOnly));
    QTest::newRow("a workbook named .docx") << "试卷.docx" << workbook.readAll() << "试卷.docx";
    QTest::newRow("not a zip") << "试卷.docx" << QByteArray("1．题目\nA．甲 B．乙\n") << "试卷.docx";
}

// Refused with the reason before any preview; nothing stored.
void TestPaperWindow::notAPaper()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    tktest::writeFile(path, bytes);
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(path);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
    QVERIFY2(boxes.boxes.first().text.contains(said), qPrintable(boxes.boxes.first().text));
    QCOMPARE(e.storedQuestions(subject), before);
}

QTEST_MAIN(TestPaperWindow)
#include "tst_paper_window.moc"
