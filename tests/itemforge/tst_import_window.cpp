// Other programs' files in and out through the editor window on a real bank:
// a workbook LibreOffice wrote and a text file through the sheet's preview
// (its sheet, separator, encoding, header and columns changed), a Moodle
// XML file through the question preview with a question left out,
// identifiers the subject holds already, the mapping remembered for the
// next import, a bank this run cannot write; each export format written
// and read back, and what a format cannot carry asked about first.

#include "editordriver.h"
#include "files/exchange.h"
#include "files/formatdetect.h"
#include "files/formattexts.h"
#include "files/questionexport.h"
#include "files/xlsxreader.h"
#include "files/xlsxwriter.h"
#include "settings/importsetting.h"
#include "store/questionimport.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::Row;
using tktest::TestBank;
using R = tk::files::ColumnRole;
using FileType = QuestionEditorWindow::FileType;
using PreviewText = EditorDriver::PreviewText;

Q_DECLARE_METATYPE(QuestionEditorWindow::FileType)

namespace {

const QString subject = QStringLiteral("数学");
const QString calcWorkbook = QStringLiteral(TK_FIXTURES "/calc-workbook.xlsx");
const QString calcKinds = QStringLiteral(TK_FIXTURES "/calc-kinds.xlsx");
const QString moodleXml = QStringLiteral(TK_FIXTURES "/moodlexml-documented.xml");

// The questions a subject holds before an import: identifiers up to 40.
const QList<Row> before = {
    { "2", "旧题二", "A", "a", "b", "c", "d" },
    { "40", "旧题四十", "B", "a", "b", "c", "d" },
};

QList<Row> questionsAsRead(const tk::files::ReadOutcome &read, const QStringList &identifiers)
{
    QList<Row> rows;
    for (qsizetype i = 0; i < read.questions.size(); ++i) {
        const tk::files::ReadQuestion &q = read.questions.at(i);
        rows << Row{ identifiers.value(i), q.text, q.answer, q.options[0], q.options[1], q.options[2], q.options[3] };
    }
    return rows;
}

} // namespace

class TestImportWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void calcWorkbookWithItsMappingChanged();
    void textFileWithItsSeparatorAndEncodingChanged();
    void calcKindsShownAndImported();
    void cancelledPreviewChangesNothing();
    void stoppedImportKeepsWhatWentIn();
    void moodleXmlWithAQuestionLeftOut();
    void sourceLinesBesideTheQuestions();
    void existingIdentifiers_data();
    void existingIdentifiers();
    void mappingRememberedForTheNextImport();
    void mappingThatCannotBeRemembered();
    void bankThatCannotBeWritten();
    void notAFileOfQuestions();
    void keyboard();
    void boxesFollowTheirColumns();
    void everyExportFormatReadBack_data();
    void everyExportFormatReadBack();
    void whatAFormatCannotCarry_data();
    void whatAFormatCannotCarry();
};

