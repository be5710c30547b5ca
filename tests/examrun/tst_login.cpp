// Start-up of the practice client: the student login and the loading of the
// chosen subject, on real banks.

#include "datam.h"
#include "examrunlogin.h"
#include "examrunmain.h"
#include "modal.h"
#include "testbank.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using tktest::BoxRecorder;
using tktest::TestBank;
using tktest::readFile;
using tktest::writeFile;

namespace {

QComboBox *combo(QWidget *w, const char *name)
{
    auto *c = w->findChild<QComboBox *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no %s", name);
    return c;
}

QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Types both texts into the next login window and presses "登录".
void loginWith(const QString &subject, const QString &name)
{
    tktest::onNextModal([=](QWidget *w) {
        combo(w, "cbb1")->setEditText(subject);
        combo(w, "cbb2")->setEditText(name);
        w->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
    });
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void cleanup() { tktest::cancelPendingModalActions(); }
    void listsFromTheBank();
    void emptyCatalogueAndNoNames();
    void missingResultsTable();
    void focusInTheNameBox();
    void logIn_data();
    void logIn();

    void startUp_data();
    void startUp();
    void leavingTheLoginEnds();
    void subjectThatNamesNoTable();
    void settingsFileCannotBeCreated();
};

void TestLogin::listsFromTheBank()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(2));
    bank.addSubject(QStringLiteral("it's 语文"));
    // Only exactly "base" and "list" are left out: entries of any kind
    // whose names differ in case are subjects too.
    bank.exec(QStringLiteral("CREATE TRIGGER \"Base\" AFTER INSERT ON 数学 BEGIN SELECT 1; END"));
    bank.exec(QStringLiteral("CREATE TRIGGER \"LIST\" AFTER DELETE ON 数学 BEGIN SELECT 1; END"));
    bank.exec(QStringLiteral("CREATE INDEX 数学_标识 ON 数学 (标识)"));
    bank.addResult(QStringLiteral("张三"), 30, 25, 5, "00:10:00");
    bank.addResult(QStringLiteral("李四"), 30, 25, 5, "00:10:00");
    bank.addResult(QStringLiteral("张三"), 20, 20, 0, "00:05:00");

    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmlogin login(dm);
    QCOMPARE(items(combo(&login, "cbb1")),
             (QStringList{ "数学", "it's 语文", "Base", "LIST", "数学_标识" }));
    QCOMPARE(combo(&login, "cbb1")->currentText(), QStringLiteral("数学"));
    QCOMPARE(items(combo(&login, "cbb2")), (QStringList{ "张三", "李四" }));
    QCOMPARE(combo(&login, "cbb2")->currentText(), QStringLiteral("张三"));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestLogin::emptyCatalogueAndNoNames()
{
    TestBank bank;
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmlogin login(dm);
    QCOMPARE(combo(&login, "cbb1")->count(), 0);
    QCOMPARE(combo(&login, "cbb1")->currentText(), QString());
    QCOMPARE(combo(&login, "cbb2")->count(), 0);
    QCOMPARE(combo(&login, "cbb2")->currentIndex(), -1);

    // Both typed by hand: taken as they stand.
    combo(&login, "cbb1")->setEditText(QStringLiteral("物理"));
    combo(&login, "cbb2")->setEditText(QStringLiteral("新同学"));
    login.spSkinButton1Click();
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(login.subject(), QStringLiteral("物理"));
    QCOMPARE(login.studentName(), QStringLiteral("新同学"));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestLogin::missingResultsTable()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"));
    bank.exec(QStringLiteral("DROP TABLE list"));
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmlogin login(dm);
    QCOMPARE(boxes.texts(), QStringList{ "no such table: list." });
    QCOMPARE(items(combo(&login, "cbb1")), QStringList{ "数学" });
    QCOMPARE(combo(&login, "cbb2")->count(), 0);
}

void TestLogin::focusInTheNameBox()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"));
    Tdm dm(bank.programDir());
    Tfrmlogin login(dm);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    QComboBox *name = combo(&login, "cbb2");
    QVERIFY(login.focusWidget() == name || login.focusWidget() == name->lineEdit());
    QCOMPARE(login.windowTitle(), QStringLiteral("学生登录"));
    QCOMPARE(login.size(), QSize(358, 232));
}

