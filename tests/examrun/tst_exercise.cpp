// The practice exercise on a real bank: the draw of the deck, the layout
// with its shuffled options, marking, next question, peek, clock, sounds,
// restart, the keyboard and the hand-over to the result and leaderboard.

#include "datam.h"
#include "examrunmain.h"
#include "modal.h"
#include "pxb.h"
#include "testbank.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSoundEffect>
#include <QTest>
#include <QTimer>
#include <QUrl>

using tktest::BoxRecorder;
using tktest::TestBank;
using tktest::readFile;
using tktest::writeFile;

namespace {

// Question i: text "题 i", option X reads "Xi", the correct letter as given.
tktest::Row question(const QString &id, const QString &letter = QStringLiteral("A"))
{
    return tktest::Row{ id, QStringLiteral("题 ") + id, letter, "A" + id, "B" + id, "C" + id, "D" + id };
}

QList<tktest::Row> questions(int count)
{
    QList<tktest::Row> rows;
    const QString letters = QStringLiteral("ABCD");
    for (int i = 1; i <= count; ++i)
        rows << question(QString::number(i), letters.at(i % 4));
    return rows;
}

// A logged-in main window with the exercise size `size`, a settable tick and
// a fixed seed.
struct Client
{
    explicit Client(const QList<tktest::Row> &rows, int size = 30,
                    const QString &student = QStringLiteral("小明"))
    {
        bank.addSubject(QStringLiteral("数学"), rows);
        writeFile(QDir(bank.programDir()).filePath("config.ini"),
                  QStringLiteral("[base]\nnum=%1\n").arg(size).toUtf8());
        dm = std::make_unique<Tdm>(bank.programDir());
        w = std::make_unique<Tfrmmain>(*dm);
        w->setRandomSeed(77);
        w->tick = [this] { return now; };
        tktest::onNextModal([student](QWidget *login) {
            login->findChild<QComboBox *>("cbb1")->setEditText(QStringLiteral("数学"));
            login->findChild<QComboBox *>("cbb2")->setEditText(student);
            login->findChild<QPushButton *>("spSkinButton1")->click();
        });
        w->FormCreate();
        if (w->terminationRequested())
            qFatal("login failed");
    }

    const Tfrmmain::Exercise &ex() const { return w->exercise(); }
    QLabel *label(const char *name) const
    {
        auto *l = w->findChild<QLabel *>(QString::fromLatin1(name));
        if (!l)
            qFatal("no %s", name);
        return l;
    }
    QString text(const char *name) const { return label(name)->text(); }
    QRadioButton *button(int slot) const
    {
        return w->findChild<QRadioButton *>(QStringLiteral("AdvOfficeRadioGroup1_") + QChar(u'A' + slot));
    }
    QTimer *timer() const { return w->findChild<QTimer *>("tmr1"); }
    void start() { w->findChild<QPushButton *>("spSkinButton1")->click(); }
    int slotOf(const QString &letter) const { return letter.isEmpty() ? -1 : letter.at(0).unicode() - u'A'; }
    int rightSlot() const { return slotOf(ex().answer); }
    int wrongSlot() const { return (rightSlot() + 1) % 4; }
    int checkedSlot() const
    {
        for (int k = 0; k < 4; ++k)
            if (button(k)->isChecked())
                return k;
        return -1;
    }

    TestBank bank;
    quint32 now = 1000;
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<Tfrmmain> w;
};

// What the leaderboard was given, and closes it.
struct BoardSeen
{
    int shown = 0;
    QString name;
    QString tm;
    int d = -1;
    int e = -1;
};

void closeNextBoard(BoardSeen &seen)
{
    tktest::onNextModal([&seen](QWidget *w) {
        if (auto *board = qobject_cast<Tfrmcjpxb *>(w)) {
            ++seen.shown;
            seen.name = board->name;
            seen.tm = board->tm;
            seen.d = board->d;
            seen.e = board->e;
        }
        w->close();
    });
}

} // namespace

