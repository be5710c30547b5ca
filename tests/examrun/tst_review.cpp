// The review of a completed exercise and the mistake book in the real
// practice window: what "本次错题" shows after a scripted exercise (from the
// menu and from the leaderboard), its keys and mouse, exercises from the book
// (not stored, not ranked, their own summary), and a book file that cannot be
// used, which never stops an exercise.

#include "leaderboarddialog.h"
#include "modal.h"
#include "nothrow.h"
#include "practice/mistakebook.h"
#include "practicedriver.h"
#include "reviewdialog.h"
#include "testbank.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextBrowser>

#ifdef Q_OS_UNIX
#include "ordinaryuser.h"
#endif

using tktest::BankPeer;
using tktest::BoxRecorder;
using tktest::PracticeDriver;
using tktest::Row;
using tktest::TestBank;

namespace {

const QString subject = QStringLiteral("数学");
const QString student = QStringLiteral("小明");

QList<Row> questions(int count, const QString &longText = QString())
{
    QList<Row> rows;
    const QString letters = QStringLiteral("ABCD");
    for (int i = 1; i <= count; ++i)
        rows << Row{ QString::number(i), QStringLiteral("题 %1").arg(i) + longText,
                     letters.at(i % 4), QStringLiteral("甲%1").arg(i) + longText,
                     QStringLiteral("乙%1").arg(i), QStringLiteral("丙%1").arg(i),
                     QStringLiteral("丁%1").arg(i) };
    return rows;
}

// A program folder with the subject and the exercise size, a practice window
// logged in on it, and a recorder for every box.
struct Client
{
    Client(const QList<Row> &rows, int size, const QString &name = student)
    {
        bank.addSubject(subject, rows);
        tktest::writeFile(QDir(bank.programDir()).filePath("config.ini"),
                          QStringLiteral("[base]\nnum=%1\n").arg(size).toUtf8());
        driver = std::make_unique<PracticeDriver>(bank);
        driver->logIn(subject, name);
    }

    int storedResults()
    {
        driver->releaseBank();
        return int(bank.rows(QStringLiteral("SELECT * FROM list")).size());
    }

    TestBank bank;
    BoxRecorder boxes;
    std::unique_ptr<PracticeDriver> driver;
};

// What the student saw of one question and did on it.
struct Seen
{
    int number = 0;
    QString text;
    QStringList options;
    QStringList choices;
    bool peeked = false;
    QString answer;
    bool missed() const
    {
        return peeked || std::any_of(choices.cbegin(), choices.cend(),
                                     [&](const QString &c) { return c != answer; });
    }
};

// Plays an exercise from its start: per question, a script of r (the right
// slot), w and x (two different wrong slots) and p (peek), then "下一题".
QList<Seen> play(PracticeDriver &d, const QStringList &script)
{
    QList<Seen> seen;
    for (qsizetype q = 0; q < script.size(); ++q) {
        Seen s;
        s.number = d.questionNumber().toInt();
        s.text = d.questionText();
        for (int slot = 0; slot < 4; ++slot)
            s.options << d.option(slot);
        const int right = d.rightSlot();
        s.answer = QString(QChar(u'A' + right));
        for (const QChar action : script.at(q)) {
            if (action == u'p') {
                d.peek();
                s.peeked = true;
                continue;
            }
            const int slot = action == u'r' ? right : (right + (action == u'w' ? 1 : 2)) % 4;
            d.choose(slot);
            s.choices << QString(QChar(u'A' + slot));
        }
        seen << s;
        if (q + 1 < script.size())
            d.next();
    }
    return seen;
}

// The review's lines for what was seen: every missed question, in order.
QStringList reviewOf(const QList<Seen> &seen)
{
    QStringList lines;
    for (const Seen &s : seen) {
        if (!s.missed())
            continue;
        lines << QStringLiteral("第 %1 题").arg(s.number) << s.text;
        for (int slot = 0; slot < 4; ++slot)
            lines << QString(QChar(u'A' + slot)) + QStringLiteral(": ") + s.options.at(slot);
        lines << QStringLiteral("你的选择: ") + s.choices.join(QStringLiteral(", "));
        if (s.peeked)
            lines << QStringLiteral("查看了答案");
        lines << QStringLiteral("标准答案: ") + s.answer;
    }
    return lines;
}

// What the review shows for what was seen: the missed questions, or the
// sentence that there are none.
QStringList shownFor(const QList<Seen> &seen)
{
    const QStringList lines = reviewOf(seen);
    return lines.isEmpty() ? QStringList{ QStringLiteral("本次练习没有答错或查看答案的题目。") } : lines;
}

QStringList bookIds(const TestBank &bank, const QString &name = student)
{
    QStringList ids;
    for (const tk::MistakeBook::Entry &e : tk::MistakeBook(bank.programDir()).entries(subject, name))
        ids << e.question.id + QLatin1Char(':') + QString::number(e.run);
    return ids;
}

} // namespace

class TestReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tktest::closeForgottenModals(); }
    void cleanup() { tktest::cancelPendingModalActions(); }

    void reviewAfterAnExercise_data();
    void reviewAfterAnExercise();
    void reviewKeysAndMouse();
    void textsAsStored_data();
    void textsAsStored();
    void exercisesFromTheBook();
    void emptyBook();
    void unusableBook_data();
    void unusableBook();
    void kindsReviewedAndBooked();
};

void TestReview::reviewAfterAnExercise_data()
{
    QTest::addColumn<QStringList>("script");

    QTest::newRow("right; wrong, right; peek, right; two wrongs, right")
            << QStringList{ "r", "wr", "pr", "wxr" };
    QTest::newRow("peek after a right choice") << QStringList{ "rp", "r" };
    QTest::newRow("every question right at once") << QStringList{ "r", "r", "r" };
    QTest::newRow("wrong, then right, on the last question") << QStringList{ "r", "r", "wr" };
    QTest::newRow("the same wrong slot twice") << QStringList{ "wwr" };
}

void TestReview::reviewAfterAnExercise()
{
    QFETCH(QStringList, script);

    Client c(questions(6), int(script.size()));
    PracticeDriver &d = *c.driver;
    QCOMPARE(d.menuTitles(), (QStringList{ "设置", "练习" }));
    QVERIFY(!d.isReviewEnabled());

    // The review from the leaderboard's own button, while it is open (the
    // first leaderboard; choices after the completion open more).
    QStringList fromBoard;
    bool boardHadButton = false;
    d.onLeaderboard = [&](LeaderboardDialog *board) {
        if (d.leaderboardsShown().size() > 1)
            return;
        boardHadButton = d.hasReviewButton(board);
        d.reviewFromLeaderboard(board, [&] { fromBoard = d.reviewLines(); });
    };
    d.start();
    QVERIFY(!d.isReviewEnabled());
    const QList<Seen> seen = play(d, script);
    QVERIFY(!d.leaderboardsShown().isEmpty());
    QVERIFY(d.isReviewEnabled());

    const QStringList expected = reviewOf(seen);
    const int missed = int(std::count_if(seen.cbegin(), seen.cend(),
                                         [](const Seen &s) { return s.missed(); }));
    QVERIFY(boardHadButton);
    // The first completion came with the first choice on the last question.
    QList<Seen> atFirstCompletion = seen;
    atFirstCompletion.last().choices = seen.last().choices.mid(0, 1);
    if (!script.last().startsWith(u'p'))
        atFirstCompletion.last().peeked = false;
    QCOMPARE(fromBoard, shownFor(atFirstCompletion));

    QStringList fromMenu;
    QString title, summary;
    QVERIFY(d.openReview([&] {
        title = d.reviewTitle();
        summary = d.reviewSummary();
        fromMenu = d.reviewLines();
    }));
    QCOMPARE(title, QStringLiteral("本次错题"));
    if (missed == 0) {
        QCOMPARE(summary, QStringLiteral("本次练习没有答错或查看答案的题目。"));
        QCOMPARE(fromMenu, QStringList{ summary });
    } else {
        QCOMPARE(summary, QStringLiteral("本次练习共 %1 题, 其中 %2 题答错或查看了答案:")
                                  .arg(script.size())
                                  .arg(missed));
        QCOMPARE(fromMenu, expected);
    }
    QCOMPARE(c.boxes.texts(), QStringList());

    // A new exercise: nothing to review until it is complete.
    d.start();
    QVERIFY(!d.isReviewEnabled());
}