// LibreOffice's workbook: a title merged over row 1, the header in row 3, a
// second sheet. The preview finds the header and its columns; the second
// sheet is looked at and left; the identifier column is set not to be
// imported, so that the questions are numbered on from the subject's
// largest, and the option columns C and D are swapped.
void TestImportWindow::calcWorkbookWithItsMappingChanged()
{
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.importFile(calcWorkbook, [&] {
        QCOMPARE(e.previewText(PreviewText::Title), QStringLiteral("导入表格 - calc-workbook.xlsx"));
        QCOMPARE(e.previewSheets(), (QStringList{ "题库", "第二页" }));
        QCOMPARE(e.previewSheet(), 0);
        QCOMPARE(e.previewHeaderRow(), 3);
        QCOMPARE(e.previewRoles(), (QList<R>{ R::Identifier, R::Text, R::A, R::B, R::C, R::D, R::Answer }));
        const QList<QStringList> rows = e.previewRows();
        QCOMPARE(rows.size(), 7); // the rows that hold something, by their numbers
        QCOMPARE(rows.first(), (QStringList{ "1", "高一数学 期末复习", "", "", "", "", "", "" }));
        QCOMPARE(rows.at(1), (QStringList{ "3", "编号", "题干", "选项A", "选项 B", "选项Ｃ", "Option D", "正确答案" }));
        QCOMPARE(rows.at(3).mid(0, 3), (QStringList{ "5", "2", "竖线|逗号,和\"引号\"" }));
        QCOMPARE(rows.at(4).mid(0, 3), (QStringList{ "8", "3", "第一行↵第二行" }));
        QCOMPARE(e.previewText(PreviewText::Summary), QStringLiteral("前 10 行里：5 道题将导入，0 行不导入。"));
        QCOMPARE(e.previewText(PreviewText::Numbering), QString());

        // The second sheet: its own header in row 1.
        e.choosePreviewSheet(1);
        QCOMPARE(e.previewHeaderRow(), 1);
        QCOMPARE(e.previewSample(),
                 (QList<QStringList>{ { "2", "101", "第二页的题", "B", "单选", "甲", "乙", "丙", "丁", "" } }));
        e.choosePreviewSheet(0);
        QCOMPARE(e.previewHeaderRow(), 3);

        // Without a column of the text nothing can be imported.
        e.choosePreviewRole(1, R::NotUsed);
        QVERIFY(!e.canAcceptPreview());
        QCOMPARE(e.previewText(PreviewText::Summary),
                 QStringLiteral("还没有哪一列是“题目”：请在表格上方选出题目所在的列。"));
        // A question's row named as the header leaves the columns as they
        // are; the header's row gives them back their names' uses.
        e.choosePreviewHeaderRow(4);
        QCOMPARE(e.previewRoles(), (QList<R>{ R::Identifier, R::NotUsed, R::A, R::B, R::C, R::D, R::Answer }));
        QCOMPARE(e.previewSample().first().first(), QStringLiteral("5"));
        e.choosePreviewHeaderRow(3);
        QCOMPARE(e.previewRoles(), (QList<R>{ R::Identifier, R::Text, R::A, R::B, R::C, R::D, R::Answer }));
        QVERIFY(e.canAcceptPreview());

        e.choosePreviewRole(0, R::NotUsed);
        QCOMPARE(e.previewText(PreviewText::Numbering),
                 QStringLiteral("没有标识列：题目的标识从本科目最大的标识 40 之后接着编（41、42……）。"));
        // D moves to column E: column F, which had it, is no longer imported.
        e.choosePreviewRole(4, R::D);
        QCOMPARE(e.previewRoles(), (QList<R>{ R::NotUsed, R::Text, R::A, R::B, R::D, R::NotUsed, R::Answer }));
        e.choosePreviewRole(5, R::C);
        QCOMPARE(e.previewRoles(), (QList<R>{ R::NotUsed, R::Text, R::A, R::B, R::D, R::C, R::Answer }));
        const QList<QStringList> sample = e.previewSample();
        QCOMPARE(sample.size(), 5);
        QCOMPARE(sample.first(),
                 (QStringList{ "4", "41", "集合$M\\cap N$表示什么?", "A", "单选", "交集", "并集", "差集", "补集", "" }));
        QCOMPARE(sample.last().mid(0, 2), (QStringList{ "10", "45" }));
        e.acceptPreview();
    });

    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("“题库”：导入了 5 道题，其中 2 道题需要核对。\n\n"
                                         "已导入、请核对的 2 道题：\n"
                                         "第 8 行：D 列按日期或时间的显示导入“01/05/27”；E 列按日期或时间的显示导入“02:03:00 AM”\n"
                                         "第 10 行：选项为空（B）") });
    QCOMPARE(e.listedQuestions(), (QStringList{ "2", "40", "41", "42", "43", "44", "45" }));
    const QList<Row> imported{
        { "41", "集合$M\\cap N$表示什么?", "A", "交集", "并集", "差集", "补集" },
        { "42", "竖线|逗号,和\"引号\"", "B", "a|b", "c,d", "'f'", "\"e\"" },
        { "43", "第一行\r\n第二行", "C", "00001100", "01/05/27", "  前后空格  ", "02:03:00 AM" },
        { "44", "公式与数", "D", "2", "甲乙", "12.5%", "0.1" },
        { "45", "合并的选项", "AC", "跨两列", "", "丁", "丙" },
    };
    QCOMPARE(e.storedQuestions(subject), before + imported);
}

// Calc's workbook of every kind: the preview shows what each row becomes
// by the one rule (题型), and the report lists only what no kind reads.
void TestImportWindow::calcKindsShownAndImported()
{
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(calcKinds, [&] {
        QStringList kinds, notes;
        for (const QStringList &row : e.previewSample()) {
            kinds << row.at(4);
            notes << row.last();
        }
        QCOMPARE(kinds, (QStringList{ "多选", "多选", "多选", "多选", "判断", "判断", "判断", "判断", "二选一", "单选",
                                      "单选" }));
        QCOMPARE(notes, (QStringList{ "", "", "", "", "", "", "", "", "", "选项为空（C、D）",
                                      "标准答案不是 A–D：“AA”（已按原样导入）" }));
        e.acceptPreview();
    });
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("“kinds”：导入了 11 道题，其中 2 道题需要核对。\n\n"
                                                        "已导入、请核对的 2 道题：\n"
                                                        "第 11 行：选项为空（C、D）\n"
                                                        "第 12 行：标准答案不是 A–D：“AA”（已按原样导入）") });
    QCOMPARE(e.storedQuestions(subject).at(before.size() + 2).at(2), QStringLiteral("a、c"));
}

