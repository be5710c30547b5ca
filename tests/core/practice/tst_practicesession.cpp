// The exercise rules without a window, on a real bank: the draw of the deck,
// the layout with its option order, marking and the counts, the walk through
// the deck, the peek and the clock, a question deleted meanwhile, and the
// result to store.

#include "errors.h"
#include "nothrow.h"
#include "practice/practicesession.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QSet>
#include <QTest>

#include <memory>

using tktest::Row;
using tktest::TestBank;

namespace {

// Question id: text "题 id", option X reads "X" + id, the stored letter as given.
Row question(const QString &id, const QString &letter = QStringLiteral("A"))
{
    // question("7", "C") gives 7, 题 7, C, A7, B7, C7, D7. The text of an option starts with its
    // own column letter, so a test can tell from a text shown in a slot which column landed there.
    return Row{ id, QStringLiteral("题 ") + id, letter, "A" + id, "B" + id, "C" + id, "D" + id };
}

// The stored answers cycle by position in the list, not by id: five rows get A, B, C, D, A.
// Repeated ids therefore make rows that differ in their answer, as "1", "1" gets A and then B.
QList<Row> questions(const QStringList &ids)
{
    QList<Row> rows;
    const QString letters = QStringLiteral("ABCD");
    for (qsizetype i = 0; i < ids.size(); ++i)
        rows << question(ids.at(i), letters.at(i % 4));
    return rows;
}

// The slot of a letter "A" to "D"; -1 for any other text.
int slotOf(const QString &letter)
{
    // The size is tested first, so at(0) is not reached on an empty text. "C" gives 2; "" and "AC"
    // give -1, which equals no slot, so a comparison with the result fails for a question without
    // a single right slot.
    return letter.size() == 1 && letter.at(0) >= u'A' && letter.at(0) <= u'D'
            ? letter.at(0).unicode() - u'A'
            : -1;
}

// The ids are text, "1" up to the count. A count of 0 gives an empty list, which makes a subject
// without questions.
QStringList numbered(int count)
{
    QStringList ids;
    for (int i = 1; i <= count; ++i)
        ids << QString::number(i);
    return ids;
}

// A session logged in on the subject 数学 of these rows, with the exercise
// size applied (lowered to the question count), on the test's clock.
struct Practice
{
    // Only the rows are written here. Bank and session stay null until open(), so a failure to
    // open shows up in the test that calls it and not in the constructor.
    Practice(const QList<Row> &rows, int size, quint32 seed = 5,
             const QString &student = QStringLiteral("小明"))
        : size(size), seed(seed), student(student)
    {
        testBank.addSubject(QStringLiteral("数学"), rows);
    }

    // The bank opened and the session on the subject; throws the bank's
    // failure.
    void open()
    {
        // Both objects are built anew at each call, so a session got from an earlier open() is
        // gone afterwards, together with its deck and counts.
        bank = std::make_unique<tk::QuestionBank>(testBank.programDir());
        bank->open();
        session = std::make_unique<tk::PracticeSession>(*bank);
        // The lambda reads the member at each call, so assigning p.now moves the session's time
        // without waiting. It holds this, so the struct must stay where it is while the session
        // lives.
        session->setClock([this] { return now; });
        // Seeded before start() and layOut() draw from the generator; with the seed fixed, a test
        // sees the same decks and option orders in every run.
        session->setRandomSeed(seed);
        session->openSubject(QStringLiteral("数学"), student);
        // Comes after openSubject() because the size is lowered to the subject's question count:
        // 30 on 12 questions becomes 12.
        session->applyExerciseSize(size);
    }

    // Size, seed and student are only kept here for open(), which hands them to the session.
    int size;
    quint32 seed;
    QString student;

    // The order of these members matters. They are destroyed from the last to the first: the
    // session goes before the bank it refers to, and the bank before the test bank whose directory
    // it was opened on.
    TestBank testBank;
    // The tick in milliseconds that the session's clock reads. Unsigned 32 bits, so it wraps to 0
    // after 4294967295.
    quint32 now = 1000;
    std::unique_ptr<tk::QuestionBank> bank;
    std::unique_ptr<tk::PracticeSession> session;
};

} // namespace

// The enums are used as columns of test data, and Qt Test passes those through the metatype
// system.
Q_DECLARE_METATYPE(tk::PracticeSession::Start)
Q_DECLARE_METATYPE(tk::QuestionKind)

class TestPracticeSession : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: draw_data() fills the table and draw() runs once for each
    // of its rows. Renaming one of a pair without the other leaves the test without its rows.
    void draw_data();
    void draw();
    void startRefused_data();
    void startRefused();
    void layoutAndMarking_data();
    void layoutAndMarking();
    void walkThroughTheDeck();
    void clock_data();
    void clock();
    void questionGoneMeanwhile();
    void resultAsStored();
    void subjectThatIsNoTable();
    void notesAcrossAFailedLayout();
    void singleAnswersDrawAsBefore();
    void multipleAnswers_data();
    void multipleAnswers();
    void multipleNoted();
    void twoOptions_data();
    void twoOptions();
};

