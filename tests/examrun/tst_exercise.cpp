// The practice exercise on a real bank: the draw of the deck, the layout
// with its shuffled options, marking, next question, peek, clock, sounds,
// restart, the keyboard and the hand-over to the result and leaderboard.

#include "leaderboarddialog.h"
#include "modal.h"
#include "practicedriver.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QUrl>

using tktest::BoxRecorder;
using tktest::PracticeDriver;
using tktest::TestBank;
using tktest::writeFile;

namespace {

// Question i: text "题 i", option X reads "Xi", the correct letter as given.
tktest::Row question(const QString &id, const QString &letter = QStringLiteral("A"))
{
    // Each option carries its column letter and the identifier, "B2" for column B of question 2,
    // so a test can tell from the shown text which column landed in which slot.
    return tktest::Row{ id, QStringLiteral("题 ") + id, letter, "A" + id, "B" + id, "C" + id, "D" + id };
}

QList<tktest::Row> questions(int count)
{
    QList<tktest::Row> rows;
    const QString letters = QStringLiteral("ABCD");
    // i % 4 spreads the correct letters over the columns: question 1 has B, 2 has C, 3 has D and 4
    // has A again.
    for (int i = 1; i <= count; ++i)
        rows << question(QString::number(i), letters.at(i % 4));
    return rows;
}

// A practice client logged in on 数学 of these rows, with the exercise size
// `size`, on the test's clock and with a fixed seed.
std::unique_ptr<PracticeDriver> client(const TestBank &bank, const QList<tktest::Row> &rows,
                                       int size = 30, const QString &student = QStringLiteral("小明"))
{
    bank.addSubject(QStringLiteral("数学"), rows);
    // Written before the login, so that the client picks it up. The size in use may be smaller: 30
    // on five rows gives 5.
    writeFile(QDir(bank.programDir()).filePath("config.ini"),
              QStringLiteral("[base]\nnum=%1\n").arg(size).toUtf8());
    // Callers declare the bank before the client, so the driver returned here is destroyed first
    // and the bank is still there while it shuts down.
    auto c = std::make_unique<PracticeDriver>(bank);
    c->logIn(QStringLiteral("数学"), student);
    return c;
}

} // namespace

class TestExercise : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void cleanup() { tktest::cancelPendingModalActions(); }
    void idleBeforeTheStart();
    void accessibleNames_data();
    void accessibleNames();
    void shownTextsAreSpoken_data();
    void shownTextsAreSpoken();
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
    void closeCommandEndsTheExercise();
    void questionNumberClearOfItsFrame_data();
    void questionNumberClearOfItsFrame();
    void multipleByMouse();
    void multipleByKeys_data();
    void multipleByKeys();
    void twoOptions_data();
    void twoOptions();
};

void TestExercise::idleBeforeTheStart()
{
    TestBank bank;
    auto c = client(bank, questions(5));
    QCOMPARE(c->window().windowTitle(), QStringLiteral("通用选择题练习--答题端"));
    QCOMPARE(c->window().centralWidget()->size(), QSize(835, 517));
    // A title and the close button only, which the window system's close
    // command goes with.
    QCOMPARE(PracticeDriver::captionButtons(&c->window()), Qt::WindowFlags(Qt::WindowCloseButtonHint));
    QVERIFY(c->window().windowFlags() & Qt::WindowTitleHint);
    QCOMPARE(c->startCaption(), QStringLiteral("开  始"));
    for (const char *name : { "Label2", "Label4", "Label8", "txt1", "Label9", "Label21", "Label22",
                              "Label23", "img1", "img2", "AdvOfficeRadioGroup1", "multipleChoices",
                              "multipleHint" }) {
        const QWidget *w = c->control(name);
        QVERIFY2(w && w->isHidden(), name);
    }
    QVERIFY(!c->isClockRunning());
    auto *peek = qobject_cast<QLabel *>(c->control("Label22"));
    auto *tick = qobject_cast<QLabel *>(c->control("img1"));
    auto *cross = qobject_cast<QLabel *>(c->control("img2"));
    QVERIFY(peek && tick && cross);
    QCOMPARE(peek->toolTip(), QStringLiteral("查看答案, 用时会增加 5 秒"));
    QVERIFY(!tick->pixmap().isNull());
    QCOMPARE(tick->pixmap().size(), QSize(70, 64));
    QCOMPARE(cross->pixmap().size(), QSize(64, 64));
}

void TestExercise::accessibleNames_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");

    // Pictures and the answer buttons' frame are named for what they are.
    QTest::newRow("tick") << "img1" << "正确";
    QTest::newRow("cross") << "img2" << "错误";
    QTest::newRow("answer buttons") << "AdvOfficeRadioGroup1" << "选择答案";
    QTest::newRow("多选 boxes") << "multipleChoices" << "选择答案（多选）";
    // Captioned controls are named by their caption.
    QTest::newRow("start") << "spSkinButton1" << "开  始";
    QTest::newRow("next") << "Label21" << "下一题";
    QTest::newRow("peek") << "Label22" << "查看答案";
    QTest::newRow("slot B") << "AdvOfficeRadioGroup1_B" << "B";
    QTest::newRow("box C") << "multipleChoice_C" << "C";
    QTest::newRow("确定") << "confirmChoices" << "确定";
    QTest::newRow("多选 hint") << "multipleHint" << "多选题，选完后按确定";
    QTest::newRow("motto") << "Label13" << "天才就是百分之一的天赋加上百分之九十九的勤奋";
}

void TestExercise::accessibleNames()
{
    // The control is looked up by its object name, which is why the data rows hold names such as
    // Label21 rather than captions.
    QFETCH(QString, control);
    QFETCH(QString, name);
    TestBank bank;
    auto c = client(bank, questions(5));
    QCOMPARE(c->accessibleName(&c->window(), qPrintable(control)), name);
}

