// The result record and the leaderboard window, on a real bank: what a
// finished exercise stores, how the board ranks and which row it selects,
// and what the user sees when the bank fails.

#include "leaderboarddialog.h"
#include "nothrow.h"
#include "practicedriver.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using tktest::BankPeer;
using tktest::BoxRecorder;
using tktest::PracticeDriver;
using tktest::TestBank;

namespace {

// One stored result: name, size, right, wrong, time.
using Result = tk::ExerciseResult;

// n results that rank below anything with fewer than 3 wrong answers in the
// small ordering and below anything larger than 3 questions in the big one;
// named f1, f2, ... in their own ranking order.
QList<Result> fillers(int n, int size = 3, int wrong = 3)
{
    // All results share size, right and wrong counts, so the time alone orders them: f7 gets
    // 00:00:07. The seconds are padded to two digits, which keeps text order and number order the
    // same; from n = 100 on that would break, since 00:00:100 sorts before 00:00:99 as text. The
    // right count is 0 even when wrong is 0, so the counts need not add up to size.
    QList<Result> out;
    for (int i = 1; i <= n; ++i)
        out << Result{ QStringLiteral("f%1").arg(i), size, 0, wrong,
                       QStringLiteral("00:00:%1").arg(i, 2, 10, QLatin1Char('0')) };
    return out;
}

QStringList fillerNames(int n)
{
    // Has to build the names exactly as fillers() does, because the expected boards are put
    // together from both. A count below the number of fillers stands for the best ones only, the
    // others having dropped off the board.
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("f%1").arg(i);
    return out;
}

tk::Attempt attemptOf(const Result &r)
{
    // The attempt carries no size, and its time comes second instead of last. Both structs are
    // filled by position, so swapping the two orders would put values into the wrong fields.
    return tk::Attempt{ r.name, r.time, r.right, r.wrong };
}

} // namespace

// Lets Result travel through addColumn and QFETCH, and QList<Result> with it. The macro
// specialises a Qt template and therefore has to stand at global scope, outside the unnamed
// namespace above.
Q_DECLARE_METATYPE(Result)

class TestLeaderboard : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test and calls the slot with the same name plus _data
    // first to get its rows. A renamed test loses its rows unless both names change together.
    void storedRow_data();
    void storedRow();
    void ranking_data();
    void ranking();
    void ninthThenTenthResult();
    void gridLooksAndBehaves();
    void closesThroughItsButton_data();
    void closesThroughItsButton();
    void failingLoad_data();
    void failingLoad();
    void failingInsertStoresNothing_data();
    void failingInsertStoresNothing();
};

// ----------------------------------------------------------------- storing

void TestLeaderboard::storedRow_data()
{
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("clock");

    QTest::newRow("plain") << "学生甲" << "学生甲" << "00:12:34";
    // Quotes must come back unchanged, neither doubled nor dropped, which holds only if the name
    // never becomes part of the statement text.
    QTest::newRow("single quote") << "O'Brien" << "O'Brien" << "00:00:07";
    QTest::newRow("only quotes") << "''" << "''" << "00:00:00";
    QTest::newRow("surrounding blanks") << "  学生乙 \t" << "学生乙" << "01:02:03";
    QTest::newRow("inner blank kept") << " Li  Lei " << "Li  Lei" << "23:59:59";
    // U+3000 counts as white space for QString::trimmed(), so this row fails if tk::trimmed is
    // ever replaced by Qt's own trimming.
    QTest::newRow("ideographic blank kept") << u"\u3000丙\u3000"_qs << u"\u3000丙\u3000"_qs << "00:00:01";
    QTest::newRow("statement-like name") << "x','1','1','1','1'); --" << "x','1','1','1','1'); --" << "00:00:02";
}

