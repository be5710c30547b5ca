// The exercise-size setting: reading it at start-up, the settings window
// (stored text, question count, save, refusal on close) and what it applies
// to the running client.

#include "config.h"
#include "datam.h"
#include "examrunmain.h"
#include "modal.h"
#include "sizesetting.h"
#include "testbank.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using tktest::BoxRecorder;
using tktest::TestBank;
using tktest::readFile;
using tktest::writeFile;

namespace {

// The stored text, read the way the client reads it.
QString storedNum(const QString &ini)
{
    return QSettings(ini, QSettings::IniFormat).value("base/num").toString();
}

QLineEdit *edit(QWidget *w)
{
    return w->findChild<QLineEdit *>(QStringLiteral("Edit1"));
}

QString countLabel(QWidget *w)
{
    return w->findChild<QLabel *>(QStringLiteral("Label3"))->text();
}

void save(QWidget *w)
{
    w->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
}

// A logged-in main window on a subject of count questions.
struct Client
{
    explicit Client(int count, const QByteArray &config = "[base]\nnum=30\n")
    {
        bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(count));
        ini = QDir(bank.programDir()).filePath("config.ini");
        if (!config.isEmpty())
            writeFile(ini, config);
        dm = std::make_unique<Tdm>(bank.programDir());
        w = std::make_unique<Tfrmmain>(*dm);
        tktest::onNextModal([](QWidget *login) {
            login->findChild<QComboBox *>("cbb1")->setEditText(QStringLiteral("数学"));
            login->findChild<QComboBox *>("cbb2")->setEditText(QStringLiteral("小明"));
            login->findChild<QPushButton *>("spSkinButton1")->click();
        });
        w->FormCreate();
    }

    TestBank bank;
    QString ini;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<Tfrmmain> w;
};

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void cleanup() { tktest::cancelPendingModalActions(); }
    void readAtStartUp_data();
    void readAtStartUp();
    void missingFileAtStartUp();
    void repeatedKeys();

    void windowShowsStoredTextAndCount();
    void missingFileOnOpening();
    void unwritableFileOnOpening();
    void countFails();
    void closeRefusesNoNumber_data();
    void closeRefusesNoNumber();
    void saveKeepsTheRestOfTheFile();

    void saveAppliesCappedSize();
    void saveNoNumberThenNumber();
    void closedByTheWindowSystem();
    void saveFails();
};

void TestConfig::readAtStartUp_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("n");

    QTest::newRow("decimal") << QByteArray("[base]\nnum=25\n") << 25;
    QTest::newRow("plus sign") << QByteArray("[base]\nnum=+15\n") << 15;
    QTest::newRow("leading blanks") << QByteArray("[base]\nnum=\"  15\"\n") << 15;
    QTest::newRow("blank after sign") << QByteArray("[base]\nnum=\"- 15\"\n") << 30;
    QTest::newRow("0x") << QByteArray("[base]\nnum=0x14\n") << 20;
    QTest::newRow("dollar") << QByteArray("[base]\nnum=$14\n") << 20;
    QTest::newRow("letters") << QByteArray("[base]\nnum=abc\n") << 30;
    QTest::newRow("empty") << QByteArray("[base]\nnum=\n") << 30;
    QTest::newRow("trailing letter") << QByteArray("[base]\nnum=12x\n") << 30;
    QTest::newRow("out of range") << QByteArray("[base]\nnum=2147483648\n") << 30;
    QTest::newRow("zero") << QByteArray("[base]\nnum=0\n") << 30;
    QTest::newRow("negative") << QByteArray("[base]\nnum=-5\n") << 30;
    QTest::newRow("all ones hex is -1") << QByteArray("[base]\nnum=$FFFFFFFF\n") << 30;
    QTest::newRow("no key") << QByteArray("[base]\nother=5\n") << 30;
    QTest::newRow("no section") << QByteArray("[other]\nnum=5\n") << 30;
    QTest::newRow("empty file") << QByteArray() << 30;
}

void TestConfig::readAtStartUp()
{
    QFETCH(QByteArray, content);
    QFETCH(int, n);
    TestBank bank;
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    writeFile(ini, content);
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmmain w(dm);
    w.iniload();
    QCOMPARE(w.n, n);
    QCOMPARE(readFile(ini), content); // an existing file is only read
    QVERIFY(boxes.boxes.isEmpty());
}