void TestExercise::shownTextsAreSpoken_data()
{
    // Here role is the expected accessible description; the name is compared with the text on
    // screen instead, as it changes during the exercise.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("role");

    // Labels that show the exercise are read out by what they show; what
    // they are is their description.
    QTest::newRow("clock") << "Label2" << "用时";
    QTest::newRow("question number") << "Label8" << "题号";
    QTest::newRow("question text") << "txt1" << "题目";
    QTest::newRow("option A") << "Label9" << "选项 A";
    QTest::newRow("option D") << "Label12" << "选项 D";
    QTest::newRow("revealed answer") << "Label23" << "标准答案";
    QTest::newRow("counter") << "Label16" << "题目进度";
    QTest::newRow("student") << "Label17" << "学生姓名";
}

void TestExercise::shownTextsAreSpoken()
{
    QFETCH(QString, control);
    QFETCH(QString, role);
    TestBank bank;
    auto c = client(bank, questions(5));
    // The three steps fill the labels: the start lays out a question, the peek fills the revealed
    // answer, and the tick fills the clock, which is blank until then. A label left empty would
    // fail the first check below.
    c->start();
    c->peek();
    c->tickClock();
    const QString shown = c->spokenText(&c->window(), qPrintable(control), QAccessible::Name);
    QVERIFY2(!shown.isEmpty(), qPrintable(control));
    QVERIFY(shown != role);
    // The window's own texts are collected as the expected values, since the order of the
    // questions and options is drawn at random.
    const QStringList texts = { c->clock(), c->questionNumber(), c->questionText(), c->option(0),
                                c->option(3), c->revealed(), c->counter(), c->studentName() };
    QVERIFY2(texts.contains(shown), qPrintable(shown));
    QCOMPARE(c->spokenText(&c->window(), qPrintable(control), QAccessible::Description), role);
}

void TestExercise::deckFromTheWholeSubject()
{
    TestBank bank;
    auto c = client(bank, questions(500));
    QCOMPARE(c->session().exerciseSize(), 30);
    QSet<QString> seen;
    // One draw misses a given question with a chance of 470/500 = 0.94, and 200 draws in a row
    // miss it with about 4 in a million. So a question never seen points to a draw that covers
    // only part of the subject.
    for (int round = 0; round < 200; ++round) {
        c->start();
        const QStringList &deck = c->session().deck();
        QCOMPARE(deck.size(), 30);
        const QSet<QString> unique(deck.cbegin(), deck.cend());
        // A set drops repeats, so 30 entries here mean that no question occurs twice in the deck.
        QCOMPARE(unique.size(), 30);
        seen.unite(unique);
    }
    QCOMPARE(seen.size(), 500);
    QCOMPARE(c->startCaption(), QStringLiteral("重新开始"));
}

void TestExercise::layoutFollowsTheOptionOrder_data()
{
    // The letter as it stands in the bank, against the column it must be understood as: case and
    // surrounding blanks do not matter, anything else names no column.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("column"); // the column that is correct, "" for none

    QTest::newRow("A") << "A" << "A";
    QTest::newRow("D") << "D" << "D";
    QTest::newRow("lower case") << "c" << "C";
    QTest::newRow("blanks around") << " B " << "B";
    // With no valid letter there is no right answer at all; the client must not fall back to some
    // column or keep the previous question's answer.
    QTest::newRow("no letter") << "E" << "";
    QTest::newRow("empty") << "" << "";
}

void TestExercise::layoutFollowsTheOptionOrder()
{
    QFETCH(QString, stored);
    QFETCH(QString, column);
    // A question with a valid letter first, so that a stale answer would show.
    TestBank bank;
    // A size of 2 puts both questions into each deck, in either order, so question 2 is always
    // reached.
    auto c = client(bank, { question("1", "A"), question("2", stored) }, 2);
    BoxRecorder boxes;
    QSet<QString> orders;
    for (int round = 0; round < 40; ++round) {
        c->start();
        // Question 1 came first, so move on. The choice is needed only because next() does nothing
        // until an answer has been chosen.
        if (c->session().deck().value(0) != QLatin1String("2")) {
            c->choose(0);
            c->next();
        }
        QCOMPARE(c->session().deck().value(c->session().position()), QStringLiteral("2"));
        const QStringList order = c->session().optionOrder();
        QStringList sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the order must give each column exactly once: no option is lost or shown twice.
        QCOMPARE(sorted, (QStringList{ "A", "B", "C", "D" }));
        orders.insert(order.join(QString()));

        // The answer is the letter of the slot, not of the column. With the order C, A, D, B and
        // column A correct, A sits in slot 1, so the answer is "B". If no column matches, it stays
        // empty.
        QString expectedAnswer;
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(c->option(k), order.at(k) + "2");
            if (order.at(k) == column)
                expectedAnswer = QChar(u'A' + k);
        }
        QCOMPARE(c->questionText(), QStringLiteral("题 2"));
        QCOMPARE(c->session().answer(), expectedAnswer);
        c->peek();
        QCOMPARE(c->revealed(), QStringLiteral("标准答案: ") + expectedAnswer);
    }
    // There are 24 possible orders and 40 rounds, so a working shuffle gives well over 10
    // different ones, while a fixed order would give one.
    QVERIFY(orders.size() > 10); // a fresh order every time

    // Marking follows the slot, not the column: only the answer's slot is
    // right. The question is the last one, so each choice completes.
    const int before = c->session().rightCount();
    for (int k = 0; k < 4; ++k)
        c->choose(k);
    QCOMPARE(c->leaderboardsShown().size(), 4);
    QCOMPARE(c->session().rightCount() - before, column.isEmpty() ? 0 : 1);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::markingRightThenWrong()
{
    TestBank bank;
    // Three questions, so that clicks on the first one mark it without completing the exercise.
    auto c = client(bank, questions(5), 3);
    c->start();
    QVERIFY(!c->isNextEnabled());
    c->chooseRight();
    QCOMPARE(c->session().rightCount(), 1);
    QCOMPARE(c->session().wrongCount(), 0);
    QVERIFY(c->isTicked());
    QVERIFY(!c->isCrossed());
    QVERIFY(c->isNextEnabled());

    // A second choice on the same question counts in addition and does not take the first one
    // back; both marks are then visible together.
    c->chooseWrong();
    QCOMPARE(c->session().rightCount(), 1);
    QCOMPARE(c->session().wrongCount(), 1);
    QVERIFY(c->isTicked());
    QVERIFY(c->isCrossed());
    // The cross lies above the tick in their common box.
    QWidget *tick = c->control("img1");
    QWidget *cross = c->control("img2");
    QVERIFY(tick && cross);
    // childAt() gives the topmost visible child at a point in the parent's coordinates, so a point
    // just inside the tick's corner tells which of the two lies above.
    QCOMPARE(tick->parentWidget()->childAt(tick->geometry().topLeft() + QPoint(2, 2)), cross);

    // The button already chosen is marked again on every click.
    c->chooseWrong();
    QCOMPARE(c->session().wrongCount(), 2);
    QCOMPARE(c->checkedSlot(), c->wrongSlot());
}