void TestLogin::logIn_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("how"); // click, enter in name, enter in subject
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");

    const QString noSubject = QStringLiteral("请选择题库!");
    const QString noName = QStringLiteral("请输入学生姓名!");
    QTest::newRow("both empty: subject first") << "" << "" << "click" << noSubject << false;
    QTest::newRow("no subject") << "" << "张三" << "click" << noSubject << false;
    QTest::newRow("no name") << "数学" << "" << "click" << noName << false;
    QTest::newRow("both") << "数学" << "张三" << "click" << "" << true;
    QTest::newRow("blank name kept as typed") << "数学" << "  " << "click" << "" << true;
    QTest::newRow("blanks around kept") << " 数学" << "\t张三 " << "click" << "" << true;
    QTest::newRow("enter, no subject") << "" << "张三" << "name" << noSubject << false;
    QTest::newRow("enter, no name") << "数学" << "" << "name" << noName << false;
    QTest::newRow("enter logs in") << "数学" << "张三" << "name" << "" << true;
    QTest::newRow("enter in subject box does nothing") << "数学" << "张三" << "subject" << ""
                                                       << false;
}

void TestLogin::logIn()
{
    QFETCH(QString, subject);
    QFETCH(QString, name);
    QFETCH(QString, how);
    QFETCH(QString, message);
    QFETCH(bool, accepted);

    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(1));
    bank.addResult(QStringLiteral("张三"), 30, 25, 5, "00:10:00");
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmlogin login(dm);
    QSignalSpy accepts(&login, &QDialog::accepted);
    combo(&login, "cbb1")->setEditText(subject);
    combo(&login, "cbb2")->setEditText(name);
    if (how == "click")
        QTest::mouseClick(login.findChild<QPushButton *>(QStringLiteral("spSkinButton1")),
                          Qt::LeftButton);
    else if (how == "name")
        QTest::keyClick(combo(&login, "cbb2")->lineEdit(), Qt::Key_Return);
    else
        QTest::keyClick(combo(&login, "cbb1")->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);

    QCOMPARE(boxes.texts(), message.isEmpty() ? QStringList() : QStringList{ message });
    if (!message.isEmpty())
        QCOMPARE(boxes.boxes.first().title, QStringLiteral("提 示"));
    QCOMPARE(accepts.count(), accepted ? 1 : 0);
    QCOMPARE(login.subject(), accepted ? subject : QString());
    QCOMPARE(login.studentName(), accepted ? name : QString());
    // A refused login leaves both boxes as they were.
    QCOMPARE(combo(&login, "cbb1")->currentText(), subject);
    QCOMPARE(combo(&login, "cbb2")->currentText(), name);
}

void TestLogin::startUp_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("config"); // empty: no config.ini
    QTest::addColumn<int>("n");

    QTest::newRow("12 questions, size 30") << 12 << QByteArray("[base]\nnum=30\n") << 12;
    QTest::newRow("500 questions, no settings file") << 500 << QByteArray() << 30;
    QTest::newRow("no questions") << 0 << QByteArray("[base]\nnum=30\n") << 0;
    QTest::newRow("hex size") << 500 << QByteArray("[base]\nnum=0x14\n") << 20;
    QTest::newRow("stored size 0 counts as none") << 500 << QByteArray("[base]\nnum=0\n") << 30;
    QTest::newRow("stored text no number") << 500 << QByteArray("[base]\nnum=12x\n") << 30;
}