class TestExercise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void cleanup() { tktest::cancelPendingModalActions(); }
    void idleBeforeTheStart();
    void deckFromTheWholeSubject();
    void layoutFollowsTheOptionOrder_data();
    void layoutFollowsTheOptionOrder();
    void markingRightThenWrong();
    void nextQuestionAndCounter();
    void peeksAddFiveSecondsEach();
    void clock_data();
    void clock();
    void restartMidExercise();
    void sizeOneCompletesAtOnce();
    void completionStoresAndShowsTheBoard();
    void restartAfterCompletion();
    void repeatedIdentifiers();
    void sizeChangedDuringAnExercise();
    void nothingToAsk();
    void questionRemovedMeanwhile();
    void keyboard_data();
    void keyboard();
    void soundFiles();
};

void TestExercise::idleBeforeTheStart()
{
    Client c(questions(5));
    QCOMPARE(c.w->windowTitle(), QStringLiteral("通用选择题练习--答题端"));
    QCOMPARE(c.w->centralWidget()->size(), QSize(835, 517));
    QCOMPARE(c.w->findChild<QPushButton *>("spSkinButton1")->text(), QStringLiteral("开  始"));
    for (const char *name : { "Label2", "Label4", "Label8", "txt1", "Label9", "Label21", "Label22",
                              "Label23", "img1", "img2" })
        QVERIFY2(c.label(name)->isHidden(), name);
    QVERIFY(c.w->findChild<QWidget *>("AdvOfficeRadioGroup1")->isHidden());
    QVERIFY(!c.timer()->isActive());
    QCOMPARE(c.label("Label22")->toolTip(), QStringLiteral("查看答案, 用时会增加 5 秒"));
    QVERIFY(!c.label("img1")->pixmap().isNull());
    QCOMPARE(c.label("img1")->pixmap().size(), QSize(70, 64));
    QCOMPARE(c.label("img2")->pixmap().size(), QSize(64, 64));
}

void TestExercise::deckFromTheWholeSubject()
{
    Client c(questions(500));
    QCOMPARE(c.w->n, 30);
    QSet<QString> seen;
    for (int round = 0; round < 200; ++round) {
        c.start();
        const QStringList &deck = c.ex().deck;
        QCOMPARE(deck.size(), 30);
        const QSet<QString> unique(deck.cbegin(), deck.cend());
        QCOMPARE(unique.size(), 30);
        seen.unite(unique);
    }
    QCOMPARE(seen.size(), 500);
    QCOMPARE(c.w->findChild<QPushButton *>("spSkinButton1")->text(), QStringLiteral("重新开始"));
}

void TestExercise::layoutFollowsTheOptionOrder_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("column"); // the column that is correct, "" for none

    QTest::newRow("A") << "A" << "A";
    QTest::newRow("D") << "D" << "D";
    QTest::newRow("lower case") << "c" << "C";
    QTest::newRow("blanks around") << " B " << "B";
    QTest::newRow("no letter") << "E" << "";
    QTest::newRow("empty") << "" << "";
}