// The size column is what is asked for, deckSize what the deck must hold. They differ where the
// size exceeds the rows, or where identifiers repeat.
void TestPracticeSession::draw_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("deckSize");

    QTest::newRow("30 of 500") << numbered(500) << 30 << 30;
    QTest::newRow("size above the count is lowered") << numbered(12) << 30 << 12;
    QTest::newRow("one question") << numbered(8) << 1 << 1;
    // Five rows, so a size of 5 is not lowered; but an identifier enters the deck once, which
    // leaves "1" and "2" and a deck of 2.
    QTest::newRow("repeated identifiers bound the deck") << QStringList{ "1", "1", "2", "2", "2" } << 5 << 2;
    // Identifiers are handled as text, blanks and non-Latin characters included.
    QTest::newRow("identifiers that are no numbers") << QStringList{ "a", "x y", "三" } << 3 << 3;
}

// Checks a first deck for size, repeats and origin, then replays it in a second session, and last
// makes sure that later starts do differ. The replay works only if both sessions make the same
// draws in the same order: the deck in start(), then the options in layOut().
void TestPracticeSession::draw()
{
    QFETCH(QStringList, ids);
    QFETCH(int, size);
    QFETCH(int, deckSize);

    Practice p(questions(ids), size, 42);
    TK_VERIFY_NO_THROW(p.open());

    TK_VERIFY_NO_THROW(p.open());
    QCOMPARE(p.session->questionCount(), int(ids.size()));
    // The identifiers come in the order of the rows, with the repeated ones kept; only the deck
    // leaves repeats out.
    QCOMPARE(p.session->questionIds().toStringList(), ids);
    // The size is bounded by the number of rows, not of different identifiers: with 1, 1, 2, 2, 2
    // it stays 5 although the deck has 2.
    QCOMPARE(p.session->exerciseSize(), qMin(size, int(ids.size())));

    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    const QStringList deck = p.session->deck();
    QCOMPARE(deck.size(), deckSize);
    QCOMPARE(QSet<QString>(deck.cbegin(), deck.cend()).size(), deckSize); // no repeats
    for (const QString &id : deck)
        QVERIFY2(ids.contains(id), qPrintable(id));
    QCOMPARE(p.session->position(), 0);
    QVERIFY(p.session->hasQuestion());
    TK_VERIFY_NO_THROW(p.session->layOut());
    // Kept before the second session lays out its question, to be compared with that one's order.
    const QStringList firstOrder = p.session->optionOrder();

    // The same seed on the same subject draws the same deck and options.
    tk::PracticeSession again(*p.bank);
    // A clock that stands at 0, unlike the first session's 1000, and below another student's name:
    // neither may influence the draw.
    again.setClock([] { return 0u; });
    again.setRandomSeed(42);
    TK_VERIFY_NO_THROW(again.openSubject(QStringLiteral("数学"), QStringLiteral("小红")));
    again.applyExerciseSize(size);
    TK_VERIFY_NO_THROW(QCOMPARE(again.start(), tk::PracticeSession::Start::Started));
    QCOMPARE(again.deck(), deck);
    TK_VERIFY_NO_THROW(again.layOut());
    QCOMPARE(again.optionOrder(), firstOrder);

    // Every start draws afresh.
    bool changed = false;
    // One new draw may equal the old deck by chance; with two identifiers there are only two
    // orders, so about every second draw does. Twenty attempts leave practically no room for that,
    // and the loop ends at the first difference.
    for (int round = 0; round < 20 && !changed; ++round) {
        TK_VERIFY_NO_THROW(p.session->start());
        changed = p.session->deck() != deck;
    }
    QVERIFY(changed);
}

void TestPracticeSession::startRefused_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("size");
    QTest::addColumn<tk::PracticeSession::Start>("refusal");

    QTest::newRow("no questions") << 0 << 30 << tk::PracticeSession::Start::NoQuestions;
    // Both reasons to refuse apply here. The missing questions are reported, not the size.
    QTest::newRow("no questions, no size") << 0 << 0 << tk::PracticeSession::Start::NoQuestions;
    QTest::newRow("size 0") << 3 << 0 << tk::PracticeSession::Start::SizeBelowOne;
    QTest::newRow("negative size") << 3 << -2 << tk::PracticeSession::Start::SizeBelowOne;
}

// A refused start must drop the deck yet leave the counts alone, so the rows with questions first
// run an exercise and mark one choice. The rows without questions have nothing to run and keep
// both counts at 0.
void TestPracticeSession::startRefused()
{
    QFETCH(int, count);
    QFETCH(int, size);
    QFETCH(tk::PracticeSession::Start, refusal);

    Practice p(questions(numbered(count)), 3);
    TK_VERIFY_NO_THROW(p.open());

    TK_VERIFY_NO_THROW(p.open());
    if (count > 0) {
        // An exercise runs, one choice made.
        TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
        TK_VERIFY_NO_THROW(p.session->layOut());
        TK_VERIFY_NO_THROW(QVERIFY(p.session->markChoice(0)));
    }
    // Whether slot 0 was right depends on the option order drawn, so the counts are noted here and
    // compared later, not written as fixed numbers.
    const int right = p.session->rightCount();
    const int wrong = p.session->wrongCount();
    // Set after open(), which applied a size of 3, so that the start meets the size of the row.
    p.session->setExerciseSize(size);
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), refusal));
    // The deck is dropped: no question to mark or go on from.
    QVERIFY(p.session->deck().isEmpty());
    QVERIFY(!p.session->hasQuestion());
    // Without a question the choice is turned down with an empty result, not an exception, and it
    // is not counted.
    TK_VERIFY_NO_THROW(QVERIFY(!p.session->markChoice(0)));
    QVERIFY(!p.session->nextAllowed());
    TK_VERIFY_NO_THROW(QVERIFY(!p.session->next()));
    // A start that succeeds sets both counts to 0; a refused one leaves the last exercise's counts
    // standing.
    QCOMPARE(p.session->rightCount(), right);
    QCOMPARE(p.session->wrongCount(), wrong);
}