void TestReview::reviewKeysAndMouse()
{
    // Long texts, every question missed: more than the box holds.
    const QString longText = QStringLiteral("。这是一段很长的题目文字, 用来检查自动换行") .repeated(12);
    Client c(questions(5, longText), 5);
    PracticeDriver &d = *c.driver;
    QVERIFY(d.show());
    d.start();
    play(d, { "wr", "pr", "xr", "wr", "wr" });

    int opened = 0;
    QVERIFY(d.openReview([&] {
        ++opened;
        QVERIFY(QTest::qWaitForWindowExposed(d.review()));
        QVERIFY(!d.reviewTextWiderThanBox()); // long lines wrap
        QVERIFY(d.reviewScrollMaximum() > 0);
        QCOMPARE(d.reviewFocus()->objectName(), QStringLiteral("reviewText"));
        QCOMPARE(d.reviewScroll(), 0);
        d.keyOnReview(Qt::Key_PageDown);
        const int page = d.reviewScroll();
        QVERIFY(page > 0);
        d.keyOnReview(Qt::Key_Down);
        QVERIFY(d.reviewScroll() > page);
        d.keyOnReview(Qt::Key_PageUp);
        d.keyOnReview(Qt::Key_Up);
        QCOMPARE(d.reviewScroll(), 0);
        d.keyOnReview(Qt::Key_End);
        QCOMPARE(d.reviewScroll(), d.reviewScrollMaximum());
        // Tab reaches "关闭"; Esc closes.
        d.keyOnReview(Qt::Key_Tab);
        QCOMPARE(d.reviewFocus()->objectName(), QStringLiteral("closeButton"));
        d.keyOnReview(Qt::Key_Escape);
        QVERIFY(!d.review()->isVisible());
    }));
    // The mouse: "关闭".
    QVERIFY(d.openReview([&] {
        ++opened;
        d.closeReview();
        QVERIFY(!d.review()->isVisible());
    }));
    QCOMPARE(opened, 2);
}

void TestReview::textsAsStored_data()
{
    // A question's text and its first option as stored, and the lines the
    // review shows of the text: characters of markup as written, a line
    // broken wherever a line break of any platform stands.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("markup characters")
            << "x<y> & <b>粗</b> &amp; &lt;br&gt; <br>" << "a<b && c>d"
            << QStringList{ "x<y> & <b>粗</b> &amp; &lt;br&gt; <br>" };
    QTest::newRow("CR LF") << "第一行\r\n第二行" << "甲" << QStringList{ "第一行", "第二行" };
    QTest::newRow("LF") << "第一行\n第二行" << "甲" << QStringList{ "第一行", "第二行" };
    QTest::newRow("lone CR") << "第一行\r第二行" << "甲" << QStringList{ "第一行", "第二行" };
    QTest::newRow("all three") << "一\r\n二\r三\n四 <i>&</i>" << "甲"
                               << QStringList{ "一", "二", "三", "四 <i>&</i>" };
}