void TestExercise::layoutFollowsTheOptionOrder()
{
    QFETCH(QString, stored);
    QFETCH(QString, column);
    // A question with a valid letter first, so that a stale answer would show.
    Client c({ question("1", "A"), question("2", stored) }, 2);
    BoxRecorder boxes;
    QSet<QString> orders;
    for (int round = 0; round < 40; ++round) {
        c.start();
        if (c.ex().deck.first() != QLatin1String("2")) {
            c.button(0)->click();
            c.w->Label21Click();
        }
        QCOMPARE(c.ex().deck.at(c.ex().qno), QStringLiteral("2"));
        const QStringList order = c.ex().optorder;
        QStringList sorted = order;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, (QStringList{ "A", "B", "C", "D" }));
        orders.insert(order.join(QString()));

        const char *slotLabels[] = { "Label9", "Label10", "Label11", "Label12" };
        QString expectedAnswer;
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(c.text(slotLabels[k]), order.at(k) + "2");
            if (order.at(k) == column)
                expectedAnswer = QChar(u'A' + k);
        }
        QCOMPARE(c.text("txt1"), QStringLiteral("题 2"));
        QCOMPARE(c.ex().answer, expectedAnswer);
        c.w->Label22Click();
        QCOMPARE(c.text("Label23"), QStringLiteral("标准答案: ") + expectedAnswer);
    }
    QVERIFY(orders.size() > 10); // a fresh order every time

    // Marking follows the slot, not the column: only the answer's slot is
    // right. The question is the last one, so each choice completes.
    const int before = c.ex().rightnum;
    BoardSeen seen;
    for (int k = 0; k < 4; ++k) {
        closeNextBoard(seen);
        c.button(k)->click();
    }
    QCOMPARE(seen.shown, 4);
    QCOMPARE(c.ex().rightnum - before, column.isEmpty() ? 0 : 1);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::markingRightThenWrong()
{
    Client c(questions(5), 3);
    c.start();
    QVERIFY(!c.label("Label21")->isEnabled());
    c.button(c.rightSlot())->click();
    QCOMPARE(c.ex().rightnum, 1);
    QCOMPARE(c.ex().wrongnum, 0);
    QVERIFY(!c.label("img1")->isHidden());
    QVERIFY(c.label("img2")->isHidden());
    QVERIFY(c.label("Label21")->isEnabled());

    c.button(c.wrongSlot())->click();
    QCOMPARE(c.ex().rightnum, 1);
    QCOMPARE(c.ex().wrongnum, 1);
    QVERIFY(!c.label("img1")->isHidden());
    QVERIFY(!c.label("img2")->isHidden());
    // The cross lies above the tick in their common box.
    QWidget *area = c.label("img1")->parentWidget();
    QCOMPARE(area->childAt(c.label("img1")->geometry().topLeft() + QPoint(2, 2)), c.label("img2"));

    // The button already chosen is marked again on every click.
    c.button(c.wrongSlot())->click();
    QCOMPARE(c.ex().wrongnum, 2);
    QCOMPARE(c.checkedSlot(), c.wrongSlot());
}

void TestExercise::nextQuestionAndCounter()
{
    Client c(questions(40), 30);
    c.start();
    QCOMPARE(c.text("Label16"), QStringLiteral("1 / 30"));
    QCOMPARE(c.text("Label8"), QStringLiteral("1"));
    for (int q = 1; q < 30; ++q) {
        c.w->Label21Click(); // disabled before a choice: nothing happens
        QCOMPARE(c.ex().qno, q - 1);
        c.button(c.wrongSlot())->click();
        c.w->Label21Click();
        QCOMPARE(c.ex().qno, q);
        QCOMPARE(c.checkedSlot(), -1);
        QVERIFY(!c.label("Label21")->isEnabled());
        QVERIFY(c.label("img1")->isHidden());
        QVERIFY(c.label("img2")->isHidden());
        QVERIFY(c.label("Label23")->isHidden());
        QCOMPARE(c.text("txt1"), QStringLiteral("题 ") + c.ex().deck.at(q));
    }
    QCOMPARE(c.text("Label16"), QStringLiteral("30 / 30"));
    QCOMPARE(c.text("Label8"), QStringLiteral("30"));
    QCOMPARE(c.ex().wrongnum, 29);
}

void TestExercise::peeksAddFiveSecondsEach()
{
    Client c(questions(5), 3);
    c.now = 50000;
    c.start();
    QCOMPARE(c.ex().starttick, 50000u);
    c.now += 2000;
    c.w->tmr1Timer();
    QCOMPARE(c.text("Label2"), QStringLiteral("00:00:02"));
    c.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.w.get()));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(c.label("Label22"), Qt::LeftButton);
    QVERIFY(c.label("Label23")->isVisible());
    QCOMPARE(c.text("Label23"), QStringLiteral("标准答案: ") + c.ex().answer);
    QCOMPARE(c.ex().starttick, 35000u);
    c.w->tmr1Timer();
    QCOMPARE(c.text("Label2"), QStringLiteral("00:00:17"));
}