void TestExercise::nextQuestionAndCounter()
{
    TestBank bank;
    auto c = client(bank, questions(40), 30);
    c->start();
    QCOMPARE(c->counter(), QStringLiteral("1 / 30"));
    QCOMPARE(c->questionNumber(), QStringLiteral("1"));
    // The session's position counts from 0 and the display from 1. q is the position each pass
    // moves to, from 1 up to 29, the last of 30 questions.
    for (int q = 1; q < 30; ++q) {
        c->next(); // disabled before a choice: nothing happens
        QCOMPARE(c->session().position(), q - 1);
        c->chooseWrong();
        c->next();
        QCOMPARE(c->session().position(), q);
        // -1 means that no button is checked: the new question must not inherit the previous
        // choice.
        QCOMPARE(c->checkedSlot(), -1);
        QVERIFY(!c->isNextEnabled());
        QVERIFY(!c->isTicked());
        QVERIFY(!c->isCrossed());
        QVERIFY(!c->isRevealShown());
        QCOMPARE(c->questionText(), QStringLiteral("题 ") + c->session().deck().value(q));
    }
    QCOMPARE(c->counter(), QStringLiteral("30 / 30"));
    QCOMPARE(c->questionNumber(), QStringLiteral("30"));
    // Each of the 29 passes marks one wrong answer; question 30 is shown but not answered.
    QCOMPARE(c->session().wrongCount(), 29);
}

void TestExercise::peeksAddFiveSecondsEach()
{
    TestBank bank;
    auto c = client(bank, questions(5), 3);
    // Ticks are milliseconds. `now` has to be set before start(), which takes it as the start
    // tick.
    c->now = 50000;
    c->start();
    QCOMPARE(c->session().startTick(), 50000u);
    c->now += 2000;
    c->tickClock();
    QCOMPARE(c->clock(), QStringLiteral("00:00:02"));
    // The peeks below are real mouse clicks, so the window has to be shown first.
    QVERIFY(c->show());
    for (int i = 0; i < 3; ++i)
        c->peek(PracticeDriver::By::Mouse);
    QVERIFY(c->isRevealShown());
    QCOMPARE(c->revealed(), QStringLiteral("标准答案: ") + c->session().answer());
    // The penalty is kept by moving the start back rather than in a counter of its own: 50000 - 3
    // * 5000 = 35000. At 52000 the next tick then shows 17 seconds.
    QCOMPARE(c->session().startTick(), 35000u);
    c->tickClock();
    QCOMPARE(c->clock(), QStringLiteral("00:00:17"));
}

void TestExercise::clock_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 1000u << 1000u << "00:00:00";
    // 59,999 ms have passed. The clock shows full seconds only, so this is still 59 and not
    // rounded up to a minute.
    QTest::newRow("59 s") << 1000u << 60999u << "00:00:59";
    QTest::newRow("3599 s") << 0u << 3599000u << "00:59:59";
    QTest::newRow("86399 s") << 5u << 86399005u << "23:59:59";
    // The display has no days: after 24 hours it begins at zero again.
    QTest::newRow("86400 s") << 5u << 86400005u << "00:00:00";
    // Unsigned 32-bit subtraction gives the right distance across the wrap: 0x00001000 -
    // 0xFFFFF000 = 0x2000 = 8192 ms, shown as 8 seconds.
    QTest::newRow("tick wrapped past 2^32") << 0xFFFFF000u << 0x00001000u << "00:00:08";
    // 0x1000 - 0xFA0 = 4096 - 4000 = 96 ms, which is less than a full second.
    QTest::newRow("peek across the wrap") << 0x00000FA0u << 0x00001000u << "00:00:00";
}

void TestExercise::clock()
{
    QFETCH(quint32, start);
    QFETCH(quint32, now);
    QFETCH(QString, text);
    TestBank bank;
    auto c = client(bank, questions(3), 3);
    c->now = start;
    c->start();
    QVERIFY(c->isClockRunning());
    QCOMPARE(c->clockInterval(), 1000);
    QCOMPARE(c->clock(), QString()); // before the first tick
    // Moved only after start(), so the difference between the two values is the time that has
    // passed.
    c->now = now;
    c->tickClock();
    QCOMPARE(c->clock(), text);
}

void TestExercise::restartMidExercise()
{
    TestBank bank;
    auto c = client(bank, questions(50), 10);
    c->now = 0;
    c->start();
    const QStringList firstDeck = c->session().deck();
    c->chooseRight();
    c->next();
    c->chooseWrong();
    c->now = 42000;
    c->tickClock();
    QCOMPARE(c->session().position(), 1);

    c->now = 100000;
    c->start();
    // The lists are compared with their order. Ten questions drawn from 50 practically never
    // repeat in the same sequence, so equal decks would mean that no new draw took place.
    QVERIFY(c->session().deck() != firstDeck);
    QCOMPARE(c->session().deck().size(), 10);
    QCOMPARE(c->session().position(), 0);
    QCOMPARE(c->session().rightCount(), 0);
    QCOMPARE(c->session().wrongCount(), 0);
    QCOMPARE(c->checkedSlot(), -1);
    QVERIFY(!c->isNextEnabled());
    QVERIFY(!c->isCrossed());
    QCOMPARE(c->counter(), QStringLiteral("1 / 10"));
    QCOMPARE(c->clock(), QStringLiteral("00:00:42")); // until the next tick
    c->tickClock();
    // The restart took 100000 as its start tick and `now` has not moved since, so the first tick
    // shows zero and nothing of the earlier 42 seconds.
    QCOMPARE(c->clock(), QStringLiteral("00:00:00"));
    QVERIFY(c->isClockRunning());
}

