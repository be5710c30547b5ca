// The authoring tool's start: the subject chooser on real banks, and the
// editor's start-up around it.

#include "Unit12.h"
#include "login.h"
#include "main.h"
#include "statements.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using tktest::BoxRecorder;
using tktest::Row;
using tktest::TestBank;

namespace {

QComboBox *subjectBox(QWidget *chooser)
{
    return chooser->findChild<QComboBox *>(QStringLiteral("cbb1"));
}

QPushButton *okButton(QWidget *chooser)
{
    return chooser->findChild<QPushButton *>(QStringLiteral("spSkinButton1"));
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Runs act on the chooser once the editor's start-up shows it modally.
void onChooser(std::function<void(TForm1 *)> act)
{
    QTimer::singleShot(0, [act] {
        auto *chooser = qobject_cast<TForm1 *>(QApplication::activeModalWidget());
        if (!chooser) {
            QWARN("no modal chooser");
            return;
        }
        act(chooser);
    });
}

// How "确 定" is pressed.
enum class Press { Click, Enter };

void press(TForm1 &chooser, Press how)
{
    if (how == Press::Click)
        QTest::mouseClick(okButton(&chooser), Qt::LeftButton);
    else
        QTest::keyClick(subjectBox(&chooser)->lineEdit(), Qt::Key_Return);
}

QStringList columnNames(const TestBank &bank, const QString &table)
{
    QStringList out;
    for (const QStringList &r : bank.rows(QStringLiteral("SELECT name FROM pragma_table_info(")
                                          + tk::quoted(table) + QLatin1Char(')')))
        out << r.at(0);
    return out;
}

} // namespace

class TestChooser : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void windowLooks();
    void emptyBankAsksForASubject();
    void subjectsFromTheCatalogue();
    void existingSubjectIsAccepted();
    void newSubjectIsCreatedOnYes_data();
    void newSubjectIsCreatedOnYes();
    void newSubjectRefusedOnNo();
    void caseVariantOfAnExistingTableFails();
    void failingBankKeepsTheChooserOpen();
    void enterBehavesLikeTheButton_data();
    void enterBehavesLikeTheButton();
    void escapeDoesNotClose();

    void startUpOpensTheEditorOnTheSubject_data();
    void startUpOpensTheEditorOnTheSubject();
    void closingTheChooserEndsTheProgram();
};

void TestChooser::windowLooks()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("计算机"));
    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));

    QCOMPARE(chooser.windowTitle(), QStringLiteral("选择题库"));
    QCOMPARE(chooser.minimumSize(), chooser.maximumSize());
    QVERIFY(!(chooser.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(chooser.windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(okButton(&chooser)->text(), QStringLiteral("确 定"));
    // One button only: there is no cancel.
    QCOMPARE(chooser.findChildren<QPushButton *>().size(), 1);
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus == subjectBox(&chooser) || subjectBox(&chooser)->isAncestorOf(focus));
}

void TestChooser::emptyBankAsksForASubject()
{
    TestBank bank;
    const QString before = bank.dump();
    BoxRecorder boxes;
    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    chooser.show();

    QCOMPARE(subjectBox(&chooser)->count(), 0);
    QCOMPARE(subjectBox(&chooser)->currentText(), QString());
    press(chooser, Press::Click);

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Message);
    QCOMPARE(boxes.boxes.at(0).title, QStringLiteral("提 示"));
    QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("请选择题库..."));
    QVERIFY(chooser.isVisible());
    QCOMPARE(chooser.idstr(), QString());
    dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestChooser::subjectsFromTheCatalogue()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"));
    bank.addSubject(QStringLiteral("Chinese 语文"));
    bank.addSubject(QStringLiteral("计算机"));
    // Other catalogue entries: a second entry named like a subject is listed
    // once, one named exactly "list" is left out, one named "BASE" is not.
    bank.exec(QStringLiteral("CREATE TRIGGER '数学' AFTER INSERT ON list BEGIN SELECT 1; END"));
    bank.exec(QStringLiteral("CREATE TRIGGER 'list' AFTER INSERT ON list BEGIN SELECT 1; END"));
    bank.exec(QStringLiteral("CREATE TRIGGER 'BASE' AFTER INSERT ON list BEGIN SELECT 1; END"));

    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    // In catalogue order, not sorted; the first one selected.
    QCOMPARE(items(subjectBox(&chooser)),
             (QStringList{ "数学", "Chinese 语文", "计算机", "BASE" }));
    QCOMPARE(subjectBox(&chooser)->currentIndex(), 0);
    QCOMPARE(subjectBox(&chooser)->currentText(), QStringLiteral("数学"));
    QVERIFY(chooser.listfind(QStringLiteral("计算机")));
    QVERIFY(!chooser.listfind(QStringLiteral("计算")));
    QVERIFY(!chooser.listfind(QStringLiteral("list")));
    QVERIFY(!chooser.listfind(QStringLiteral("base")));
    QVERIFY(!chooser.listfind(QStringLiteral("chinese 语文")));
}

