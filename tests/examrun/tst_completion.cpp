// Finishing an exercise in the real main window: the result row it stores,
// the leaderboard it opens, and how an exercise whose result cannot be
// stored ends all the same.

#include "leaderboarddialog.h"
#include "nothrow.h"
#include "practice/mistakebook.h"
#include "practicedriver.h"
#include "settings/sizesetting.h"
#include "testbank.h"

#include <QTest>

using tktest::BankPeer;
using tktest::BoxRecorder;
using tktest::PracticeDriver;
using tktest::TestBank;

namespace {

QList<tktest::Row> questions(int count)
{
    QList<tktest::Row> rows;
    for (int i = 1; i <= count; ++i)
        rows << tktest::Row{ QString::number(i), QStringLiteral("题 %1").arg(i), "A",
                             QStringLiteral("对%1").arg(i), "b", "c", "d" };
    return rows;
}

// A program folder with one subject and the exercise size set, a practice
// window logged in, shown and ready to start, on a clock the test moves,
// and a recorder for every box.
struct Client
{
    Client(int size, const QString &student, bool olderResult = false)
    {
        bank.addSubject(QStringLiteral("数学"), questions(3));
        if (olderResult)
            bank.addResult(QStringLiteral("旧"), 5, 5, 0, QStringLiteral("00:01:00"));
        tktest::writeFile(QDir(bank.programDir()).filePath("config.ini"),
                          QStringLiteral("[base]\nnum=%1\n").arg(size).toUtf8());
        driver = std::make_unique<PracticeDriver>(bank);
        driver->now = 4000000000u; // close to the wrap of the tick
        driver->session().setRandomSeed(7);
        driver->logIn(QStringLiteral("数学"), student);
        driver->show();
    }

    // Chooses the right answer, or a wrong one.
    void choose(bool right)
    {
        if (right)
            driver->chooseRight();
        else
            driver->chooseWrong();
    }

    QList<QStringList> stored()
    {
        driver->releaseBank();
        return bank.rows(QStringLiteral("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM list"));
    }

    TestBank bank;
    BoxRecorder boxes;
    std::unique_ptr<PracticeDriver> driver;
};

} // namespace

class TestCompletion : public QObject
{
    Q_OBJECT

private slots:
    void completionStoresAndShows_data();
    void completionStoresAndShows();
    void secondChoiceOnTheLastQuestion();
    void failingInsert_data();
    void failingInsert();
};

void TestCompletion::completionStoresAndShows_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("student");
    QTest::addColumn<QList<bool>>("choices");
    QTest::addColumn<quint32>("elapsedMs");
    QTest::addColumn<QString>("clock");

    QTest::newRow("one question, right") << 1 << "学生甲" << "学生甲" << QList<bool>{ true }
                                         << 65400u << "00:01:05";
    QTest::newRow("two questions, one wrong") << 2 << "学生甲" << "学生甲"
                                              << QList<bool>{ false, true } << 3723000u << "01:02:03";
    QTest::newRow("quote and surrounding blanks") << 2 << "  O'Brien \t" << "O'Brien"
                                                  << QList<bool>{ true, true } << 9000u << "00:00:09";
    // Finished before the first tick: the clock label is still empty.
    QTest::newRow("within the first second") << 1 << "乙" << "乙" << QList<bool>{ false } << 0u << "";
}