void TestExercise::sizeOneCompletesAtOnce()
{
    TestBank bank;
    // The blanks and the tab around the name must be trimmed, while the inner blank and the quotes
    // stay. The quotes also have to get through the insert into the list table unharmed.
    auto c = client(bank, questions(8), 1, QStringLiteral("  王 '五'\t"));
    BoxRecorder boxes;
    c->now = 0;
    c->start();
    c->now = 3500;
    c->tickClock();
    c->chooseWrong();

    QCOMPARE(c->leaderboardsShown().size(), 1);
    const tk::Attempt &seen = c->leaderboardsShown().first().attempt;
    QCOMPARE(seen.name, QStringLiteral("王 '五'"));
    // 3500 ms are cut to 3 full seconds. The time stored is the text on the clock, so it has to be
    // ticked before the last choice.
    QCOMPARE(seen.time, QStringLiteral("00:00:03"));
    QCOMPARE(seen.right, 0);
    QCOMPARE(seen.wrong, 1);
    QVERIFY(!c->isClockRunning());
    QVERIFY(!c->isNextEnabled()); // nothing follows the last question
    // The client lets go of the bank before the test looks into it directly.
    c->releaseBank();
    QCOMPARE(bank.rows("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM list"),
             (QList<QStringList>{ { "王 '五'", "1", "0", "1", "00:00:03" } }));
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::completionStoresAndShowsTheBoard()
{
    TestBank bank;
    auto c = client(bank, questions(8), 3);
    BoxRecorder boxes;
    c->now = 0;
    c->start();
    c->chooseRight();
    c->next();
    c->chooseWrong();
    c->chooseRight();
    c->next();
    QCOMPARE(c->leaderboardsShown().size(), 0);
    c->now = 754000;
    c->tickClock();
    c->chooseRight();
    QCOMPARE(c->leaderboardsShown().size(), 1);
    QCOMPARE(c->leaderboardsShown().last().attempt.right, 3);
    QCOMPARE(c->leaderboardsShown().last().attempt.wrong, 1);
    QCOMPARE(c->leaderboardsShown().last().attempt.time, QStringLiteral("00:12:34"));

    // Another click on the last question completes again with the counts as
    // they then stand; the clock stays stopped.
    c->now = 900000;
    c->chooseWrong();
    QCOMPARE(c->leaderboardsShown().size(), 2);
    QCOMPARE(c->leaderboardsShown().last().attempt.wrong, 2);
    QCOMPARE(c->clock(), QStringLiteral("00:12:34"));
    // The last question and its marking stay on screen.
    QVERIFY(c->isQuestionShown());
    QVERIFY(c->isCrossed());
    c->releaseBank();
    QCOMPARE(bank.rows("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM list"),
             (QList<QStringList>{ { "小明", "3", "3", "1", "00:12:34" },
                                  { "小明", "3", "3", "2", "00:12:34" } }));
    QVERIFY(boxes.boxes.isEmpty());

    // A failed insert: the numbers and why, no board (none can be read),
    // the clock stays stopped.
    bank.exec("DROP TABLE list");
    c->chooseRight();
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("本次练习的成绩没有保存。\n原因：no such table: list\n\n"
                                                        "小明：完成题目 3，对 4，错 2，用时 00:12:34\n\n"
                                                        "排行榜也不能读取：no such table: list\n"
                                                        "本次错题可在“练习 → 查看本次错题”中查看。") });
    QCOMPARE(c->leaderboardsShown().size(), 2);
    QVERIFY(!c->isClockRunning());
    QCOMPARE(c->session().rightCount(), 4);
}

void TestExercise::restartAfterCompletion()
{
    TestBank bank;
    auto c = client(bank, questions(4), 1);
    BoxRecorder boxes;
    c->start();
    // With one question any choice completes, so it does not matter whether slot 0 is the right
    // one; the sum of both counts below allows for either.
    c->choose(0);
    QCOMPARE(c->leaderboardsShown().size(), 1);
    QVERIFY(!c->isClockRunning());
    c->now += 60000;
    c->start();
    QVERIFY(c->isClockRunning());
    // The new start tick is the moved time: the pause between the two exercises does not count.
    QCOMPARE(c->session().startTick(), c->now);
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), 0);
    QCOMPARE(c->checkedSlot(), -1);
    QVERIFY(!c->isNextEnabled());
}

void TestExercise::repeatedIdentifiers()
{
    // Five rows but only two identifiers: the deck holds each once.
    TestBank bank;
    auto c = client(bank, { question("1", "A"), question("1", "A"), question("2", "B"), question("2", "B"),
                            question("2", "B") });
    BoxRecorder boxes;
    // The size is capped by the number of rows, so it is 5, while the deck can hold only the two
    // different identifiers. From here on, the deck's size counts and not the exercise size.
    QCOMPARE(c->session().questionCount(), 5);
    QCOMPARE(c->session().exerciseSize(), 5);
    c->start();
    QStringList deck = c->session().deck();
    std::sort(deck.begin(), deck.end());
    QCOMPARE(deck, (QStringList{ "1", "2" }));
    QCOMPARE(c->counter(), QStringLiteral("1 / 2"));
    c->chooseRight();
    c->next();
    QCOMPARE(c->counter(), QStringLiteral("2 / 2"));
    c->chooseRight();
    QCOMPARE(c->leaderboardsShown().size(), 1);
    c->releaseBank();
    // The stored quantity is 2 as well. Had completion waited for the fifth question, no row would
    // be here.
    QCOMPARE(bank.rows("SELECT 完成数量, 对题, 错题 FROM list"),
             (QList<QStringList>{ { "2", "2", "0" } }));
}