void TestLeaderboard::storedRow()
{
    QFETCH(QString, typedName);
    QFETCH(QString, storedName);
    QFETCH(QString, clock);

    TestBank bank;
    BoxRecorder boxes;
    PracticeDriver c(bank);
    // The completion step hands over trimmed texts.
    const Result result{ tk::trimmed(typedName), 30, 25, 5, tk::trimmed(clock) };
    // The result is stored before the window is made. The attempt handed to the window only tells
    // which row to select: it has no size, yet the row below shows 30, which can only come from
    // the bank.
    TK_VERIFY_NO_THROW(c.bank().storeResult(result));

    c.newLeaderboard(attemptOf(result)).show();
    // Grid row 0 holds the headings, so results start at row 1 and the grid row equals the rank.
    QCOMPARE(c.gridRow(1), (QStringList{ "1", storedName, "30", clock, "25", "5" }));
    QCOMPARE(c.currentRow(), 1);
    QCOMPARE(c.selectedRows(), QList<int>{ 1 });
    QCOMPARE(boxes.texts(), QStringList());

    c.releaseBank();
    // Exactly one row, the counts stored as numbers.
    const auto rows = bank.rows("SELECT 姓名, 完成数量, 对题, 错题, 完成时间, typeof(完成数量), "
                                "typeof(对题), typeof(错题), typeof(完成时间) FROM list");
    // The integer types matter for ranking: stored as text, "9" would sort after "10" and "100"
    // before "30".
    QCOMPARE(rows, (QList<QStringList>{ { storedName, "30", "25", "5", clock, "integer", "integer",
                                          "integer", "text" } }));
}

// ----------------------------------------------------------------- ranking

void TestLeaderboard::ranking_data()
{
    QTest::addColumn<QList<Result>>("before");
    QTest::addColumn<Result>("attempt");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("current");

    // This pair changes places between the two orderings: 五题 leads on wrong answers (0 against 1),
    // 三十题 leads on size (30 against 5).
    const Result thirty{ "三十题", 30, 29, 1, "00:10:00" };
    const Result five{ "五题", 5, 5, 0, "00:20:00" };

    // Nine or fewer results: wrong answers, then time; the size plays no part.
    QTest::newRow("two results: fewer wrong first")
            << QList<Result>{ thirty } << five << QStringList{ "五题", "三十题" } << 1;
    // 1 + 7 earlier results plus the attempt make 9, the largest count that still uses the small
    // ordering.
    QTest::newRow("nine results: still fewer wrong first")
            << (QList<Result>{ thirty } + fillers(7)) << five
            << (QStringList{ "五题", "三十题" } + fillerNames(7)) << 1;
    QTest::newRow("few: time breaks a tie")
            << QList<Result>{ { "慢", 10, 10, 0, "00:03:00" }, { "快", 10, 10, 0, "00:01:00" } }
            << Result{ "中", 10, 10, 0, "00:02:00" } << QStringList{ "快", "中", "慢" } << 2;
    // Fails if wrong counts are compared as text, where "9" comes after "10". The attempt also has
    // the slower time, so time cannot produce the expected order by accident.
    QTest::newRow("few: 9 wrong above 10 wrong")
            << QList<Result>{ { "十错", 20, 10, 10, "00:01:00" } } << Result{ "九错", 20, 11, 9, "00:09:00" }
            << QStringList{ "九错", "十错" } << 1;
    QTest::newRow("few: identical results, the last is selected")
            << QList<Result>{ { "甲", 10, 9, 1, "00:05:00" }, { "甲", 10, 9, 1, "00:05:00" } }
            << Result{ "甲", 10, 9, 1, "00:05:00" } << QStringList{ "甲", "甲", "甲" } << 3;

    // Ten or more: size first, then wrong answers, time, order of storing.
    QTest::newRow("ten results: size first")
            << (QList<Result>{ thirty } + fillers(8)) << five
            << (QStringList{ "三十题", "五题" } + fillerNames(8)) << 2;
    // 9 + 1 results reach the big ordering. The attempt wins on size alone, in spite of 50 wrong
    // answers and two hours, and only if sizes are compared as numbers.
    QTest::newRow("many: 100 questions above 30")
            << fillers(9, 30, 0) << Result{ "百题", 100, 50, 50, "02:00:00" }
            << (QStringList{ "百题" } + fillerNames(9)) << 1;
    QTest::newRow("many: 30 with 9 wrong above 20 with 0 wrong")
            << (QList<Result>{ { "二十题", 20, 20, 0, "00:01:00" } } + fillers(8))
            << Result{ "三十九错", 30, 21, 9, "00:30:00" }
            << (QStringList{ "三十九错", "二十题" } + fillerNames(8)) << 1;
    // 13 results compete for ten rows: 甲 and f1 to f9 stay, f10 to f12 drop off.
    QTest::newRow("many: only the best ten")
            << fillers(12, 30, 0) << Result{ "甲", 31, 31, 0, "00:59:00" }
            << (QStringList{ "甲" } + fillerNames(9)) << 1;
    // 2 + 8 + 1 results make 11, so f8 drops off. The three equal ones keep their order of
    // storing, which puts the newest on row 3.
    QTest::newRow("many: identical results, the newest is selected")
            << (QList<Result>{ { "甲", 30, 28, 2, "00:05:00" }, { "甲", 30, 28, 2, "00:05:00" } }
                + fillers(8))
            << Result{ "甲", 30, 28, 2, "00:05:00" }
            << (QStringList{ "甲", "甲", "甲" } + fillerNames(7)) << 3;

    // An attempt outside the ten is stored but not shown.
    QTest::newRow("outside the ten: current stays on row 1")
            << fillers(10, 30, 0) << Result{ "乙", 5, 5, 0, "00:00:01" } << fillerNames(10) << 1;
    // The new 乙 is eleventh, behind its older twin on row 10. The twin is selected because an
    // attempt holds only name, time and counts, nothing that tells two equal results apart.
    QTest::newRow("outside the ten: an older identical result is selected")
            << (fillers(9, 30, 0) + QList<Result>{ { "乙", 20, 19, 1, "00:05:00" } })
            << Result{ "乙", 20, 19, 1, "00:05:00" } << (fillerNames(9) + QStringList{ "乙" }) << 10;
    // The older twins fill rows 9 and 10 and the new one is eleventh; of the matching rows on the
    // board, the lowest is selected.
    QTest::newRow("outside the ten: the last of older identical results")
            << (fillers(8, 30, 0) + QList<Result>{ { "乙", 20, 19, 1, "00:05:00" }, { "乙", 20, 19, 1, "00:05:00" } })
            << Result{ "乙", 20, 19, 1, "00:05:00" } << (fillerNames(8) + QStringList{ "乙", "乙" }) << 10;
}