void TestReview::textsAsStored()
{
    QFETCH(QString, text);
    QFETCH(QString, option);
    QFETCH(QStringList, lines);
    Client c({ Row{ "1", text, "B", option, "乙", "丙", "丁" } }, 1);
    PracticeDriver &d = *c.driver;
    d.start();
    const QList<Seen> seen = play(d, { "wr" });
    QCOMPARE(seen.size(), 1);
    QVERIFY2(seen.first().options.contains(option), qPrintable(seen.first().options.join('|')));

    // The review's lines: the number, the text's lines, the options as
    // shown, the choices and the answer.
    QStringList expected = reviewOf(seen);
    expected.removeAt(1);
    for (qsizetype i = 0; i < lines.size(); ++i)
        expected.insert(1 + i, lines.at(i));
    QStringList shown;
    QVERIFY(d.openReview([&] { shown = d.reviewLines(); }));
    QCOMPARE(shown, expected);
}

void TestReview::exercisesFromTheBook()
{
    Client c(questions(6), 6);
    PracticeDriver &d = *c.driver;
    d.start();
    const QStringList deck = d.session().deck();
    play(d, { "wr", "r", "pr", "r", "xr", "r" });
    QCOMPARE(d.leaderboardsShown().size(), 1);
    QCOMPARE(c.storedResults(), 1);
    QStringList inBook{ deck.at(0) + ":0", deck.at(2) + ":0", deck.at(4) + ":0" };
    std::sort(inBook.begin(), inBook.end());
    TK_VERIFY_NO_THROW(QCOMPARE(bookIds(c.bank), inBook));
    const QSet<QString> bookSet{ deck.at(0), deck.at(2), deck.at(4) };

    // From the book: its three questions only, the size lowered to them.
    d.bookExercise();
    QCOMPARE(d.session().deck().size(), 3);
    QCOMPARE(QSet<QString>(d.session().deck().cbegin(), d.session().deck().cend()), bookSet);
    QCOMPARE(d.counter(), QStringLiteral("1 / 3"));
    QVERIFY(d.isClockRunning());
    QVERIFY(!d.isReviewEnabled());
    play(d, { "r", "r" });
    d.next();
    d.elapse(75000);
    play(d, { "r" });
    // Marked and timed, neither stored nor ranked: its own summary.
    QVERIFY(!d.isClockRunning());
    QCOMPARE(d.leaderboardsShown().size(), 1);
    QCOMPARE(c.boxes.texts(),
             QStringList{ QStringLiteral("错题练习结束: 共 3 题, 一次答对 3 题, 答错或查看答案 0 题, "
                                         "用时 00:01:15。\n移出错题本 0 题。") });
    QCOMPARE(c.boxes.boxes.first().kind, tk::Box::Message);
    QCOMPARE(c.storedResults(), 1);
    QVERIFY(d.isReviewEnabled());
    for (QString &entry : inBook)
        entry.replace(":0", ":1");
    TK_VERIFY_NO_THROW(QCOMPARE(bookIds(c.bank), inBook));

    // Two of the three, right again: they leave.
    c.boxes.clear();
    d.session().applyExerciseSize(2);
    d.bookExercise();
    const QStringList second = d.session().deck();
    QCOMPARE(second.size(), 2);
    play(d, { "r", "r" });
    QCOMPARE(c.boxes.texts(),
             QStringList{ QStringLiteral("错题练习结束: 共 2 题, 一次答对 2 题, 答错或查看答案 0 题, "
                                         "用时 00:00:00。\n移出错题本 2 题。") });
    QString last = *std::find_if(bookSet.cbegin(), bookSet.cend(),
                                 [&](const QString &id) { return !second.contains(id); });
    TK_VERIFY_NO_THROW(QCOMPARE(bookIds(c.bank), QStringList{ last + ":1" }));

    // The last one, missed: it stays with its run from 0; the review shows it.
    c.boxes.clear();
    d.bookExercise();
    QCOMPARE(d.session().deck(), QStringList{ last });
    const QList<Seen> seen = play(d, { "wr" });
    QCOMPARE(c.boxes.texts().size(), 2); // one summary per completion
    QCOMPARE(c.boxes.texts().last(),
             QStringLiteral("错题练习结束: 共 1 题, 一次答对 0 题, 答错或查看答案 1 题, "
                            "用时 00:00:00。\n移出错题本 0 题。"));
    TK_VERIFY_NO_THROW(QCOMPARE(bookIds(c.bank), QStringList{ last + ":0" }));
    QStringList lines;
    QVERIFY(d.openReview([&] { lines = d.reviewLines(); }));
    QCOMPARE(lines, reviewOf(seen));
    QCOMPARE(c.storedResults(), 1);
    QCOMPARE(d.leaderboardsShown().size(), 1);

    // The start button runs a normal exercise again, stored and ranked.
    d.start();
    QVERIFY(!d.session().isBookExercise());
    QCOMPARE(d.session().deck().size(), 2);
}