// A text file as a spreadsheet or a hand-made list saves it: GB18030 whose
// bytes also read as UTF-8 (the preview takes UTF-8 first), ';' between the
// fields and commas inside the texts (the comma cuts more fields, and wins).
void TestImportWindow::textFileWithItsSeparatorAndEncodingChanged()
{
    const QList<Row> rows = {
        { "7", "一,为,要,时", "A", "同,也", "一,时", "要,为", "也,同" },
        { "8", "时,同,也,一", "B", "为,要", "也,一", "时,同", "要,也" },
    };
    QStringList lines;
    for (const Row &row : rows)
        lines << row.join(QLatin1Char(';'));
    const QByteArray bytes = tk::exchange::encode(lines); // GB18030
    QVERIFY(QString::fromUtf8(bytes).toUtf8() == bytes); // valid UTF-8 as well
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("题目.txt"));
    tktest::writeFile(path, bytes);

    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(path, [&] {
        QCOMPARE(e.previewEncoding(), tk::files::TextEncoding::Utf8);
        QCOMPARE(e.previewSeparator(), QChar(u','));
        QCOMPARE(e.previewRows().first().mid(0, 3), (QStringList{ "1", "7;һ", "Ϊ" }));
        QCOMPARE(e.previewHeaderRow(), 0);

        e.choosePreviewEncoding(tk::files::TextEncoding::Legacy);
        QCOMPARE(e.previewSeparator(), QChar(u',')); // found again: still the comma
        QCOMPARE(e.previewRows().first().mid(0, 3), (QStringList{ "1", "7;一", "为" }));

        e.choosePreviewSeparator(u';');
        QCOMPARE(e.previewEncoding(), tk::files::TextEncoding::Legacy);
        QCOMPARE(e.previewRows().first(), (QStringList{ "1" } + rows.first()));
        // The exchange file's order, with no header: every row a question.
        QCOMPARE(e.previewRoles(), (QList<R>{ R::Identifier, R::Text, R::Answer, R::A, R::B, R::C, R::D }));
        QCOMPARE(e.previewSample().last(),
                 (QStringList{ "2" } + rows.last().mid(0, 3) + QStringList{ "单选" } + rows.last().mid(3) + QStringList{ "" }));
        e.acceptPreview();
    });
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    QCOMPARE(e.storedQuestions(subject), rows);
    QCOMPARE(e.listedQuestions(), (QStringList{ "7", "8" }));
}

void TestImportWindow::cancelledPreviewChangesNothing()
{
    TestBank bank;
    bank.addSubject(subject, before);
    const QString dump = bank.dump();
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(calcWorkbook, [&] { e.cancelPreview(); });
    e.importFile(moodleXml, [&] { e.cancelPreview(); });
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(" / ")));
    QCOMPARE(e.listedQuestions(), (QStringList{ "2", "40" }));
    e.releaseBank();
    QCOMPARE(bank.dump(), dump);
    QVERIFY(!QFile::exists(QDir(bank.programDir()).filePath(QStringLiteral("config.ini"))));
}

// A sheet of 20,000 rows: "中断" in the progress window once it has moved on
// stops the import there; what went in stays, listed, and the report says
// from where nothing went in.
void TestImportWindow::stoppedImportKeepsWhatWentIn()
{
    const int count = 20000;
    QByteArray bytes = "题目,A,B,C,D,答案\r\n";
    for (int i = 1; i <= count; ++i)
        bytes += QStringLiteral("第%1题,a,b,c,d,A\r\n").arg(i).toUtf8();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("大.csv"));
    tktest::writeFile(path, bytes);
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.window().setProgressDelay(0);

    int seen = 0;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (progress && progress->value() > 0 && ++seen == 1)
            progress->cancel();
    });
    e.importFile(path, [&] {
        watcher.start();
        e.acceptPreview();
    });
    watcher.stop();
    if (seen == 0)
        QSKIP("the import ended before the progress window moved on");
    const int stored = int(e.storedQuestions(subject).size());
    QVERIFY(stored > 0 && stored < count);
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入了 %1 道题。\n\n导入已中断，自第 %2 行起没有导入。")
                                                 .arg(stored)
                                                 .arg(stored + 2) });
    QCOMPARE(int(e.listedQuestions().size()), stored);
    QVERIFY(!QApplication::activeModalWidget());
}

