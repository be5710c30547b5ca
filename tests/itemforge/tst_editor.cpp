// The question editor on real banks: numbering, saving, showing and
// modifying questions through the window's own controls.

#include "editordriver.h"
#include "store/sqlitestatements.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using tktest::BankPeer;
using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::Row;
using tktest::TestBank;

namespace {

const QString subject = QStringLiteral("数学");

Row question(const QString &id, const QString &text = QString())
{
    return { id, text.isEmpty() ? QStringLiteral("题目") + id : text, "A", "a" + id, "b" + id,
             "c" + id, "d" + id };
}

QList<Row> questions(const QStringList &ids)
{
    QList<Row> rows;
    for (const QString &id : ids)
        rows << question(id);
    return rows;
}

QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

// A text of a given length that no cut leaves unseen: every position holds
// a character of a repeating pattern, and the ends are marked.
QString longText(int length, const QString &pattern)
{
    QString text;
    text.reserve(length);
    text += QStringLiteral("头");
    while (text.size() < length - 1)
        text += pattern.at(text.size() % pattern.size());
    text += QStringLiteral("尾");
    return text;
}

// The columns holding ink where a label paints its own text (no background,
// no children), in the label's coordinates; empty for a label that paints
// nothing.
QList<bool> inkColumns(QLabel *label)
{
    QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    label->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QList<bool> ink(image.width(), false);
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height() && !ink[x]; ++y)
            ink[x] = qAlpha(image.pixel(x, y)) != 0;
    return ink;
}

using Button = EditorDriver::Button;
using EditMode = QuestionEditorWindow::EditMode;
using Field = EditorDriver::Field;

const QList<bool> browsing{ true, true, false };
const QList<bool> editing{ false, false, true };

} // namespace

class TestEditor : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void opensBrowsing();
    void listIsInTextOrder_data();
    void listIsInTextOrder();
    void tabOrderAndButtonFocus();

    void newQuestionIsNumberedAndListedInTextOrder_data();
    void newQuestionIsNumberedAndListedInTextOrder();
    void newQuestionOnAnIdentifierThatIsNoNumber();
    void modificationReplacesEveryColumn();
    void modifyAfterSaveModifiesTheSavedQuestion();
    void newQuestionModeNeverListsTwice();
    void fieldsAreStoredTrimmed_data();
    void fieldsAreStoredTrimmed();
    void singleQuotesRoundTrip();
    void answerLetterTypedInUpperCase();
    void allEmptySaveStoresEmptyTexts();
    void duplicateIdentifiersShowFirstAndSaveOne();
    void emptyIdentifierIsRefused();

    void lockedBankKeepsTheOldRow();
    void failedInsertKeepsTheOldRow();

    void longTextsSurviveShowModifySave_data();
    void longTextsSurviveShowModifySave();
    void typedLineBreaksAreStoredAsCrLf_data();
    void typedLineBreaksAreStoredAsCrLf();
    void storedLineBreaksShowAsLines_data();
    void storedLineBreaksShowAsLines();
    void identifierStandsClearOfTheCaption_data();
    void identifierStandsClearOfTheCaption();
    void identifierTooLongForTheWindow();
    void closeCommandClosesInEveryState_data();
    void closeCommandClosesInEveryState();

    void choosingByMouseAndKeys();
    void choiceWithoutAnItemDoesNothing();
    void choiceOfAVanishedRowEmptiesTheFields();
    void kindBesideTheAnswer_data();
    void kindBesideTheAnswer();
};