void TestChooser::existingSubjectIsAccepted()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"));
    bank.addSubject(QStringLiteral("Physics"), { { "1", "q", "A", "a", "b", "c", "d" } });
    const QString before = bank.dump();
    BoxRecorder boxes;
    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    chooser.show();

    subjectBox(&chooser)->setCurrentIndex(1);
    press(chooser, Press::Click);

    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(chooser.idstr(), QStringLiteral("Physics"));
    QVERIFY(!chooser.isVisible());
    QCOMPARE(chooser.result(), int(QDialog::Accepted));
    dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestChooser::newSubjectIsCreatedOnYes_data()
{
    QTest::addColumn<QString>("subject");
    QTest::newRow("chinese") << QStringLiteral("新科目");
    QTest::newRow("single quotes") << QStringLiteral("It's 'quoted' 科目");
    QTest::newRow("blanks only") << QStringLiteral("  ");
    QTest::newRow("sql words") << QStringLiteral("x; drop table base; --");
}

void TestChooser::newSubjectIsCreatedOnYes()
{
    QFETCH(QString, subject);
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"));
    const int entriesBefore = bank.rows(QStringLiteral("SELECT * FROM sqlite_master")).size();
    BoxRecorder boxes;
    boxes.answers = { true };
    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    chooser.show();

    subjectBox(&chooser)->setEditText(subject);
    press(chooser, Press::Click);

    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Question);
    QCOMPARE(boxes.boxes.at(0).title, QStringLiteral("提 示"));
    QCOMPARE(boxes.boxes.at(0).text, subject + QStringLiteral("的题库不存在,是否创建!"));
    QCOMPARE(chooser.idstr(), subject); // the text as typed, not trimmed
    QVERIFY(!chooser.isVisible());

    dm.con1.close();
    // One new catalogue entry: an empty table of exactly that name with the
    // template's columns, and their affinities.
    const auto entries = bank.rows(QStringLiteral("SELECT type, name FROM sqlite_master"));
    QCOMPARE(entries.size(), entriesBefore + 1);
    QCOMPARE(entries.last(), (QStringList{ "table", subject }));
    QCOMPARE(columnNames(bank, subject), columnNames(bank, QStringLiteral("base")));
    QVERIFY(bank.rows(tk::sql::selectAll(subject)).isEmpty());
    bank.exec(tk::sql::insertQuestion(subject, { "12", "007", "A", "", "", "", "" }));
    QCOMPARE(bank.rows(QStringLiteral("SELECT typeof(标识), typeof(题目), 题目 FROM ")
                       + tk::quoted(subject)),
             (QList<QStringList>{ { "integer", "text", "007" } }));
}

void TestChooser::newSubjectRefusedOnNo()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"));
    const QString before = bank.dump();
    BoxRecorder boxes;
    boxes.answers = { false, false };
    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    chooser.show();

    subjectBox(&chooser)->setEditText(QStringLiteral("物理"));
    press(chooser, Press::Click);
    QCOMPARE(boxes.texts(), QStringList{ "物理的题库不存在,是否创建!" });
    QVERIFY(chooser.isVisible());
    QCOMPARE(chooser.idstr(), QString());
    QCOMPARE(subjectBox(&chooser)->currentText(), QStringLiteral("物理"));
    QCOMPARE(subjectBox(&chooser)->count(), 1); // the typed name was not added

    press(chooser, Press::Click); // asks again
    QCOMPARE(boxes.texts(),
             (QStringList{ "物理的题库不存在,是否创建!", "物理的题库不存在,是否创建!" }));
    QVERIFY(chooser.isVisible());
    dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestChooser::caseVariantOfAnExistingTableFails()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("Math"));
    const QString before = bank.dump();
    BoxRecorder boxes;
    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser)); // the click takes the focus off the field

    // Not found by the exact test, so the question comes; the engine then
    // refuses the name it holds to be taken.
    subjectBox(&chooser)->setEditText(QStringLiteral("math"));
    press(chooser, Press::Click);
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(0).kind, tk::Box::Question);
    QCOMPARE(boxes.boxes.at(1).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(1).title, QStringLiteral("通用选择题练习--出题端"));
    QCOMPARE(boxes.boxes.at(1).text, QStringLiteral("table 'math' already exists."));
    QVERIFY(chooser.isVisible());
    QCOMPARE(chooser.idstr(), QString());
    dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestChooser::failingBankKeepsTheChooserOpen()
{
    TestBank bank(/*withData=*/false);
    BoxRecorder boxes;
    TDataModule12 dm(bank.programDir()); // opening fails: shown, start-up goes on
    QCOMPARE(boxes.boxes.size(), 1);
    TForm1 chooser(dm); // the catalogue query fails the same way
    chooser.show();
    QCOMPARE(boxes.boxes.size(), 2);
    QCOMPARE(boxes.boxes.at(1).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(1).text, boxes.boxes.at(0).text);
    QCOMPARE(subjectBox(&chooser)->count(), 0);

    subjectBox(&chooser)->setEditText(QStringLiteral("数学"));
    press(chooser, Press::Enter);
    QCOMPARE(boxes.boxes.size(), 3);
    QCOMPARE(boxes.boxes.at(2).kind, tk::Box::Error);
    QCOMPARE(boxes.boxes.at(2).text, boxes.boxes.at(0).text);
    QVERIFY(chooser.isVisible());
    QCOMPARE(chooser.idstr(), QString());
}