// Moodle's own examples: three single-answer questions and a true/false
// one, six of other types listed with why; the second question left out
// by the teacher.
void TestImportWindow::moodleXmlWithAQuestionLeftOut()
{
    const tk::files::ReadOutcome read = tk::files::readMoodleFormat(tk::files::FileFormat::MoodleXml, moodleXml);
    QCOMPARE(read.questions.size(), 4);
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.importFile(moodleXml, [&] {
        QCOMPARE(e.previewText(PreviewText::File),
                 QStringLiteral("文件：%1（Moodle XML），题目都在“XXXX”里").arg(QDir::toNativeSeparators(moodleXml)));
        const QList<QStringList> listed = e.previewQuestions();
        QCOMPARE(listed.size(), 4);
        QCOMPARE(listed.first().mid(0, 6),
                 (QStringList{ "导入", "第 11 行 “Name of question”", "（接着编号）",
                               "What is the answer to this question?", "A", "单选" }));
        // The kind by the one rule: Moodle's true/false question as 判断.
        QCOMPARE(listed.at(2).mid(0, 9),
                 (QStringList{ "导入", "第 53 行 “True/false”", "（接着编号）",
                               "What is the answer to this question?", "A", "判断", "对", "错", "" }));
        const QList<QStringList> leftOut = e.previewLeftOut();
        QCOMPARE(leftOut.size(), read.leftOut.size());
        QCOMPARE(leftOut.first().mid(0, 2), (QStringList{ "第 69 行 “Short answer”", read.leftOut.first().what }));
        QCOMPARE(e.previewText(PreviewText::Numbering),
                 QStringLiteral("4 道题没有标识：它们的标识从本科目最大的标识 40 之后接着编。"));

        e.toggleQuestion(1);
        QCOMPARE(e.previewQuestions().at(1).first(), QStringLiteral("不导入"));
        // Space does the same for the question chosen, wherever in its row.
        e.chooseQuestion(2);
        e.keyInPreview(Qt::Key_Space);
        QCOMPARE(e.previewQuestions().at(2).first(), QStringLiteral("不导入"));
        e.keyInPreview(Qt::Key_Space);
        QCOMPARE(e.previewQuestions().at(2).first(), QStringLiteral("导入"));
        QCOMPARE(e.previewText(PreviewText::Summary),
                 QStringLiteral("读到 4 道题，将导入 3 道，1 道取消了勾选，不导入；另有 6 项不能导入（见上面的列表）。"));
        e.acceptPreview();
    });

    tk::files::ReadOutcome kept = read;
    kept.questions.removeAt(1);
    QCOMPARE(e.storedQuestions(subject), before + questionsAsRead(kept, { "41", "42", "43" }));
    QCOMPARE(e.listedQuestions(), (QStringList{ "2", "40", "41", "42", "43" }));
    // The report: what went in, what the reader left out, the question
    // left out here.
    tk::files::ReadOutcome told = kept;
    told.fileNotes << QStringLiteral("有 1 道题在导入前取消了勾选，没有导入。");
    TestBank other;
    other.addSubject(subject, before);
    tk::QuestionBank otherBank(other.programDir());
    const QString report =
            tk::importReport(tk::importQuestions(otherBank, subject, told, tk::ExistingIdentifiers::Ask));
    QCOMPARE(boxes.texts(), QStringList{ report });
    QVERIFY(boxes.texts().first().contains(QStringLiteral("有 1 道题在导入前取消了勾选，没有导入。")));
    QVERIFY(boxes.texts().first().contains(QStringLiteral("填空题（简答）")));
}

// What a test paper's reader will hand over: the lines each question came
// from, shown beside the question chosen.
void TestImportWindow::sourceLinesBesideTheQuestions()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    tk::files::ReadOutcome read;
    for (int i = 1; i <= 2; ++i) {
        tk::files::ReadQuestion q;
        q.place.line = i * 3;
        q.text = QStringLiteral("第 %1 题").arg(i);
        q.answer = QStringLiteral("A");
        read.questions << q;
    }
    const QStringList lines{ QStringLiteral("1. 第 1 题\nA. 甲  B. 乙"), QStringLiteral("2. 第 2 题\n答案：A") };
    bool shown = false;
    e.showQuestionPreview(read, lines, [&] {
        shown = true;
        QCOMPARE(e.previewSource(), lines.first());
        e.chooseQuestion(1);
        QCOMPARE(e.previewSource(), lines.last());
        e.cancelPreview();
    });
    QVERIFY(shown);
    // Without lines, no pane.
    e.showQuestionPreview(read, {}, [&] {
        QCOMPARE(e.previewSource(), QString());
        e.cancelPreview();
    });
}