void TestEditor::opensBrowsing()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "2", "10", "1", "-3", "11", "2" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    QCOMPARE(e.window().windowTitle(), QStringLiteral("通用练习题库--出题端"));
    QCOMPARE(e.window().minimumSize(), e.window().maximumSize());
    // No caption buttons but close: a title bar without minimise and
    // maximise, asked for by the widget and passed on to the window system's
    // window. The close button stays, as the window system offers its close
    // command (Alt+F4, the title bar's menu) only to a window that allows it.
    const Qt::WindowFlags dropped = Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint;
    const Qt::WindowFlags kept = Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    QCOMPARE(e.window().windowFlags() & dropped, Qt::WindowFlags());
    QCOMPARE(e.window().windowFlags() & kept, kept);
    QCOMPARE(e.window().windowType(), Qt::Window);
    QVERIFY(e.window().windowHandle());
    QCOMPARE(e.window().windowHandle()->flags() & dropped, Qt::WindowFlags());
    QCOMPARE(e.window().windowHandle()->flags() & kept, kept);
    // One item per row, sorted as text.
    QCOMPARE(e.listedQuestions(), (QStringList{ "-3", "1", "10", "11", "2", "2" }));
    QCOMPARE(e.fields(), QStringList(7, QString()));
    QCOMPARE(e.identifierCaption(), QStringLiteral("第   题"));
    QCOMPARE(e.buttons(), browsing);
    const QList<QPair<Button, QString>> captions{
        { Button::New, "出 题" }, { Button::Modify, "修 改" }, { Button::Save, "保 存" } };
    for (const auto &[which, caption] : captions) {
        const QPushButton *button = e.button(which);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
    }
    QCOMPARE(e.window().editMode(), EditMode::New);
    // What has no caption of its own has an accessible name that says what it
    // is; the identifier is read out by what it shows, and its description
    // says what it is.
    const QList<QPair<Field, QString>> names{
        { Field::Text, "题目" }, { Field::Answer, "标准答案" }, { Field::A, "选项 A" },
        { Field::B, "选项 B" },  { Field::C, "选项 C" },        { Field::D, "选项 D" } };
    for (const auto &[which, name] : names)
        QCOMPARE(e.accessibleName(which), name);
    QVERIFY(e.identifierLabel());
    QCOMPARE(e.identifierLabel()->accessibleDescription(), QStringLiteral("题号"));
    QVERIFY(e.questionList());
    QCOMPARE(e.questionList()->accessibleName(), QStringLiteral("题目列表"));

    const QMenu *menu = e.exchangeMenu();
    QVERIFY(menu);
    QVERIFY(e.menuBar());
    QCOMPARE(menu->title(), QStringLiteral("导入导出"));
    // The exchange menu comes first; the results and editing menus follow it.
    const QList<QAction *> menus = e.menuBar()->actions();
    QCOMPARE(menus.size(), 3);
    QCOMPARE(menus.at(0), menu->menuAction());
    QCOMPARE(menus.at(1)->text(), QStringLiteral("成绩"));
    QCOMPARE(menus.at(2)->text(), QStringLiteral("编辑"));
    QCOMPARE(menu->actions().size(), 3);
    QCOMPARE(menu->actions().at(0)->objectName(), QStringLiteral("N3"));
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("导入"));
    QCOMPARE(menu->actions().at(1)->objectName(), QStringLiteral("actPastePaper"));
    QCOMPARE(menu->actions().at(2)->objectName(), QStringLiteral("N2"));
    QCOMPARE(menu->actions().at(2)->text(), QStringLiteral("导出"));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::listIsInTextOrder_data()
{
    // The identifiers as stored (whole numbers take integer affinity), and
    // the list they make: sorted as texts, character by character.
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("a prefix before its extensions")
            << QStringList{ "100", "9", "1000", "10", "99", "1", "0" }
            << QStringList{ "0", "1", "10", "100", "1000", "9", "99" };
    QTest::newRow("same first digits, different lengths")
            << QStringList{ "1000000000000000000", "999999999999999999", "12", "120", "1199" }
            << QStringList{ "1000000000000000000", "1199", "12", "120", "999999999999999999" };
    QTest::newRow("the whole 64-bit range")
            << QStringList{ "9223372036854775807", "-9223372036854775808", "9", "-1", "0" }
            << QStringList{ "-1", "-9223372036854775808", "0", "9", "9223372036854775807" };
    QTest::newRow("duplicates kept")
            << QStringList{ "5", "50", "5", "5" } << QStringList{ "5", "5", "5", "50" };
    QTest::newRow("numbers among texts")
            << QStringList{ "b", "10", "1.5", "2", "A", "", "中", "1a" }
            << QStringList{ "", "1.5", "10", "1a", "2", "A", "b", "中" };
    QTest::newRow("leading zeros stored as the number") << QStringList{ "007", "10", "8" }
                                                        << QStringList{ "10", "7", "8" };
}

void TestEditor::listIsInTextOrder()
{
    QFETCH(QStringList, ids);
    QFETCH(QStringList, listed);
    TestBank bank;
    bank.addSubject(subject, questions(ids));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QCOMPARE(e.listedQuestions(), listed);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::tabOrderAndButtonFocus()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    for (Button which : { Button::New, Button::Modify, Button::Save }) {
        const QPushButton *button = e.button(which);
        QVERIFY(button);
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    }

    QTRY_COMPARE(e.focusedControl(), QStringLiteral("mmo1")); // where the editor starts
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        e.pressTab();
        order << e.focusedControl();
    }
    QCOMPARE(order, (QStringList{ "Edit1", "Edit2", "Edit4", "Edit5", "Edit6", "lst1", "mmo1" }));
    // Passing through the list chooses no question.
    QCOMPARE(e.fields(), QStringList(7, QString()));
}