void TestExercise::clock_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 1000u << 1000u << "00:00:00";
    QTest::newRow("59 s") << 1000u << 60999u << "00:00:59";
    QTest::newRow("3599 s") << 0u << 3599000u << "00:59:59";
    QTest::newRow("86399 s") << 5u << 86399005u << "23:59:59";
    QTest::newRow("86400 s") << 5u << 86400005u << "00:00:00";
    QTest::newRow("tick wrapped past 2^32") << 0xFFFFF000u << 0x00001000u << "00:00:08";
    QTest::newRow("peek across the wrap") << 0x00000FA0u << 0x00001000u << "00:00:00";
}

void TestExercise::clock()
{
    QFETCH(quint32, start);
    QFETCH(quint32, now);
    QFETCH(QString, text);
    Client c(questions(3), 3);
    c.now = start;
    c.start();
    QVERIFY(c.timer()->isActive());
    QCOMPARE(c.timer()->interval(), 1000);
    QCOMPARE(c.text("Label2"), QString()); // before the first tick
    c.now = now;
    c.w->tmr1Timer();
    QCOMPARE(c.text("Label2"), text);
}

void TestExercise::restartMidExercise()
{
    Client c(questions(50), 10);
    c.now = 0;
    c.start();
    const QStringList firstDeck = c.ex().deck;
    c.button(c.rightSlot())->click();
    c.w->Label21Click();
    c.button(c.wrongSlot())->click();
    c.now = 42000;
    c.w->tmr1Timer();
    QCOMPARE(c.ex().qno, 1);

    c.now = 100000;
    c.start();
    QVERIFY(c.ex().deck != firstDeck);
    QCOMPARE(c.ex().deck.size(), 10);
    QCOMPARE(c.ex().qno, 0);
    QCOMPARE(c.ex().rightnum, 0);
    QCOMPARE(c.ex().wrongnum, 0);
    QCOMPARE(c.checkedSlot(), -1);
    QVERIFY(!c.label("Label21")->isEnabled());
    QVERIFY(c.label("img2")->isHidden());
    QCOMPARE(c.text("Label16"), QStringLiteral("1 / 10"));
    QCOMPARE(c.text("Label2"), QStringLiteral("00:00:42")); // until the next tick
    c.w->tmr1Timer();
    QCOMPARE(c.text("Label2"), QStringLiteral("00:00:00"));
    QVERIFY(c.timer()->isActive());
}