void TestImportWindow::existingIdentifiers_data()
{
    QTest::addColumn<bool>("beside");
    QTest::newRow("added beside them") << true;
    QTest::newRow("skipped") << false;
}

// A sheet whose identifiers 2 and 40 the subject holds: asked once, at the
// first; the answer holds for the second.
void TestImportWindow::existingIdentifiers()
{
    QFETCH(bool, beside);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("题目.csv"));
    tktest::writeFile(path, QStringLiteral("题号,题目,A,B,C,D,答案\r\n"
                                           "1,新一,a,b,c,d,A\r\n"
                                           "2,新二,a,b,c,d,B\r\n"
                                           "40,新四十,a,b,c,d,C\r\n")
                                    .toUtf8());
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    boxes.answers = { beside };
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(path, [&] { e.acceptPreview(); });

    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Question);
    QCOMPARE(boxes.boxes.first().text,
             QStringLiteral("第 3 行的题，标识“2”在本科目里已经有了；文件里可能还有这样的题。\n\n"
                            "Yes：照样导入，和已有的题放在一起（同一个标识会有几道题）；\n"
                            "No：标识已有的题都不导入。"));
    const QList<Row> added{ { "1", "新一", "A", "a", "b", "c", "d" },
                            { "2", "新二", "B", "a", "b", "c", "d" },
                            { "40", "新四十", "C", "a", "b", "c", "d" } };
    if (beside) {
        QCOMPARE(boxes.boxes.last().text,
                 QStringLiteral("导入了 3 道题，其中 2 道题需要核对。\n\n已导入、请核对的 2 道题：\n"
                                "第 3 行：标识“2”已在科目中\n第 4 行：标识“40”已在科目中"));
        QCOMPARE(e.storedQuestions(subject), before + added);
        QCOMPARE(e.listedQuestions(), (QStringList{ "1", "2", "2", "40", "40" }));
    } else {
        QCOMPARE(boxes.boxes.last().text,
                 QStringLiteral("导入了 1 道题，跳过 2 行。\n\n没有导入的 2 行：\n"
                                "第 3 行：标识“2”已在科目中\n第 4 行：标识“40”已在科目中"));
        QCOMPARE(e.storedQuestions(subject), before + added.mid(0, 1));
        QCOMPARE(e.listedQuestions(), (QStringList{ "1", "2", "40" }));
    }
}

// A header of names the program does not know, mapped by hand once: the
// next sheet laid out the same way starts with that mapping; one laid out
// otherwise starts with what is detected.
void TestImportWindow::mappingRememberedForTheNextImport()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("第一次.csv"));
    const QString second = dir.filePath(QStringLiteral("第二次.csv"));
    const QString other = dir.filePath(QStringLiteral("别的.csv"));
    const QByteArray header = "序,问,对,甲,乙,丙,丁\r\n";
    tktest::writeFile(first, header + QStringLiteral("1,一题,A,甲1,乙1,丙1,丁1\r\n").toUtf8());
    tktest::writeFile(second, header + QStringLiteral("2,二题,B,甲2,乙2,丙2,丁2\r\n").toUtf8());
    tktest::writeFile(other, QStringLiteral("题目,A,B,C,D,答案\r\n三题,甲3,乙3,丙3,丁3,C\r\n").toUtf8());
    const QList<R> byHand{ R::Identifier, R::Text, R::Answer, R::A, R::B, R::C, R::D };

    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(first, [&] {
        QCOMPARE(e.previewHeaderRow(), 0); // no name it knows
        QCOMPARE(e.previewText(PreviewText::Remembered), QString());
        e.choosePreviewHeaderRow(1);
        QCOMPARE(e.previewRoles(), byHand); // the names give no use: the columns stay
        e.acceptPreview();
    });
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    const QByteArray ini = tktest::readFile(QDir(bank.programDir()).filePath(QStringLiteral("config.ini")));
    QVERIFY2(ini.contains("[import]") && ini.contains("columns=header=1;columns=id,text,answer,A,B,C,D"),
             ini.constData());

    boxes.clear();
    e.importFile(second, [&] {
        QCOMPARE(e.previewHeaderRow(), 1);
        QCOMPARE(e.previewRoles(), byHand);
        QCOMPARE(e.previewText(PreviewText::Remembered), QStringLiteral("每一列的用途沿用了上次导入时的选择。"));
        // Changed, it is no longer the remembered choice.
        e.choosePreviewRole(6, R::NotUsed);
        QCOMPARE(e.previewText(PreviewText::Remembered), QString());
        e.choosePreviewRole(6, R::D);
        e.acceptPreview();
    });
    e.importFile(other, [&] {
        QCOMPARE(e.previewText(PreviewText::Remembered), QString());
        QCOMPARE(e.previewRoles(), (QList<R>{ R::Text, R::A, R::B, R::C, R::D, R::Answer }));
        e.acceptPreview();
    });
    QCOMPARE(e.storedQuestions(subject), (QList<Row>{ { "1", "一题", "A", "甲1", "乙1", "丙1", "丁1" },
                                                       { "2", "二题", "B", "甲2", "乙2", "丙2", "丁2" },
                                                       { "3", "三题", "C", "甲3", "乙3", "丙3", "丁3" } }));
    // The last import's mapping is the one kept.
    QCOMPARE(tk::ImportSetting(bank.programDir()).read()->mapping.toString(),
             QStringLiteral("header=1;columns=text,A,B,C,D,answer"));
}