void TestEditor::newQuestionIsNumberedAndListedInTextOrder_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QStringList>("listedAfter");

    QTest::newRow("empty subject") << QStringList{} << "1" << QStringList{ "1" };
    QTest::newRow("gaps stay gaps") << QStringList{ "1", "2", "7" } << "8"
                                    << QStringList{ "1", "2", "7", "8" };
    QStringList after12 = numbers(1, 13);
    std::sort(after12.begin(), after12.end());
    QTest::newRow("13 after 1 to 12") << numbers(1, 12) << "13" << after12;
    QTest::newRow("largest by number") << QStringList{ "9", "10" } << "11"
                                       << QStringList{ "10", "11", "9" };
    QTest::newRow("sorts first") << QStringList{ "5", "9" } << "10" << QStringList{ "10", "5", "9" };
}

void TestEditor::newQuestionIsNumberedAndListedInTextOrder()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, next);
    QFETCH(QStringList, listedAfter);
    TestBank bank;
    bank.addSubject(subject, questions(ids));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    if (!ids.isEmpty())
        e.showQuestion(ids.first()); // something shown, to be emptied

    e.newQuestion();
    QCOMPARE(e.fields(), (QStringList{ next, "", "", "", "", "", "" }));
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.window().editMode(), EditMode::New);

    const QStringList typed{ "新题目", "B", "甲", "乙", "丙", "丁" };
    e.setFields(typed);
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.buttons(), browsing);
    QCOMPARE(e.listedQuestions(), listedAfter);
    QCOMPARE(e.fields(), QStringList{ next } + typed); // the fields keep what was saved
    const auto rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), ids.size() + 1);
    QCOMPARE(rows.last(), QStringList{ next } + typed);
}

void TestEditor::newQuestionOnAnIdentifierThatIsNoNumber()
{
    TestBank bank;
    bank.addSubject(subject, { question("3"), question("abc") });
    const QString before = bank.dump();
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.showQuestion("3");

    // The largest identifier is a text: no number is found, and no earlier
    // identifier is left behind for the next save to overwrite.
    e.newQuestion();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(e.fields(), QStringList(7, QString()));

    e.saveQuestion();
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(1).kind, tk::Box::Message);
    e.releaseBank();
    QCOMPARE(bank.dump(), before);
}

void TestEditor::modificationReplacesEveryColumn()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2", "3" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    const QStringList listedBefore = e.listedQuestions();

    e.showQuestion("2");
    QCOMPARE(e.fields(), (QStringList{ "2", "题目2", "A", "a2", "b2", "c2", "d2" }));
    e.modifyQuestion();
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.window().editMode(), EditMode::Modify);
    QCOMPARE(e.fields().at(1), QStringLiteral("题目2")); // modify keeps the fields

    const QStringList changed{ "改过的题目\n第二行", "D", "一", "二", "三", "四" };
    e.setFields(changed);
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.buttons(), browsing);
    QCOMPARE(e.window().editMode(), EditMode::Modify);
    QCOMPARE(e.listedQuestions(), listedBefore);

    const auto rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), question("1"));
    QCOMPARE(rows.at(1), question("3"));
    QCOMPARE(rows.at(2), (QStringList{ "2", "改过的题目\r\n第二行", "D", "一", "二", "三", "四" }));
}

void TestEditor::modifyAfterSaveModifiesTheSavedQuestion()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.newQuestion();
    e.setFields({ "第一版", "A", "a", "b", "c", "d" });
    e.saveQuestion();
    e.modifyQuestion();
    e.setFields({ "第二版", "C", "a", "b", "c", "d" });
    e.saveQuestion();

    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.listedQuestions(), (QStringList{ "1", "2", "3" }));
    const auto rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.last(), (QStringList{ "3", "第二版", "C", "a", "b", "c", "d" }));
}

void TestEditor::newQuestionModeNeverListsTwice()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.newQuestion(); // numbers 3, then the user shows question 2 instead
    e.showQuestion("2");
    QCOMPARE(e.fields().at(0), QStringLiteral("2"));
    QCOMPARE(e.buttons(), editing); // choosing keeps the state
    e.setField(Field::A, QStringLiteral("新的 A"));
    e.saveQuestion();

    QCOMPARE(e.window().editMode(), EditMode::New);
    QCOMPARE(e.listedQuestions(), (QStringList{ "1", "2" }));
    const auto rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last(), (QStringList{ "2", "题目2", "A", "新的 A", "b2", "c2", "d2" }));
}

