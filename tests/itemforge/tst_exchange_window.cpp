// Import and export through the editor window on a real bank: what lands in
// the file, what lands in the subject, and what the user is told.

#include "editordriver.h"
#include "files/exchange.h"
#include "legacytext.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>


using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::Row;
using tktest::TestBank;
using Button = EditorDriver::Button;
using Field = EditorDriver::Field;
using FileDialog = QuestionEditorWindow::FileDialog;

Q_DECLARE_METATYPE(tk::exchange::ImportOutcome)

namespace {

const QString subject = QStringLiteral("数学");
const QString headerText = QStringLiteral("标识|题目|标准答案|A|B|C|D");

// Questions the format carries unchanged: Chinese, blanks at the ends, a
// lower-case answer, a single quote, an empty B, an empty D.
const QList<Row> carried = {
    { "1", "一加一等于几？", "A", "二", "三", "四", "五" },
    { "2", " 空格保留 ", "b", " x", "", "z ", "" },
    { "10", "it's", "C", "a'b", "b", "c", "d" },
};

} // namespace

class TestExchangeWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void menu();
    void exportThenImportDoublesEveryQuestion();
    void emptySubjectExportsTheHeaderOnly();
    void exportWarnsAboutWhatCannotReadBack();
    void importStoresFieldsExactlyAsRead();
    void importWhileAnotherProgramHoldsTheBank();
    void utf8WithoutMarkThatIsAlsoGb18030();
    void spreadsheetFiles_data();
    void spreadsheetFiles();
    void quotingQuestionShowsOneExample();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void existingFileIsReplaced();
    void nameWithoutExtensionGetsCsv();
    void cancelDoesNothing_data();
    void cancelDoesNothing();
    void exportOfAMissingSubjectFails();
    void stoppedImportKeepsWhatWentIn();
    void realFileDialogs();
};

void TestExchangeWindow::menu()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    const QMenu *menu = editor.exchangeMenu();
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("导入导出"));
    const QList<QAction *> actions = menu->actions();
    // 粘贴试题 stands beside 导入, whose preview it shares.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions[0]->objectName(), QStringLiteral("N3"));
    QCOMPARE(actions[0]->text(), QStringLiteral("导入"));
    QCOMPARE(actions[1]->objectName(), QStringLiteral("actPastePaper"));
    QCOMPARE(actions[1]->text(), QStringLiteral("粘贴试题"));
    QCOMPARE(actions[2]->objectName(), QStringLiteral("N2"));
    QCOMPARE(actions[2]->text(), QStringLiteral("导出"));
}

void TestExchangeWindow::exportThenImportDoublesEveryQuestion()
{
    TestBank bank;
    bank.addSubject(subject, carried);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.csv"));
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);
    // A new question is being entered meanwhile: neither command touches it.
    editor.newQuestion();
    QCOMPARE(editor.field(Field::Identifier), QStringLiteral("11"));
    QVERIFY(editor.isEnabled(Button::Save));

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QCOMPARE(editor.askedFileDialogs(), QList<FileDialog>{ FileDialog::Save });
    const QByteArray written = tktest::readFile(path);
    QVERIFY(written.startsWith(tk::exchange::encode({ headerText })));
    QVERIFY(written.endsWith("\r\n"));
    QVERIFY(!written.startsWith("\xef\xbb\xbf"));

    boxes.clear();
    editor.importFile();
    // Question 2's empty options B and D went out and come back as they were.
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入成功，但有 1 行的选项为空（已按原样导入）：\n第 3 行：B、D") });
    QCOMPARE(editor.askedFileDialogs(), (QList<FileDialog>{ FileDialog::Save, FileDialog::Open }));
    QCOMPARE(editor.listedQuestions(),
             (QStringList{ "1", "1", "10", "10", "2", "2" }));
    QCOMPARE(editor.field(Field::Identifier), QStringLiteral("11"));
    QVERIFY(editor.isEnabled(Button::Save));
    QCOMPARE(editor.window().editMode(), QuestionEditorWindow::EditMode::New);
    QCOMPARE(editor.storedQuestions(subject), carried + carried);
    // The identifier goes back in as the same integer.
    QCOMPARE(bank.rows(QStringLiteral("SELECT DISTINCT typeof(标识) FROM ") + tk::quoted(subject)),
             QList<QStringList>{ { "integer" } });
}