// config.ini cannot be written (a folder of that name stands in its way):
// the import still goes in, and the report says the mapping was not kept.
void TestImportWindow::mappingThatCannotBeRemembered()
{
    TestBank bank;
    bank.addSubject(subject);
    const QString ini = QDir(bank.programDir()).filePath(QStringLiteral("config.ini"));
    QVERIFY(QDir().mkdir(ini));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(calcWorkbook, [&] { e.acceptPreview(); });
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
    QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("“题库”：导入了 5 道题")), qPrintable(boxes.texts().first()));
    QVERIFY2(boxes.texts().first().endsWith(
                     QStringLiteral("\n\n这次每一列的用途没能记下，下次导入时要重新选择：Unable to write to %1")
                             .arg(QDir::toNativeSeparators(ini))),
             qPrintable(boxes.texts().first()));
    QCOMPARE(e.storedQuestions(subject).size(), 5);
}

// A bank this run cannot write: the import is refused at once, before any
// file is chosen, whatever the file would have been.
void TestImportWindow::bankThatCannotBeWritten()
{
    TestBank bank;
    bank.addSubject(subject, before);
    const QString dump = bank.dump();
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.bank().refuseWrites(QStringLiteral("题库不能写入：文件 tk.db（Permission denied）"));
    e.importFile(calcWorkbook);
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("题库不能写入：文件 tk.db（Permission denied）。\n"
                                                        "现在只能查看，不能导入题目。") });
    QVERIFY(e.askedFileDialogs().isEmpty());
    e.releaseBank();
    QCOMPARE(bank.dump(), dump);
}

void TestImportWindow::notAFileOfQuestions()
{
    // Bytes no reader takes, and a workbook that is none: refused with the
    // file named, nothing shown before, nothing changed.
    QTemporaryDir dir;
    const QString binary = dir.filePath(QStringLiteral("图片.png"));
    tktest::writeFile(binary, QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const QString fake = dir.filePath(QStringLiteral("假的.xlsx"));
    tktest::writeFile(fake, "标识|题目|标准答案|A|B|C|D\r\n");
    TestBank bank;
    bank.addSubject(subject, before);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(binary);
    e.importFile(fake);
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(0).text,
             QStringLiteral("不能导入“%1”：它不是交换文件、表格文件（.xlsx、.ods、.csv、.txt）、"
                            "Moodle 的题目文件（Moodle XML、GIFT、Aiken）或试卷（.docx、.txt）.")
                     .arg(QDir::toNativeSeparators(binary)));
    QCOMPARE(boxes.boxes.at(1).kind, tk::Box::Error);
    QVERIFY2(boxes.boxes.at(1).text.contains(QStringLiteral("假的.xlsx")), qPrintable(boxes.boxes.at(1).text));
    QCOMPARE(e.storedQuestions(subject), before);
}