void TestCompletion::completionStoresAndShows()
{
    QFETCH(int, size);
    QFETCH(QString, typed);
    QFETCH(QString, student);
    QFETCH(QList<bool>, choices);
    QFETCH(quint32, elapsedMs);
    QFETCH(QString, clock);

    Client c(size, typed);
    PracticeDriver &d = *c.driver;
    QCOMPARE(d.session().exerciseSize(), size);
    d.start();
    QVERIFY(d.isClockRunning());

    const int right = int(choices.count(true));
    const int wrong = int(choices.count(false));
    for (int i = 0; i < choices.size(); ++i) {
        if (i == choices.size() - 1 && elapsedMs)
            d.elapse(elapsedMs);
        c.choose(choices.at(i));
        if (i < choices.size() - 1) {
            QVERIFY(d.leaderboardsShown().isEmpty());
            d.next();
        }
    }

    QCOMPARE(d.leaderboardsShown().size(), 1);
    const PracticeDriver::BoardShown &seen = d.leaderboardsShown().first();
    QVERIFY(!seen.clockRunning);
    QCOMPARE(seen.attempt.name, student);
    QCOMPARE(seen.attempt.time, clock);
    QCOMPARE(seen.attempt.right, right);
    QCOMPARE(seen.attempt.wrong, wrong);
    // The attempt is the only result: first row, selected.
    QCOMPARE(seen.currentRow, 1);
    QCOMPARE(seen.currentCells, (QStringList{ "1", student, QString::number(size), clock,
                                              QString::number(right), QString::number(wrong) }));

    // The window stays as it was, the clock stopped on the final time.
    QVERIFY(!d.isClockRunning());
    QCOMPARE(d.clock(), clock);
    QCOMPARE(d.counter(), QStringLiteral("%1 / %1").arg(size));
    QVERIFY(d.window().findChildren<LeaderboardDialog *>().isEmpty());
    QCOMPARE(c.boxes.texts(), QStringList());

    QCOMPARE(c.stored(), (QList<QStringList>{ { student, QString::number(size), QString::number(right),
                                                QString::number(wrong), clock } }));
}

void TestCompletion::secondChoiceOnTheLastQuestion()
{
    Client c(2, QStringLiteral("学生甲"));
    PracticeDriver &d = *c.driver;
    d.start();
    c.choose(true);
    d.next();
    d.elapse(30000);
    c.choose(true);
    QCOMPARE(d.leaderboardsShown().size(), 1);
    QCOMPARE(d.leaderboardsShown().at(0).currentCells,
             (QStringList{ "1", "学生甲", "2", "00:00:30", "2", "0" }));

    // Another pick on the last question completes again with the counters
    // as they now stand; the clock stays where it stopped.
    d.now += 10000;
    c.choose(false);
    QCOMPARE(d.leaderboardsShown().size(), 2);
    const PracticeDriver::BoardShown &second = d.leaderboardsShown().at(1);
    QCOMPARE(second.attempt.right, 2);
    QCOMPARE(second.attempt.wrong, 1);
    QCOMPARE(second.attempt.time, QStringLiteral("00:00:30"));
    // Ranked by wrong answers: the new row comes second and is selected.
    QCOMPARE(second.currentRow, 2);
    QCOMPARE(second.currentCells, (QStringList{ "2", "学生甲", "2", "00:00:30", "2", "1" }));

    QCOMPARE(c.boxes.texts(), QStringList());
    QCOMPARE(c.stored(), (QList<QStringList>{ { "学生甲", "2", "2", "0", "00:00:30" },
                                              { "学生甲", "2", "2", "1", "00:00:30" } }));
}

void TestCompletion::failingInsert_data()
{
    QTest::addColumn<bool>("peerHoldsLock");
    QTest::addColumn<QString>("why");
    QTest::addColumn<bool>("boardRead");

    // The other program has read the bank: it cannot be written, but read.
    QTest::newRow("another program has read the bank") << true << "database is locked" << true;
    QTest::newRow("no results table") << false << "no such table: list" << false;
}