void TestExercise::sizeChangedDuringAnExercise()
{
    // The running exercise keeps the size it was drawn with.
    TestBank bank;
    auto c = client(bank, questions(20), 3);
    BoxRecorder boxes;
    c->start();
    // Closing the window applies the 10 to the session at once, but the deck already drawn keeps
    // its three questions.
    c->openSettings([&] {
        c->typeSize(QStringLiteral("10"));
        c->closeSettings();
    });
    QCOMPARE(c->session().exerciseSize(), 10);
    QCOMPARE(c->session().deck().size(), 3);
    // Two steps lead from the first to the third and last question.
    for (int q = 0; q < 2; ++q) {
        c->choose(0);
        c->next();
    }
    QCOMPARE(c->counter(), QStringLiteral("3 / 3"));
    c->choose(0);
    QCOMPARE(c->leaderboardsShown().size(), 1);
    c->next(); // never past the deck
    QCOMPARE(c->session().position(), 2);

    // Lowered below the question on screen: the exercise still runs to the
    // end of its deck, and the next start uses the new size.
    c->start();
    QCOMPARE(c->session().deck().size(), 10);
    c->choose(0);
    c->next();
    c->openSettings([&] {
        c->typeSize(QStringLiteral("1"));
        c->closeSettings();
    });
    QCOMPARE(c->session().exerciseSize(), 1);
    // The exercise stands at position 1, and eight more steps bring it to position 9, question 10
    // of 10.
    for (int q = 1; q < 9; ++q) {
        c->choose(0);
        c->next();
    }
    // Still the one board of the first exercise: the size of 1 set meanwhile must not make a
    // choice in the middle of the deck complete it.
    QCOMPARE(c->leaderboardsShown().size(), 1);
    QCOMPARE(c->counter(), QStringLiteral("10 / 10"));
    c->choose(0);
    QCOMPARE(c->leaderboardsShown().size(), 2);
    c->start();
    QCOMPARE(c->session().deck().size(), 1);
}

void TestExercise::nothingToAsk()
{
    TestBank bank;
    // The subject exists but has no rows, so the size of 30 is capped to 0. The start then has to
    // tell this case from a size that was set too low, which has a different message below.
    auto c = client(bank, {});
    BoxRecorder boxes;
    QCOMPARE(c->session().exerciseSize(), 0);
    c->start();
    QCOMPARE(boxes.texts(), QStringList{ "当前题库没有题目, 无法开始练习!" });
    // A plain message, not an error box: an empty subject is an ordinary state.
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
    QVERIFY(!c->isClockRunning());
    QVERIFY(!c->isQuestionShown());
    QVERIFY(!c->areChoicesShown());
    QCOMPARE(c->startCaption(), QStringLiteral("开  始"));
    QVERIFY(c->session().deck().isEmpty());

    // A size below 1 on a subject with questions starts nothing either.
    TestBank bank2;
    auto d = client(bank2, questions(3));
    boxes.clear();
    // Set directly on the session, since the settings window refuses to close on 0. The start
    // needs its own check for it.
    d->session().setExerciseSize(0);
    d->start();
    QCOMPARE(boxes.texts(), QStringList{ "练习题目数必须大于 0, 请在 设置 → 参数 中修改!" });
    QVERIFY(!d->isClockRunning());
    QVERIFY(!d->isQuestionShown());
}

void TestExercise::questionRemovedMeanwhile()
{
    TestBank bank;
    auto c = client(bank, { question("1", "B"), question("2", "C") }, 2);
    BoxRecorder boxes;
    c->start();
    // The deck holds identifiers only and a question is read when it comes up, so a question can
    // vanish between the draw and its turn.
    const QString next = c->session().deck().value(1);
    c->chooseRight();
    QCOMPARE(c->session().rightCount(), 1);
    // The authoring tool removes the next question meanwhile.
    c->releaseBank();
    // The identifiers here are plain digits, so they can stand in the statement without quotes.
    bank.exec("DELETE FROM 数学 WHERE 标识=" + next);
    c->next();
    // The exercise still moves on. The missing question keeps its place in the deck and is shown
    // blank, with no trace of the text or answer before it.
    QCOMPARE(c->session().position(), 1);
    QCOMPARE(c->questionText(), QString());
    QCOMPARE(c->option(0), QString());
    QCOMPARE(c->session().answer(), QString());
    QCOMPARE(c->counter(), QStringLiteral("2 / 2"));
    c->peek();
    // Only the fixed part of the text, as there is no answer to reveal.
    QCOMPARE(c->revealed(), QStringLiteral("标准答案: "));
    for (int k = 0; k < 4; ++k)
        c->choose(k);
    // With an empty answer no slot can be right: the four clicks add four wrong marks and leave
    // the one right mark alone. Being on the last question, each of them also completes.
    QCOMPARE(c->session().rightCount(), 1);
    QCOMPARE(c->session().wrongCount(), 4);
    QCOMPARE(c->leaderboardsShown().size(), 4);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::keyboard_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // The slot the key must choose, or -1 if the key must do nothing.
    QTest::addColumn<int>("slot");

    QTest::newRow("A") << int(Qt::Key_A) << int(Qt::NoModifier) << 0;
    // Shift and the keypad make no difference to the choice, but Ctrl does, as the last row shows.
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
    TestBank bank;
    auto c = client(bank, questions(6), 3);
    QVERIFY(c->show());

    // Idle: keys choose nothing.
    c->keyOnWindow(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Neither count may move: before the start there is no question for a key to answer.
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), 0);

    c->start();
    // Sent to the radio row, as when a button has the focus.
    c->keyOnChoices(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(c->checkedSlot(), slot);
    // Exactly one mark for one key press. Were the key handled both by the radio row and by the
    // window, the sum would be 2.
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), slot < 0 ? 0 : 1);
    if (slot >= 0)
        QCOMPARE(c->session().rightCount(), slot == c->rightSlot() ? 1 : 0);

    // Enter goes on only once "下一题" is enabled.
    c->keyOnWindow(Qt::Key_Return);
    // A key that chose nothing leaves the next button disabled, so Enter stays on the first
    // question.
    QCOMPARE(c->session().position(), slot < 0 ? 0 : 1);
    c->choose(1);
    c->keyOnWindow(Qt::Key_Enter, Qt::KeypadModifier);
    // One step further than above in both cases. Three questions are enough for this: the choice
    // before it never falls on the last one, so no completion gets in the way.
    QCOMPARE(c->session().position(), slot < 0 ? 1 : 2);
}

