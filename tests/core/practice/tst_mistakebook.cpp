// The mistake book on real files: what enters and what leaves over a run of
// exercises, the keys, questions changed or deleted in the bank since they
// entered, the pool a book exercise is drawn from, and a book file that
// cannot be used (no folder, junk, someone else's database, a newer book,
// read-only, locked by another process).

#include "errors.h"
#include "nothrow.h"
#include "practice/mistakebook.h"
#include "practice/practicesession.h"
#include "sqlite/connection.h"
#include "store/questionbank.h"
#include "testbank.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>
#include <functional>

#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include "ordinaryuser.h"
#endif

using tktest::BankPeer;
using tktest::Row;
using tktest::TestBank;

namespace {

const QString subject = QStringLiteral("数学");
const QString student = QStringLiteral("小明");

Row row(int id)
{
    return Row{ QString::number(id), QStringLiteral("题 %1").arg(id), "B",
                QStringLiteral("甲%1").arg(id), QStringLiteral("乙%1").arg(id),
                QStringLiteral("丙%1").arg(id), QStringLiteral("丁%1").arg(id) };
}

tk::Question questionOf(const Row &r)
{
    tk::Question q;
    q.id = r.at(0);
    q.text = r.at(1);
    q.answer = r.at(2);
    for (int i = 0; i < 4; ++i)
        q.options[std::size_t(i)] = r.at(3 + i);
    return q;
}

tk::PracticeSession::Outcome outcome(int id, bool missed)
{
    return { questionOf(row(id)), missed };
}

// The runs of the student's entries, "id:run" in identifier order.
QStringList runs(tk::MistakeBook &book, const QString &subj = subject,
                 const QString &who = student)
{
    QStringList out;
    for (const tk::MistakeBook::Entry &e : book.entries(subj, who))
        out << e.question.id + QLatin1Char(':') + QString::number(e.run);
    return out;
}

// "id:run" entries in identifier order, as runs() gives them.
QStringList inOrder(QStringList entries)
{
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The bytes of every file in the data folder, for "nothing changed".
QMap<QString, QByteArray> dataFiles(const TestBank &bank)
{
    QMap<QString, QByteArray> out;
    const QDir data(QDir(bank.programDir()).filePath(QStringLiteral("data")));
    for (const QString &name : data.entryList(QDir::Files))
        out.insert(name, tktest::readFile(data.filePath(name)));
    return out;
}

} // namespace

class TestMistakeBook : public QObject
{
    Q_OBJECT

private slots:
    void entryAndExit_data();
    void entryAndExit();
    void oneExerciseOfSeveralQuestions();
    void keyedExactly();
    void newFile();
    void changedOrDeletedQuestion_data();
    void changedOrDeletedQuestion();
    void identifiersAsTheSubjectHoldsThem();
    void exerciseIsOneTransaction();
    void fromTheSession();
    void drawFromTheBook();
    void unusableFile_data();
    void unusableFile();
    void readOnlyFile();
    void lockedByAnotherProcess();
};

void TestMistakeBook::entryAndExit_data()
{
    // One question through a run of exercises: M missed, R right at the
    // first choice. After each, its run in the book, "-" when it is out.
    QTest::addColumn<QString>("exercises");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("right, never missed: never enters") << "RR" << QStringList{ "-", "-" };
    QTest::newRow("missed: enters with run 0") << "M" << QStringList{ "0" };
    QTest::newRow("one right: stays") << "MR" << QStringList{ "0", "1" };
    QTest::newRow("two rights in a row: leaves") << "MRR" << QStringList{ "0", "1", "-" };
    QTest::newRow("missed again: run starts over") << "MRMR" << QStringList{ "0", "1", "0", "1" };
    QTest::newRow("missed twice") << "MM" << QStringList{ "0", "0" };
    QTest::newRow("wrong between rights") << "MRMRR" << QStringList{ "0", "1", "0", "1", "-" };
    QTest::newRow("back after leaving") << "MRRM" << QStringList{ "0", "1", "-", "0" };
}

void TestMistakeBook::entryAndExit()
{
    QFETCH(QString, exercises);
    QFETCH(QStringList, after);

    TestBank bank;
    tk::MistakeBook book(bank.programDir());
    for (qsizetype i = 0; i < exercises.size(); ++i) {
        const bool missed = exercises.at(i) == u'M';
        QString before;
        TK_VERIFY_NO_THROW(before = runs(book).value(0));
        tk::MistakeBook::Change change;
        TK_VERIFY_NO_THROW(change = book.record(subject, student, { outcome(7, missed) }));
        const QString expected = after.at(i);
        TK_VERIFY_NO_THROW(QCOMPARE(runs(book),
                expected == "-" ? QStringList() : QStringList{ "7:" + expected }));
        // The change names what happened, once.
        QCOMPARE(change.entered, missed && before.isEmpty() ? 1 : 0);
        QCOMPARE(change.restarted, missed && !before.isEmpty() ? 1 : 0);
        QCOMPARE(change.left, !missed && !before.isEmpty() && expected == "-" ? 1 : 0);
        QCOMPARE(change.counted, !missed && !before.isEmpty() && expected != "-" ? 1 : 0);
        QCOMPARE(change.dropped, 0);
    }
}

void TestMistakeBook::oneExerciseOfSeveralQuestions()
{
    TestBank bank;
    tk::MistakeBook book(bank.programDir());
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, true), outcome(2, true), outcome(3, true) }));
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, false), outcome(3, false) }));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (QStringList{ "1:1", "2:0", "3:1" })));

    // One exercise: 1 leaves, 2 counts, 3 missed again, 4 new, 5 right and
    // never in the book.
    tk::MistakeBook::Change c;
    TK_VERIFY_NO_THROW(c = book.record(
            subject, student,
            { outcome(1, false), outcome(2, false), outcome(3, true), outcome(4, true),
              outcome(5, false) }));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (QStringList{ "2:1", "3:0", "4:0" })));
    QCOMPARE(c.left, 1);
    QCOMPARE(c.counted, 1);
    QCOMPARE(c.restarted, 1);
    QCOMPARE(c.entered, 1);
    QCOMPARE(c.dropped, 0);

    // The texts kept are those shown.
    QList<tk::MistakeBook::Entry> entries;
    TK_VERIFY_NO_THROW(entries = book.entries(subject, student));
    QCOMPARE(entries.at(1).question, questionOf(row(3)));
}