// Every control of the sheet's preview is reached with Tab in reading order;
// its letters move the focus; Esc cancels and Enter imports.
void TestImportWindow::keyboard()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(calcWorkbook, [&] {
        QStringList order{ e.focusedControl() };
        for (int i = 0; i < 12; ++i) {
            e.pressTab();
            order << e.focusedControl();
        }
        QCOMPARE(order, (QStringList{ "cbbSheet", "spnHeaderRow", "cbbRoleA", "cbbRoleB", "cbbRoleC", "cbbRoleD",
                                      "cbbRoleE", "cbbRoleF", "cbbRoleG", "tblRows", "tblSample", "btnImport",
                                      "btnCancel" }));
        e.keyInPreview(Qt::Key_H, Qt::AltModifier);
        QCOMPARE(e.focusedControl(), QStringLiteral("spnHeaderRow"));
        e.keyInPreview(Qt::Key_U, Qt::AltModifier);
        QCOMPARE(e.focusedControl(), QStringLiteral("cbbRoleA"));
        e.keyInPreview(Qt::Key_Escape);
    });
    QVERIFY(boxes.boxes.isEmpty());
    e.importFile(calcWorkbook, [&] {
        e.keyInPreview(Qt::Key_H, Qt::AltModifier);
        e.keyInPreview(Qt::Key_Return);
    });
    QCOMPARE(e.storedQuestions(subject).size(), 5);
}

// A sheet wider than the table: a box reached with Tab is brought into view
// over its column, and scrolled away it goes with it.
void TestImportWindow::boxesFollowTheirColumns()
{
    QStringList header, cells;
    for (int c = 1; c <= 30; ++c) {
        header << (c == 2 ? QStringLiteral("题目") : c == 3 ? QStringLiteral("答案") : QStringLiteral("列%1").arg(c));
        cells << QStringLiteral("第%1列的内容").arg(c);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("宽.csv"));
    tktest::writeFile(path, (header.join(u',') + "\r\n" + cells.join(u',') + "\r\n").toUtf8());
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.importFile(path, [&] {
        QVERIFY(e.roleBoxInViewOverItsColumn(0));
        QVERIFY(!e.roleBoxInViewOverItsColumn(29));
        e.keyInPreview(Qt::Key_U, Qt::AltModifier);
        for (int c = 1; c < 30; ++c)
            e.pressTab();
        QCOMPARE(e.focusedControl(), QStringLiteral("cbbRoleAD"));
        QVERIFY(e.roleBoxInViewOverItsColumn(29));
        QVERIFY(!e.roleBoxInViewOverItsColumn(0));
        e.cancelPreview();
    });
}

// ------------------------------------------------------------------ export

void TestImportWindow::everyExportFormatReadBack_data()
{
    QTest::addColumn<FileType>("type");
    QTest::addColumn<QString>("name");    // as typed in the dialog
    QTest::addColumn<QString>("written"); // the file then written
    QTest::addColumn<bool>("preview");    // read back through a preview
    QTest::addColumn<bool>("renumbered"); // the format names no identifier
    QTest::newRow("exchange file") << FileType::Exchange << "题库" << "题库.csv" << false << false;
    QTest::newRow("workbook") << FileType::Workbook << "题库" << "题库.xlsx" << true << false;
    QTest::newRow("workbook by its extension") << FileType::Exchange << "题库.xlsx" << "题库.xlsx" << true << false;
    QTest::newRow("exchange file by its extension") << FileType::Workbook << "题库.csv" << "题库.csv" << false << false;
    QTest::newRow("Moodle XML") << FileType::MoodleXml << "题库" << "题库.xml" << true << false;
    QTest::newRow("GIFT") << FileType::Gift << "题库" << "题库.txt" << true << false;
    QTest::newRow("Aiken") << FileType::Aiken << "题库.txt" << "题库.txt" << true << true;
}