void TestLeaderboard::ranking()
{
    QFETCH(QList<Result>, before);
    QFETCH(Result, attempt);
    QFETCH(QStringList, shown);
    QFETCH(int, current);

    // Earlier results are put straight into the bank; only the attempt goes through storeResult.
    // It comes last, so it is the newest among equal results.
    TestBank bank;
    for (const Result &r : before)
        bank.addResult(r.name, r.size, r.right, r.wrong, r.time);

    BoxRecorder boxes;
    PracticeDriver c(bank);
    TK_VERIFY_NO_THROW(c.bank().storeResult(attempt));

    c.newLeaderboard(attemptOf(attempt)).show();
    QTableWidget *grid = c.grid();
    QVERIFY(grid);
    QCOMPARE(boxes.texts(), QStringList());

    QCOMPARE(c.namesShown(), shown);
    // value(0) gives an empty string for a row that is too short, so a missing row fails the
    // comparison instead of stopping the program.
    for (int r = 1; r <= shown.size(); ++r)
        QCOMPARE(c.gridRow(r).value(0), QString::number(r));
    // Rows no result fills stay empty, position included.
    for (int r = shown.size() + 1; r < grid->rowCount(); ++r)
        QCOMPARE(c.gridRow(r), QStringList(6, QString()));

    QCOMPARE(c.currentRow(), current);
    QCOMPARE(c.currentColumn(), 0);
    QCOMPARE(c.selectedRows(), QList<int>{ current });
    // When no row carries the attempt's name, the selection rests on row 1 with somebody else's
    // result, and comparing its content would fail for the wrong reason.
    if (shown.contains(attempt.name)) {
        QCOMPARE(c.gridRow(current),
                 (QStringList{ QString::number(current), attempt.name, QString::number(attempt.size),
                               attempt.time, QString::number(attempt.right),
                               QString::number(attempt.wrong) }));
    }
}