void TestMistakeBook::keyedExactly()
{
    TestBank bank;
    tk::MistakeBook book(bank.programDir());
    // Names and subjects as typed: blanks, letter case and quotes included.
    const QStringList students{ student, QStringLiteral(" 小明"), QStringLiteral("Li"),
                                QStringLiteral("li"), QStringLiteral("O'Brien") };
    for (qsizetype i = 0; i < students.size(); ++i)
        TK_VERIFY_NO_THROW(book.record(subject, students.at(i), { outcome(int(i) + 1, true) }));
    TK_VERIFY_NO_THROW(book.record(QStringLiteral("物理"), student, { outcome(9, true) }));

    for (qsizetype i = 0; i < students.size(); ++i)
        TK_VERIFY_NO_THROW(QCOMPARE(runs(book, subject, students.at(i)),
                QStringList{ QString::number(i + 1) + ":0" }));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book, QStringLiteral("物理"), student), QStringList{ "9:0" }));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book, QStringLiteral("物理"), QStringLiteral("Li")), QStringList()));

    // A right answer of another student leaves this one's entry alone.
    TK_VERIFY_NO_THROW(book.record(subject, QStringLiteral(" 小明"), { outcome(1, false), outcome(1, false) }));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), QStringList{ "1:0" }));
}