// A subject of every kind out in each type and in again into another
// subject: every question back as it was, of its kind (Aiken names no
// identifier: numbered on; it holds one right answer, so no 多选 goes there).
void TestImportWindow::everyExportFormatReadBack()
{
    QFETCH(FileType, type);
    QFETCH(QString, name);
    QFETCH(QString, written);
    QFETCH(bool, preview);
    QFETCH(bool, renumbered);
    QList<Row> questions{
        { "3", "他说：“你好”，\"引号\"，逗号, 分号;", "A", "一", "二", "三", "四" },
        { "12", "00001100 与 1/5", "C", "a", "b", "c", "d" },
        { "20", "地球是圆的", "A", "对", "错", "", "" },
        { "21", "左还是右", "B", "左", "右", "", "" },
    };
    if (type != FileType::Aiken)
        questions << Row{ "22", "哪些是偶数?", "BD", "1", "2", "3", "4" };
    TestBank bank;
    bank.addSubject(subject, questions);
    bank.addSubject(QStringLiteral("导回"));
    QTemporaryDir dir;
    BoxRecorder boxes;
    {
        EditorDriver e(bank, boxes);
        QVERIFY(e.open(subject));
        e.exportFile(dir.filePath(name), type);
    }
    // Aiken's file says first that it names no identifiers.
    QCOMPARE(boxes.boxes.last().text, QStringLiteral("导出成功"));
    QCOMPARE(boxes.boxes.size(), renumbered ? 2 : 1);
    QVERIFY(QFile::exists(dir.filePath(written)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{ written });

    boxes.clear();
    EditorDriver back(bank, boxes);
    QVERIFY(back.open(QStringLiteral("导回")));
    if (preview)
        back.importFile(dir.filePath(written), [&] { back.acceptPreview(); });
    else
        back.importFile(dir.filePath(written));
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    QList<Row> expected = questions;
    if (renumbered) {
        for (int i = 0; i < expected.size(); ++i)
            expected[i][0] = QString::number(i + 1);
    }
    QCOMPARE(back.storedQuestions(QStringLiteral("导回")), expected);
}

void TestImportWindow::whatAFormatCannotCarry_data()
{
    QTest::addColumn<FileType>("type");
    QTest::addColumn<Row>("question");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("answer");
    const Row lineBreak{ "5", "第一行\r\n第二行", "B", "a", "b", "c", "d" };
    const QString aiken = QStringLiteral(
            "导出为 Aiken 时：\n有 1 处这种格式不能原样保存：\n标识 5：%1\n%2\n\n仍然写入这个文件吗？\nYes：写入；No：不写入。");
    const Row longText{ "6", QString(40000, QChar(u'长')), "A", "a", "b", "c", "d" };
    const QString workbook = QStringLiteral(
            "有 1 道题的内容超过 32767 个字符，Excel 和 WPS 打开这个工作簿时会把它们截短（本程序导入时仍能完整读回）：\n"
            "标识 6\n\n仍然写入这个工作簿吗？\nYes：写入；No：不写入。");
    // The texts of the format's own list, as the export gives them.
    tk::Question q;
    q.id = lineBreak[0];
    q.text = lineBreak[1];
    q.answer = lineBreak[2];
    for (int i = 0; i < 4; ++i)
        q.options[std::size_t(i)] = lineBreak[3 + i];
    const tk::files::ExportResult result = tk::files::exportQuestions(tk::files::ExportFormat::Aiken, { q });
    const QString asked = aiken.arg(result.issues.value(0).why, result.fileNotes.join(u'\n'));
    QTest::newRow("Aiken's line break, written") << FileType::Aiken << lineBreak << asked << true;
    QTest::newRow("Aiken's line break, not written") << FileType::Aiken << lineBreak << asked << false;
    const Row multiple{ "5", "哪些是偶数?", "BD", "1", "2", "3", "4" };
    const QString aikenMultiple = aiken.arg(tk::files::texts::aikenSeveralRight() + QStringLiteral("（这道题不写入）"),
                                            result.fileNotes.join(u'\n'));
    QTest::newRow("Aiken's 多选, not written") << FileType::Aiken << multiple << aikenMultiple << false;
    QTest::newRow("beyond Excel's cell, written") << FileType::Workbook << longText << workbook << true;
    QTest::newRow("beyond Excel's cell, not written") << FileType::Workbook << longText << workbook << false;
}

void TestImportWindow::whatAFormatCannotCarry()
{
    QFETCH(FileType, type);
    QFETCH(Row, question);
    QFETCH(QString, asked);
    QFETCH(bool, answer);
    TestBank bank;
    bank.addSubject(subject, { question });
    QTemporaryDir dir;
    const QString path = dir.filePath(type == FileType::Aiken ? QStringLiteral("题库.txt") : QStringLiteral("题库.xlsx"));
    BoxRecorder boxes;
    boxes.answers = { answer };
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.exportFile(path, type);
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Question);
    QCOMPARE(boxes.boxes.first().text, asked);
    QCOMPARE(boxes.texts().mid(1), answer ? QStringList{ "导出成功" } : QStringList());
    QCOMPARE(QFile::exists(path), answer);
    if (answer && type == FileType::Workbook) {
        // Written whole all the same: our reader gives the text back.
        tk::files::XlsxReader reader(tktest::readFile(path), QStringLiteral("题库.xlsx"));
        QString text;
        reader.readRows(0, [&](const tk::files::SheetRow &row) {
            if (row.number == 2)
                text = row.text(1);
            return true;
        });
        QCOMPARE(text, question[1]);
    }
}

QTEST_MAIN(TestImportWindow)
#include "tst_import_window.moc"