// Pairs the answer as stored with the column it stands for. Case and surrounding blanks are
// overlooked; a text that names no single column A to D leaves the question without a right
// option.
void TestPracticeSession::layoutAndMarking_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("column"); // the correct column, "" for none

    QTest::newRow("A") << "A" << "A";
    QTest::newRow("D") << "D" << "D";
    QTest::newRow("lower case") << "c" << "C";
    QTest::newRow("blanks around") << " B\t" << "B";
    QTest::newRow("letter outside A-D") << "E" << "";
    // A doubled letter is not read as that letter once: the question has no right option.
    QTest::newRow("a letter twice") << "AA" << "";
    QTest::newRow("empty") << "" << "";
}

// Works out the right slot from the option order alone and holds it against what the session says.
// For stored B and the order C, A, D, B the fourth slot shows column B, so the answer is the slot
// letter D.
void TestPracticeSession::layoutAndMarking()
{
    QFETCH(QString, stored);
    QFETCH(QString, column);

    Practice p({ question("7", stored) }, 1);
    TK_VERIFY_NO_THROW(p.open());

    TK_VERIFY_NO_THROW(p.open());
    // Collects the orders of all rounds, joined to texts such as "CADB", to see at the end that
    // they vary.
    QSet<QString> orders;
    for (int round = 0; round < 30; ++round) {
        TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
        tk::PracticeSession::Layout layout;
        TK_VERIFY_NO_THROW(layout = p.session->layOut());
        const QStringList order = p.session->optionOrder();
        QStringList sorted = order;
        std::sort(sorted.begin(), sorted.end());
        // Sorted, the order must be the four letters: no column is missing or shown twice.
        QCOMPARE(sorted, (QStringList{ "A", "B", "C", "D" }));
        orders.insert(order.join(QString()));

        QCOMPARE(layout.text, QStringLiteral("题 7"));
        QString answer;
        for (int slot = 0; slot < 4; ++slot) {
            // The option texts begin with their column, so column C of question 7 reads "C7" in
            // whatever slot it appears.
            QCOMPARE(layout.options[std::size_t(slot)], order.at(slot) + "7");
            if (order.at(slot) == column)
                answer = QChar(u'A' + slot);
        }
        QCOMPARE(layout.answer, answer);
        QCOMPARE(p.session->answer(), answer);

        // Only the slot showing the correct column is right; every choice
        // on the deck's only question is its last.
        for (int slot = 0; slot < 4; ++slot) {
            std::optional<tk::PracticeSession::Mark> mark;
            TK_VERIFY_NO_THROW(mark = p.session->markChoice(slot));
            QVERIFY(mark);
            // Without a right option the answer is empty and slotOf() gives -1, which no slot
            // equals: each of the four choices must be wrong.
            QCOMPARE(mark->right, slot == slotOf(answer));
            QVERIFY(mark->last);
        }
        // Every start sets the counts to 0, so a round ends with exactly its own four choices: one
        // right and three wrong, or four wrong if there is no right option.
        QCOMPARE(p.session->rightCount(), column.isEmpty() ? 0 : 1);
        QCOMPARE(p.session->wrongCount(), column.isEmpty() ? 4 : 3);
        // Slots outside 0 to 3 are turned down and leave the counts as they were, as the sum of 4
        // below confirms.
        TK_VERIFY_NO_THROW(QVERIFY(!p.session->markChoice(-1)));
        TK_VERIFY_NO_THROW(QVERIFY(!p.session->markChoice(4)));
        QCOMPARE(p.session->rightCount() + p.session->wrongCount(), 4);
    }
    // Four options have 24 orders, and 30 fair draws show about 17 of them. The bound of 5 is far
    // below that, but an order that is kept or merely toggles would miss it.
    QVERIFY(orders.size() > 5); // a fresh option order every layout
}

// Goes through three questions with one wrong choice on each, then chooses rightly on the last.
// That gives the counts 1 and 3 checked at the end.
void TestPracticeSession::walkThroughTheDeck()
{
    Practice p(questions(numbered(10)), 3);
    TK_VERIFY_NO_THROW(p.open());
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    const QStringList deck = p.session->deck();
    QCOMPARE(deck.size(), 3);
    // A size set meanwhile applies from the next start: the deck keeps its size.
    p.session->applyExerciseSize(10);
    for (int q = 0; q < 3; ++q) {
        QCOMPARE(p.session->position(), q);
        TK_VERIFY_NO_THROW(QCOMPARE(p.session->layOut().text, QStringLiteral("题 ") + deck.value(q)));
        QCOMPARE(p.session->isLastQuestion(), q == 2);
        // No "next" before a choice.
        QVERIFY(!p.session->nextAllowed());
        TK_VERIFY_NO_THROW(QVERIFY(!p.session->next()));
        QCOMPARE(p.session->position(), q);

        const int rightSlot = slotOf(p.session->answer());
        QVERIFY(rightSlot >= 0);
        // The slot after the right one, from D round to A: (3 + 1) % 4 is 0. It is never the right
        // slot of a single answer.
        const int wrongSlot = (rightSlot + 1) % 4;
        std::optional<tk::PracticeSession::Mark> mark;
        TK_VERIFY_NO_THROW(mark = p.session->markChoice(wrongSlot));
        QVERIFY(mark);
        QVERIFY(!mark->right);
        QCOMPARE(mark->last, q == 2);
        // A wrong choice opens the way on just as a right one does. On the last question it stays
        // closed, as there is nothing to go on to.
        QCOMPARE(p.session->nextAllowed(), q < 2);
        if (q < 2)
            TK_VERIFY_NO_THROW(QVERIFY(p.session->next()));
    }
    // Never past the deck, however often the last question is chosen on.
    TK_VERIFY_NO_THROW(QVERIFY(!p.session->next()));
    // The last question can still be chosen on after its wrong choice; the new choice is marked
    // and counted on top.
    std::optional<tk::PracticeSession::Mark> again;
    TK_VERIFY_NO_THROW(again = p.session->markChoice(slotOf(p.session->answer())));
    QVERIFY(again && again->right && again->last);
    TK_VERIFY_NO_THROW(QVERIFY(!p.session->next()));
    QCOMPARE(p.session->position(), 2);
    QCOMPARE(p.session->rightCount(), 1);
    QCOMPARE(p.session->wrongCount(), 3);

    // A restart begins again at the first question with both counts at 0.
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    QCOMPARE(p.session->position(), 0);
    QCOMPARE(p.session->rightCount() + p.session->wrongCount(), 0);
    QVERIFY(!p.session->nextAllowed());
}