void TestMistakeBook::newFile()
{
    TestBank bank;
    tk::MistakeBook book(bank.programDir());
    QCOMPARE(QFileInfo(book.path()).fileName(), QStringLiteral("错题本.db"));
    QCOMPARE(QFileInfo(book.path()).absolutePath(), QFileInfo(bank.dbPath()).absolutePath());

    // Reading a book never written makes no file.
    TK_VERIFY_NO_THROW(QCOMPARE(book.entries(subject, student).size(), 0));
    QVERIFY(!QFileInfo::exists(book.path()));
    // Nor does an exercise with nothing to note.
    TK_VERIFY_NO_THROW(book.record(subject, student, {}));
    QVERIFY(!QFileInfo::exists(book.path()));

    // Made with the bank's permissions: on a shared computer every user who
    // may write the bank may write the book.
#ifdef Q_OS_UNIX
    tktest::setMode(bank.dbPath(), 0666);
#endif
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, true) }));
    QVERIFY(QFileInfo::exists(book.path()));
    QCOMPARE(QFile::permissions(book.path()), QFile::permissions(bank.dbPath()));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open_v2(tk::engineFileName(book.path()).constData(), &db, SQLITE_OPEN_READONLY,
                             nullptr),
             SQLITE_OK);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &stmt, nullptr);
    QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(stmt, 0), tk::MistakeBook::schemaVersion);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // The bank gained no table.
    QCOMPARE(bank.rows(QStringLiteral("SELECT name FROM sqlite_master ORDER BY name")),
             (QList<QStringList>{ { "base" }, { "list" } }));
}

void TestMistakeBook::changedOrDeletedQuestion_data()
{
    QTest::addColumn<QString>("change"); // a statement on the bank
    QTest::addColumn<bool>("stale");

    QTest::newRow("unchanged") << "UPDATE 数学 SET 题目 = 题目 WHERE 标识 = 2" << false;
    QTest::newRow("text changed") << "UPDATE 数学 SET 题目 = '题 2 (新)' WHERE 标识 = 2" << true;
    QTest::newRow("an option changed") << "UPDATE 数学 SET C = '丙' WHERE 标识 = 2" << true;
    QTest::newRow("answer letter changed") << "UPDATE 数学 SET 标准答案 = 'D' WHERE 标识 = 2" << true;
    QTest::newRow("deleted") << "DELETE FROM 数学 WHERE 标识 = 2" << true;
    // The exercise shows the first row with the identifier: a second row
    // added after it changes nothing; one before it is what is shown now.
    QTest::newRow("a later row with the same identifier")
            << "INSERT INTO 数学 VALUES ('2', 'x', 'A', 'a', 'b', 'c', 'd')" << false;
    QTest::newRow("an earlier row with the same identifier")
            << "INSERT INTO 数学 (rowid, 标识, 题目, 标准答案, A, B, C, D)"
               " VALUES (0, '2', 'x', 'A', 'a', 'b', 'c', 'd')"
            << true;
}

void TestMistakeBook::changedOrDeletedQuestion()
{
    QFETCH(QString, change);
    QFETCH(bool, stale);

    TestBank testBank;
    testBank.addSubject(subject, { row(1), row(2), row(3) });
    tk::QuestionBank bank(testBank.programDir());
    tk::MistakeBook book(testBank.programDir());
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, true), outcome(2, true), outcome(3, true) }));
    testBank.exec(change);

    // Drawing drops it quietly, and only it.
    int dropped = -1;
    TK_VERIFY_NO_THROW(QCOMPARE(book.questionsToPractise(bank, subject, student, &dropped),
                                (stale ? QStringList{ "1", "3" } : QStringList{ "1", "2", "3" })));
    QCOMPARE(dropped, stale ? 1 : 0);
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book),
                                (stale ? QStringList{ "1:0", "3:0" } : QStringList{ "1:0", "2:0", "3:0" })));

    // Answered right in its new form before any draw: it leaves at once
    // rather than counting toward the old form's run.
    TestBank other;
    other.addSubject(subject, { row(2) });
    tk::MistakeBook second(other.programDir());
    TK_VERIFY_NO_THROW(second.record(subject, student, { outcome(2, true) }));
    tk::PracticeSession::Outcome now = outcome(2, false);
    now.question.text = QStringLiteral("题 2 (新)");
    tk::MistakeBook::Change c;
    TK_VERIFY_NO_THROW(c = second.record(subject, student, { now }));
    QCOMPARE(c.dropped, 1);
    TK_VERIFY_NO_THROW(QCOMPARE(runs(second), QStringList()));
    // Missed in its new form: it stays, with the new texts and its run from 0.
    TK_VERIFY_NO_THROW(second.record(subject, student, { outcome(2, true) }));
    now.missed = true;
    TK_VERIFY_NO_THROW(second.record(subject, student, { now }));
    TK_VERIFY_NO_THROW(QCOMPARE(second.entries(subject, student).value(0).question.text,
            QStringLiteral("题 2 (新)")));
}