void TestEditor::fieldsAreStoredTrimmed_data()
{
    QTest::addColumn<int>("field"); // 0 = question text, 1 = answer, 2..5 = A..D
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shownBack");

    const QString ideo = QStringLiteral("\u3000");
    QTest::newRow("text: blank lines and blanks around")
            << 0 << "  \n\t第一行\n第二行 \t\n\n" << "第一行\r\n第二行" << "第一行\n第二行";
    QTest::newRow("text: inner empty line") << 0 << "甲\n\n乙" << "甲\r\n\r\n乙" << "甲\n\n乙";
    QTest::newRow("text: ideographic indent") << 0 << ideo + "首行缩进\n次行 "
                                              << ideo + "首行缩进\r\n次行" << ideo + "首行缩进\n次行";
    QTest::newRow("answer: blanks") << 1 << " B\t" << "B" << "B";
    QTest::newRow("A: ideographic blanks stay") << 2 << ideo + "甲 乙" + ideo << ideo + "甲 乙" + ideo
                                                << ideo + "甲 乙" + ideo;
    QTest::newRow("B: no-break blank stays") << 3 << QStringLiteral("\u00a0乙  ")
                                             << QStringLiteral("\u00a0乙") << QStringLiteral("\u00a0乙");
    QTest::newRow("C: tabs and blanks") << 4 << " \t丙 丙\t " << "丙 丙" << "丙 丙";
    QTest::newRow("D: blanks only") << 5 << "   " << "" << "";
    QTest::newRow("D: digits keep their zeros") << 5 << " 007 " << "007" << "007";
}

void TestEditor::fieldsAreStoredTrimmed()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shownBack);
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.newQuestion();
    QStringList values{ "题", "A", "a", "b", "c", "d" };
    values[field] = typed;
    e.setFields(values);
    e.saveQuestion();

    const auto rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(field + 1), stored);

    e.setFields({ "x", "x", "x", "x", "x", "x" });
    e.showQuestion("1");
    QCOMPARE(e.fields().at(field + 1), shownBack);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::singleQuotesRoundTrip()
{
    const QString name = QStringLiteral("it's 科目");
    TestBank bank;
    bank.addSubject(name);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(name));

    e.newQuestion();
    const QStringList typed{ "'引号'\n里的 ''题''", "'", "it's", "'';--", "\"'\"", "''''" };
    e.setFields(typed);
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.storedQuestions(name),
             (QList<QStringList>{ { "1", "'引号'\r\n里的 ''题''", "'", "it's", "'';--", "\"'\"", "''''" } }));

    e.setFields({});
    e.showQuestion("1");
    QCOMPARE(e.fields(), QStringList{ "1" } + typed);
}

void TestEditor::answerLetterTypedInUpperCase()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.newQuestion();

    e.typeInto(Field::Answer, "ac");
    QCOMPARE(e.field(Field::Answer), QStringLiteral("AC"));
    e.keyInto(Field::Answer, Qt::Key_Left);
    e.typeInto(Field::Answer, "b");
    QCOMPARE(e.field(Field::Answer), QStringLiteral("ABC"));
    QCOMPARE(e.cursorPosition(Field::Answer), 2); // the cursor stays where typing goes on
    e.keyInto(Field::Answer, Qt::Key_Backspace);
    e.keyInto(Field::Answer, Qt::Key_Backspace);
    e.keyInto(Field::Answer, Qt::Key_End);
    e.keyInto(Field::Answer, Qt::Key_Backspace);
    e.typeInto(Field::Answer, "d");
    QCOMPARE(e.field(Field::Answer), QStringLiteral("D"));

    e.saveQuestion();
    QCOMPARE(e.storedQuestions(subject).value(0).value(2), QStringLiteral("D"));
}

void TestEditor::allEmptySaveStoresEmptyTexts()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.newQuestion();
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.listedQuestions(), QStringList{ "1" });
    e.releaseBank();
    QCOMPARE(bank.rows(QStringLiteral("SELECT typeof(标识), * FROM ") + tk::quoted(subject)),
             (QList<QStringList>{ { "integer", "1", "", "", "", "", "", "" } }));
    QCOMPARE(bank.rows(QStringLiteral("SELECT count(*) FROM ") + tk::quoted(subject)
                       + QStringLiteral(" WHERE 题目 IS NULL OR 标准答案 IS NULL OR A IS NULL OR ")
                       + QStringLiteral("B IS NULL OR C IS NULL OR D IS NULL")),
             (QList<QStringList>{ { "0" } }));
}

void TestEditor::duplicateIdentifiersShowFirstAndSaveOne()
{
    TestBank bank;
    bank.addSubject(subject, { question("5", "第一行"), question("6"), question("5", "第二行") });
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QCOMPARE(e.listedQuestions(), (QStringList{ "5", "5", "6" }));

    e.showQuestion("5");
    QCOMPARE(e.fields().at(1), QStringLiteral("第一行"));
    e.modifyQuestion();
    e.saveQuestion();

    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.listedQuestions(), (QStringList{ "5", "5", "6" })); // a modification lists nothing
    QCOMPARE(e.storedQuestions(subject), (QList<QStringList>{ question("6"), question("5", "第一行") }));
}