void TestExercise::soundFiles()
{
    // Without sound files the marking goes on and no player is made.
    TestBank bank;
    auto c = client(bank, questions(6), 5);
    c->start();
    c->chooseRight();
    c->chooseWrong();
    QCOMPARE(c->session().rightCount(), 1);
    QCOMPARE(c->session().wrongCount(), 1);
    QCOMPARE(c->soundPlayers(), 0);

    // With them, each choice starts its own file: from the program's folder
    // of sounds, not from the data folder (elsewhere in an installed copy).
    QTemporaryDir programFiles;
    const QString wav = programFiles.filePath("wav");
    QVERIFY(QDir().mkdir(wav));
    c->window().setSoundFolder(wav);
    for (const char *name : { "ok.wav", "error.wav" })
        QVERIFY(QFile::copy(QStringLiteral(TK_SOURCE_DIR "/resources/wav/") + name,
                            wav + "/" + name));
    c->chooseRight();
    QObject *ok = c->rightSound();
    QVERIFY(ok);
    QCOMPARE(ok->property("source").toUrl(), QUrl::fromLocalFile(wav + "/ok.wav"));
    QVERIFY(!c->wrongSound());
    c->chooseWrong();
    QObject *error = c->wrongSound();
    QVERIFY(error);
    QCOMPARE(error->property("source").toUrl(), QUrl::fromLocalFile(wav + "/error.wav"));
    QCOMPARE(c->session().rightCount(), 2);
    QCOMPARE(c->session().wrongCount(), 2);

    // A file removed meanwhile is skipped.
    QVERIFY(QFile::remove(wav + "/ok.wav"));
    c->chooseRight();
    QCOMPARE(c->session().rightCount(), 3);
}