void TestLeaderboard::ninthThenTenthResult()
{
    // The board of one bank, before and after the result that makes ten.
    TestBank bank;
    // With seven fillers and the result stored next, the bank holds 1 + 7 + 1 = 9 results, one
    // short of the switch to the big ordering.
    const Result thirty{ "三十题", 30, 29, 1, "00:10:00" };
    const Result five{ "五题", 5, 5, 0, "00:20:00" };
    bank.addResult(thirty.name, thirty.size, thirty.right, thirty.wrong, thirty.time);
    for (const Result &r : fillers(7))
        bank.addResult(r.name, r.size, r.right, r.wrong, r.time);

    BoxRecorder boxes;
    PracticeDriver c(bank);
    TK_VERIFY_NO_THROW(c.bank().storeResult(five));
    c.newLeaderboard(attemptOf(five)).show();
    QCOMPARE(c.namesShown(), QStringList({ "五题", "三十题" }) + fillerNames(7));
    QCOMPARE(c.currentRow(), 1);

    // Ties with the fillers on size 3 and 3 wrong, and its 8 seconds come just after f7's 7, so it
    // lands on row 10. Its only effect on the rows above is the change of ordering, which swaps
    // the first two.
    const Result tenth{ "第十", 3, 0, 3, "00:00:08" };
    TK_VERIFY_NO_THROW(c.bank().storeResult(tenth));
    c.newLeaderboard(attemptOf(tenth)).show();
    QCOMPARE(c.namesShown(), QStringList({ "三十题", "五题" }) + fillerNames(7) + QStringList{ "第十" });
    QCOMPARE(c.currentRow(), 10);
    QCOMPARE(boxes.texts(), QStringList());
}

// ----------------------------------------------------------------- the window