void TestExchangeWindow::emptySubjectExportsTheHeaderOnly()
{
    TestBank bank;
    bank.addSubject(subject);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    // 标识|题目|标准答案|A|B|C|D in GB18030, then CR LF and nothing else.
    QCOMPARE(tktest::readFile(path).toHex(' '),
             QByteArray::fromHex("b1eacab6 7c cce2c4bf 7c b1ead7bcb4f0b0b8 7c417c427c437c44 0d0a")
                     .toHex(' '));
}

void TestExchangeWindow::exportWarnsAboutWhatCannotReadBack()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "第一行\r\n第二行", "A", "a", "b", "c", "d" },
                               { "2", "fine", "B", "a", "b", "c", "d" },
                               { "3", "q", "C", "a|b", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.csv"));
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.exportFile();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, tk::Box::Message);
    const QString warning = boxes.boxes[0].text;
    QVERIFY2(warning.contains(QStringLiteral("已导出 3 道题")) && warning.contains(QStringLiteral("其中 2 道题"))
                     && warning.endsWith(QStringLiteral("1，3")) && !warning.contains(QStringLiteral("导出成功")),
             qPrintable(warning));
    // Still written as the format says: the line break splits the question.
    QCOMPARE(tk::exchange::splitLines(tk::exchange::decode(tktest::readFile(path))),
             (QStringList{ headerText, "1|第一行", "第二行|A|a|b|c|d", "2|fine|B|a|b|c|d",
                           "3|q|C|a|b|b|c|d" }));

    // Read back, the split question is skipped line by line; the bar shifts
    // the fields of question 3.
    boxes.clear();
    editor.importFile();
    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("导入了 2 行，跳过 2 行：\n第 2 行：只有 2 个字段，少于 7 个\n"
                                         "第 3 行：只有 6 个字段，少于 7 个") });
    const QList<QStringList> rows = editor.storedQuestions(subject);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[3], (QStringList{ "2", "fine", "B", "a", "b", "c", "d" }));
    QCOMPARE(rows[4], (QStringList{ "3", "q", "C", "a", "b", "b", "c" }));
}

void TestExchangeWindow::importStoresFieldsExactlyAsRead()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "old", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    // A file from a Chinese Windows system: code page 936 without a mark,
    // every kind of line end, the last line without one.
    const QStringList lines{
        headerText + "|anything at all", // line 1, never imported
        "5| 中文 |a| x ||z|末",      // blanks kept, lower case kept, empty B
        "6|q|A|a|b|c",              // six fields
        "",                         // empty line
        "7|q|B|a|b|c|d|extra|more", // eight and more: the first seven
        "x7|q|C|a|b|c|",            // trailing empty D; an identifier that is no number
    };
    tktest::writeFile(path, tk::exchange::encode(lines.mid(0, 3)).replace("\r\n", "\n")
                             + tk::exchange::encode(lines.mid(3, 2)).replace("\r\n", "\r")
                             + tk::exchange::encode(lines.mid(5)).chopped(2));
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.importFile();
    // The empty options went in as they are, and the report lists them.
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入了 3 行，跳过 2 行：\n第 3 行：只有 6 个字段，少于 7 个\n"
                                                        "第 4 行：空行\n"
                                                        "有 2 行的选项为空（已按原样导入）：\n"
                                                        "第 2 行：B\n"
                                                        "第 6 行：D") });
    QCOMPARE(editor.listedQuestions(), (QStringList{ "1", "5", "7", "x7" }));
    QCOMPARE(editor.storedQuestions(subject), (QList<QStringList>{
                                               { "1", "old", "A", "a", "b", "c", "d" },
                                               { "5", " 中文 ", "a", " x ", "", "z", "末" },
                                               { "7", "q", "B", "a", "b", "c", "d" },
                                               { "x7", "q", "C", "a", "b", "c", "" },
                                       }));
}