void TestExercise::closeCommandEndsTheExercise()
{
    // The window system's close command (Alt+F4, the title bar's menu or
    // its close button) runs the window's close step: the clock stops and
    // the exercise is dropped.
    TestBank bank;
    auto c = client(bank, questions(5), 3);
    BoxRecorder boxes;
    QVERIFY(c->show());
    c->start();
    c->chooseRight();
    QVERIFY(c->isClockRunning());
    c->closeWindow();
    QVERIFY(!c->window().isVisible());
    QVERIFY(!c->isClockRunning());
    QVERIFY(!c->session().hasQuestion());
    QVERIFY(c->session().deck().isEmpty());
    // No question is asked and nothing is reported, although the exercise was in the middle of its
    // deck.
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::questionNumberClearOfItsFrame_data()
{
    // One, two, three and five digits, since the space the number needs grows with its width.
    QTest::addColumn<int>("number");

    QTest::newRow("1") << 1;
    QTest::newRow("30") << 30;
    QTest::newRow("100") << 100;
    QTest::newRow("99999") << 99999;
}

void TestExercise::questionNumberClearOfItsFrame()
{
    QFETCH(int, number);
    TestBank bank;
    // As many questions as the number to be shown, with the size set to match, so the last
    // question of the deck carries that number.
    auto c = client(bank, tktest::numberedQuestions(number), number);
    BoxRecorder boxes;
    QVERIFY(c->show());
    c->start();
    // A long exercise moved on by its rules alone up to the question before;
    // the last step goes through the window.
    for (int position = 0; position + 2 < number; ++position) {
        // Calling the session directly leaves out laying out each question in the window, which
        // matters with 99,999 of them. For 30 the loop makes 28 steps, to position 28, and the
        // step below reaches 29.
        c->session().markChoice(0);
        c->session().next();
    }
    // With a single question the start already shows the right number, and a choice would complete
    // the exercise.
    if (number > 1) {
        c->choose(0);
        c->next();
    }
    QCOMPARE(c->questionNumber(), QString::number(number));
    // The single arg() fills both places, giving "30 / 30" for 30.
    QCOMPARE(c->counter(), QStringLiteral("%1 / %1").arg(number));

    // Reads 第, number, 题 with clear space between them: no ink of the frame
    // beside or under the number.
    const PracticeDriver::NumberInk ink = c->questionNumberInk();
    QCOMPARE(ink.frameText, QStringLiteral("第   题"));
    QVERIFY(!ink.number.columns.isEmpty());
    // The columns are taken as running from left to right, so the first and the last one are the
    // edges of the number's ink.
    const int left = ink.number.columns.first();
    const int right = ink.number.columns.last();
    // The frame's ink is sorted by the number's edges: left of it belongs to 第, right of it to 题,
    // and whatever lies between would run under the digits.
    QList<int> before, under, after;
    for (int x : ink.frame.columns)
        (x < left ? before : x > right ? after : under) << x;
    // Both lists must have entries before the message below is built, as it reads the last column
    // of one and the first of the other.
    QVERIFY(!before.isEmpty());
    QVERIFY(!after.isEmpty());
    const QString where = QStringLiteral("第 ends at x=%1, the number spans %2-%3, 题 starts at %4")
                                  .arg(before.last())
                                  .arg(left)
                                  .arg(right)
                                  .arg(after.first());
    constexpr int clear = 3; // pixels of background at least on either side
    QVERIFY2(under.isEmpty(), qPrintable(where));
    // Both values are inked columns, so a difference greater than 3 leaves at least 3 blank ones:
    // with 第 ending at 10 and the number starting at 14, columns 11 to 13 are free.
    QVERIFY2(left - before.last() > clear, qPrintable(where));
    QVERIFY2(after.first() - right > clear, qPrintable(where));
    // On one line.
    QVERIFY(ink.number.top <= ink.frame.bottom && ink.number.bottom >= ink.frame.top);
    // Every glyph whole, none cut at the edge of its box.
    const QFontMetrics frameMetrics(ink.frameFont);
    const QFontMetrics numberMetrics(ink.numberFont);
    // First and last column both belong to the glyph, hence the + 1: columns 10 to 20 are 11
    // pixels. Two pixels less than the font's own measure are allowed; a glyph cut at its box
    // would fall further short.
    QVERIFY(before.last() - before.first() + 1 >= frameMetrics.tightBoundingRect(QStringLiteral("第")).width() - 2);
    QVERIFY(after.last() - after.first() + 1 >= frameMetrics.tightBoundingRect(QStringLiteral("题")).width() - 2);
    QVERIFY(right - left + 1 >= numberMetrics.tightBoundingRect(ink.numberText).width() - 2);
    // Clear of the question text beside it.
    QVERIFY2(after.last() < ink.questionTextLeft - clear,
             qPrintable(QStringLiteral("题 ends at x=%1, the question text starts at %2")
                                .arg(after.last())
                                .arg(ink.questionTextLeft)));
    QVERIFY(boxes.boxes.isEmpty());
}

namespace {

// The sound files beside the program.
void addSounds(const TestBank &bank)
{
    const QString wav = QDir(bank.programDir()).filePath("wav");
    QVERIFY(QDir().mkpath(wav));
    for (const char *name : { "ok.wav", "error.wav" })
        QVERIFY(QFile::copy(QStringLiteral(TK_SOURCE_DIR "/resources/wav/") + name, wav + "/" + name));
}

} // namespace

void TestExercise::multipleByMouse()
{
    // 多选 through the window with the mouse: the boxes ticked, "确定"
    // clicked. Each marking is one answer, right only for the whole right
    // set, with its picture and sound, and counted once: the result and the
    // leaderboard count markings as they count choices.
    TestBank bank;
    auto c = client(bank, { question("1", "A、C"), question("2", "b d") }, 2);
    addSounds(bank);
    c->window().setSoundFolder(QDir(bank.programDir()).filePath("wav"));
    BoxRecorder boxes;
    QVERIFY(c->show());
    c->now = 0;
    c->start();
    QVERIFY(c->areBoxesShown());
    QVERIFY(!c->areChoicesShown());
    QCOMPARE(c->multipleHint(), QStringLiteral("多选题，选完后按确定"));
    for (int slot = 0; slot < 4; ++slot)
        QVERIFY(c->isSlotShown(slot));
    QCOMPARE(c->tickedSlots(), QString());
    QVERIFY(!c->isConfirmEnabled());
    QVERIFY(!c->isNextEnabled());
    const QString right = c->rightSlots();
    QCOMPARE(right.size(), 2);
    const QString wrong = c->wrongSlots();

    // Nothing is marked until "确定".
    c->tickSlots(wrong);
    QCOMPARE(c->tickedSlots(), wrong);
    QVERIFY(c->isConfirmEnabled());
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), 0);
    QVERIFY(!c->isCrossed());
    c->confirm(PracticeDriver::By::Mouse);
    QCOMPARE(c->session().wrongCount(), 1);
    QCOMPARE(c->session().rightCount(), 0);
    QVERIFY(c->isCrossed());
    QVERIFY(!c->isTicked());
    QVERIFY(c->isNextEnabled());
    QVERIFY(c->wrongSound());
    QVERIFY(!c->rightSound());
    QCOMPARE(c->tickedSlots(), wrong); // the boxes stay as marked

    c->tickSlots(right);
    c->confirm(PracticeDriver::By::Mouse);
    QCOMPARE(c->session().rightCount(), 1);
    QCOMPARE(c->session().wrongCount(), 1);
    QVERIFY(c->isTicked());
    QVERIFY(c->rightSound());
    // The peek names every right slot.
    c->peek(PracticeDriver::By::Mouse);
    QCOMPARE(c->revealed(), QStringLiteral("标准答案: ") + right);

    // Every box unticked: "确定" marks nothing.
    c->tickSlots(QString());
    QVERIFY(!c->isConfirmEnabled());
    c->confirm(PracticeDriver::By::Mouse);
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), 2);

    // The next question starts with no box ticked.
    c->next(PracticeDriver::By::Mouse);
    QCOMPARE(c->session().position(), 1);
    QCOMPARE(c->tickedSlots(), QString());
    QVERIFY(!c->isConfirmEnabled());
    QVERIFY(!c->isTicked());
    QVERIFY(!c->isCrossed());
    QVERIFY(!c->isRevealShown());
    QVERIFY(c->areBoxesShown());

    // The whole right set on the last question completes the exercise.
    c->now = 83000;
    c->tickClock();
    c->tickSlots(c->rightSlots());
    QCOMPARE(c->leaderboardsShown().size(), 0);
    c->confirm(PracticeDriver::By::Mouse);
    QCOMPARE(c->leaderboardsShown().size(), 1);
    QCOMPARE(c->leaderboardsShown().last().attempt.right, 2);
    QCOMPARE(c->leaderboardsShown().last().attempt.wrong, 1);
    QVERIFY(!c->isClockRunning());
    c->releaseBank();
    QCOMPARE(bank.rows("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM list"),
             (QList<QStringList>{ { "小明", "2", "2", "1", "00:01:28" } })); // the peek's 5 s
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::multipleByKeys_data()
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