void TestConfig::missingFileAtStartUp()
{
    TestBank bank;
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    Tdm dm(bank.programDir());
    Tfrmmain w(dm);
    w.iniload();
    QCOMPARE(w.n, 30);
    QVERIFY(QFile::exists(ini));
    QCOMPARE(storedNum(ini), QStringLiteral("30"));
    QVERIFY(readFile(ini).contains("[base]"));
}

void TestConfig::repeatedKeys()
{
    // A hand-edited file with a key or section repeated: the last one read wins.
    TestBank bank;
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    writeFile(ini, "[base]\nnum=12\nnum=14\n[other]\nnum=3\n[base]\nnum=16\n");
    Tdm dm(bank.programDir());
    Tfrmmain w(dm);
    w.iniload();
    QCOMPARE(w.n, 16);
    QCOMPARE(tk::SizeSetting(bank.programDir()).read(), QStringLiteral("16"));
}

void TestConfig::windowShowsStoredTextAndCount()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("it's 数学"), tktest::numberedQuestions(120));
    writeFile(QDir(bank.programDir()).filePath("config.ini"), "[base]\nnum=abc\n");
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmconfig frmconfig(dm, QStringLiteral("it's 数学"));
    QCOMPARE(edit(&frmconfig)->text(), QStringLiteral("abc"));
    QCOMPARE(countLabel(&frmconfig), QStringLiteral("当前题库总题目: 120"));
    QCOMPARE(frmconfig.windowTitle(), QStringLiteral("参数设置"));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestConfig::missingFileOnOpening()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(7));
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmconfig frmconfig(dm, QStringLiteral("数学"));
    QCOMPARE(edit(&frmconfig)->text(), QStringLiteral("30"));
    QCOMPARE(storedNum(ini), QStringLiteral("30"));
    QCOMPARE(countLabel(&frmconfig), QStringLiteral("当前题库总题目: 7"));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestConfig::unwritableFileOnOpening()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(7));
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    QVERIFY(QDir().mkdir(ini)); // nothing can be written there
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmconfig frmconfig(dm, QStringLiteral("数学"));
    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("Unable to write to %1.").arg(QDir::toNativeSeparators(ini)) });
    QCOMPARE(edit(&frmconfig)->text(), QStringLiteral("30"));
    QCOMPARE(countLabel(&frmconfig), QStringLiteral("当前题库总题目:"));
}

void TestConfig::countFails()
{
    TestBank bank;
    writeFile(QDir(bank.programDir()).filePath("config.ini"), "[base]\nnum=12\n");
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmconfig frmconfig(dm, QStringLiteral("不见了"));
    QCOMPARE(boxes.texts(), QStringList{ "no such table: 不见了." });
    QCOMPARE(edit(&frmconfig)->text(), QStringLiteral("12"));
    QCOMPARE(countLabel(&frmconfig), QStringLiteral("当前题库总题目:"));
}

void TestConfig::closeRefusesNoNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: the window closes
    QTest::addColumn<int>("size");

    QTest::newRow("number") << "15" << "" << 15;
    QTest::newRow("plus and blanks") << "  +15" << "" << 15;
    QTest::newRow("hex") << "x7FFFFFFF" << "" << 2147483647;
    QTest::newRow("letters") << "abc" << "'abc' is not a valid integer value." << 0;
    QTest::newRow("empty") << "" << "'' is not a valid integer value." << 0;
    QTest::newRow("blank after sign") << "- 15" << "'- 15' is not a valid integer value." << 0;
    QTest::newRow("nine hex digits") << "$123456789"
                                     << "'$123456789' is not a valid integer value." << 0;
    QTest::newRow("zero") << "0" << "题目数必须大于 0: '0'" << 0;
    QTest::newRow("negative") << "-3" << "题目数必须大于 0: '-3'" << 0;
    QTest::newRow("all ones hex is -1") << "$FFFFFFFF" << "题目数必须大于 0: '$FFFFFFFF'" << 0;
}

void TestConfig::closeRefusesNoNumber()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, size);
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(7));
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmconfig frmconfig(dm, QStringLiteral("数学"));
    frmconfig.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frmconfig));
    edit(&frmconfig)->setText(text);
    frmconfig.close();
    if (message.isEmpty()) {
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(!frmconfig.isVisible());
        QCOMPARE(frmconfig.size(), std::optional<qint32>(size));
    } else {
        QCOMPARE(boxes.texts(), QStringList{ message });
        QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
        QVERIFY(frmconfig.isVisible());
        QCOMPARE(frmconfig.size(), std::nullopt);
        QCOMPARE(edit(&frmconfig)->text(), text);
    }
}

