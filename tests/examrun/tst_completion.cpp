// Finishing an exercise in the real main window: the result row it stores,
// the leaderboard it opens, and what a failing insert leaves behind.

#include "datam.h"
#include "examrunmain.h"
#include "modal.h"
#include "pxb.h"
#include "sizesetting.h"
#include "testbank.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using tktest::BankPeer;
using tktest::BoxRecorder;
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

// What the leaderboard showed while it was open.
struct Seen
{
    bool shown = false;
    QString name;
    QString tm;
    int d = -1;
    int e = -1;
    int currentRow = -1;
    QStringList currentCells;
    bool clockRunning = true;
};

// A program folder with one subject, the exercise size set, and a main
// window logged in and ready to start, on a clock the test moves.
class Client
{
public:
    Client(int size, const QString &student, bool olderResult = false)
    {
        bank.addSubject(QStringLiteral("数学"), questions(3));
        if (olderResult)
            bank.addResult(QStringLiteral("旧"), 5, 5, 0, QStringLiteral("00:01:00"));
        tk::SizeSetting(bank.programDir()).write(QString::number(size));
        dm = std::make_unique<Tdm>(bank.programDir());
        w = std::make_unique<Tfrmmain>(*dm);
        w->tick = [this] { return now; };
        w->setRandomSeed(7);
        tktest::onNextModal([student](QWidget *login) {
            login->findChild<QComboBox *>(QStringLiteral("cbb1"))->setEditText(QStringLiteral("数学"));
            login->findChild<QComboBox *>(QStringLiteral("cbb2"))->setEditText(student);
            login->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        });
        w->FormCreate();
        w->show();
    }

    QTimer *clock() const { return w->findChild<QTimer *>(QStringLiteral("tmr1")); }
    QString label(const char *name) const
    {
        return w->findChild<QLabel *>(QString::fromLatin1(name))->text();
    }

    void start() { w->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click(); }

    // The clock moves on and ticks once.
    void elapse(quint32 ms)
    {
        now += ms;
        w->tmr1Timer();
    }

    // Clicks the button of the right answer, or one of a wrong one.
    void choose(bool right)
    {
        const QString answer = w->exercise().answer;
        QString letter = answer;
        if (!right)
            letter = answer == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A");
        w->findChild<QRadioButton *>(QStringLiteral("AdvOfficeRadioGroup1_") + letter)->click();
    }

    void next() { w->Label21Click(); }

    // The next leaderboard is read and closed through its button.
    void expectLeaderboard(Seen &seen)
    {
        QTimer *timer = clock();
        tktest::onNextModal([&seen, timer](QWidget *modal) {
            auto *board = qobject_cast<Tfrmcjpxb *>(modal);
            if (!board) {
                modal->close();
                return;
            }
            seen.shown = true;
            seen.name = board->name;
            seen.tm = board->tm;
            seen.d = board->d;
            seen.e = board->e;
            seen.clockRunning = timer->isActive();
            auto *grid = board->findChild<QTableWidget *>(QStringLiteral("AdvStringGrid1"));
            seen.currentRow = grid->currentRow();
            for (int c = 0; c < grid->columnCount(); ++c)
                seen.currentCells << grid->item(grid->currentRow(), c)->text();
            board->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        });
    }

    QList<QStringList> stored()
    {
        dm->con1.close();
        return bank.rows(QStringLiteral("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM list"));
    }

    TestBank bank;
    BoxRecorder boxes;
    quint32 now = 4000000000u; // close to the wrap of the tick
    std::unique_ptr<Tdm> dm;
    std::unique_ptr<Tfrmmain> w;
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
    QCOMPARE(c.w->n, size);
    c.start();
    QVERIFY(c.clock()->isActive());

    const int right = int(choices.count(true));
    const int wrong = int(choices.count(false));
    Seen seen;
    for (int i = 0; i < choices.size(); ++i) {
        if (i == choices.size() - 1) {
            if (elapsedMs)
                c.elapse(elapsedMs);
            c.expectLeaderboard(seen);
        }
        c.choose(choices.at(i));
        if (i < choices.size() - 1) {
            QVERIFY(!seen.shown);
            c.next();
        }
    }