void TestExercise::multipleByKeys()
{
    // The keys of the answer slots tick and untick the boxes; Enter marks
    // what is ticked, and once it is marked as it stands, goes on.
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, slot);
    TestBank bank;
    auto c = client(bank, { question("1", "AC"), question("2", "B,D") }, 2);
    BoxRecorder boxes;
    QVERIFY(c->show());
    c->start();
    const QString ticked = slot < 0 ? QString() : QString(QChar(u'A' + slot));
    // Sent to the boxes, as when one has the focus.
    c->keyOnBoxes(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(c->tickedSlots(), ticked);
    QCOMPARE(c->isConfirmEnabled(), slot >= 0);
    c->keyOnWindow(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(c->tickedSlots(), QString());
    c->keyOnWindow(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(c->tickedSlots(), ticked);
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), 0);

    // Enter: marks the box ticked (one slot: wrong); nothing ticked, nothing.
    c->keyOnWindow(Qt::Key_Return);
    QCOMPARE(c->session().wrongCount(), slot < 0 ? 0 : 1);
    QCOMPARE(c->isCrossed(), slot >= 0);
    QCOMPARE(c->session().position(), 0);
    // Marked as it stands: Enter goes on.
    c->keyOnWindow(Qt::Key_Return);
    QCOMPARE(c->session().position(), slot < 0 ? 0 : 1);
    if (slot < 0)
        return;

    // The right set by keys, marked by Enter on the keypad: the exercise
    // is complete.
    for (const QChar letter : c->rightSlots())
        c->keyOnWindow(Qt::Key(Qt::Key_A + letter.unicode() - u'A'));
    QCOMPARE(c->tickedSlots(), c->rightSlots());
    c->keyOnWindow(Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(c->session().rightCount(), 1);
    QVERIFY(c->isTicked());
    QCOMPARE(c->leaderboardsShown().size(), 1);
    // A change and Enter mark again; marked as it stands, Enter goes nowhere.
    c->keyOnWindow(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    c->keyOnWindow(Qt::Key_Return);
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), 3);
    QCOMPARE(c->leaderboardsShown().size(), 2);
    c->keyOnWindow(Qt::Key_Return);
    QCOMPARE(c->session().rightCount() + c->session().wrongCount(), 3);
    QCOMPARE(c->session().position(), 1);
    QVERIFY(boxes.boxes.isEmpty());
}

void TestExercise::twoOptions_data()
{
    QTest::addColumn<tktest::Row>("row");
    QTest::addColumn<bool>("multiple");

    QTest::newRow("判断") << tktest::Row{ "1", "地球是圆的。", "B", "错", "对", "", "" } << false;
    QTest::newRow("two options") << tktest::Row{ "1", "选哪个?", "A", "这个", "那个", " ", "" } << false;
    QTest::newRow("多选 of two") << tktest::Row{ "1", "都对?", "AB", "甲", "乙", "", "" } << true;
}

void TestExercise::twoOptions()
{
    // Only A and B are shown: C and D neither show nor take a key, and the
    // row of answers is as narrow as its two, where the four stood. The
    // question of four options after it shows all four again.
    QFETCH(tktest::Row, row);
    QFETCH(bool, multiple);
    TestBank bank;
    auto c = client(bank, { row, question("2", "C") }, 2);
    BoxRecorder boxes;
    QVERIFY(c->show());
    const char *const frame = multiple ? "multipleChoices" : "AdvOfficeRadioGroup1";
    const QRect four = c->geometryOf(frame);
    c->start();
    for (int q = 0; q < 2; ++q) {
        const bool two = c->session().deck().at(q) == QLatin1String("1");
        QCOMPARE(c->session().optionCount(), two ? 2 : 4);
        for (int slot = 0; slot < 4; ++slot)
            QCOMPARE(c->isSlotShown(slot), !two || slot < 2);
        if (!two) {
            QVERIFY(c->areChoicesShown());
            QCOMPARE(c->geometryOf("AdvOfficeRadioGroup1"), QRect(300, 288, 260, 52));
            c->chooseRight();
            c->next();
            continue;
        }
        QCOMPARE(multiple ? c->areBoxesShown() : c->areChoicesShown(), true);
        const QRect narrow = c->geometryOf(frame);
        QVERIFY2(narrow.width() < four.width() && qAbs(narrow.center().x() - four.center().x()) <= 1,
                 qPrintable(QStringLiteral("%1 wide at %2").arg(narrow.width()).arg(narrow.left())));
        QCOMPARE(QSet<QString>({ c->option(0), c->option(1) }), QSet<QString>({ row.at(3), row.at(4) }));
        QCOMPARE(c->option(2), QString());
        QCOMPARE(c->option(3), QString());
        // C, D, 3 and 4 choose nothing.
        const int right = c->session().rightCount();
        const int counted = right + c->session().wrongCount();
        for (const Qt::Key key : { Qt::Key_C, Qt::Key_D, Qt::Key_3, Qt::Key_4 })
            c->keyOnWindow(key);
        QCOMPARE(c->session().rightCount() + c->session().wrongCount(), counted);
        QCOMPARE(c->checkedSlot(), -1);
        QCOMPARE(c->tickedSlots(), QString());
        // A and B do.
        c->keyOnWindow(Qt::Key_A);
        c->keyOnWindow(Qt::Key_B);
        if (multiple) {
            QCOMPARE(c->tickedSlots(), QStringLiteral("AB"));
            c->keyOnWindow(Qt::Key_Return);
        }
        QCOMPARE(c->session().rightCount() + c->session().wrongCount(), counted + (multiple ? 1 : 2));
        QCOMPARE(c->session().rightCount(), right + 1);
        c->next();
    }
    QCOMPARE(c->leaderboardsShown().size(), multiple || c->session().deck().at(1) != QLatin1String("1") ? 1 : 2);
    QVERIFY(boxes.boxes.isEmpty());
}

// Supplies main() for this test program; the .moc include below brings in the generated code of
// the Q_OBJECT class defined here.
QTEST_MAIN(TestExercise)
#include "tst_exercise.moc"