void TestCompletion::failingInsert()
{
    QFETCH(bool, peerHoldsLock);
    QFETCH(QString, why);
    QFETCH(bool, boardRead);

    Client c(2, QStringLiteral("学生甲"), /*olderResult=*/true);
    PracticeDriver &d = *c.driver;
    // A stored result of the very numbers this attempt will have: not its
    // own, so the board must not select it.
    d.releaseBank();
    c.bank.addResult(QStringLiteral("学生甲"), 2, 1, 1, QStringLiteral("00:00:42"));
    tk::MistakeBook book(c.bank.programDir());
    d.start();
    c.choose(true);
    d.next();
    d.elapse(42000);

    std::unique_ptr<BankPeer> peer;
    if (peerHoldsLock) {
        peer = std::make_unique<BankPeer>(c.bank.dbPath());
        const QString reply = peer->command(QStringLiteral("read SELECT * FROM list"));
        QVERIFY2(reply.startsWith("ok 2 "), qPrintable(reply));
    } else {
        d.releaseBank();
        c.bank.exec(QStringLiteral("DROP TABLE list"));
    }

    // The exercise ends all the same: its numbers and why they were not
    // stored, once; the board of the stored results without it, when it can
    // be read (nothing selected: no row is the attempt's).
    QStringList reviewFromBoard;
    d.onLeaderboard = [&](LeaderboardDialog *board) {
        d.reviewFromLeaderboard(board, [&] { reviewFromBoard = d.reviewLines(); });
    };
    const QString counterBefore = d.counter();
    c.choose(false);
    QTest::qWait(50);

    QString summary = QStringLiteral("本次练习的成绩没有保存。\n原因：%1\n\n"
                                     "学生甲：完成题目 2，对 1，错 1，用时 00:00:42\n\n")
                              .arg(why);
    summary += boardRead ? QStringLiteral("排行榜中是已保存的成绩，没有本次练习。\n")
                         : QStringLiteral("排行榜也不能读取：%1\n").arg(why);
    summary += QStringLiteral("本次错题可在“练习 → 查看本次错题”中查看。");
    QCOMPARE(c.boxes.texts(), QStringList{ summary });
    QCOMPARE(c.boxes.boxes.first().kind, tk::Box::Message);
    QCOMPARE(d.leaderboardsShown().size(), boardRead ? 1 : 0);
    if (boardRead) {
        QCOMPARE(d.leaderboardsShown().first().currentRow, -1);
        QCOMPARE(d.leaderboardsShown().first().attempt.wrong, 1);
        QVERIFY(!d.leaderboardsShown().first().clockRunning);
    }
    QVERIFY(d.window().findChildren<LeaderboardDialog *>().isEmpty());
    QVERIFY(!d.isClockRunning());
    // The window as after any exercise: the last question marked, the final
    // time shown, the review of its mistakes there (also from the board).
    QCOMPARE(d.clock(), QStringLiteral("00:00:42"));
    QCOMPARE(d.counter(), counterBefore);
    QCOMPARE(d.session().rightCount(), 1);
    QCOMPARE(d.session().wrongCount(), 1);
    QVERIFY(d.isCrossed());
    QVERIFY(d.isReviewEnabled());
    QStringList review;
    QString reviewSummary;
    QVERIFY(d.openReview([&] {
        reviewSummary = d.reviewSummary();
        review = d.reviewLines();
    }));
    QCOMPARE(reviewSummary, QStringLiteral("本次练习共 2 题, 其中 1 题答错或查看了答案:"));
    QCOMPARE(review.value(0), QStringLiteral("第 2 题"));
    if (boardRead)
        QCOMPARE(reviewFromBoard, review);
    // The mistake book learned of it.
    TK_VERIFY_NO_THROW(QCOMPARE(book.entries(QStringLiteral("数学"), QStringLiteral("学生甲")).size(), 1));

    // And the next exercise starts from its first question.
    d.start();
    QVERIFY(d.isClockRunning());
    QCOMPARE(d.counter(), QStringLiteral("1 / 2"));
    QVERIFY(!d.isReviewEnabled());
    QCOMPARE(c.boxes.texts(), QStringList{ summary });

    if (peer)
        peer->quit();
    d.releaseBank();
    if (peerHoldsLock) {
        QCOMPARE(c.bank.rows(QStringLiteral("SELECT 姓名 FROM list")), (QList<QStringList>{ { "旧" }, { "学生甲" } }));
    } else {
        QCOMPARE(c.bank.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'list'")),
                 QList<QStringList>());
    }
}

QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
