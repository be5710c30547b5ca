// The question editor on real banks: numbering, saving, showing and
// modifying questions through the window's own controls.

#include "Unit12.h"
#include "login.h"
#include "main.h"
#include "statements.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using tktest::BankPeer;
using tktest::BoxRecorder;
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

// The editor opened on a subject the way the program opens it: start-up
// shows the chooser modally, and the chooser accepts the subject.
class Editor
{
public:
    Editor(const TestBank &bank, const QString &name) : m_bank(bank), dm(bank.programDir()), form(dm)
    {
        QTimer::singleShot(0, [name] {
            auto *chooser = qobject_cast<TForm1 *>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            chooser->findChild<QComboBox *>(QStringLiteral("cbb1"))->setEditText(name);
            chooser->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        });
        form.FormCreate();
        form.show();
        if (!QTest::qWaitForWindowActive(&form))
            qWarning("editor not active");
    }

    template<typename T = QWidget>
    T *w(const char *name) const
    {
        T *widget = form.findChild<T *>(QLatin1String(name));
        if (!widget)
            qFatal("no control %s", name);
        return widget;
    }
    QListView *list() const { return w<QListView>("lst1"); }

    void press(const char *button) { QTest::mouseClick(w<QPushButton>(button), Qt::LeftButton); }

    // Clicks the first list item with this text, as the user would.
    void choose(const QString &id)
    {
        const QModelIndex found = tktest::listedIndex(list(), id);
        QVERIFY2(found.isValid(), qPrintable(id));
        list()->scrollTo(found);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, list()->visualRect(found).center());
    }

    QStringList listed() const
    {
        return tktest::listedTexts(list());
    }

    // identifier label, question text (lines joined by \n), answer, A, B, C, D
    QStringList fields() const
    {
        return { w<QLabel>("Label8")->text(), w<QPlainTextEdit>("mmo1")->toPlainText(),
                 w<QLineEdit>("Edit1")->text(), w<QLineEdit>("Edit2")->text(),
                 w<QLineEdit>("Edit4")->text(), w<QLineEdit>("Edit5")->text(),
                 w<QLineEdit>("Edit6")->text() };
    }

    // question text (lines joined by \n), answer, A, B, C, D
    void setFields(const QStringList &values)
    {
        w<QPlainTextEdit>("mmo1")->setPlainText(values.value(0));
        const char *edits[] = { "Edit1", "Edit2", "Edit4", "Edit5", "Edit6" };
        for (int i = 0; i < 5; ++i)
            w<QLineEdit>(edits[i])->setText(values.value(i + 1));
    }

    // enabled state of "出 题", "修 改", "保 存"
    QList<bool> buttons() const
    {
        return { w<QPushButton>("btn1")->isEnabled(), w<QPushButton>("btn3")->isEnabled(),
                 w<QPushButton>("btn2")->isEnabled() };
    }

    // The subject's rows in stored order, read from outside the program.
    QList<QStringList> stored(const QString &name = subject)
    {
        dm.con1.close(); // the next statement reopens it
        return m_bank.rows(QStringLiteral("SELECT * FROM ") + tk::quoted(name)
                           + QStringLiteral(" ORDER BY rowid"));
    }

private:
    const TestBank &m_bank;

public:
    TDataModule12 dm;
    TForm11 form;
};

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

    void choosingByMouseAndKeys();
    void choiceWithoutAnItemDoesNothing();
    void choiceOfAVanishedRowEmptiesTheFields();
};