void TestReview::emptyBook()
{
    Client c(questions(4), 2);
    PracticeDriver &d = *c.driver;
    // Another student's and another subject's mistakes are not this book.
    tk::MistakeBook book(c.bank.programDir());
    tk::Question q;
    q.id = QStringLiteral("1");
    TK_VERIFY_NO_THROW(book.record(subject, QStringLiteral("小红"), { { q, true } }));
    TK_VERIFY_NO_THROW(book.record(QStringLiteral("物理"), student, { { q, true } }));

    // Idle: says so, starts nothing.
    d.bookExercise();
    const QString empty = QStringLiteral("错题本中没有当前学科的题目, 无法开始错题练习!");
    QCOMPARE(c.boxes.texts(), QStringList{ empty });
    QVERIFY(!d.isQuestionShown());
    QVERIFY(!d.isClockRunning());
    QCOMPARE(d.counter(), QString());

    // During an exercise: it goes on as it was.
    c.boxes.clear();
    d.start();
    d.chooseRight();
    const QStringList deck = d.session().deck();
    d.bookExercise();
    QCOMPARE(c.boxes.texts(), QStringList{ empty });
    QCOMPARE(d.session().deck(), deck);
    QCOMPARE(d.counter(), QStringLiteral("1 / 2"));
    QVERIFY(d.isNextEnabled());
    QVERIFY(d.isClockRunning());
}

void TestReview::unusableBook_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("engine");     // the engine's message
    QTest::addColumn<bool>("bookReadable");  // a book exercise can still be drawn

    QTest::newRow("not a database") << "junk" << "file is not a database" << false;
    QTest::newRow("locked by another process") << "locked" << "database is locked" << true;
    QTest::newRow("read-only") << "readonly" << "attempt to write a readonly database" << true;
}