void TestConfig::saveKeepsTheRestOfTheFile()
{
    TestBank bank;
    bank.addSubject(QStringLiteral("数学"), tktest::numberedQuestions(7));
    const QString ini = QDir(bank.programDir()).filePath("config.ini");
    writeFile(ini, "[base]\nnum=12\nskin=3\n\n[window]\nleft=10\n");
    BoxRecorder boxes;
    Tdm dm(bank.programDir());
    Tfrmconfig frmconfig(dm, QStringLiteral("数学"));
    frmconfig.show();
    edit(&frmconfig)->setText(QStringLiteral(" 题 数 "));
    save(&frmconfig); // stored as typed, then refused on close
    QVERIFY(frmconfig.isVisible());
    QSettings check(ini, QSettings::IniFormat);
    QCOMPARE(check.value("base/num").toString(), QStringLiteral(" 题 数 "));
    QCOMPARE(check.value("base/skin").toString(), QStringLiteral("3"));
    QCOMPARE(check.value("window/left").toString(), QStringLiteral("10"));
    // Read back unchanged by the next opening.
    Tfrmconfig again(dm, QStringLiteral("数学"));
    QCOMPARE(edit(&again)->text(), QStringLiteral(" 题 数 "));
}

void TestConfig::saveAppliesCappedSize()
{
    Client c(20);
    BoxRecorder boxes;
    QCOMPARE(c.w->n, 20);
    tktest::onNextModal([](QWidget *dlg) {
        edit(dlg)->setText(QStringLiteral("50"));
        save(dlg);
    });
    c.w->N3Click();
    QCOMPARE(storedNum(c.ini), QStringLiteral("50"));
    QCOMPARE(c.w->n, 20);

    QString shown;
    tktest::onNextModal([&](QWidget *dlg) {
        shown = edit(dlg)->text();
        edit(dlg)->setText(QStringLiteral("8"));
        save(dlg);
    });
    c.w->N3Click();
    QCOMPARE(shown, QStringLiteral("50"));
    QCOMPARE(c.w->n, 8);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestConfig::saveNoNumberThenNumber()
{
    Client c(20);
    BoxRecorder boxes;
    QString stored;
    bool stayed = false;
    tktest::onNextModal([&](QWidget *dlg) {
        edit(dlg)->setText(QStringLiteral("abc"));
        save(dlg);
        stored = storedNum(c.ini);
        stayed = dlg->isVisible();
        edit(dlg)->setText(QStringLiteral("15"));
        save(dlg);
    });
    c.w->N3Click();
    QCOMPARE(stored, QStringLiteral("abc"));
    QVERIFY(stayed);
    QCOMPARE(boxes.texts(), QStringList{ "'abc' is not a valid integer value." });
    QCOMPARE(storedNum(c.ini), QStringLiteral("15"));
    QCOMPARE(c.w->n, 15);
}

void TestConfig::closedByTheWindowSystem()
{
    Client c(20, "[base]\nnum=12\n");
    BoxRecorder boxes;
    const QByteArray before = readFile(c.ini);
    QCOMPARE(c.w->n, 12);
    tktest::onNextModal([](QWidget *dlg) {
        edit(dlg)->setText(QStringLiteral("15"));
        dlg->close();
    });
    c.w->N3Click();
    QCOMPARE(c.w->n, 15);
    QCOMPARE(readFile(c.ini), before);

    // Esc closes the same way.
    tktest::onNextModal([](QWidget *dlg) {
        edit(dlg)->setText(QStringLiteral("0x10"));
        QTest::keyClick(dlg, Qt::Key_Escape);
    });
    c.w->N3Click();
    QCOMPARE(c.w->n, 16);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestConfig::saveFails()
{
    Client c(20, "[base]\nnum=12\n");
    BoxRecorder boxes;
    QVERIFY(QFile::remove(c.ini));
    QVERIFY(QDir().mkdir(c.ini));
    const QString unable = QStringLiteral("Unable to write to %1.").arg(QDir::toNativeSeparators(c.ini));
    bool stayed = false;
    tktest::onNextModal([&](QWidget *dlg) {
        edit(dlg)->setText(QStringLiteral("5"));
        save(dlg);
        stayed = dlg->isVisible();
        dlg->close();
    });
    c.w->N3Click();
    QVERIFY(stayed);
    // Once on opening, once on saving.
    QCOMPARE(boxes.texts(), (QStringList{ unable, unable }));
    // The close through the window system still applies the typed size.
    QCOMPARE(c.w->n, 5);
}

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