void TestEditor::emptyIdentifierIsRefused()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1" }));
    const QString before = bank.dump();
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    // Right after start "修 改" is enabled with no question shown.
    e.modifyQuestion();
    e.setFields({ "题", "A", "a", "b", "c", "d" });
    e.saveQuestion();

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Message);
    QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("没有题号,不能保存!请先出题,或在题目列表中选择题目。"));
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.window().editMode(), EditMode::Modify);
    QCOMPARE(e.listedQuestions(), QStringList{ "1" });
    e.releaseBank();
    QCOMPARE(bank.dump(), before);
}

void TestEditor::lockedBankKeepsTheOldRow()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.showQuestion("1");
    e.modifyQuestion();
    e.setField(Field::A, QStringLiteral("改"));

    {
        BankPeer peer(bank.dbPath());
        const QString reply = peer.command("read SELECT * FROM " + tk::quoted(subject));
        QVERIFY2(reply.startsWith("ok 2 "), qPrintable(reply));
        e.saveQuestion();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
        QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("database is locked."));
        QCOMPARE(e.buttons(), editing); // "保 存" stays for another try
        QCOMPARE(e.window().editMode(), EditMode::Modify);
        QCOMPARE(e.listedQuestions(), (QStringList{ "1", "2" }));
    }
    QCOMPARE(e.storedQuestions(subject), questions({ "1", "2" }));

    // Once the other program has ended, the same save goes through.
    e.saveQuestion();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(e.buttons(), browsing);
    QCOMPARE(e.storedQuestions(subject), (QList<QStringList>{ question("2"), { "1", "题目1", "A", "改", "b1", "c1", "d1" } }));
}

void TestEditor::failedInsertKeepsTheOldRow()
{
    TestBank bank;
    // A subject whose table refuses one value: the insert fails after the
    // delete has run.
    bank.exec(QStringLiteral("CREATE TABLE ") + tk::quoted(subject)
              + QStringLiteral(" (标识 INTEGER, 题目 TEXT, 标准答案 TEXT, A TEXT, B TEXT, C TEXT, "
                               "D TEXT CHECK (D <> 'x'))"));
    bank.exec(tk::sql::insertQuestion(subject, question("1")));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.showQuestion("1");
    e.modifyQuestion();
    e.setFields({ "新", "B", "a", "b", "c", "x" });
    e.saveQuestion();

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
    QVERIFY2(boxes.boxes.at(0).text.startsWith(QStringLiteral("CHECK constraint failed")),
             qPrintable(boxes.boxes.at(0).text));
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.storedQuestions(subject), questions({ "1" }));
}

void TestEditor::longTextsSurviveShowModifySave_data()
{
    QTest::addColumn<int>("column"); // in a question row: 1 text, 2 answer, 3..6 A..D

    QTest::newRow("question text") << 1;
    QTest::newRow("correct letter") << 2;
    QTest::newRow("A") << 3;
    QTest::newRow("B") << 4;
    QTest::newRow("C") << 5;
    QTest::newRow("D") << 6;
}

void TestEditor::longTextsSurviveShowModifySave()
{
    QFETCH(int, column);
    const Field field = Field(column); // Field follows the order of a row
    // Far longer than the 32,767 characters a line edit takes by default.
    const QString text = longText(100000, QStringLiteral("甲乙丙丁ABCD0123"));
    Row row = question("1");
    row[column] = text;
    TestBank bank;
    bank.addSubject(subject, { row, question("2") });
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    // Shown whole, then stored whole by 修 改 and 保 存.
    e.showQuestion("1");
    QCOMPARE(e.field(field).size(), text.size());
    QVERIFY(e.fields() == row);
    e.modifyQuestion();
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QList<QStringList> rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().at(column).size(), text.size());
    QVERIFY(rows.last() == row);

    // Put into a new question's field (as a paste does), stored whole too.
    e.newQuestion();
    QStringList values{ "题", "A", "a", "b", "c", "d" };
    values[column - 1] = text;
    e.setFields(values);
    QCOMPARE(e.field(field).size(), text.size());
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.last().at(column).size(), text.size());
    QVERIFY(rows.last() == QStringList{ "3" } + values);
}

void TestEditor::typedLineBreaksAreStoredAsCrLf_data()
{
    // Typed into the question text: "\n" stands for Enter (a new paragraph),
    // "\v" for Shift+Enter (a line break inside the paragraph); everything
    // else is typed as it stands.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    QTest::newRow("Enter") << "one\ntwo" << "one\r\ntwo";
    QTest::newRow("Shift+Enter") << "one\vtwo" << "one\r\ntwo";
    QTest::newRow("Shift+Enter twice: an empty line") << "one\v\vtwo" << "one\r\n\r\ntwo";
    QTest::newRow("both kinds") << "one\vtwo\nthree\v\nfour" << "one\r\ntwo\r\nthree\r\n\r\nfour";
    QTest::newRow("Shift+Enter at the start is trimmed") << "\v\none" << "one";
    QTest::newRow("Shift+Enter at the end is trimmed") << "one\v" << "one";
}