// The expected time is now minus start plus 5000 ms for each peek. For three peeks: 52000 - 50000
// + 15000 = 17000, shown as 17 seconds.
void TestPracticeSession::clock_data()
{
    QTest::addColumn<quint32>("start");
    QTest::addColumn<int>("peeks");
    QTest::addColumn<quint32>("now");
    QTest::addColumn<int>("elapsed");
    QTest::addColumn<QString>("text");

    QTest::newRow("at the start") << 1000u << 0 << 1000u << 0 << "00:00:00";
    // 59999 ms is one short of a minute and still reads 59 seconds: the text is cut to whole
    // seconds, not rounded.
    QTest::newRow("fractions dropped") << 1000u << 0 << 60999u << 59999 << "00:00:59";
    QTest::newRow("one peek") << 1000u << 1 << 3000u << 7000 << "00:00:07";
    QTest::newRow("three peeks") << 50000u << 3 << 52000u << 17000 << "00:00:17";
    // The unsigned difference carries over the wrap: 0x1000 - 0xFFFFF000 is 0x2000, or 8192 ms.
    QTest::newRow("tick wrapped past 2^32") << 0xFFFFF000u << 0 << 0x00001000u << 8192 << "00:00:08";
    // The start becomes 1000 - 5000, which wraps to 4294963296; subtracting that from 1000 wraps
    // back to 5000.
    QTest::newRow("a peek moves the start across the wrap") << 1000u << 1 << 1000u << 5000 << "00:00:05";
    QTest::newRow("last second of a day") << 5u << 0 << 86399005u << 86399000 << "23:59:59";
    // One full day is 86400000 ms. The elapsed time keeps counting while the text begins again at
    // zero.
    QTest::newRow("hours modulo 24") << 5u << 0 << 86400005u << 86400000 << "00:00:00";
    // The difference is read as a signed number, hence -1000 and not some 49 days; the text shows
    // zero for it.
    QTest::newRow("tick before the start") << 10000u << 0 << 9000u << -1000 << "00:00:00";
}

void TestPracticeSession::clock()
{
    QFETCH(quint32, start);
    QFETCH(int, peeks);
    QFETCH(quint32, now);
    QFETCH(int, elapsed);
    QFETCH(QString, text);

    Practice p(questions(numbered(3)), 3);
    TK_VERIFY_NO_THROW(p.open());

    TK_VERIFY_NO_THROW(p.open());
    // Set before the start, which takes its tick from the clock at that moment.
    p.now = start;
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    TK_VERIFY_NO_THROW(p.session->layOut());
    QCOMPARE(p.session->startTick(), start);
    for (int i = 0; i < peeks; ++i)
        TK_VERIFY_NO_THROW(QCOMPARE(p.session->peek(), p.session->answer()));
    // A peek costs five seconds by moving the start back, so no separate penalty is kept. The
    // arithmetic is unsigned and may wrap below 0.
    QCOMPARE(p.session->startTick(), quint32(start - 5000u * quint32(peeks)));

    p.now = now;
    // Asking for the elapsed time leaves the text alone. Only updateClock() writes it, which is
    // why the text is still empty on the next line.
    QCOMPARE(p.session->elapsedMs(), elapsed);
    QCOMPARE(p.session->clockText(), QString()); // nothing shown before the first update
    QCOMPARE(p.session->updateClock(), text);
    QCOMPARE(p.session->clockText(), text);
}