void TestLogin::startUp()
{
    QFETCH(int, count);
    QFETCH(QByteArray, config);
    QFETCH(int, n);

    TestBank bank;
    // Identifiers in an order of their own: ids keeps the order of the rows.
    QList<tktest::Row> rows = tktest::numberedQuestions(count);
    std::reverse(rows.begin(), rows.end());
    bank.addSubject(QStringLiteral("it's 数学"), rows);
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    if (!config.isEmpty())
        writeFile(ini, config);

    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmmain w(dm);
    loginWith(QStringLiteral("it's 数学"), QStringLiteral(" 小明 "));
    w.FormCreate();

    QVERIFY(!w.terminationRequested());
    QVERIFY(boxes.boxes.isEmpty());
    QCOMPARE(w.idstr, QStringLiteral("it's 数学"));
    QCOMPARE(w.name, QStringLiteral(" 小明 "));
    QCOMPARE(w.n, n);
    const Tfrmmain::Exercise &ex = w.exercise();
    QCOMPARE(ex.total, count);
    QStringList expectedIds;
    for (const tktest::Row &r : rows)
        expectedIds << r.first();
    QCOMPARE(ex.ids.toStringList(), expectedIds);
    QVERIFY(ex.deck.isEmpty());
    QCOMPARE(ex.qno, 0);
    QCOMPARE(ex.rightnum, 0);
    QCOMPARE(ex.wrongnum, 0);
    QCOMPARE(w.findChild<QLabel *>("Label17")->text(), QStringLiteral(" 小明 "));
    QCOMPARE(w.findChild<QLabel *>("Label16")->text(), QString());
    QVERIFY(w.findChild<QWidget *>("txt1")->isHidden());
    QVERIFY(w.findChild<QWidget *>("AdvOfficeRadioGroup1")->isHidden());
    QVERIFY(!w.findChild<QTimer *>("tmr1")->isActive());
    if (config.isEmpty())
        QVERIFY(readFile(ini).contains("num=30"));
    else
        QCOMPARE(readFile(ini), config);
}

void TestLogin::leavingTheLoginEnds()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(3));
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmmain w(dm);
    tktest::onNextModal([](QWidget *login) { login->close(); });
    w.FormCreate();
    QVERIFY(w.terminationRequested());
    QCOMPARE(w.idstr, QString());
    QCOMPARE(w.exercise().total, 0);
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!QFile::exists(QDir(bank.programDir()).filePath("config.ini")));
}

void TestLogin::subjectThatNamesNoTable()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(3));
    bank.addResult(QStringLiteral("张三"), 30, 25, 5, "00:10:00");
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmmain w(dm);

    // A typed subject that is no table: the error, then the login again with
    // both boxes as they were; then a real subject.
    QStringList secondShow;
    tktest::onNextModal([&](QWidget *login) {
        combo(login, "cbb1")->setEditText(QStringLiteral("没有这个"));
        combo(login, "cbb2")->setEditText(QStringLiteral("小明"));
        tktest::onNextModal([&](QWidget *again) {
            secondShow << combo(again, "cbb1")->currentText() << combo(again, "cbb2")->currentText();
            combo(again, "cbb1")->setEditText(QStringLiteral("数学"));
            again->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        });
        login->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
    });
    w.FormCreate();

    QCOMPARE(boxes.texts(), QStringList{ "no such table: 没有这个." });
    QCOMPARE(secondShow, (QStringList{ "没有这个", "小明" }));
    QVERIFY(!w.terminationRequested());
    QCOMPARE(w.idstr, QStringLiteral("数学"));
    QCOMPARE(w.exercise().total, 3);
    QCOMPARE(w.n, 3);

    // Given up after a failed subject: the program ends.
    Tfrmmain w2(dm);
    boxes.clear();
    tktest::onNextModal([&](QWidget *login) {
        combo(login, "cbb1")->setEditText(QStringLiteral("也没有"));
        tktest::onNextModal([](QWidget *again) { again->close(); });
        login->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
    });
    w2.FormCreate();
    QCOMPARE(boxes.texts(), QStringList{ "no such table: 也没有." });
    QVERIFY(w2.terminationRequested());
}

void TestLogin::settingsFileCannotBeCreated()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(40));
    // A folder where the file should be: it can be neither read nor written.
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    QVERIFY(QDir().mkdir(ini));
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmmain w(dm);
    loginWith(QStringLiteral("数学"), QStringLiteral("小明"));
    w.FormCreate();
    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("Unable to write to %1.").arg(QDir::toNativeSeparators(ini)) });
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
    // Start-up went on with the default size and every later step.
    QCOMPARE(w.n, 30);
    QCOMPARE(w.exercise().total, 40);
    QCOMPARE(w.findChild<QLabel *>("Label17")->text(), QStringLiteral("小明"));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