void TestMistakeBook::identifiersAsTheSubjectHoldsThem()
{
    // Subjects made by another tool. One whose identifier column holds texts
    // (its declared type gives it text affinity, so "12" is a text too):
    // "007" and "7" are two questions there, each found by its own text.
    TestBank testBank;
    testBank.exec(QStringLiteral("CREATE TABLE 文本 (标识 TEXT, 题目 TEXT, 标准答案 TEXT, A TEXT, B TEXT, C TEXT, D TEXT)"));
    QList<Row> rows{ row(7), row(8), row(9), row(12) };
    rows[0][0] = QStringLiteral("007");
    rows[1][0] = QStringLiteral("7");
    rows[2][0] = QStringLiteral("x9");
    for (const Row &r : rows)
        testBank.exec(QStringLiteral("INSERT INTO 文本 VALUES ('%1')").arg(r.join(QStringLiteral("', '"))));
    QCOMPARE(testBank.rows(QStringLiteral("SELECT DISTINCT typeof(标识) FROM 文本")), (QList<QStringList>{ { "text" } }));
    // One whose identifier column has no type, holding the number 7 and,
    // after it, the text "007": the exercise shows "007" by its text.
    testBank.exec(QStringLiteral("CREATE TABLE 无类型 (标识, 题目, 标准答案, A, B, C, D)"));
    testBank.exec(QStringLiteral("INSERT INTO 无类型 VALUES (7, '七', 'A', 'a', 'b', 'c', 'd')"));
    testBank.exec(QStringLiteral("INSERT INTO 无类型 VALUES ('%1')").arg(rows[0].join(QStringLiteral("', '"))));
    // The same, holding the number 7, after it the text "7" of another
    // question, then 8: the exercise shows 7 by the number's row, the first.
    testBank.exec(QStringLiteral("CREATE TABLE 混合 (标识, 题目, 标准答案, A, B, C, D)"));
    const Row seven{ QStringLiteral("7"), QStringLiteral("七"), "A", "a", "b", "c", "d" };
    const Row eight{ QStringLiteral("8"), QStringLiteral("八"), "A", "a", "b", "c", "d" };
    testBank.exec(QStringLiteral("INSERT INTO 混合 VALUES (7, '七', 'A', 'a', 'b', 'c', 'd'),"
                                 " ('7', '又一个七', 'B', 'a', 'b', 'c', 'd'), (8, '八', 'A', 'a', 'b', 'c', 'd')"));

    tk::QuestionBank bank(testBank.programDir());
    TK_VERIFY_NO_THROW(bank.open());
    tk::MistakeBook book(testBank.programDir());
    QList<tk::PracticeSession::Outcome> missed;
    for (const Row &r : rows)
        missed << tk::PracticeSession::Outcome{ questionOf(r), true };
    TK_VERIFY_NO_THROW(book.record(QStringLiteral("文本"), student, missed));
    TK_VERIFY_NO_THROW(book.record(QStringLiteral("无类型"), student, { missed.first() }));
    TK_VERIFY_NO_THROW(book.record(QStringLiteral("混合"), student,
                                   { tk::PracticeSession::Outcome{ questionOf(seven), true },
                                     tk::PracticeSession::Outcome{ questionOf(eight), true } }));

    QStringList pool;
    int dropped = -1;
    TK_VERIFY_NO_THROW(pool = book.questionsToPractise(bank, QStringLiteral("文本"), student, &dropped));
    QCOMPARE(pool, (QStringList{ "007", "12", "7", "x9" }));
    QCOMPARE(dropped, 0);
    TK_VERIFY_NO_THROW(pool = book.questionsToPractise(bank, QStringLiteral("无类型"), student, &dropped));
    QCOMPARE(pool, QStringList{ "007" });
    QCOMPARE(dropped, 0);
    TK_VERIFY_NO_THROW(pool = book.questionsToPractise(bank, QStringLiteral("混合"), student, &dropped));
    QCOMPARE(pool, (QStringList{ "7", "8" }));
    QCOMPARE(dropped, 0);
    // The texts still count: a changed "007" leaves, "7" stays.
    bank.close();
    testBank.exec(QStringLiteral("UPDATE 文本 SET 题目 = '改' WHERE 标识 = '007'"));
    TK_VERIFY_NO_THROW(pool = book.questionsToPractise(bank, QStringLiteral("文本"), student, &dropped));
    QCOMPARE(pool, (QStringList{ "12", "7", "x9" }));
    QCOMPARE(dropped, 1);
}