// Two degrees of loss: a deleted row yields an empty layout that can still be marked, wrong each
// time, while a dropped table makes layOut() throw.
void TestPracticeSession::questionGoneMeanwhile()
{
    Practice p({ question("1", "B"), question("2", "C") }, 2);
    TK_VERIFY_NO_THROW(p.open());
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    TK_VERIFY_NO_THROW(QVERIFY(!p.session->layOut().answer.isEmpty()));
    TK_VERIFY_NO_THROW(QVERIFY(p.session->markChoice(0)));
    // The choice of slot 0 may have been right or wrong, so the checks below count from here.
    const int right = p.session->rightCount();
    const int wrong = p.session->wrongCount();

    // The authoring tool deletes the next question.
    p.bank->close();
    // The session stands at position 0, so entry 1 is the question that next() goes to.
    const QString deleted = p.session->deck().value(1);
    p.testBank.exec("DELETE FROM 数学 WHERE 标识=" + deleted);
    TK_VERIFY_NO_THROW(QVERIFY(p.session->next()));
    tk::PracticeSession::Layout gone;
    TK_VERIFY_NO_THROW(gone = p.session->layOut());
    QCOMPARE(gone.text, QString());
    QCOMPARE(gone.options, (std::array<QString, 4>{}));
    QCOMPARE(gone.answer, QString());
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->peek(), QString()));
    // All four choices count as wrong, since an empty answer matches no slot. The deck has two
    // questions and this is the second, so each is also the last.
    for (int slot = 0; slot < 4; ++slot) {
        std::optional<tk::PracticeSession::Mark> mark;
        TK_VERIFY_NO_THROW(mark = p.session->markChoice(slot));
        QVERIFY(mark && !mark->right && mark->last);
    }
    QCOMPARE(p.session->rightCount(), right);
    QCOMPARE(p.session->wrongCount(), wrong + 4);

    // The whole subject gone: the layout fails with the engine's message,
    // the correct slot of the question before is not kept.
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    // The session still draws the deleted identifier, because its list was read when the subject
    // was opened. Starts are repeated until the question that still exists comes first, as only
    // that one gets a correct slot that could wrongly survive the failure.
    for (int round = 0; round < 100 && p.session->deck().value(0) == deleted; ++round)
        TK_VERIFY_NO_THROW(p.session->start());
    QVERIFY(p.session->deck().value(0) != deleted);
    TK_VERIFY_NO_THROW(QVERIFY(!p.session->layOut().answer.isEmpty()));
    p.bank->close();
    p.testBank.exec("DROP TABLE 数学");
    try {
        p.session->layOut();
        QFAIL("the layout read a dropped table");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("no such table: 数学"));
    }
    QCOMPARE(p.session->answer(), QString());
    // The option order is there even though the question could not be read; only the correct slot
    // is empty.
    QCOMPARE(p.session->optionOrder().size(), 4);
}

void TestPracticeSession::resultAsStored()
{
    // Five rows, two identifiers: the deck and so the stored size is 2.
    Practice p(questions({ "1", "1", "2", "2", "2" }), 5, 5, QStringLiteral("  王 '五'\t"));
    TK_VERIFY_NO_THROW(p.open());
    // Time starts at 0 here, so the ticks set below are also the elapsed milliseconds.
    p.now = 0;
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    // Finished before the clock was first shown: the time is empty.
    QCOMPARE(p.session->result().time, QString());

    TK_VERIFY_NO_THROW(p.session->layOut());
    QVERIFY(slotOf(p.session->answer()) >= 0);
    // Wrong on the first question and right on the second, which gives the counts 1 and 1.
    TK_VERIFY_NO_THROW(QVERIFY(p.session->markChoice((slotOf(p.session->answer()) + 1) % 4)));
    TK_VERIFY_NO_THROW(QVERIFY(p.session->next()));
    TK_VERIFY_NO_THROW(p.session->layOut());
    // 65400 ms is 65 whole seconds, so the clock shows 00:01:05.
    p.now = 65400;
    p.session->updateClock();
    p.now = 99000; // later than the clock last shown
    TK_VERIFY_NO_THROW(QVERIFY(p.session->markChoice(slotOf(p.session->answer()))));

    tk::ExerciseResult result = p.session->result();
    // The blanks and the tab around the name are cut; the blank and the quotes inside it stay.
    QCOMPARE(result.name, QStringLiteral("王 '五'"));
    QCOMPARE(result.size, 2);
    QCOMPARE(result.right, 1);
    QCOMPARE(result.wrong, 1);
    // The stored time is the text last shown, not the 99 seconds at which the last choice fell.
    QCOMPARE(result.time, QStringLiteral("00:01:05"));

    // A restart clears the counts; the clock text stands until it is next shown.
    p.session->setExerciseSize(1);
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    result = p.session->result();
    QCOMPARE(result.size, 1);
    QCOMPARE(result.right + result.wrong, 0);
    QCOMPARE(result.time, QStringLiteral("00:01:05"));
    p.session->updateClock();
    // The restart took its tick at 99000 and the clock has not moved since, so the updated text is
    // zero.
    QCOMPARE(p.session->result().time, QStringLiteral("00:00:00"));
}

// Opening a subject must either succeed whole or change nothing. The failed call also names
// another student, so a half-made change would show in the name as well as in the subject.
void TestPracticeSession::subjectThatIsNoTable()
{
    Practice p(questions(numbered(4)), 2);
    TK_VERIFY_NO_THROW(p.open());
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    const QStringList deck = p.session->deck();
    try {
        p.session->openSubject(QStringLiteral("没有"), QStringLiteral("小红"));
        QFAIL("a subject without a table was opened");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("no such table: 没有"));
    }
    // Nothing changed: the exercise goes on.
    QCOMPARE(p.session->subject(), QStringLiteral("数学"));
    QCOMPARE(p.session->studentName(), QStringLiteral("小明"));
    QCOMPARE(p.session->questionCount(), 4);
    QCOMPARE(p.session->deck(), deck);
    QVERIFY(p.session->hasQuestion());
}