void TestReview::unusableBook()
{
    QFETCH(QString, kind);
    QFETCH(QString, engine);
    QFETCH(bool, bookReadable);

    TestBank bank;
    bank.addSubject(subject, questions(4));
    tktest::writeFile(QDir(bank.programDir()).filePath("config.ini"), "[base]\nnum=2\n");
    tk::MistakeBook book(bank.programDir());
    tk::Question q1;
    {
        // Question 1 in the student's book, as the bank holds it.
        const Row r = questions(4).first();
        q1.id = r.at(0);
        q1.text = r.at(1);
        q1.answer = r.at(2);
        for (int i = 0; i < 4; ++i)
            q1.options[std::size_t(i)] = r.at(3 + i);
    }
    if (kind == "junk")
        tktest::writeFile(book.path(), QByteArray(4096, 'j'));
    else
        TK_VERIFY_NO_THROW(book.record(subject, student, { { q1, true } }));
    const QByteArray before = tktest::readFile(book.path());

    std::unique_ptr<BankPeer> peer;
#ifdef Q_OS_UNIX
    std::unique_ptr<tktest::OrdinaryUser> user;
#endif
    if (kind == "locked") {
        peer = std::make_unique<BankPeer>(book.path());
        const QString reply = peer->command(QStringLiteral("read SELECT * FROM mistakes"));
        QVERIFY2(reply.startsWith("ok 1 "), qPrintable(reply));
    } else if (kind == "readonly") {
#ifndef Q_OS_UNIX
        QSKIP("made with POSIX permissions and users");
#else
        tktest::setMode(bank.programDir(), 0755);
        tktest::setMode(QFileInfo(bank.dbPath()).path(), 0777);
        tktest::setMode(bank.dbPath(), 0666);
        tktest::setMode(book.path(), 0444);
        user = std::make_unique<tktest::OrdinaryUser>();
        if (user->failed())
            QSKIP("running as root, which cannot take another user's identity here");
#endif
    }

    BoxRecorder boxes;
    {
        PracticeDriver d(bank);
        QVERIFY(d.logIn(subject, student));
        // Two exercises, each with a mistake: both run to the end, stored
        // and ranked; the book's trouble is told once: at start-up when the
        // book is a file this user cannot write, else at the first end.
        for (int round = 0; round < 2; ++round) {
            d.start();
            play(d, { "wr", "r" });
            QCOMPARE(d.leaderboardsShown().size(), round + 1);
            QVERIFY(d.isReviewEnabled());
        }
        QCOMPARE(boxes.boxes.size(), 1);
        if (kind == "readonly") {
            QCOMPARE(boxes.boxes.first().kind, tk::Box::Message);
            QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("题库照常使用，但错题本不会更新")),
                     qPrintable(boxes.texts().first()));
            QVERIFY2(boxes.texts().first().contains(QDir::toNativeSeparators(book.path())),
                     qPrintable(boxes.texts().first()));
        } else {
            QCOMPARE(boxes.texts(),
                     QStringList{ QStringLiteral("错题本无法使用, 本次练习照常进行, 但不记入错题本: %1.")
                                          .arg(engine) });
            QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
        }

        // Asked for a book exercise: an unreadable book is told again and
        // nothing starts; a readable one runs, and its end is not stopped.
        boxes.clear();
        const QStringList deck = d.session().deck();
        d.bookExercise();
        if (!bookReadable) {
            QCOMPARE(boxes.texts(), QStringList{ engine + "." });
            QCOMPARE(d.session().deck(), deck);
            QVERIFY(!d.session().isBookExercise());
        } else {
            QCOMPARE(boxes.texts(), QStringList());
            QCOMPARE(d.session().deck(), QStringList{ "1" });
            play(d, { "r" });
            QCOMPARE(boxes.texts().size(), 1);
            QVERIFY(boxes.texts().first().startsWith(QStringLiteral("错题练习结束: 共 1 题, 一次答对 1 题")));
            QVERIFY(!boxes.texts().first().contains(QStringLiteral("移出错题本")));
        }
        d.releaseBank();
        QCOMPARE(bank.rows(QStringLiteral("SELECT * FROM list")).size(), 2);
    }
#ifdef Q_OS_UNIX
    user.reset();
#endif
    if (peer)
        peer->quit();
    // The book is as it was.
    QCOMPARE(tktest::readFile(book.path()), before);
}