void TestExercise::sizeOneCompletesAtOnce()
{
    Client c(questions(8), 1, QStringLiteral("  王 '五'\t"));
    BoxRecorder boxes;
    BoardSeen seen;
    c.now = 0;
    c.start();
    c.now = 3500;
    c.w->tmr1Timer();
    closeNextBoard(seen);
    c.button(c.wrongSlot())->click();

    QCOMPARE(seen.shown, 1);
    QCOMPARE(seen.name, QStringLiteral("王 '五'"));
    QCOMPARE(seen.tm, QStringLiteral("00:00:03"));
    QCOMPARE(seen.d, 0);
    QCOMPARE(seen.e, 1);
    QVERIFY(!c.timer()->isActive());
    QVERIFY(!c.label("Label21")->isEnabled()); // nothing follows the last question
    c.dm->con1.close();
    QCOMPARE(c.bank.rows("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM list"),
             (QList<QStringList>{ { "王 '五'", "1", "0", "1", "00:00:03" } }));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::completionStoresAndShowsTheBoard()
{
    Client c(questions(8), 3);
    BoxRecorder boxes;
    BoardSeen seen;
    c.now = 0;
    c.start();
    c.button(c.rightSlot())->click();
    c.w->Label21Click();
    c.button(c.wrongSlot())->click();
    c.button(c.rightSlot())->click();
    c.w->Label21Click();
    QCOMPARE(seen.shown, 0);
    c.now = 754000;
    c.w->tmr1Timer();
    closeNextBoard(seen);
    c.button(c.rightSlot())->click();
    QCOMPARE(seen.shown, 1);
    QCOMPARE(seen.d, 3);
    QCOMPARE(seen.e, 1);
    QCOMPARE(seen.tm, QStringLiteral("00:12:34"));

    // Another click on the last question completes again with the counts as
    // they then stand; the clock stays stopped.
    c.now = 900000;
    closeNextBoard(seen);
    c.button(c.wrongSlot())->click();
    QCOMPARE(seen.shown, 2);
    QCOMPARE(seen.e, 2);
    QCOMPARE(c.text("Label2"), QStringLiteral("00:12:34"));
    // The last question and its marking stay on screen.
    QVERIFY(!c.label("txt1")->isHidden());
    QVERIFY(!c.label("img2")->isHidden());
    c.dm->con1.close();
    QCOMPARE(c.bank.rows("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM list"),
             (QList<QStringList>{ { "小明", "3", "3", "1", "00:12:34" },
                                  { "小明", "3", "3", "2", "00:12:34" } }));
    QVERIFY(boxes.boxes.isEmpty());

    // A failed insert: the error, no board, the clock stays stopped.
    c.bank.exec("DROP TABLE list");
    c.button(c.rightSlot())->click();
    QCOMPARE(boxes.texts(), QStringList{ "no such table: list." });
    QCOMPARE(seen.shown, 2);
    QVERIFY(!c.timer()->isActive());
    QCOMPARE(c.ex().rightnum, 4);
}

void TestExercise::restartAfterCompletion()
{
    Client c(questions(4), 1);
    BoxRecorder boxes;
    BoardSeen seen;
    c.start();
    closeNextBoard(seen);
    c.button(0)->click();
    QVERIFY(!c.timer()->isActive());
    c.now += 60000;
    c.start();
    QVERIFY(c.timer()->isActive());
    QCOMPARE(c.ex().starttick, c.now);
    QCOMPARE(c.ex().rightnum + c.ex().wrongnum, 0);
    QCOMPARE(c.checkedSlot(), -1);
    QVERIFY(!c.label("Label21")->isEnabled());
}

void TestExercise::repeatedIdentifiers()
{
    // Five rows but only two identifiers: the deck holds each once.
    Client c({ question("1", "A"), question("1", "A"), question("2", "B"), question("2", "B"),
               question("2", "B") });
    BoxRecorder boxes;
    BoardSeen seen;
    QCOMPARE(c.ex().total, 5);
    QCOMPARE(c.w->n, 5);
    c.start();
    QStringList deck = c.ex().deck;
    std::sort(deck.begin(), deck.end());
    QCOMPARE(deck, (QStringList{ "1", "2" }));
    QCOMPARE(c.text("Label16"), QStringLiteral("1 / 2"));
    c.button(c.rightSlot())->click();
    c.w->Label21Click();
    QCOMPARE(c.text("Label16"), QStringLiteral("2 / 2"));
    closeNextBoard(seen);
    c.button(c.rightSlot())->click();
    QCOMPARE(seen.shown, 1);
    c.dm->con1.close();
    QCOMPARE(c.bank.rows("SELECT 完成数量, 对题, 错题 FROM list"),
             (QList<QStringList>{ { "2", "2", "0" } }));
}

void TestExercise::sizeChangedDuringAnExercise()
{
    // The running exercise keeps the size it was drawn with.
    Client c(questions(20), 3);
    BoxRecorder boxes;
    BoardSeen seen;
    c.start();
    tktest::onNextModal([](QWidget *dlg) {
        dlg->findChild<QLineEdit *>("Edit1")->setText("10");
        dlg->close();
    });
    c.w->N3Click();
    QCOMPARE(c.w->n, 10);
    QCOMPARE(c.ex().deck.size(), 3);
    for (int q = 0; q < 2; ++q) {
        c.button(0)->click();
        c.w->Label21Click();
    }
    QCOMPARE(c.text("Label16"), QStringLiteral("3 / 3"));
    closeNextBoard(seen);
    c.button(0)->click();
    QCOMPARE(seen.shown, 1);
    c.w->Label21Click(); // never past the deck
    QCOMPARE(c.ex().qno, 2);

    // Lowered below the question on screen: the exercise still runs to the
    // end of its deck, and the next start uses the new size.
    c.start();
    QCOMPARE(c.ex().deck.size(), 10);
    c.button(0)->click();
    c.w->Label21Click();
    tktest::onNextModal([](QWidget *dlg) {
        dlg->findChild<QLineEdit *>("Edit1")->setText("1");
        dlg->close();
    });
    c.w->N3Click();
    QCOMPARE(c.w->n, 1);
    for (int q = 1; q < 9; ++q) {
        c.button(0)->click();
        c.w->Label21Click();
    }
    QCOMPARE(seen.shown, 1);
    QCOMPARE(c.text("Label16"), QStringLiteral("10 / 10"));
    closeNextBoard(seen);
    c.button(0)->click();
    QCOMPARE(seen.shown, 2);
    c.start();
    QCOMPARE(c.ex().deck.size(), 1);
}

void TestExercise::nothingToAsk()
{
    Client c({});
    BoxRecorder boxes;
    QCOMPARE(c.w->n, 0);
    c.start();
    QCOMPARE(boxes.texts(), QStringList{ "当前题库没有题目, 无法开始练习!" });
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
    QVERIFY(!c.timer()->isActive());
    QVERIFY(c.label("txt1")->isHidden());
    QVERIFY(c.w->findChild<QWidget *>("AdvOfficeRadioGroup1")->isHidden());
    QCOMPARE(c.w->findChild<QPushButton *>("spSkinButton1")->text(), QStringLiteral("开  始"));
    QVERIFY(c.ex().deck.isEmpty());

    // A size below 1 on a subject with questions starts nothing either.
    Client d(questions(3));
    boxes.clear();
    d.w->n = 0;
    d.start();
    QCOMPARE(boxes.texts(), QStringList{ "练习题目数必须大于 0, 请在 设置 → 参数 中修改!" });
    QVERIFY(!d.timer()->isActive());
    QVERIFY(d.label("txt1")->isHidden());
}

void TestExercise::questionRemovedMeanwhile()
{
    Client c({ question("1", "B"), question("2", "C") }, 2);
    BoxRecorder boxes;
    c.start();
    const QString next = c.ex().deck.at(1);
    c.button(c.rightSlot())->click();
    QCOMPARE(c.ex().rightnum, 1);
    // The authoring tool removes the next question meanwhile.
    c.dm->con1.close();
    c.bank.exec("DELETE FROM 数学 WHERE 标识=" + next);
    c.w->Label21Click();
    QCOMPARE(c.ex().qno, 1);
    QCOMPARE(c.text("txt1"), QString());
    QCOMPARE(c.text("Label9"), QString());
    QCOMPARE(c.ex().answer, QString());
    QCOMPARE(c.text("Label16"), QStringLiteral("2 / 2"));
    c.w->Label22Click();
    QCOMPARE(c.text("Label23"), QStringLiteral("标准答案: "));
    BoardSeen seen;
    for (int k = 0; k < 4; ++k) {
        closeNextBoard(seen);
        c.button(k)->click();
    }
    QCOMPARE(c.ex().rightnum, 1);
    QCOMPARE(c.ex().wrongnum, 4);
    QCOMPARE(seen.shown, 4);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::keyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("slot");

    QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
    QTest::newRow("shift B") << int(Qt::Key_B) << int(Qt::ShiftModifier) << 1;
    QTest::newRow("C") << int(Qt::Key_C) << int(Qt::NoModifier) << 2;
    QTest::newRow("D") << int(Qt::Key_D) << int(Qt::NoModifier) << 3;
    QTest::newRow("1") << int(Qt::Key_1) << int(Qt::NoModifier) << 0;
    QTest::newRow("2") << int(Qt::Key_2) << int(Qt::NoModifier) << 1;
    QTest::newRow("keypad 3") << int(Qt::Key_3) << int(Qt::KeypadModifier) << 2;
    QTest::newRow("keypad 4") << int(Qt::Key_4) << int(Qt::KeypadModifier) << 3;
    QTest::newRow("E is nothing") << int(Qt::Key_E) << int(Qt::NoModifier) << -1;
    QTest::newRow("5 is nothing") << int(Qt::Key_5) << int(Qt::NoModifier) << -1;
    QTest::newRow("ctrl A is nothing") << int(Qt::Key_A) << int(Qt::ControlModifier) << -1;
}

void TestExercise::keyboard()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, slot);
    Client c(questions(6), 3);
    c.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(c.w.get()));

    // Idle: keys choose nothing.
    QTest::keyClick(c.w.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(c.ex().rightnum + c.ex().wrongnum, 0);

    c.start();
    // Sent to the radio row, as when a button has the focus.
    QTest::keyClick(c.button(0), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(c.checkedSlot(), slot);
    QCOMPARE(c.ex().rightnum + c.ex().wrongnum, slot < 0 ? 0 : 1);
    if (slot >= 0)
        QCOMPARE(c.ex().rightnum, slot == c.rightSlot() ? 1 : 0);

    // Enter goes on only once "下一题" is enabled.
    QTest::keyClick(c.w.get(), Qt::Key_Return);
    QCOMPARE(c.ex().qno, slot < 0 ? 0 : 1);
    c.button(1)->click();
    QTest::keyClick(c.w.get(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(c.ex().qno, slot < 0 ? 1 : 2);
}

void TestExercise::soundFiles()
{
    // Without sound files the marking goes on and no player is made.
    Client c(questions(6), 5);
    c.start();
    c.button(c.rightSlot())->click();
    c.button(c.wrongSlot())->click();
    QCOMPARE(c.ex().rightnum, 1);
    QCOMPARE(c.ex().wrongnum, 1);
    QVERIFY(c.w->findChildren<QSoundEffect *>().isEmpty());

    // With them, each choice starts its own file.
    const QString wav = QDir(c.bank.programDir()).filePath("wav");
    QVERIFY(QDir().mkdir(wav));
    for (const char *name : { "ok.wav", "error.wav" })
        QVERIFY(QFile::copy(QStringLiteral(TK_SOURCE_DIR "/resources/wav/") + name,
                            wav + "/" + name));
    c.button(c.rightSlot())->click();
    auto *ok = c.w->findChild<QSoundEffect *>("okSound");
    QVERIFY(ok);
    QCOMPARE(ok->source(), QUrl::fromLocalFile(wav + "/ok.wav"));
    QVERIFY(!c.w->findChild<QSoundEffect *>("errorSound"));
    c.button(c.wrongSlot())->click();
    auto *error = c.w->findChild<QSoundEffect *>("errorSound");
    QVERIFY(error);
    QCOMPARE(error->source(), QUrl::fromLocalFile(wav + "/error.wav"));
    QCOMPARE(c.ex().rightnum, 2);
    QCOMPARE(c.ex().wrongnum, 2);

    // A file removed meanwhile is skipped.
    QVERIFY(QFile::remove(wav + "/ok.wav"));
    c.button(c.rightSlot())->click();
    QCOMPARE(c.ex().rightnum, 3);
}

QTEST_MAIN(TestExercise)
#include "tst_exercise.moc"