void TestPracticeSession::notesAcrossAFailedLayout()
{
    // The review and the mistake book read what the session noted of each
    // question: a layout that fails in the middle must not cost the notes of
    // the questions after it.
    Practice p(questions(numbered(3)), 3);
    TK_VERIFY_NO_THROW(p.open());
    TK_VERIFY_NO_THROW(QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started));
    const QStringList deck = p.session->deck();
    TK_VERIFY_NO_THROW(p.session->layOut());
    TK_VERIFY_NO_THROW(p.session->markChoice(slotOf(p.session->answer())));
    TK_VERIFY_NO_THROW(QVERIFY(p.session->next()));

    // Renaming the table makes just the second layout fail; the rows survive and can be read again
    // once the name is back.
    p.bank->close();
    p.testBank.exec("ALTER TABLE 数学 RENAME TO 暂存");
    QVERIFY_THROWS_EXCEPTION(tk::Error, p.session->layOut());
    // The peek after the failed layout has no answer to give, but it must be noted on the second
    // question.
    TK_VERIFY_NO_THROW(p.session->peek());
    TK_VERIFY_NO_THROW(p.session->markChoice(0)); // no correct slot: wrong
    // The choice opened the way on although the question had never been shown, so a failed layout
    // does not block the exercise.
    TK_VERIFY_NO_THROW(QVERIFY(p.session->next()));
    p.bank->close();
    p.testBank.exec("ALTER TABLE 暂存 RENAME TO 数学");
    TK_VERIFY_NO_THROW(p.session->layOut());
    const int right = slotOf(p.session->answer());
    // First wrong, then right on the same question: the later right choice does not take back the
    // miss.
    TK_VERIFY_NO_THROW(p.session->markChoice((right + 1) % 4));
    TK_VERIFY_NO_THROW(p.session->markChoice(right));
    QVERIFY(p.session->isComplete());

    const QList<tk::PracticeSession::QuestionRecord> records = p.session->records();
    QCOMPARE(records.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(records.at(i).position, i);
    // For each question the record says whether the bank gave it, what was chosen and whether it
    // was peeked at. The first was read and answered rightly at once.
    QVERIFY(records.at(0).found && !records.at(0).missed());
    QCOMPARE(records.at(0).stored.id, deck.at(0));
    QVERIFY(!records.at(1).found);
    QCOMPARE(records.at(1).choices, QStringList{ "A" });
    QVERIFY(records.at(1).peeked);
    QVERIFY(records.at(2).found);
    QCOMPARE(records.at(2).stored.text, "题 " + deck.at(2));
    // Choices are noted as slot letters in the order they were made, not as columns: with the
    // right slot D they read "A", "D".
    QCOMPARE(records.at(2).choices,
             (QStringList{ QString(QChar(u'A' + (right + 1) % 4)), QString(QChar(u'A' + right)) }));

    // The review: the two missed; the book: only the question the bank gave.
    const QList<tk::PracticeSession::QuestionRecord> review = p.session->review();
    // The second question belongs here although it was never read, because its only choice was
    // wrong.
    QCOMPARE(review.size(), 2);
    QCOMPARE(review.at(0).position, 1);
    QCOMPARE(review.at(1).position, 2);
    const QList<tk::PracticeSession::Outcome> outcomes = p.session->takeOutcomes();
    // Three questions were marked but only two outcomes come out: the second has no stored row to
    // hand on. The right answer is included too, with missed false.
    QCOMPARE(outcomes.size(), 2);
    QCOMPARE(outcomes.at(0).question.id, deck.at(0));
    QVERIFY(!outcomes.at(0).missed);
    QCOMPARE(outcomes.at(1).question.id, deck.at(2));
    QVERIFY(outcomes.at(1).missed);
}

void TestPracticeSession::singleAnswersDrawAsBefore()
{
    // A subject of single answers draws its deck and every option order
    // exactly as a generator of the same seed does with four options: the
    // same exercises as before there were kinds. Questions of two options
    // draw two.
    QList<Row> rows = questions(numbered(12));
    // Options C and D are empty, so this question shows two options and takes a draw of two.
    rows << Row{ "13", "判断", "A", "对", "错", "", "" };
    Practice p(rows, 13, 9);
    TK_VERIFY_NO_THROW(p.open());
    QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started);
    // Runs alongside the session's own generator from the same seed. It must make the same draws
    // in the same order, the deck first and then one order per layout; one draw more or less in
    // the session would shift all that follow.
    QRandomGenerator same(9);
    QCOMPARE(p.session->deck(), tk::getrandom(13, p.session->questionIds(), same));
    for (int q = 0; q < 13; ++q) {
        const tk::PracticeSession::Layout layout = p.session->layOut();
        const bool two = p.session->deck().at(q) == QLatin1String("13");
        // Only the chosen branch is evaluated, so the generator advances by exactly one draw per
        // question, of two options or of four.
        QCOMPARE(p.session->optionOrder(),
                 two ? tk::getrandom(2, QStringList{ "A", "B" }, same)
                     : tk::getrandom(4, tk::optionColumns(), same));
        QCOMPARE(layout.kind, two ? tk::QuestionKind::TrueFalse : tk::QuestionKind::Single);
        // Any choice will do, as right and wrong both open the way to the next question.
        QVERIFY(p.session->markChoice(0));
        if (q < 12)
            QVERIFY(p.session->next());
    }
}

void TestPracticeSession::multipleAnswers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("columns"); // the right columns

    QTest::newRow("AC") << "AC" << "AC";
    // The separator and blanks drop out and the letters come in column order: "d、 b" means B and
    // D.
    QTest::newRow("as typed: lower case, 、 and blanks") << "d、 b" << "BD";
    QTest::newRow("all four") << "ABCD" << "ABCD";
}