void TestExchangeWindow::importWhileAnotherProgramHoldsTheBank()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    tktest::writeFile(path, tk::exchange::encode({ headerText, "2|q2|A|a|b|c|d", "3|q3|B|a|b|c|d",
                                            "4|q4|C|a|b|c" }));
    const QString before = bank.dump();

    tktest::BankPeer peer(bank.dbPath());
    QVERIFY(peer.command(QStringLiteral("read SELECT * FROM base")).startsWith("ok"));
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.importFile();
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入了 0 行，跳过 3 行：\n"
                                                        "第 2 行：database is locked\n"
                                                        "第 3 行：database is locked\n"
                                                        "第 4 行：只有 6 个字段，少于 7 个") });
    QCOMPARE(editor.listedQuestions(), QStringList{ "1" });
    peer.quit();
    editor.releaseBank();
    QCOMPARE(bank.dump(), before);
}

void TestExchangeWindow::utf8WithoutMarkThatIsAlsoGb18030()
{
    // A file saved as UTF-8 without a byte-order mark, all in Chinese, as a
    // text editor saves it. Most Chinese UTF-8 is also valid GB18030 (the
    // header already is), which reads the same bytes as other characters:
    // the reader has to take UTF-8 first.
    const QList<Row> rows = {
        { "1", "二加三等于几", "A", "五个", "六个", "七个", "八个" },
        { "2", "中国的首都是哪座城市", "B", "上海", "北京", "广州", "深圳" },
        { "3", "太阳从哪个方向升起来", "C", "西方", "南方", "东方", "北方" },
    };
    QStringList lines{ headerText };
    for (const Row &row : rows)
        lines << row.join(QLatin1Char('|'));
    const QByteArray bytes = (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
    // The trap is real: every byte of the file reads as GB18030 too, as
    // other text, with the same bars and line ends.
    const std::optional<QString> misread = tk::test::strictlyAsLegacy(bytes);
    QVERIFY2(misread.has_value(), "the file is meant to be valid GB18030 as well");
    QVERIFY(*misread != QString::fromUtf8(bytes));
    QCOMPARE(misread->count(QLatin1Char('|')), lines.join(QString()).count(QLatin1Char('|')));

    TestBank bank;
    bank.addSubject(subject);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("utf8.csv"));
    tktest::writeFile(path, bytes);
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.importFile();
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    QCOMPARE(editor.listedQuestions(), (QStringList{ "1", "2", "3" }));
    QCOMPARE(editor.storedQuestions(subject), rows);
}