    QVERIFY(seen.shown);
    QVERIFY(!seen.clockRunning);
    QCOMPARE(seen.name, student);
    QCOMPARE(seen.tm, clock);
    QCOMPARE(seen.d, right);
    QCOMPARE(seen.e, wrong);
    // The attempt is the only result: first row, selected.
    QCOMPARE(seen.currentRow, 1);
    QCOMPARE(seen.currentCells, (QStringList{ "1", student, QString::number(size), clock,
                                              QString::number(right), QString::number(wrong) }));

    // The window stays as it was, the clock stopped on the final time.
    QVERIFY(!c.clock()->isActive());
    QCOMPARE(c.label("Label2"), clock);
    QCOMPARE(c.label("Label16"), QStringLiteral("%1 / %1").arg(size));
    QVERIFY(c.w->findChildren<Tfrmcjpxb *>().isEmpty());
    QCOMPARE(c.boxes.texts(), QStringList());

    QCOMPARE(c.stored(), (QList<QStringList>{ { student, QString::number(size), QString::number(right),
                                                QString::number(wrong), clock } }));
}

void TestCompletion::secondChoiceOnTheLastQuestion()
{
    Client c(2, QStringLiteral("学生甲"));
    c.start();
    c.choose(true);
    c.next();
    c.elapse(30000);
    Seen first;
    c.expectLeaderboard(first);
    c.choose(true);
    QVERIFY(first.shown);
    QCOMPARE(first.currentCells, (QStringList{ "1", "学生甲", "2", "00:00:30", "2", "0" }));

    // Another pick on the last question completes again with the counters
    // as they now stand; the clock stays where it stopped.
    c.now += 10000;
    Seen second;
    c.expectLeaderboard(second);
    c.choose(false);
    QVERIFY(second.shown);
    QCOMPARE(second.d, 2);
    QCOMPARE(second.e, 1);
    QCOMPARE(second.tm, QStringLiteral("00:00:30"));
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
    QTest::addColumn<QString>("message");

    QTest::newRow("another program has read the bank") << true << "database is locked.";
    QTest::newRow("no results table") << false << "no such table: list.";
}

void TestCompletion::failingInsert()
{
    QFETCH(bool, peerHoldsLock);
    QFETCH(QString, message);

    Client c(2, QStringLiteral("学生甲"), /*olderResult=*/true);
    c.start();
    c.choose(true);
    c.next();
    c.elapse(42000);

    std::unique_ptr<BankPeer> peer;
    if (peerHoldsLock) {
        peer = std::make_unique<BankPeer>(c.bank.dbPath());
        const QString reply = peer->command(QStringLiteral("read SELECT * FROM list"));
        QVERIFY2(reply.startsWith("ok 1 "), qPrintable(reply));
    } else {
        c.dm->fdqry1.execSQL(QStringLiteral("DROP TABLE list"));
    }

    // Should a leaderboard open after all, it is noted and closed.
    bool leaderboardOpened = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto *board = qobject_cast<Tfrmcjpxb *>(QApplication::activeModalWidget())) {
            leaderboardOpened = true;
            board->close();
        }
    });
    watch.start(5);

    const QString counterBefore = c.label("Label16");
    c.choose(false);
    QTest::qWait(50);
    watch.stop();

    QCOMPARE(c.boxes.texts(), QStringList{ message });
    QCOMPARE(c.boxes.boxes.first().kind, tk::Box::Error);
    QVERIFY(!leaderboardOpened);
    QVERIFY(c.w->findChildren<Tfrmcjpxb *>().isEmpty());
    QVERIFY(!c.clock()->isActive());
    // The window as it was: the last question marked, the final time shown.
    QCOMPARE(c.label("Label2"), QStringLiteral("00:00:42"));
    QCOMPARE(c.label("Label16"), counterBefore);
    QCOMPARE(c.w->exercise().rightnum, 1);
    QCOMPARE(c.w->exercise().wrongnum, 1);
    QVERIFY(c.w->findChild<QLabel *>(QStringLiteral("img2"))->isVisible());

    if (peer)
        peer->quit();
    c.dm->con1.close();
    if (peerHoldsLock) {
        QCOMPARE(c.bank.rows(QStringLiteral("SELECT 姓名 FROM list")), QList<QStringList>{ { "旧" } });
    } else {
        QCOMPARE(c.bank.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'list'")),
                 QList<QStringList>());
    }
}

QTEST_MAIN(TestCompletion)
#include "tst_completion.moc"