// Takes one question through ticking, marking, marking again and changing the ticks. A set is
// right only if it equals the right slots exactly, with none missing and none too many.
void TestPracticeSession::multipleAnswers()
{
    QFETCH(QString, stored);
    QFETCH(QString, columns);

    Practice p({ question("7", stored) }, 1);
    TK_VERIFY_NO_THROW(p.open());
    QSet<QString> orders;
    for (int round = 0; round < 20; ++round) {
        QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started);
        const tk::PracticeSession::Layout layout = p.session->layOut();
        QCOMPARE(layout.kind, tk::QuestionKind::Multiple);
        QCOMPARE(layout.optionCount, 4);
        const QStringList order = p.session->optionOrder();
        orders.insert(order.join(QString()));
        // The right slots: those showing a right column, in slot order.
        QString rightSlots;
        // With the right columns A and C and the order B, A, D, C, the slots B and D show them, so
        // the answer is "BD".
        for (int slot = 0; slot < 4; ++slot)
            if (columns.contains(order.at(slot)))
                rightSlots += QChar(u'A' + slot);
        QCOMPARE(layout.answer, rightSlots);
        QCOMPARE(p.session->answer(), rightSlots);

        // No single choice on a 多选 question: the slots go together.
        QVERIFY(!p.session->markChoice(0));
        QVERIFY(!p.session->markChosen()); // nothing ticked: nothing to mark
        QVERIFY(!p.session->chosenUnmarked());
        QVERIFY(!p.session->setChosen(4, true));
        QVERIFY(!p.session->setChosen(-1, true));
        // Ticked in any order, shown in slot order; unticking takes one away.
        for (int i = int(rightSlots.size()) - 1; i >= 0; --i)
            QVERIFY(p.session->setChosen(rightSlots.at(i).unicode() - u'A', true));
        // A slot showing a wrong column; -1 when all four are right.
        int wrongSlot = -1;
        for (int slot = 0; slot < 4 && wrongSlot < 0; ++slot)
            if (!columns.contains(order.at(slot)))
                wrongSlot = slot;
        QCOMPARE(p.session->chosenSlots(), rightSlots);
        QVERIFY(p.session->chosenUnmarked());
        // Ticks alone do not open the way on.
        QVERIFY(!p.session->nextAllowed());

        const int right = p.session->rightCount();
        const int wrong = p.session->wrongCount();
        std::optional<tk::PracticeSession::Mark> mark = p.session->markChosen();
        QVERIFY(mark && mark->right && mark->last);
        // Marking settles the ticks but leaves them in place, so the same set can be marked again
        // below.
        QVERIFY(!p.session->chosenUnmarked());
        QCOMPARE(p.session->rightCount(), right + 1);
        // Marked again as it stands: counted again.
        mark = p.session->markChosen();
        QVERIFY(mark && mark->right);
        QCOMPARE(p.session->rightCount(), right + 2);
        // One right slot taken away: wrong, as is one too many.
        p.session->setChosen(rightSlots.at(0).unicode() - u'A', false);
        // Changing a tick after marking makes the set unmarked again.
        QVERIFY(p.session->chosenUnmarked());
        mark = p.session->markChosen();
        QVERIFY(mark && !mark->right);
        // With all four columns right there is no slot to add, so that row has one wrong set and
        // not two. The slot removed before is put back first, to leave the extra one as the only
        // fault.
        if (wrongSlot >= 0) {
            p.session->setChosen(rightSlots.at(0).unicode() - u'A', true);
            p.session->setChosen(wrongSlot, true);
            mark = p.session->markChosen();
            QVERIFY(mark && !mark->right);
            QCOMPARE(p.session->chosenSlots().size(), rightSlots.size() + 1);
        }
        QCOMPARE(p.session->wrongCount(), wrong + (wrongSlot >= 0 ? 2 : 1));
        QCOMPARE(p.session->peek(), rightSlots);
        QVERIFY(p.session->isComplete());
    }
    QVERIFY(orders.size() > 5);
}

void TestPracticeSession::multipleNoted()
{
    // What the review and the mistake book read of a 多选 question: each set
    // marked, the right set, missed when any set was wrong.
    Practice p({ question("1", "A,C"), question("2", "BD") }, 2);
    TK_VERIFY_NO_THROW(p.open());
    QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started);
    // Sets all four slots, on or off, so the ticks left from an earlier set are replaced and not
    // added to.
    const auto tick = [&](const QString &slotLetters) {
        for (int slot = 0; slot < 4; ++slot)
            p.session->setChosen(slot, slotLetters.contains(QChar(u'A' + slot)));
    };
    p.session->layOut();
    const QString first = p.session->answer();
    tick(first);
    QVERIFY(p.session->markChosen());
    QVERIFY(p.session->nextAllowed());
    QVERIFY(p.session->next());
    QCOMPARE(p.session->chosenSlots(), QString()); // the next question starts with none
    p.session->layOut();
    const QString second = p.session->answer();
    // Both questions have two right columns, so ticking all four is wrong for whichever comes
    // second.
    tick(QStringLiteral("ABCD"));
    QVERIFY(p.session->markChosen());
    tick(second);
    QVERIFY(p.session->markChosen());
    QVERIFY(p.session->isComplete());

    const QList<tk::PracticeSession::QuestionRecord> records = p.session->records();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).kind, tk::QuestionKind::Multiple);
    QCOMPARE(records.at(0).answer, first);
    // A marked set is one entry holding its slot letters together, not one entry per letter.
    QCOMPARE(records.at(0).choices, QStringList{ first });
    QVERIFY(!records.at(0).missed());
    QCOMPARE(records.at(1).choices, (QStringList{ "ABCD", second }));
    QVERIFY(records.at(1).missed());
    QCOMPARE(p.session->review().size(), 1);
    QCOMPARE(p.session->review().first().position, 1);
    const QList<tk::PracticeSession::Outcome> outcomes = p.session->takeOutcomes();
    QCOMPARE(outcomes.size(), 2);
    QVERIFY(!outcomes.at(0).missed);
    QVERIFY(outcomes.at(1).missed);
    // The texts as stored, the answer as typed.
    const QString firstId = p.session->deck().first();
    QCOMPARE(outcomes.at(0).question.id, firstId);
    // The seed decides which question comes first, so the expected answer follows from the
    // identifier. "A,C" keeps its comma: the stored text is passed on, not the letters read from
    // it.
    QCOMPARE(outcomes.at(0).question.answer, firstId == QLatin1String("1") ? "A,C" : "BD");
    // Each marked set counts once, however many slots it has: the first question's set and the
    // second one's corrected set are right, the set of four is wrong.
    QCOMPARE(p.session->rightCount(), 2);
    QCOMPARE(p.session->wrongCount(), 1);
    QCOMPARE(p.session->result().right, 2);
    QCOMPARE(p.session->result().wrong, 1);
}