void TestChooser::enterBehavesLikeTheButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<QStringList>("subjects"); // tables afterwards

    const QStringList before{ "数学", "Math" };
    QTest::newRow("empty") << QString() << true << QStringList{ "请选择题库..." } << QString() << before;
    QTest::newRow("existing") << "数学" << true << QStringList{} << "数学" << before;
    QTest::newRow("new, yes") << "物理" << true << QStringList{ "物理的题库不存在,是否创建!" } << "物理"
                              << QStringList{ "数学", "Math", "物理" };
    QTest::newRow("new, no") << "物理" << false << QStringList{ "物理的题库不存在,是否创建!" }
                             << QString() << before;
    QTest::newRow("case variant") << "math" << true
                                  << QStringList{ "math的题库不存在,是否创建!",
                                                  "table 'math' already exists." }
                                  << QString() << before;
}

void TestChooser::enterBehavesLikeTheButton()
{
    QFETCH(QString, typed);
    QFETCH(bool, answer);
    QFETCH(QStringList, messages);
    QFETCH(QString, accepted);
    QFETCH(QStringList, subjects);

    for (Press how : { Press::Click, Press::Enter }) {
        TestBank bank;
        bank.addSubject(QStringLiteral("数学"));
        bank.addSubject(QStringLiteral("Math"));
        BoxRecorder boxes;
        boxes.answers = { answer };
        TDataModule12 dm(bank.programDir());
        TForm1 chooser(dm);
        chooser.show();
        QVERIFY(QTest::qWaitForWindowActive(&chooser));

        subjectBox(&chooser)->setEditText(typed);
        press(chooser, how);

        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(chooser.idstr(), accepted);
        QCOMPARE(chooser.isVisible(), accepted.isEmpty());
        QCOMPARE(subjectBox(&chooser)->count(), 2); // Enter adds nothing to the list
        dm.con1.close();
        QStringList tables;
        for (const QStringList &r : bank.rows(QStringLiteral(
                     "SELECT name FROM sqlite_master WHERE name NOT IN ('base', 'list')")))
            tables << r.at(0);
        QCOMPARE(tables, subjects);
    }
}

void TestChooser::escapeDoesNotClose()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"));
    BoxRecorder boxes;
    TDataModule12 dm(bank.programDir());
    TForm1 chooser(dm);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    QTest::keyClick(subjectBox(&chooser)->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(&chooser, Qt::Key_Escape);
    QVERIFY(chooser.isVisible());
    QVERIFY(boxes.boxes.isEmpty());
}

void TestChooser::startUpOpensTheEditorOnTheSubject_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("listed");

    QTest::newRow("existing subject") << QStringLiteral("数学") << QStringList{ "1", "10", "2" };
    QTest::newRow("single quote") << QStringLiteral("it's") << QStringList{ "3", "7" };
    QTest::newRow("new subject") << QStringLiteral("物理") << QStringList{};
}

void TestChooser::startUpOpensTheEditorOnTheSubject()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, listed);
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), { { "2", "q2", "A", "", "", "", "" },
                                              { "10", "q10", "B", "", "", "", "" },
                                              { "1", "q1", "C", "", "", "", "" } });
    bank.addSubject(QStringLiteral("it's"), { { "7", "q7", "A", "", "", "", "" },
                                              { "3", "q3", "B", "", "", "", "" } });
    BoxRecorder boxes;
    boxes.answers = { true };
    TDataModule12 dm(bank.programDir());
    TForm11 editor(dm);

    bool editorHidden = false;
    onChooser([&](TForm1 *chooser) {
        editorHidden = !editor.isVisible();
        subjectBox(chooser)->setEditText(typed);
        QTest::mouseClick(okButton(chooser), Qt::LeftButton);
    });
    editor.FormCreate();

    QVERIFY(editorHidden);
    QVERIFY(!editor.terminationRequested());
    QCOMPARE(editor.idstr(), typed);
    QCOMPARE(editor.editMode(), 0);
    QCOMPARE(tktest::listedTexts(editor.findChild<QListView *>(QStringLiteral("lst1"))), listed);
    QVERIFY(!QApplication::activeModalWidget()); // the chooser is gone
}

void TestChooser::closingTheChooserEndsTheProgram()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), { { "1", "q", "A", "", "", "", "" } });
    BoxRecorder boxes;
    TDataModule12 dm(bank.programDir());
    TForm11 editor(dm);

    bool closed = false;
    onChooser([&](TForm1 *chooser) { closed = chooser->close(); });
    editor.FormCreate();

    QVERIFY(closed);
    QVERIFY(editor.terminationRequested());
    QCOMPARE(editor.idstr(), QString());
    QVERIFY(!editor.isVisible());
    QCOMPARE(editor.findChild<QListView *>(QStringLiteral("lst1"))->model()->rowCount(), 0);
    QVERIFY(boxes.boxes.isEmpty());
}

QTEST_MAIN(TestChooser)
#include "tst_chooser.moc"