void TestEditor::opensBrowsing()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "2", "10", "1", "-3", "11", "2" }));
    BoxRecorder boxes;
    Editor e(bank, subject);

    QCOMPARE(e.form.windowTitle(), QStringLiteral("通用练习题库--出题端"));
    QCOMPARE(e.form.minimumSize(), e.form.maximumSize());
    QVERIFY(!(e.form.windowFlags() & Qt::WindowMaximizeButtonHint));
    // One item per row, sorted as text.
    QCOMPARE(e.listed(), (QStringList{ "-3", "1", "10", "11", "2", "2" }));
    QCOMPARE(e.fields(), QStringList(7, QString()));
    QCOMPARE(e.w<QLabel>("Label4")->text(), QStringLiteral("第   题"));
    QCOMPARE(e.buttons(), browsing);
    QCOMPARE(e.w<QPushButton>("btn1")->text(), QStringLiteral("出 题"));
    QCOMPARE(e.w<QPushButton>("btn3")->text(), QStringLiteral("修 改"));
    QCOMPARE(e.w<QPushButton>("btn2")->text(), QStringLiteral("保 存"));
    QCOMPARE(e.form.editMode(), 0);

    auto *menu = e.w<QMenu>("N1");
    QCOMPARE(menu->title(), QStringLiteral("导入导出"));
    QCOMPARE(e.w<QMenuBar>("MainMenu1")->actions(), QList<QAction *>{ menu->menuAction() });
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->objectName(), QStringLiteral("N3"));
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("导入"));
    QCOMPARE(menu->actions().at(1)->objectName(), QStringLiteral("N2"));
    QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("导出"));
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
    Editor e(bank, subject);
    QCOMPARE(e.listed(), listed);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::tabOrderAndButtonFocus()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1" }));
    BoxRecorder boxes;
    Editor e(bank, subject);

    for (const char *button : { "btn1", "btn3", "btn2" })
        QCOMPARE(e.w<QPushButton>(button)->focusPolicy(), Qt::NoFocus);

    QTRY_COMPARE(QApplication::focusWidget(), e.w("mmo1")); // where the editor starts
    QStringList order;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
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
    Editor e(bank, subject);
    if (!ids.isEmpty())
        e.choose(ids.first()); // something shown, to be emptied

    e.press("btn1");
    QCOMPARE(e.fields(), (QStringList{ next, "", "", "", "", "", "" }));
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.form.editMode(), 0);

    const QStringList typed{ "新题目", "B", "甲", "乙", "丙", "丁" };
    e.setFields(typed);
    e.press("btn2");
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.buttons(), browsing);
    QCOMPARE(e.listed(), listedAfter);
    QCOMPARE(e.fields(), QStringList{ next } + typed); // the fields keep what was saved
    const auto rows = e.stored();
    QCOMPARE(rows.size(), ids.size() + 1);
    QCOMPARE(rows.last(), QStringList{ next } + typed);
}

void TestEditor::newQuestionOnAnIdentifierThatIsNoNumber()
{
    TestBank bank;
    bank.addSubject(subject, { question("3"), question("abc") });
    const QString before = bank.dump();
    BoxRecorder boxes;
    Editor e(bank, subject);
    e.choose("3");

    // The largest identifier is a text: no number is found, and no earlier
    // identifier is left behind for the next save to overwrite.
    e.press("btn1");
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("'abc' is not a valid integer value."));
    QCOMPARE(e.fields(), QStringList(7, QString()));

    e.press("btn2");
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(1).kind, tk::Box::Message);
    e.dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestEditor::modificationReplacesEveryColumn()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2", "3" }));
    BoxRecorder boxes;
    Editor e(bank, subject);
    const QStringList listedBefore = e.listed();

    e.choose("2");
    QCOMPARE(e.fields(), (QStringList{ "2", "题目2", "A", "a2", "b2", "c2", "d2" }));
    e.press("btn3");
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.form.editMode(), 1);
    QCOMPARE(e.fields().at(1), QStringLiteral("题目2")); // modify keeps the fields

    const QStringList changed{ "改过的题目\n第二行", "D", "一", "二", "三", "四" };
    e.setFields(changed);
    e.press("btn2");
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.buttons(), browsing);
    QCOMPARE(e.form.editMode(), 1);
    QCOMPARE(e.listed(), listedBefore);

    const auto rows = e.stored();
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
    Editor e(bank, subject);

    e.press("btn1");
    e.setFields({ "第一版", "A", "a", "b", "c", "d" });
    e.press("btn2");
    e.press("btn3");
    e.setFields({ "第二版", "C", "a", "b", "c", "d" });
    e.press("btn2");

    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.listed(), (QStringList{ "1", "2", "3" }));
    const auto rows = e.stored();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.last(), (QStringList{ "3", "第二版", "C", "a", "b", "c", "d" }));
}