// A row holds id, text, answer and then the options A to D. With C and D blank two options are
// shown, and the kind depends on the answer and on the option texts.
void TestPracticeSession::twoOptions_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<tk::QuestionKind>("kind");
    QTest::addColumn<int>("optionCount");

    QTest::newRow("判断") << Row{ "5", "q", "B", "对", "错", "", "" } << tk::QuestionKind::TrueFalse << 2;
    // A blank in option C counts as empty. The texts 是 and 否 give TwoOptions, where 对 and 错 give
    // TrueFalse.
    QTest::newRow("two options") << Row{ "5", "q", "A", "是", "否", " ", "" } << tk::QuestionKind::TwoOptions << 2;
    QTest::newRow("no answer") << Row{ "5", "q", "", "对", "错", "", "" } << tk::QuestionKind::TrueFalse << 2;
    // Two right letters make the question Multiple even though only two options are shown.
    QTest::newRow("多选 of two") << Row{ "5", "q", "AB", "甲", "乙", "", "" } << tk::QuestionKind::Multiple << 2;
    // The right option is never hidden: four options.
    QTest::newRow("answer C") << Row{ "5", "q", "C", "对", "错", "", "" } << tk::QuestionKind::Single << 4;
}

void TestPracticeSession::twoOptions()
{
    QFETCH(Row, row);
    QFETCH(tk::QuestionKind, kind);
    QFETCH(int, optionCount);

    Practice p({ row }, 1);
    TK_VERIFY_NO_THROW(p.open());
    // Cells 2 to 6 are the answer and the four options. The key's right columns are then turned
    // into slots by the option order of each round.
    const tk::AnswerKey key = tk::answerKey(row.at(2), row.at(3), row.at(4), row.at(5), row.at(6));
    QSet<QString> orders;
    for (int round = 0; round < 20; ++round) {
        QCOMPARE(p.session->start(), tk::PracticeSession::Start::Started);
        const tk::PracticeSession::Layout layout = p.session->layOut();
        QCOMPARE(layout.kind, kind);
        QCOMPARE(layout.optionCount, optionCount);
        QCOMPARE(p.session->optionCount(), optionCount);
        const QStringList order = p.session->optionOrder();
        QCOMPARE(order.size(), optionCount);
        orders.insert(order.join(QString()));
        QString answer;
        for (int slot = 0; slot < 4; ++slot) {
            // Cell 3 is option A, so column B is read from cell 4. The order has no entry for the
            // slots past the option count; they are tested first and must be empty.
            QCOMPARE(layout.options[std::size_t(slot)],
                     slot < optionCount ? row.at(3 + order.at(slot).at(0).unicode() - u'A') : QString());
            if (slot < optionCount && key.right.contains(order.at(slot)))
                answer += QChar(u'A' + slot);
        }
        QCOMPARE(layout.answer, answer);
        // The slots not shown cannot be chosen, neither alone nor ticked.
        for (int slot = optionCount; slot < 4; ++slot) {
            QVERIFY(!p.session->markChoice(slot));
            QVERIFY(!p.session->setChosen(slot, true));
        }
        if (kind == tk::QuestionKind::Multiple) {
            QVERIFY(p.session->setChosen(0, true) && p.session->setChosen(1, true));
            QVERIFY(p.session->markChosen()->right);
        } else {
            // With an empty answer no slot letter matches, so each choice must be marked wrong and
            // the right count below stays 0.
            for (int slot = 0; slot < optionCount; ++slot)
                QCOMPARE(p.session->markChoice(slot)->right, QString(QChar(u'A' + slot)) == answer);
        }
        QCOMPARE(p.session->rightCount(), answer.isEmpty() ? 0 : 1);
        QCOMPARE(p.session->records().first().optionCount, optionCount);
    }
    // Two options have only two orders, and both must appear in the 20 rounds. With four options
    // this line compares the size with itself, and the check below alone asks for more than one
    // order.
    QCOMPARE(orders.size(), optionCount == 2 ? 2 : orders.size());
    QVERIFY(orders.size() > 1);
}

// Supplies the main function that runs the test slots. The include after it brings in the code moc
// generates for a Q_OBJECT class declared in a source file.
QTEST_MAIN(TestPracticeSession)
#include "tst_practicesession.moc"