void TestExchangeWindow::spreadsheetFiles_data()
{
    // A question sheet typed into a spreadsheet and saved as text with '|'
    // between the cells: the file, the answer to the one question about the
    // quotes (asked or not), what the subject then holds, and the report.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QList<Row>>("stored");
    QTest::addColumn<tk::exchange::ImportOutcome>("outcome"); // what the report tells

    // "Quote all text cells" on, GB18030: the header and every text quoted,
    // the numbers not; a quote, a bar and an empty text inside quotes.
    const QByteArray allQuoted = tk::exchange::encode({
            R"("标识"|"题目"|"标准答案"|"A"|"B"|"C"|"D")",
            R"(1|"一加一等于几？"|"A"|"二"|"三"|"四"|"五")",
            R"(2|"他说：""你好"""|"B"|"a|b"|"""引号"""|""|"末")",
    });
    tk::exchange::ImportOutcome twoIn;
    twoIn.imported = 2;
    tk::exchange::ImportOutcome emptyC = twoIn;
    emptyC.emptyOptions = { { 3, "C" } };
    QTest::newRow("all text quoted, GB18030, quotes removed")
            << allQuoted << true << true
            << QList<Row>{ { "1", "一加一等于几？", "A", "二", "三", "四", "五" },
                           { "2", "他说：\"你好\"", "B", "a|b", "\"引号\"", "", "末" } }
            << emptyC;
    // Kept, every field is read as it stands: no answer can be marked right,
    // and the report says so.
    tk::exchange::ImportOutcome quotedLetters = twoIn;
    quotedLetters.unusualAnswers = { { 2, "\"A\"" }, { 3, "\"B\"" } };
    QTest::newRow("all text quoted, GB18030, quotes kept")
            << allQuoted << false << true
            << QList<Row>{ { "1", "\"一加一等于几？\"", "\"A\"", "\"二\"", "\"三\"", "\"四\"", "\"五\"" },
                           { "2", R"("他说：""你好""")", "\"B\"", "\"a", "b\"", R"("""引号""")", "\"\"" } }
            << quotedLetters;

    // Minimal quoting, UTF-8 without a mark: only what needs it is quoted.
    // A line break inside a text (LF, as the spreadsheet writes it) is kept
    // as CR LF; a number the spreadsheet reformatted goes in as the number;
    // line numbers in the report are the file's.
    const QByteArray minimal = QStringLiteral(
            "标识|题目|标准答案|A|B|C|D\r\n"
            "1|\"第一行\n第二行\"|C|x|y|z|w\r\n" // lines 2 and 3
            "2|\"a \"\"quoted\"\" word\"|D|1|2|3|4\r\n"
            "3|他说\"你好\"|b|a|b|c|d\r\n"
            "4|q|E|a|b|c|d\r\n"
            "1.00E+03|\"q\"|A|a|b|c|d\r\n"
            "5|too|few\r\n").toUtf8();
    tk::exchange::ImportOutcome minimalOutcome;
    minimalOutcome.imported = 5;
    minimalOutcome.skipped = { { 8, tk::exchange::tooFewFieldsReason(3) } };
    minimalOutcome.unusualAnswers = { { 6, "E" } };
    QTest::newRow("minimal quoting, UTF-8, line break inside a text")
            << minimal << true << true
            << QList<Row>{ { "1", "第一行\r\n第二行", "C", "x", "y", "z", "w" },
                           { "2", "a \"quoted\" word", "D", "1", "2", "3", "4" },
                           { "3", "他说\"你好\"", "b", "a", "b", "c", "d" },
                           { "4", "q", "E", "a", "b", "c", "d" },
                           { "1000", "q", "A", "a", "b", "c", "d" } }
            << minimalOutcome;

    // Questions of three options: the D column left empty in the sheet.
    tk::exchange::ImportOutcome threeOptions;
    threeOptions.imported = 2;
    threeOptions.emptyOptions = { { 2, "D" }, { 3, "D" } };
    QTest::newRow("three options, D left empty")
            << tk::exchange::encode({ R"("标识"|"题目"|"标准答案"|"A"|"B"|"C"|"D")",
                                      R"(1|"一加一等于几？"|"A"|"二"|"三"|"四"|)",
                                      R"(2|"水的化学式"|"C"|"O2"|"CO2"|"H2O"|)" })
            << true << true
            << QList<Row>{ { "1", "一加一等于几？", "A", "二", "三", "四", "" },
                           { "2", "水的化学式", "C", "O2", "CO2", "H2O", "" } }
            << threeOptions;

    // Quotes that are no spreadsheet's quoting: nothing is asked.
    tk::exchange::ImportOutcome oneIn;
    oneIn.imported = 1;
    QTest::newRow("quotes inside texts only, GB18030")
            << tk::exchange::encode({ headerText, R"(1|他说"你好"|A|"a|b|c|d)" }) << true << false
            << QList<Row>{ { "1", "他说\"你好\"", "A", "\"a", "b", "c", "d" } } << oneIn;
}

void TestExchangeWindow::spreadsheetFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QList<Row>, stored);
    QFETCH(tk::exchange::ImportOutcome, outcome);
    TestBank bank;
    bank.addSubject(subject);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.csv"));
    tktest::writeFile(path, file);
    BoxRecorder boxes;
    boxes.answers = { answer };
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.importFile();
    // Asked once at most, before the report.
    QCOMPARE(boxes.boxes.size(), asked ? 2 : 1);
    if (asked) {
        QCOMPARE(boxes.boxes.first().kind, tk::Box::Question);
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("提 示"));
    }
    QCOMPARE(boxes.boxes.last().kind, tk::Box::Message);
    QCOMPARE(boxes.boxes.last().text, tk::exchange::importReport(outcome));
    QStringList ids;
    for (const Row &row : stored)
        ids << row.first();
    std::sort(ids.begin(), ids.end());
    QCOMPARE(editor.listedQuestions(), ids);
    QCOMPARE(editor.storedQuestions(subject), stored);
}

void TestExchangeWindow::quotingQuestionShowsOneExample()
{
    // The question shows the first quoted question line as it stands and the
    // values it goes in as, named by their columns; line breaks show as ↵,
    // an empty value as （空）, a long one cut short.
    const QString longText = QString(100, QChar(u'长'));
    const QString example = "1|\"第一行\r\n第二行\"|\"A\"|\"\"|\"他说：\"\"好\"\"\"|" + longText + "|y";
    TestBank bank;
    bank.addSubject(subject);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.csv"));
    tktest::writeFile(path, tk::exchange::encode({ headerText, example, R"(2|"q"|"B"|a|b|c|d)" }));
    BoxRecorder boxes; // answers Yes, the box's default
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.importFile();
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Question);
    QCOMPARE(boxes.boxes.first().text,
             "文件里有字段用双引号括了起来，像电子表格保存的文件那样。\n\n"
             "例如这一行：\n1|\"第一行↵第二行\"|\"A\"|\"\"|\"他说：\"\"好\"\"\"|"
                     + longText + "|y\n\n"
                     "去掉引号后是：\n"
                     "标识：1\n"
                     "题目：第一行↵第二行\n"
                     "标准答案：A\n"
                     "A：（空）\n"
                     "B：他说：\"好\"\n"
                     "C：" + longText.left(80) + "…\n"
                     "D：y\n\n"
                     "是否去掉引号？\n"
                     "Yes：去掉引号再导入；No：按原样导入，引号保留。");
    QCOMPARE(boxes.boxes.last().text, QStringLiteral("导入成功，但有 1 行的选项为空（已按原样导入）：\n第 2 行：A"));
    QCOMPARE(editor.storedQuestions(subject),
             (QList<Row>{ { "1", "第一行\r\n第二行", "A", "", "他说：\"好\"", longText, "y" },
                          { "2", "q", "B", "a", "b", "c", "d" } }));
}

void TestExchangeWindow::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.csv";
    QTest::newRow("a folder") << "folder";
}

void TestExchangeWindow::unreadableFileChangesNothing()
{
    QFETCH(QString, name);
    TestBank bank;
    bank.addSubject(subject, carried);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(name);
    const QString before = bank.dump();
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    const QStringList listedBefore = editor.listedQuestions();
    editor.answerFileDialogs(path);

    editor.importFile();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, tk::Box::Error);
    QVERIFY2(boxes.boxes[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes.boxes[0].text));
    QCOMPARE(editor.listedQuestions(), listedBefore);
    editor.releaseBank();
    QCOMPARE(bank.dump(), before);
}

void TestExchangeWindow::existingFileIsReplaced()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    tktest::writeFile(path, QByteArray(5000, 'x'));
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QCOMPARE(tktest::readFile(path), tk::exchange::encode({ headerText, "1|q|A|a|b|c|d" }));
}

void TestExchangeWindow::nameWithoutExtensionGetsCsv()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(dir.filePath(QStringLiteral("题库")));

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("题库.csv"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("题库"))));
}

void TestExchangeWindow::cancelDoesNothing_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::newRow("export") << true;
    QTest::newRow("import") << false;
}

void TestExchangeWindow::cancelDoesNothing()
{
    QFETCH(bool, exporting);
    TestBank bank;
    bank.addSubject(subject, carried);
    const QString before = bank.dump();
    QTemporaryDir dir;
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    const QStringList listedBefore = editor.listedQuestions();
    editor.answerFileDialogs(QString()); // the dialog cancelled

    if (exporting)
        editor.exportFile();
    else
        editor.importFile();
    QCOMPARE(editor.askedFileDialogs().size(), 1);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(" / ")));
    QCOMPARE(editor.listedQuestions(), listedBefore);
    QVERIFY(QDir(dir.path()).isEmpty());
    editor.releaseBank();
    QCOMPARE(bank.dump(), before);
}

void TestExchangeWindow::exportOfAMissingSubjectFails()
{
    // The subject's table goes away while the editor is open: the error is
    // shown before any dialog, and nothing is written.
    TestBank bank;
    bank.addSubject(subject, carried);
    bank.addSubject(QStringLiteral("other"));
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(QStringLiteral("other")));
    editor.releaseBank();
    bank.exec(QStringLiteral("DROP TABLE other"));
    QTemporaryDir dir;
    editor.answerFileDialogs(dir.filePath(QStringLiteral("x.csv")));

    editor.exportFile();
    QVERIFY(editor.askedFileDialogs().isEmpty());
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, tk::Box::Error);
    QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("no such table")), qPrintable(boxes.boxes[0].text));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestExchangeWindow::stoppedImportKeepsWhatWentIn()
{
    TestBank bank;
    bank.addSubject(subject);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    const int count = 20000;
    QStringList lines{ headerText };
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1|q|A|a|b|c|d").arg(i);
    tktest::writeFile(path, tk::exchange::encode(lines));

    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));
    editor.answerFileDialogs(path);
    editor.window().setProgressDelay(0);

    // The user presses "中断" once the progress window has moved on from its
    // first showing.
    int seen = 0;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!progress)
            return;
        QCOMPARE(progress->maximum(), count);
        if (progress->value() > 0 && ++seen == 1)
            progress->cancel();
    });
    watcher.start();
    editor.importFile();
    watcher.stop();

    if (seen == 0)
        QSKIP("the import ended before the progress window moved on");
    const int stored = int(editor.storedQuestions(subject).size());
    QVERIFY(stored > 0 && stored < count);
    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("导入已中断，第 %1 行起的 %2 行没有导入。\n此前导入了 %3 行。")
                                  .arg(stored + 2)
                                  .arg(count - stored)
                                  .arg(stored) });
    QCOMPARE(int(editor.listedQuestions().size()), stored);
    QVERIFY(!QApplication::activeModalWidget()); // the progress window is gone
}

void TestExchangeWindow::realFileDialogs()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    BoxRecorder boxes;
    EditorDriver editor(bank, boxes);
    QVERIFY(editor.open(subject));

    // Runs act on the file dialog once the command shows it.
    struct Seen
    {
        QString name, title, selected;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QStringList filters;
    };
    auto onDialog = [](Seen &seen, std::function<void(QFileDialog *)> act) {
        QTimer::singleShot(0, [&seen, act] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = { dialog->objectName(), dialog->windowTitle(), dialog->selectedFiles().value(0),
                     dialog->acceptMode(), dialog->nameFilters() };
            act(dialog);
        });
    };
    const QString typed = dir.filePath(QStringLiteral("题库"));
    const QString saved = typed + QStringLiteral(".csv");

    Seen seen;
    onDialog(seen, [&](QFileDialog *d) {
        d->selectFile(typed);
        static_cast<QDialog *>(d)->accept(); // QFileDialog::accept, as the OK button
    });
    editor.exportFile();
    QCOMPARE(seen.name, QStringLiteral("dlgSave1"));
    QCOMPARE(seen.title, QStringLiteral("导出文件"));
    QCOMPARE(seen.mode, QFileDialog::AcceptSave);
    QVERIFY2(seen.filters.join(' ').contains('*'), qPrintable(seen.filters.join(' ')));
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QCOMPARE(tktest::readFile(saved), tk::exchange::encode({ headerText, "1|q|A|a|b|c|d" }));

    // The next export opens on the last choice; cancelled, it does nothing.
    boxes.clear();
    QVERIFY(QFile::remove(saved));
    onDialog(seen, [](QFileDialog *d) { d->reject(); });
    editor.exportFile();
    QCOMPARE(seen.name, QStringLiteral("dlgSave1"));
    QCOMPARE(QFileInfo(seen.selected), QFileInfo(saved));
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!QFile::exists(saved));

    // The import has its own dialog.
    tktest::writeFile(saved, tk::exchange::encode({ headerText, "2|q|A|a|b|c|d" }));
    onDialog(seen, [&](QFileDialog *d) {
        d->selectFile(saved);
        static_cast<QDialog *>(d)->accept(); // QFileDialog::accept, as the OK button
    });
    editor.importFile();
    QCOMPARE(seen.name, QStringLiteral("dlgOpen1"));
    QCOMPARE(seen.title, QStringLiteral("导入文件"));
    QCOMPARE(seen.mode, QFileDialog::AcceptOpen);
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    QCOMPARE(editor.listedQuestions(), (QStringList{ "1", "2" }));
}

QTEST_MAIN(TestExchangeWindow)
#include "tst_exchange_window.moc"