void TestReview::kindsReviewedAndBooked()
{
    // A 多选 question and a true/false one, each missed and then answered:
    // the review shows the sets marked and the right set, the two options
    // of the true/false question only; both enter the book with their
    // texts as stored and are drawn from it, and leave it after two right
    // answers at the first go.
    Client c({ Row{ "1", "哪些是偶数?", "A、C", "2", "3", "4", "5" },
               Row{ "2", "水在 0 ℃ 结冰。", "A", "对", "错", "", "" },
               Row{ "3", "1 + 1 = ?", "B", "1", "2", "3", "4" } },
             3);
    PracticeDriver &d = *c.driver;
    QVERIFY(d.show());
    d.start();
    QStringList expected;
    for (int q = 0; q < 3; ++q) {
        const QString id = d.session().deck().at(q);
        const QString number = d.questionNumber();
        if (id == QLatin1String("1")) {
            const QString right = d.rightSlots();
            const QString wrong = d.wrongSlots();
            d.tickSlots(wrong);
            d.confirm(PracticeDriver::By::Mouse);
            d.tickSlots(right);
            d.confirm(PracticeDriver::By::Mouse);
            expected << QStringLiteral("第 %1 题（多选）").arg(number) << QStringLiteral("哪些是偶数?");
            for (int slot = 0; slot < 4; ++slot)
                expected << QString(QChar(u'A' + slot)) + QStringLiteral(": ") + d.option(slot);
            expected << QStringLiteral("你的选择: %1, %2").arg(wrong, right)
                     << QStringLiteral("标准答案: ") + right;
        } else if (id == QLatin1String("2")) {
            const QString right(QChar(u'A' + d.rightSlot()));
            const QString wrong(QChar(u'A' + d.wrongSlot()));
            QVERIFY(right != wrong);
            d.chooseWrong();
            d.chooseRight();
            expected << QStringLiteral("第 %1 题").arg(number) << QStringLiteral("水在 0 ℃ 结冰。")
                     << QStringLiteral("A: ") + d.option(0) << QStringLiteral("B: ") + d.option(1)
                     << QStringLiteral("你的选择: %1, %2").arg(wrong, right)
                     << QStringLiteral("标准答案: ") + right;
        } else {
            d.chooseRight();
        }
        if (q < 2)
            d.next();
    }
    // One marking, one count (the last question's every marking completes).
    QVERIFY(!d.leaderboardsShown().isEmpty());
    QCOMPARE(d.leaderboardsShown().last().attempt.right, 3);
    QCOMPARE(d.leaderboardsShown().last().attempt.wrong, 2);
    QStringList lines;
    QVERIFY(d.openReview([&] { lines = d.reviewLines(); }));
    QCOMPARE(lines, expected);

    // In the book as stored, the 多选 answer as typed.
    const QList<tk::MistakeBook::Entry> entries = tk::MistakeBook(c.bank.programDir()).entries(subject, student);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).question.answer, QStringLiteral("A、C"));
    const std::array<QString, 4> trueFalse{ "对", "错", "", "" };
    QCOMPARE(entries.at(1).question.options, trueFalse);
    QCOMPARE(bookIds(c.bank), (QStringList{ "1:0", "2:0" }));

    // Drawn from the book, shown as their kinds, right at once twice: out.
    for (int round = 1; round <= 2; ++round) {
        c.boxes.clear();
        d.bookExercise();
        QStringList deck = d.session().deck();
        std::sort(deck.begin(), deck.end());
        QCOMPARE(deck, (QStringList{ "1", "2" }));
        for (int q = 0; q < 2; ++q) {
            if (d.session().deck().at(q) == QLatin1String("1")) {
                QVERIFY(d.areBoxesShown());
                d.tickSlots(d.rightSlots());
                d.keyOnWindow(Qt::Key_Return);
            } else {
                QVERIFY(d.areChoicesShown());
                QVERIFY(!d.isSlotShown(2));
                d.chooseRight();
            }
            if (q == 0)
                d.next();
        }
        QCOMPARE(c.boxes.texts(),
                 QStringList{ QStringLiteral("错题练习结束: 共 2 题, 一次答对 2 题, 答错或查看答案 0 题, "
                                             "用时 00:00:00。\n移出错题本 %1 题。")
                                      .arg(round == 1 ? 0 : 2) });
        QCOMPARE(bookIds(c.bank), round == 1 ? QStringList({ "1:1", "2:1" }) : QStringList());
    }
}

QTEST_MAIN(TestReview)
#include "tst_review.moc"