void TestEditor::newQuestionModeNeverListsTwice()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    BoxRecorder boxes;
    Editor e(bank, subject);

    e.press("btn1"); // numbers 3, then the user shows question 2 instead
    e.choose("2");
    QCOMPARE(e.fields().at(0), QStringLiteral("2"));
    QCOMPARE(e.buttons(), editing); // choosing keeps the state
    e.w<QLineEdit>("Edit2")->setText(QStringLiteral("新的 A"));
    e.press("btn2");

    QCOMPARE(e.form.editMode(), 0);
    QCOMPARE(e.listed(), (QStringList{ "1", "2" }));
    const auto rows = e.stored();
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
    Editor e(bank, subject);

    e.press("btn1");
    QStringList values{ "题", "A", "a", "b", "c", "d" };
    values[field] = typed;
    e.setFields(values);
    e.press("btn2");

    const auto rows = e.stored();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).at(field + 1), stored);

    e.setFields({ "x", "x", "x", "x", "x", "x" });
    e.choose("1");
    QCOMPARE(e.fields().at(field + 1), shownBack);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::singleQuotesRoundTrip()
{
    const QString name = QStringLiteral("it's 科目");
    TestBank bank;
    bank.addSubject(name);
    BoxRecorder boxes;
    Editor e(bank, name);

    e.press("btn1");
    const QStringList typed{ "'引号'\n里的 ''题''", "'", "it's", "'';--", "\"'\"", "''''" };
    e.setFields(typed);
    e.press("btn2");
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.stored(name),
             (QList<QStringList>{ { "1", "'引号'\r\n里的 ''题''", "'", "it's", "'';--", "\"'\"", "''''" } }));

    e.setFields({});
    e.choose("1");
    QCOMPARE(e.fields(), QStringList{ "1" } + typed);
}

void TestEditor::answerLetterTypedInUpperCase()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    Editor e(bank, subject);
    e.press("btn1");

    auto *answer = e.w<QLineEdit>("Edit1");
    answer->setFocus();
    QTest::keyClicks(answer, "ac");
    QCOMPARE(answer->text(), QStringLiteral("AC"));
    QTest::keyClick(answer, Qt::Key_Left);
    QTest::keyClicks(answer, "b");
    QCOMPARE(answer->text(), QStringLiteral("ABC"));
    QCOMPARE(answer->cursorPosition(), 2); // the cursor stays where typing goes on
    QTest::keyClick(answer, Qt::Key_Backspace);
    QTest::keyClick(answer, Qt::Key_Backspace);
    QTest::keyClick(answer, Qt::Key_End);
    QTest::keyClick(answer, Qt::Key_Backspace);
    QTest::keyClicks(answer, "d");
    QCOMPARE(answer->text(), QStringLiteral("D"));

    e.press("btn2");
    QCOMPARE(e.stored().at(0).at(2), QStringLiteral("D"));
}

void TestEditor::allEmptySaveStoresEmptyTexts()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    Editor e(bank, subject);

    e.press("btn1");
    e.press("btn2");
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.listed(), QStringList{ "1" });
    e.dm.con1.close();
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
    Editor e(bank, subject);
    QCOMPARE(e.listed(), (QStringList{ "5", "5", "6" }));

    e.choose("5");
    QCOMPARE(e.fields().at(1), QStringLiteral("第一行"));
    e.press("btn3");
    e.press("btn2");

    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(e.listed(), (QStringList{ "5", "5", "6" })); // a modification lists nothing
    QCOMPARE(e.stored(), (QList<QStringList>{ question("6"), question("5", "第一行") }));
}