void TestMistakeBook::exerciseIsOneTransaction()
{
    // The book refuses the third write of an exercise (a trigger of the
    // test's stands for a disk that fills up there): the two before it are
    // taken back, and the book is as it was.
    TestBank bank;
    tk::MistakeBook book(bank.programDir());
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, true), outcome(2, true), outcome(3, true) }));
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(2, false) }));
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open_v2(tk::engineFileName(book.path()).constData(), &db, SQLITE_OPEN_READWRITE,
                                 nullptr),
                 SQLITE_OK);
        const int rc = sqlite3_exec(db,
                                    "CREATE TRIGGER full BEFORE INSERT ON mistakes WHEN NEW.id = '4'"
                                    " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                                    nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QCOMPARE(rc, SQLITE_OK);
    }
    const auto before = dataFiles(bank);
    QCOMPARE(runs(book), (QStringList{ "1:0", "2:1", "3:0" }));

    // 1 restarts, 2 leaves, 4 is refused as it enters, 3 would count.
    try {
        book.record(subject, student, { outcome(1, true), outcome(2, false), outcome(4, true), outcome(3, false) });
        QFAIL("the refused write went through");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("database or disk is full"));
    }
    QCOMPARE(runs(book), (QStringList{ "1:0", "2:1", "3:0" }));
    QCOMPARE(dataFiles(bank), before);
}