void TestEditor::typedLineBreaksAreStoredAsCrLf()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.newQuestion();
    QString run;
    for (const QChar c : typed) {
        if (c != u'\n' && c != u'\v') {
            run += c;
            continue;
        }
        e.typeInto(Field::Text, run);
        run.clear();
        e.keyInto(Field::Text, Qt::Key_Return,
                  c == u'\v' ? Qt::ShiftModifier : Qt::KeyboardModifiers());
    }
    e.typeInto(Field::Text, run);
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.storedQuestions(subject).value(0).value(1), stored);

    // Shown again line by line, and stored again unchanged.
    e.setFields({});
    e.showQuestion("1");
    QCOMPARE(e.field(Field::Text), QString(stored).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    e.modifyQuestion();
    e.saveQuestion();
    QCOMPARE(e.storedQuestions(subject).value(0).value(1), stored);
}

void TestEditor::storedLineBreaksShowAsLines_data()
{
    // A question text as another program may have stored it, the lines the
    // memo shows (joined by \n), and what 修 改 and 保 存 store.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("storedAgain");

    QTest::newRow("CR LF") << "甲\r\n乙" << "甲\n乙" << "甲\r\n乙";
    QTest::newRow("LF") << "甲\n乙" << "甲\n乙" << "甲\r\n乙";
    QTest::newRow("CR") << "甲\r乙" << "甲\n乙" << "甲\r\n乙";
    QTest::newRow("LF CR: two breaks") << "甲\n\r乙" << "甲\n\n乙" << "甲\r\n\r\n乙";
    QTest::newRow("CR LF twice: an empty line") << "甲\r\n\r\n乙" << "甲\n\n乙" << "甲\r\n\r\n乙";
    QTest::newRow("every kind") << "一\r\n二\n三\r四" << "一\n二\n三\n四" << "一\r\n二\r\n三\r\n四";
    QTest::newRow("line separator") << QStringLiteral("甲\u2028乙") << "甲\n乙" << "甲\r\n乙";
    QTest::newRow("paragraph separator") << QStringLiteral("甲\u2029乙") << "甲\n乙" << "甲\r\n乙";
}

void TestEditor::storedLineBreaksShowAsLines()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, storedAgain);
    TestBank bank;
    bank.addSubject(subject, { question("1", stored) });
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.showQuestion("1");
    QCOMPARE(e.field(Field::Text), shown);
    e.modifyQuestion();
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.storedQuestions(subject).value(0).value(1), storedAgain);
}

namespace {

// Where a label's painting has ink: the first and last columns, and the
// widest run of empty columns between them. All -1 for no ink.
struct Ink
{
    int first = -1, last = -1;
    int gapStart = -1, gapEnd = -1; // the widest empty run inside: [gapStart, gapEnd)
};

Ink inkOf(QLabel *label)
{
    const QList<bool> columns = inkColumns(label);
    Ink ink;
    for (int x = 0; x < columns.size(); ++x) {
        if (!columns[x])
            continue;
        if (ink.first < 0)
            ink.first = x;
        else if (x - ink.last - 1 > ink.gapEnd - ink.gapStart)
            ink.gapStart = ink.last + 1, ink.gapEnd = x;
        ink.last = x;
    }
    return ink;
}

// The caption "第   题" and the identifier in its blanks, as shown: 第 and
// 题 are painted whole inside the window, the identifier is painted between
// them, and at least `clear` pixels of empty space stand on either side of
// the identifier. Returns an empty text when all holds, else what does not.
QString identifierLayoutFault(EditorDriver &e, int clear, bool identifierWhole)
{
    QLabel *caption = e.identifierCaptionLabel();
    QLabel *number = e.identifierLabel();
    if (!caption || !number)
        return QStringLiteral("labels missing");
    if (number->parentWidget() != caption->parentWidget())
        return QStringLiteral("the labels do not share a parent");
    const QWidget *panel = caption->parentWidget();
    if (!panel->rect().contains(caption->geometry()) || !panel->rect().contains(number->geometry()))
        return QStringLiteral("a label reaches out of its panel");
    const QRect panelInWindow(panel->mapTo(&e.window(), QPoint(0, 0)), panel->size());
    if (!e.window().rect().contains(panelInWindow))
        return QStringLiteral("the panel reaches out of the window");

    // 第 stands at the caption's left edge; 题 moves right as the blanks
    // widen and must not reach the right one.
    const Ink captionInk = inkOf(caption);
    if (captionInk.gapStart < 0 || captionInk.last >= caption->width() - 1)
        return QStringLiteral("第 and 题 are not both painted whole (ink %1..%2 of %3)")
                .arg(captionInk.first)
                .arg(captionInk.last)
                .arg(caption->width());
    const Ink numberInk = inkOf(number);
    if (numberInk.first < 0)
        return QStringLiteral("the identifier paints nothing");
    if (identifierWhole && (numberInk.first == 0 || numberInk.last >= number->width() - 1))
        return QStringLiteral("the identifier is cut (ink %1..%2 of %3)")
                .arg(numberInk.first)
                .arg(numberInk.last)
                .arg(number->width());
    // In the caption's coordinates.
    const int offset = number->x() - caption->x();
    const int before = offset + numberInk.first - captionInk.gapStart;
    const int after = captionInk.gapEnd - (offset + numberInk.last + 1);
    if (before < clear || after < clear)
        return QStringLiteral("%1 px after 第 and %2 px before 题, %3 wanted").arg(before).arg(after).arg(clear);
    return QString();
}

} // namespace