void TestEditor::emptyIdentifierIsRefused()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1" }));
    const QString before = bank.dump();
    BoxRecorder boxes;
    Editor e(bank, subject);

    // Right after start "修 改" is enabled with no question shown.
    e.press("btn3");
    e.setFields({ "题", "A", "a", "b", "c", "d" });
    e.press("btn2");

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Message);
    QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("没有题号,不能保存!请先出题,或在题目列表中选择题目。"));
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.form.editMode(), 1);
    QCOMPARE(e.listed(), QStringList{ "1" });
    e.dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestEditor::lockedBankKeepsTheOldRow()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    BoxRecorder boxes;
    Editor e(bank, subject);
    e.choose("1");
    e.press("btn3");
    e.w<QLineEdit>("Edit2")->setText(QStringLiteral("改"));

    {
        BankPeer peer(bank.dbPath());
        const QString reply = peer.command("read SELECT * FROM " + tk::quoted(subject));
        QVERIFY2(reply.startsWith("ok 2 "), qPrintable(reply));
        e.press("btn2");
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
        QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("database is locked."));
        QCOMPARE(e.buttons(), editing); // "保 存" stays for another try
        QCOMPARE(e.form.editMode(), 1);
        QCOMPARE(e.listed(), (QStringList{ "1", "2" }));
    }
    QCOMPARE(e.stored(), questions({ "1", "2" }));

    // Once the other program has ended, the same save goes through.
    e.press("btn2");
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(e.buttons(), browsing);
    QCOMPARE(e.stored(), (QList<QStringList>{ question("2"), { "1", "题目1", "A", "改", "b1", "c1", "d1" } }));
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
    Editor e(bank, subject);
    e.choose("1");
    e.press("btn3");
    e.setFields({ "新", "B", "a", "b", "c", "x" });
    e.press("btn2");

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Error);
    QVERIFY2(boxes.boxes.at(0).text.startsWith(QStringLiteral("CHECK constraint failed")),
             qPrintable(boxes.boxes.at(0).text));
    QCOMPARE(e.buttons(), editing);
    QCOMPARE(e.stored(), questions({ "1" }));
}

void TestEditor::choosingByMouseAndKeys()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2", "3" }));
    BoxRecorder boxes;
    Editor e(bank, subject);

    e.choose("2");
    QCOMPARE(e.fields(), question("2"));
    // Clicking the shown item again shows it again, dropping the edits.
    e.w<QLineEdit>("Edit4")->setText(QStringLiteral("未保存"));
    e.choose("2");
    QCOMPARE(e.fields(), question("2"));
    // Arrow keys choose as well.
    e.list()->setFocus();
    QTest::keyClick(e.list(), Qt::Key_Down);
    QCOMPARE(e.fields(), question("3"));
    QTest::keyClick(e.list(), Qt::Key_Up);
    QTest::keyClick(e.list(), Qt::Key_Up);
    QCOMPARE(e.fields(), question("1"));
    QCOMPARE(e.buttons(), browsing);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::choiceWithoutAnItemDoesNothing()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1" }));
    BoxRecorder boxes;
    Editor e(bank, subject);
    const QStringList typed{ "题", "A", "a", "b", "c", "d" };
    e.setFields(typed);

    // A click below the items chooses nothing.
    const QRect last = e.list()->visualRect(e.list()->model()->index(0, 0));
    QTest::mouseClick(e.list()->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 40));
    QVERIFY(e.list()->selectionModel()->selectedIndexes().isEmpty());
    QCOMPARE(e.fields(), QStringList{ "" } + typed);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestEditor::choiceOfAVanishedRowEmptiesTheFields()
{
    TestBank bank;
    bank.addSubject(subject, questions({ "1", "2" }));
    BoxRecorder boxes;
    Editor e(bank, subject);
    e.choose("1");
    e.dm.con1.close();
    bank.exec(QStringLiteral("DELETE FROM ") + tk::quoted(subject) + QStringLiteral(" WHERE 标识=2"));

    e.choose("2");
    QCOMPARE(e.fields(), QStringList(7, QString()));
    QVERIFY(boxes.boxes.isEmpty());
}

QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