void TestMistakeBook::fromTheSession()
{
    // Three questions through the real session: right at once, wrong then
    // right, right then peeked. Then the last one chosen on again, wrong.
    TestBank testBank;
    testBank.addSubject(subject, { row(1), row(2), row(3) });
    tk::QuestionBank bank(testBank.programDir());
    TK_VERIFY_NO_THROW(bank.open());
    tk::PracticeSession session(bank);
    session.setClock([] { return 0u; });
    session.setRandomSeed(3);
    TK_VERIFY_NO_THROW(session.openSubject(subject, student));
    session.applyExerciseSize(3);
    TK_VERIFY_NO_THROW(QCOMPARE(session.start(), tk::PracticeSession::Start::Started));
    const QStringList deck = session.deck();
    const auto slotOf = [](const QString &letter) { return letter.at(0).unicode() - u'A'; };
    for (int q = 0; q < 3; ++q) {
        TK_VERIFY_NO_THROW(session.layOut());
        const int right = slotOf(session.answer());
        if (q == 1)
            TK_VERIFY_NO_THROW(session.markChoice((right + 2) % 4));
        TK_VERIFY_NO_THROW(session.markChoice(right));
        if (q == 2)
            TK_VERIFY_NO_THROW(session.peek());
        if (q < 2)
            TK_VERIFY_NO_THROW(QVERIFY(session.next()));
    }
    QVERIFY(session.isComplete());

    tk::MistakeBook book(testBank.programDir());
    const QList<tk::PracticeSession::Outcome> first = session.takeOutcomes();
    QCOMPARE(first.size(), 3);
    TK_VERIFY_NO_THROW(book.record(subject, student, first));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (inOrder({ deck.at(1) + ":0", deck.at(2) + ":0" }))));
    QList<tk::MistakeBook::Entry> entries;
    TK_VERIFY_NO_THROW(entries = book.entries(subject, student));
    for (const tk::MistakeBook::Entry &e : std::as_const(entries))
        QCOMPARE(e.question, questionOf(row(e.question.id.toInt())));

    // Nothing new to hand over until the last question is chosen on again.
    QCOMPARE(session.takeOutcomes().size(), 0);
    TK_VERIFY_NO_THROW(session.markChoice((slotOf(session.answer()) + 1) % 4));
    QCOMPARE(session.takeOutcomes().size(), 0); // it was missed already (peeked)
    // A new exercise of the same question, right this time, then a wrong
    // click on it after the completion: the right first counts, then the
    // wrong one takes the run back to 0.
    session.applyExerciseSize(1);
    TK_VERIFY_NO_THROW(QCOMPARE(session.startFrom({ deck.at(1) }), tk::PracticeSession::Start::Started));
    TK_VERIFY_NO_THROW(session.layOut());
    TK_VERIFY_NO_THROW(session.markChoice(slotOf(session.answer())));
    TK_VERIFY_NO_THROW(book.record(subject, student, session.takeOutcomes()));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (inOrder({ deck.at(1) + ":1", deck.at(2) + ":0" }))));
    TK_VERIFY_NO_THROW(session.markChoice((slotOf(session.answer()) + 1) % 4));
    const QList<tk::PracticeSession::Outcome> again = session.takeOutcomes();
    QCOMPARE(again.size(), 1);
    QVERIFY(again.first().missed);
    TK_VERIFY_NO_THROW(book.record(subject, student, again));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (inOrder({ deck.at(1) + ":0", deck.at(2) + ":0" }))));

    // An exercise not completed hands nothing over.
    session.applyExerciseSize(3);
    TK_VERIFY_NO_THROW(QCOMPARE(session.start(), tk::PracticeSession::Start::Started));
    TK_VERIFY_NO_THROW(session.layOut());
    TK_VERIFY_NO_THROW(session.markChoice(0));
    QVERIFY(!session.isComplete());
    QCOMPARE(session.takeOutcomes().size(), 0);
}

void TestMistakeBook::drawFromTheBook()
{
    TestBank testBank;
    QList<Row> rows;
    for (int i = 1; i <= 20; ++i)
        rows << row(i);
    testBank.addSubject(subject, rows);
    tk::QuestionBank bank(testBank.programDir());
    TK_VERIFY_NO_THROW(bank.open());
    tk::MistakeBook book(testBank.programDir());
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(4, true), outcome(9, true), outcome(17, true) }));
    QStringList pool;
    TK_VERIFY_NO_THROW(pool = book.questionsToPractise(bank, subject, student));
    QCOMPARE(pool, (QStringList{ "17", "4", "9" }));

    tk::PracticeSession session(bank);
    session.setRandomSeed(11);
    TK_VERIFY_NO_THROW(session.openSubject(subject, student));
    // The smaller of the exercise size and the book's size, only from the book.
    for (int size : { 2, 3, 30 }) {
        session.applyExerciseSize(size);
        TK_VERIFY_NO_THROW(QCOMPARE(session.startFrom(pool), tk::PracticeSession::Start::Started));
        QVERIFY(session.isBookExercise());
        QCOMPARE(session.deck().size(), qMin(size, 3));
        for (const QString &id : session.deck())
            QVERIFY2(pool.contains(id), qPrintable(id));
        QCOMPARE(QSet<QString>(session.deck().cbegin(), session.deck().cend()).size(),
                 session.deck().size());
    }
    // An empty book starts nothing; a normal start is no book exercise.
    TK_VERIFY_NO_THROW(QCOMPARE(session.startFrom({}), tk::PracticeSession::Start::NoQuestions));
    QVERIFY(session.deck().isEmpty());
    TK_VERIFY_NO_THROW(QCOMPARE(session.start(), tk::PracticeSession::Start::Started));
    QVERIFY(!session.isBookExercise());
}