void TestLeaderboard::gridLooksAndBehaves()
{
    TestBank bank;
    bank.addResult("甲", 30, 30, 0, "00:05:00");
    bank.addResult("乙", 30, 29, 1, "00:06:00");
    BoxRecorder boxes;
    PracticeDriver c(bank);
    LeaderboardDialog &board = c.newLeaderboard({ "乙", "00:06:00", 29, 1 });
    board.show();
    // Scroll bar visibility and viewport positions mean something only once the window is laid out
    // and on screen, so the geometry checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    QTableWidget *grid = c.grid();
    QVERIFY(grid);

    QCOMPARE(board.windowTitle(), QStringLiteral("成绩排行榜"));
    QCOMPARE(board.windowFlags() & Qt::WindowMinMaxButtonsHint, Qt::WindowFlags());
    QCOMPARE(PracticeDriver::captionButtons(&board), Qt::WindowFlags(Qt::WindowCloseButtonHint));
    QVERIFY(board.windowFlags() & Qt::WindowTitleHint);
    QCOMPARE(board.minimumSize(), board.maximumSize());
    QCOMPARE(c.accessibleName(&board, "AdvStringGrid1"), QStringLiteral("成绩排行榜"));
    QCOMPARE(c.accessibleName(&board, "spSkinButton1"), QStringLiteral("关闭"));

    QCOMPARE(grid->rowCount(), 11);
    QCOMPARE(grid->columnCount(), 6);
    QCOMPARE(c.gridRow(0), QStringList({ "排名", "姓名", "完成题目", "用时", "对", "错" }));
    const int widths[] = { 42, 99, 70, 88, 39, 40 };
    for (int col = 0; col < 6; ++col)
        QCOMPARE(grid->columnWidth(col), widths[col]);
    for (int r = 0; r < 11; ++r) {
        QCOMPARE(grid->rowHeight(r), 22);
        for (int col = 0; col < 6; ++col) {
            QTableWidgetItem *item = grid->item(r, col);
            // item() returns null for a cell that was never set. Two results leave rows 3 to 10
            // unfilled, and their cells must still hold items with the right alignment and flags.
            QVERIFY(item);
            QCOMPARE(Qt::Alignment(item->textAlignment()), Qt::Alignment(Qt::AlignCenter));
            QVERIFY(!(item->flags() & Qt::ItemIsEditable));
            // The header row can never become current or selected.
            QCOMPARE(bool(item->flags() & Qt::ItemIsSelectable), r > 0);
        }
    }
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(grid->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    // All eleven rows show without scrolling.
    QVERIFY(!grid->verticalScrollBar()->isVisible());
    // The last row must end inside the viewport: 11 rows of 22 make 242 pixels. The next check
    // does the same for the last column, where the widths add up to 378.
    QVERIFY(grid->rowViewportPosition(10) + 22 <= grid->viewport()->height());
    QVERIFY(grid->columnViewportPosition(5) + 40 <= grid->viewport()->width());

    // The current row is set apart as a whole, also without the focus.
    QCOMPARE(c.currentRow(), 2);
    // One selected row of six cells; a larger number would mean a second row is selected too.
    QCOMPARE(grid->selectionModel()->selectedIndexes().size(), 6);
    QCOMPARE(grid->palette().color(QPalette::Inactive, QPalette::Highlight),
             grid->palette().color(QPalette::Active, QPalette::Highlight));

    // Moving about never lands on the header row, and typing edits nothing.
    grid->setFocus();
    // The first key goes from row 2 to row 1, the second would reach the headings and must leave
    // the current row at 1.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    QCOMPARE(c.currentRow(), 1);
    QTest::keyClicks(grid, "X");
    // F2 is Qt's usual key for editing a cell, so it is tried besides plain typing.
    QTest::keyClick(grid, Qt::Key_F2);
    QCOMPARE(c.gridRow(1), QStringList({ "1", "甲", "30", "00:05:00", "30", "0" }));
    QCOMPARE(boxes.texts(), QStringList());
}

void TestLeaderboard::closesThroughItsButton_data()
{
    QTest::addColumn<bool>("byCommand"); // the window system's close command instead

    QTest::newRow("关闭") << false;
    QTest::newRow("close command") << true;
}

void TestLeaderboard::closesThroughItsButton()
{
    QFETCH(bool, byCommand);
    TestBank bank;
    bank.addResult("甲", 10, 9, 1, "00:05:00");
    BoxRecorder boxes;
    PracticeDriver c(bank);
    LeaderboardDialog &board = c.newLeaderboard({ "甲", "00:05:00", 9, 1 });

    // The timer's lambda only records what it sees and the checks follow after exec(). A failing
    // QCOMPARE inside it would return from the lambda alone and leave the dialog open.
    QStringList seen;
    bool wasModal = false;
    QString caption;
    // exec() blocks, so the closing has to be queued beforehand; a zero timer fires once the
    // dialog's own event loop runs.
    QTimer::singleShot(0, &board, [&] {
        wasModal = QApplication::activeModalWidget() == &board;
        seen = c.gridRow(1);
        caption = c.accessibleName(&board, "spSkinButton1");
        if (byCommand)
            c.leaveLeaderboard();
        else
            c.closeLeaderboard();
    });
    // If closing does not work, exec() returns 42 after five seconds, which fails the comparison
    // with Rejected instead of blocking the whole run.
    QTimer::singleShot(5000, &board, [&] { board.done(42); }); // never hang
    QCOMPARE(board.exec(), int(QDialog::Rejected));
    QVERIFY(wasModal);
    QCOMPARE(caption, QStringLiteral("关闭"));
    QCOMPARE(seen, QStringList({ "1", "甲", "10", "00:05:00", "9", "1" }));
    QVERIFY(!board.isVisible());
}

// ----------------------------------------------------------------- failures

void TestLeaderboard::failingLoad_data()
{
    QTest::addColumn<QString>("breakBank");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("no results table") << "DROP TABLE list" << "no such table: list."
                                      << QStringList();
    // A results table whose third row cannot be read: the rows before it are
    // handed over one by one, in rank order (the index walks the ranking).
    QTest::newRow("fails on the third row")
            << "ALTER TABLE list RENAME TO stored;"
               "CREATE INDEX byrank ON stored(错题, 完成时间);"
               "CREATE VIEW list AS SELECT CASE WHEN 姓名 = 'bad' THEN abs(-9223372036854775807 - 1) "
               "ELSE 姓名 END AS 姓名, 完成数量, 对题, 错题, 完成时间 FROM stored"
            << "integer overflow." << QStringList{ "甲", "乙" };
}

void TestLeaderboard::failingLoad()
{
    QFETCH(QString, breakBank);
    QFETCH(QString, message);
    QFETCH(QStringList, shown);

    TestBank bank;
    bank.addResult("甲", 10, 10, 0, "00:01:00");
    bank.addResult("乙", 10, 9, 1, "00:01:00");
    // Has 2 wrong answers and so ranks third, after 甲 with 0 and 乙 with 1. In the second data row
    // its name picks the view's abs() branch: the smallest 64-bit integer has no positive
    // counterpart, so SQLite reports an overflow when it reads this row.
    bank.addResult("bad", 10, 8, 2, "00:01:00");
    // Ranks behind the failing row and must not appear, which shows that loading stops at the
    // error instead of skipping the bad row.
    bank.addResult("丁", 10, 7, 3, "00:01:00");
    // The statements run one at a time. Splitting at each semicolon works only as long as none of
    // them has a semicolon inside a literal.
    for (const QString &statement : breakBank.split(';'))
        bank.exec(statement);

    BoxRecorder boxes;
    PracticeDriver c(bank);
    // The attempt is among the rows read before the failure; the current
    // cell still stays where the grid starts.
    LeaderboardDialog &board = c.newLeaderboard({ "乙", "00:01:00", 9, 1 });
    board.show();
    // Exactly one box appears, and its text ends with a full stop, unlike the bare message
    // expected from the exception in failingInsertStoresNothing.
    QCOMPARE(boxes.texts(), QStringList{ message });
    QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
    QVERIFY(board.isVisible());

    QTableWidget *grid = c.grid();
    QVERIFY(grid);
    QCOMPARE(c.namesShown(), shown);
    for (int r = shown.size() + 1; r < grid->rowCount(); ++r)
        QCOMPARE(c.gridRow(r), QStringList(6, QString()));
    // After a complete load 乙 would be current on row 2, so row 1 shows that a failed load selects
    // no match.
    QCOMPARE(c.currentRow(), 1);
    QCOMPARE(c.gridRow(0), QStringList({ "排名", "姓名", "完成题目", "用时", "对", "错" }));
}

void TestLeaderboard::failingInsertStoresNothing_data()
{
    QTest::addColumn<bool>("peerHoldsLock");
    QTest::addColumn<QString>("breakBank");
    QTest::addColumn<QString>("message");

    QTest::newRow("another program has read the bank") << true << "" << "database is locked";
    QTest::newRow("no results table") << false << "DROP TABLE list" << "no such table: list";
}

void TestLeaderboard::failingInsertStoresNothing()
{
    QFETCH(bool, peerHoldsLock);
    QFETCH(QString, breakBank);
    QFETCH(QString, message);

    TestBank bank;
    bank.addResult("甲", 10, 10, 0, "00:01:00");
    if (!breakBank.isEmpty())
        bank.exec(breakBank);
    // Taken after the bank is broken, so the comparison at the end sees only what storeResult
    // changed.
    const QString untouched = bank.dump();

    BoxRecorder boxes;
    PracticeDriver c(bank);
    // Declared outside the try block so that the peer still holds its lock while the insert runs
    // and fails.
    std::unique_ptr<BankPeer> peer;
    if (peerHoldsLock) {
        peer = std::make_unique<BankPeer>(bank.dbPath());
        // Waiting for the answer makes sure the peer has read its one row before the insert
        // starts; otherwise the insert could win the race and succeed. In SQLite an open read by
        // another connection keeps a writer from committing.
        QVERIFY(peer->command("read SELECT * FROM list").startsWith("ok 1 "));
    }
    try {
        c.bank().storeResult({ "乙", 10, 9, 1, "00:02:00" });
        // QFAIL returns from the test rather than throwing, so the handler below does not swallow
        // it.
        QFAIL("the result was stored");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), message);
    }
    // The peer goes first and the driver's bank next, so neither is still using the bank when it
    // is dumped.
    if (peer)
        peer->quit();
    c.releaseBank();
    QCOMPARE(bank.dump(), untouched);
}

// Creates the QApplication that widgets need before any test runs. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestLeaderboard)
#include "tst_leaderboard.moc"