void TestEditor::identifierStandsClearOfTheCaption_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("numbered"); // shown by "出 题", else chosen in the list

    QTest::newRow("1") << "1" << false;
    QTest::newRow("30") << "30" << false;
    QTest::newRow("100") << "100" << false;
    QTest::newRow("five digits") << "99999" << false;
    QTest::newRow("six digits, numbered") << "100000" << true;
    QTest::newRow("largest integer") << "9223372036854775807" << false;
    QTest::newRow("smallest integer") << "-9223372036854775808" << false;
    QTest::newRow("text with Chinese") << "第三章第十七题" << false;
    QTest::newRow("long text") << "chapter-twelve-question-117-part-b" << false;
}

void TestEditor::identifierStandsClearOfTheCaption()
{
    QFETCH(QString, id);
    QFETCH(bool, numbered);
    // A wide identifier is shown first: the pair must also narrow again.
    const QString wide = QStringLiteral("-1000000000000000000");
    TestBank bank;
    bank.addSubject(subject, questions({ numbered ? QString::number(id.toLongLong() - 1) : id, wide }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QLabel *number = e.identifierLabel();
    QVERIFY(number);
    const int clear = number->fontMetrics().horizontalAdvance(QLatin1Char('0')) / 2;

    e.showQuestion(wide);
    if (numbered)
        e.newQuestion();
    else
        e.showQuestion(id);
    QCOMPARE(e.field(Field::Identifier), id);
    QCOMPARE(e.identifierCaption(), QStringLiteral("第   题"));
    const QString fault = identifierLayoutFault(e, clear, true);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(number->toolTip(), QString());
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::identifierTooLongForTheWindow()
{
    // An identifier wider than the window: 第 and 题 stay readable around
    // as much of it as there is room for, the whole of it is the tooltip,
    // and a save stores the question under the whole identifier.
    const QString id = QString(60, QChar(u'长')) + QStringLiteral("标识");
    TestBank bank;
    bank.addSubject(subject, questions({ id, "1" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    QLabel *number = e.identifierLabel();
    QVERIFY(number);
    const int clear = number->fontMetrics().horizontalAdvance(QLatin1Char('0')) / 2;

    e.showQuestion(id);
    QCOMPARE(e.field(Field::Identifier), id);
    const QString fault = identifierLayoutFault(e, clear, false);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(number->toolTip(), id);

    e.modifyQuestion();
    e.setField(Field::A, QStringLiteral("改"));
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    const auto rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().at(0), id);
    QCOMPARE(rows.last().at(3), QStringLiteral("改"));

    // A short one shown next has no tooltip left over.
    e.showQuestion("1");
    QCOMPARE(number->toolTip(), QString());
}

void TestEditor::closeCommandClosesInEveryState_data()
{
    QTest::addColumn<int>("state"); // 0 browsing, 1 new question, 2 modifying

    QTest::newRow("browsing") << 0;
    QTest::newRow("new question, typed, not saved") << 1;
    QTest::newRow("modifying, changed, not saved") << 2;
}

void TestEditor::closeCommandClosesInEveryState()
{
    QFETCH(int, state);
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    const QString before = bank.dump();
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.showQuestion("1");
    if (state == 1)
        e.newQuestion();
    else if (state == 2)
        e.modifyQuestion();
    if (state != 0)
        e.setFields({ "未保存", "B", "a", "b", "c", "d" });

    // Without a close button the window system's close command still closes
    // the editor, dropping what was not saved, without a question.
    QVERIFY(EditorDriver::closeFromWindowSystem(e.window()));
    QVERIFY(!e.window().isVisible());
    QVERIFY(boxes.boxes.isEmpty());
    e.releaseBank();
    QCOMPARE(bank.dump(), before);
}

void TestEditor::choosingByMouseAndKeys()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2", "3" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));

    e.showQuestion("2");
    QCOMPARE(e.fields(), question("2"));
    // Clicking the shown item again shows it again, dropping the edits.
    e.setField(Field::B, QStringLiteral("未保存"));
    e.showQuestion("2");
    QCOMPARE(e.fields(), question("2"));
    // Arrow keys choose as well.
    e.keyInList(Qt::Key_Down);
    QCOMPARE(e.fields(), question("3"));
    e.keyInList(Qt::Key_Up);
    e.keyInList(Qt::Key_Up);
    QCOMPARE(e.fields(), question("1"));
    QCOMPARE(e.buttons(), browsing);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::choiceWithoutAnItemDoesNothing()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    const QStringList typed{ "题", "A", "a", "b", "c", "d" };
    e.setFields(typed);

    // A click below the items chooses nothing.
    e.clickBelowQuestions();
    QVERIFY(e.chosenInList().isEmpty());
    QCOMPARE(e.fields(), QStringList{ "" } + typed);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::choiceOfAVanishedRowEmptiesTheFields()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.showQuestion("1");
    e.releaseBank();
    bank.exec(QStringLiteral("DELETE FROM ") + tk::quoted(subject) + QStringLiteral(" WHERE 标识=2"));

    e.showQuestion("2");
    QCOMPARE(e.fields(), QStringList(7, QString()));
    QVERIFY(boxes.boxes.isEmpty());
}


void TestEditor::kindBesideTheAnswer_data()
{
    QTest::addColumn<QString>("typed");   // into the correct-letter field
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("answer");  // as the field shows it and the save stores it
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("warning");

    const QStringList four{ "甲", "乙", "丙", "丁" };
    const QString noLetter = QStringLiteral("标准答案应为 A–D，多选如 AC");
    QTest::newRow("single") << "c" << four << "C" << "单选" << "";
    QTest::newRow("多选") << "ac" << four << "AC" << "多选" << "";
    QTest::newRow("多选 as typed") << "b d, a" << four << "B D, A" << "多选" << "";
    QTest::newRow("判断") << "a" << QStringList{ "对", "错", "", "" } << "A" << "判断" << "";
    QTest::newRow("two options") << "b" << QStringList{ "是", "否", "", "" } << "B" << "二选一" << "";
    // Warned, never refused: the save stores what the fields hold.
    QTest::newRow("a letter outside A-D") << "e" << four << "E" << "单选" << noLetter;
    QTest::newRow("a letter twice") << "aa" << four << "AA" << "单选" << noLetter;
    QTest::newRow("no letter yet") << "" << four << "" << "单选" << noLetter;
    QTest::newRow("three options") << "a" << QStringList{ "甲", "乙", "丙", "" } << "A" << "单选"
                                   << "选项 D 为空";
    QTest::newRow("two options, the answer C") << "c" << QStringList{ "对", "错", "", "" } << "C" << "单选"
                                               << "选项 C、D 为空";
    QTest::newRow("both") << "x" << QStringList{ "甲", "", "丙", "丁" } << "X" << "单选"
                          << "标准答案应为 A–D，多选如 AC；选项 B 为空";
    QTest::newRow("nothing typed") << "" << QStringList{ "", "", "", "" } << "" << "" << "";
}

void TestEditor::kindBesideTheAnswer()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, options);
    QFETCH(QString, answer);
    QFETCH(QString, kind);
    QFETCH(QString, warning);
    // Stored: a single answer, and a 多选 answer as an import brought it.
    TestBank bank;
    bank.addSubject(subject, { question("1"), Row{ "5", "q", "c、a", "甲", "乙", "丙", "丁" } });
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QVERIFY(e.open(subject));
    e.showQuestion("1");
    QCOMPARE(e.kindShown(), QStringLiteral("单选"));
    QCOMPARE(e.answerWarning(), QString());
    e.showQuestion("5");
    QCOMPARE(e.field(Field::Answer), QStringLiteral("c、a"));
    QCOMPARE(e.kindShown(), QStringLiteral("多选"));
    QCOMPARE(e.answerWarning(), QString());

    // Typed: the kind follows each key.
    e.newQuestion();
    QCOMPARE(e.kindShown(), QString());
    QCOMPARE(e.answerWarning(), QString());
    e.setFields({ QStringLiteral("题"), QString(), options.at(0), options.at(1), options.at(2), options.at(3) });
    e.typeInto(Field::Answer, typed);
    QCOMPARE(e.field(Field::Answer), answer);
    QCOMPARE(e.kindShown(), kind);
    QCOMPARE(e.answerWarning(), warning);
    e.saveQuestion();
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.storedQuestions(subject).at(2), (QStringList{ "6", "题", answer } + options));

    // Shown from the list: the same.
    e.showQuestion("1");
    e.showQuestion("6");
    QCOMPARE(e.kindShown(), kind);
    QCOMPARE(e.answerWarning(), warning);
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