void TestMistakeBook::unusableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // "%1": the book's path

    QTest::newRow("no data folder") << "nofolder" << "unable to open database file";
    QTest::newRow("junk") << "junk" << "file is not a database";
    QTest::newRow("another program's database") << "foreign" << "错题本文件不是错题本: %1";
    QTest::newRow("a newer book") << "newer" << "错题本文件是较新版本 (2) 的程序写的, 本程序无法使用: %1";
}

void TestMistakeBook::unusableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    TestBank bank(kind != "nofolder");
    tk::MistakeBook book(bank.programDir());
    if (message.contains(QLatin1String("%1")))
        message = message.arg(QDir::toNativeSeparators(book.path()));
    if (kind == "junk") {
        tktest::writeFile(book.path(), QByteArray(3000, 'x') + QByteArray("SQLite format 3") + QByteArray(200, '\0'));
    } else if (kind == "foreign" || kind == "newer") {
        sqlite3 *db = nullptr;
        sqlite3_open(tk::engineFileName(book.path()).constData(), &db);
        sqlite3_exec(db, kind == "foreign" ? "CREATE TABLE notes (x)" : "PRAGMA user_version = 2",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const auto before = dataFiles(bank);

    const auto fails = [&](const char *what, const std::function<void()> &operation) {
        try {
            operation();
            QFAIL(qPrintable(QStringLiteral("%1 went through").arg(QLatin1String(what))));
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), message);
        }
    };
    fails("recording", [&] { book.record(subject, student, { outcome(1, true) }); });
    if (kind != "nofolder") {
        fails("reading", [&] { book.entries(subject, student); });
        tk::QuestionBank qb(bank.programDir());
        fails("drawing", [&] { book.questionsToPractise(qb, subject, student); });
    }
    // Nothing was made or changed, no folder made.
    QCOMPARE(dataFiles(bank), before);
    QCOMPARE(QFileInfo::exists(QFileInfo(book.path()).path()), kind != "nofolder");
}

void TestMistakeBook::readOnlyFile()
{
#ifndef Q_OS_UNIX
    QSKIP("made with POSIX permissions and users");
#else
    TestBank bank;
    tk::MistakeBook book(bank.programDir());
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, true), outcome(2, true) }));
    const QString data = QFileInfo(book.path()).path();
    tktest::setMode(bank.programDir(), 0755);
    tktest::setMode(data, 0555);
    tktest::setMode(book.path(), 0444);
    const auto before = dataFiles(bank);
    {
        tktest::OrdinaryUser user;
        if (user.failed())
            QSKIP("running as root, which cannot take another user's identity here");
        // Read, yes; a change is refused whole.
        TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (QStringList{ "1:0", "2:0" })));
        try {
            book.record(subject, student, { outcome(1, false), outcome(3, true) });
            QFAIL("a change went into a read-only book");
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("attempt to write a readonly database"));
        }
        TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (QStringList{ "1:0", "2:0" })));
    }
    tktest::setMode(data, 0755);
    tktest::setMode(book.path(), 0644);
    QCOMPARE(dataFiles(bank), before);
#endif
}

void TestMistakeBook::lockedByAnotherProcess()
{
    TestBank bank;
    tk::MistakeBook book(bank.programDir());
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, true) }));
    const auto before = dataFiles(bank);
    {
        // Another process opened the book the way the programs open a file
        // and has read it: it keeps its lock.
        BankPeer peer(book.path());
        const QString reply = peer.command(QStringLiteral("read SELECT * FROM mistakes"));
        QVERIFY2(reply.startsWith("ok 1 "), qPrintable(reply));
        try {
            book.record(subject, student, { outcome(1, false), outcome(2, true) });
            QFAIL("a change went into a locked book");
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("database is locked"));
        }
        // Reading goes on beside the other reader.
        TK_VERIFY_NO_THROW(QCOMPARE(runs(book), QStringList{ "1:0" }));
        peer.quit();
    }
    QCOMPARE(dataFiles(bank), before);
    // With the other process gone, the book works again.
    TK_VERIFY_NO_THROW(book.record(subject, student, { outcome(1, false) }));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), QStringList{ "1:1" }));
}

QTEST_MAIN(TestMistakeBook)
#include "tst_mistakebook.moc"
