// The teacher's upkeep of the bank: every stored result read back, results
// cleared, a question or a subject deleted, questions found by their texts;
// and the comma-separated file the results are exported to.

#include "care/bankbackups.h"
#include "csvreader.h"
#include "files/csvfile.h"
#include "nothrow.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QFile>
#include <QTest>

#include <functional>

using tktest::BankPeer;
using tktest::Row;
using tktest::TestBank;

namespace {

// Every result the bank hands over, each as name, the three counts as text, time.
QList<QStringList> readAll(tk::QuestionBank &qb)
{
    tk::StoredResults read;
    qb.readResults(read);
    QList<QStringList> rows;
    // Row r of the table is the r-th stored result. The counts are fetched as texts, not numbers,
    // so one comparison of string lists covers every column.
    for (qsizetype r = 0; r < read.size(); ++r)
        rows << QStringList{ read.name(r), read.countText(r, tk::StoredResults::Size),
                             read.countText(r, tk::StoredResults::Right),
                             read.countText(r, tk::StoredResults::Wrong), read.time(r) };
    return rows;
}

// The message of the error op throws; empty when it throws none.
template<typename Op>
QString errorOf(Op op)
{
    // Only tk::Error is turned into a text; any other exception passes through to the caller.
    // Since no error gives an empty string, comparing the result with a message also proves that
    // op threw.
    try {
        op();
    } catch (const tk::Error &e) {
        return e.message();
    }
    return QString();
}

// The columns are identifier, text, answer letter and the options A to D. Identifier 2 stands in
// two rows, so deleting it must take both. The third row holds a percent sign and an underscore,
// which a LIKE pattern would read as wildcards. Tests compare whole tables with this list, so the
// order of the rows matters too.
const QList<Row> twoSubjectsRows = {
    { "1", "一加一等于几", "B", "1", "2", "3", "4" },
    { "2", "Capital of France", "A", "Paris", "Rome", "Oslo", "Bern" },
    { "3", "100% 的水", "C", "冰", "汽", "H2O", "_" },
    { "2", "duplicate id", "D", "w", "x", "y", "z" },
};

} // namespace

// Qt Test finds the tests through the meta-object, so they have to be private slots. Where a slot
// has a twin ending in _data, the twin runs first and the slot then runs once for each row it
// made, with its local bank built anew. The tests that check the file afterwards close the
// QuestionBank before the fixture's own connection reads it.
class TestUpkeep : public QObject
{
    Q_OBJECT

private slots:
    void resultsReadInStoredOrder();
    void oddCountsKeepTheirText();
    void manyNamesEachInItsRow();
    void alikeTextsKeepTheirOwn_data();
    void alikeTextsKeepTheirOwn();
    void clearResultsInOneStep();
    void writesRefusedWhileAnotherProcessReads_data();
    void writesRefusedWhileAnotherProcessReads();
    void deleteQuestion_data();
    void deleteQuestion();
    void deleteSubject_data();
    void deleteSubject();
    void templateAndResultsAreNoSubjects_data();
    void templateAndResultsAreNoSubjects();
    void findQuestions_data();
    void findQuestions();
    void csvFields_data();
    void csvFields();
    void everyChangeBacksUpFirst_data();
    void everyChangeBacksUpFirst();
};

void TestUpkeep::resultsReadInStoredOrder()
{
    // One name is stored twice with different figures, as the first and the last row. Both have to
    // come back, neither merged nor moved next to each other.
    TestBank bank;
    bank.addResult("张三", 30, 28, 3, "00:12:34");
    bank.addResult("Smith, John", 100, 90, 12, "01:02:03");
    bank.addResult("say \"hi\"", 5, 5, 0, "00:00:09");
    bank.addResult("张三", 30, 30, 0, "00:10:00");
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(QCOMPARE(qb.resultCount(), 4));
    // A table read into before is emptied first.
    tk::StoredResults again;
    TK_VERIFY_NO_THROW(qb.readResults(again));
    TK_VERIFY_NO_THROW(qb.readResults(again));
    // Four, not eight: the second reading replaced the rows of the first instead of adding to
    // them.
    QCOMPARE(again.size(), 4);
    QCOMPARE(again.name(3), QStringLiteral("张三"));
    QCOMPARE(again.time(3), QStringLiteral("00:10:00"));
    QCOMPARE(readAll(qb), (QList<QStringList>{
                                  { "张三", "30", "28", "3", "00:12:34" },
                                  { "Smith, John", "100", "90", "12", "01:02:03" },
                                  { "say \"hi\"", "5", "5", "0", "00:00:09" },
                                  { "张三", "30", "30", "0", "00:10:00" },
                          }));
}

void TestUpkeep::oddCountsKeepTheirText()
{
    // Counts that another tool stored as something other than whole numbers.
    TestBank bank;
    // Neither value fits a whole-number column: 'abc' is no number and 2.5 would lose its
    // fraction, so SQLite keeps the first as a text and the second as a real. The counts must
    // therefore be readable as texts.
    bank.exec("insert into list values('a', 'abc', 2.5, NULL, '00:00:01')");
    bank.exec("insert into list values('b', '007', '3a', 4, '00:00:02')");
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    tk::StoredResults rows;
    TK_VERIFY_NO_THROW(qb.readResults(rows));
    QCOMPARE(rows.size(), 2);
    using C = tk::StoredResults::Count;
    QCOMPARE(rows.countText(0, C::Size), "abc");
    QCOMPARE(rows.countText(0, C::Right), "2.5");
    QCOMPARE(rows.countText(0, C::Wrong), "");
    QVERIFY(!rows.isNumber(0, C::Wrong)); // NULL is no whole number
    // Integer affinity made '007' the number 7; '3a' stays a text.
    QCOMPARE(rows.count(1, C::Size), 7);
    QVERIFY(rows.isNumber(1, C::Size));
    QCOMPARE(rows.countText(1, C::Right), "3a");
    QVERIFY(!rows.isNumber(1, C::Right));
    QCOMPARE(rows.count(1, C::Wrong), 4);
    QVERIFY(rows.isNumber(1, C::Wrong));
}

void TestUpkeep::manyNamesEachInItsRow()
{
    // More distinct names than the reading remembers, each in several rows,
    // and names the engine holds as numbers, NULL or bytes.
    TestBank bank;
    // The recursion yields i from 1 to 90000. The remainder by 40000 makes 40000 distinct names:
    // those numbered 1 to 10000 come three times, the others twice. The minutes are not padded, so
    // i = 61 is stored as 00:1:00, which is also how the check below builds it.
    bank.exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 90000) "
              "INSERT INTO list SELECT '生' || (i % 40000), i % 50, i % 7, i % 3, "
              "'00:' || (i % 60) || ':00' FROM c");
    // These three rows follow the 90000 generated ones and are read back as rows 90000 to 90002.
    // X'41' is a blob of the single byte for the letter A.
    bank.exec("insert into list values(12, 1, 1, 0, '00:00:01')");
    bank.exec("insert into list values(NULL, 1, 1, 0, NULL)");
    bank.exec("insert into list values(X'41', 1, 1, 0, 2.5)");
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    tk::StoredResults read;
    TK_VERIFY_NO_THROW(qb.readResults(read));
    QCOMPARE(read.size(), 90003);
    for (qsizetype r = 0; r < 90000; ++r) {
        // Rows count from 0 and i from 1. Row 40000, for example, holds i = 40001: name 生1, time
        // 00:41:00 and size 1. A text handed to the wrong row when names repeat shows up here.
        const qint64 i = r + 1;
        if (read.name(r) != QStringLiteral("生%1").arg(i % 40000)
            || read.time(r) != QStringLiteral("00:%1:00").arg(i % 60)
            || read.count(r, tk::StoredResults::Size) != i % 50)
            QFAIL(qPrintable(QStringLiteral("row %1: %2 %3").arg(r).arg(read.name(r), read.time(r))));
    }
    QCOMPARE(read.name(90000), "12");
    // NULL is read as an empty text, for the name and the time alike.
    QCOMPARE(read.name(90001), "");
    QCOMPARE(read.time(90001), "");
    QCOMPARE(read.name(90002), "A");
    QCOMPARE(read.time(90002), "2.5");
}

void TestUpkeep::alikeTextsKeepTheirOwn_data()
{
    // Names (and times made from them) that a reading sharing repeated texts
    // could mistake for one another: each row must get back its own.
    QTest::addColumn<QStringList>("names");
    // Both names are 11 bytes long and share their first eight, "Smith, J", so neither the length
    // nor that beginning tells them apart.
    QTest::newRow("differ past the eighth byte")
            << QStringList{ "Smith, John", "Smith, Joan", "Smith, John", "Smith, Joan" };
    // The lengths are 8, 9, 7, 8 and 16 bytes around a common beginning. A comparison that left
    // out the length would take one name for another.
    QTest::newRow("one the start of the other")
            << QStringList{ "abcdefgh", "abcdefghi", "abcdefg", "abcdefgh", "abcdefghijklmnop" };
    // Blanks count: the empty name, one blank and two blanks are three different names, and
    // nothing may be trimmed.
    QTest::newRow("empty and blanks") << QStringList{ "", " ", "", "  ", " " };
    QTest::newRow("chinese, differ in the last character")
            << QStringList{ "学生一号", "学生二号", "学生一号", "学生一" };
    // All four names have 301 characters and the same first 300; only the last one, 1, 2 or x,
    // decides.
    QTest::newRow("long, differ at the end")
            << QStringList{ QString(300, u'x') + "1", QString(300, u'x') + "2", QString(300, u'x') + "1",
                            QString(301, u'x') };
}

void TestUpkeep::alikeTextsKeepTheirOwn()
{
    QFETCH(QStringList, names);
    TestBank bank;
    // The time is the name with a T before it, so it is as hard to tell apart as the name but
    // never equal to it. An empty name gives the time "T".
    for (const QString &name : names)
        bank.addResult(name, 1, 1, 0, "T" + name);
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    tk::StoredResults read;
    TK_VERIFY_NO_THROW(qb.readResults(read));
    // A wrong size ends the test here, before the loop reads rows by index.
    QCOMPARE(read.size(), names.size());
    for (qsizetype r = 0; r < names.size(); ++r) {
        QCOMPARE(read.name(r), names.at(r));
        QCOMPARE(read.time(r), "T" + names.at(r));
    }
}

void TestUpkeep::clearResultsInOneStep()
{
    TestBank bank;
    bank.addSubject("数学", twoSubjectsRows);
    // Right and wrong add up to 10 in each row, for example 3 and 7 for i = 13.
    for (int i = 0; i < 25; ++i)
        bank.addResult(QStringLiteral("学生%1").arg(i), 10, i % 10, 10 - i % 10, "00:01:00");

    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    // The return value is the number of results removed, so a second call on the emptied table
    // gives 0.
    TK_VERIFY_NO_THROW(QCOMPARE(qb.clearResults(), 25));
    TK_VERIFY_NO_THROW(QCOMPARE(qb.resultCount(), 0));
    TK_VERIFY_NO_THROW(QCOMPARE(qb.clearResults(), 0)); // nothing left: nothing to say
    // Stored results afterwards go in as before.
    TK_VERIFY_NO_THROW(qb.storeResult({ "新", 1, 1, 0, "00:00:01" }));
    QCOMPARE(readAll(qb), (QList<QStringList>{ { "新", "1", "1", "0", "00:00:01" } }));
    qb.close();
    // The subject and the catalogue are as they were.
    QCOMPARE(bank.rows("SELECT * FROM 数学 ORDER BY rowid"), twoSubjectsRows);
    // The order by rowid also shows that list was emptied and not made anew: SQLite enters a new
    // table at the end of its catalogue, which would put list after 数学.
    QCOMPARE(bank.rows("SELECT name FROM sqlite_master ORDER BY rowid"),
             (QList<QStringList>{ { "base" }, { "list" }, { "数学" } }));
}

void TestUpkeep::writesRefusedWhileAnotherProcessReads_data()
{
    // The number picks the operation in the switch of the test; any value but 0 and 1 deletes the
    // subject.
    QTest::addColumn<int>("operation");
    QTest::newRow("clear results") << 0;
    QTest::newRow("delete question") << 1;
    QTest::newRow("delete subject") << 2;
}

void TestUpkeep::writesRefusedWhileAnotherProcessReads()
{
    QFETCH(int, operation);
    TestBank bank;
    bank.addSubject("数学", twoSubjectsRows);
    bank.addResult("甲", 3, 2, 1, "00:00:09");
    bank.addResult("乙", 3, 3, 0, "00:00:07");
    // Taken before the bank is opened and compared after it is closed, so a refused write that
    // left even a part behind would show.
    const QString before = bank.dump();

    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(QCOMPARE(qb.resultCount(), 2)); // this side has read
    // The peer has read both results and goes on holding the file until quit() below. SQLite lets
    // readers share a file, but a writer cannot finish while another connection still reads, which
    // is what makes the three operations fail.
    BankPeer peer(bank.dbPath());
    QVERIFY(peer.command("read SELECT * FROM list").startsWith("ok 2 "));

    const QString message = errorOf([&] {
        switch (operation) {
        case 0:
            qb.clearResults();
            break;
        case 1:
            qb.deleteQuestion("数学", "2");
            break;
        default:
            qb.deleteSubject("数学");
        }
    });
    // This is SQLite's own wording for a busy file; the bank hands it on unchanged.
    QCOMPARE(message, QStringLiteral("database is locked"));
    // No transaction is left open behind the failure: reading goes on.
    TK_VERIFY_NO_THROW(QCOMPARE(qb.resultCount(), 2));
    TK_VERIFY_NO_THROW(QCOMPARE(qb.subjects(), QStringList{ "数学" }));
    peer.quit();
    qb.close();
    QCOMPARE(bank.dump(), before);
}

void TestUpkeep::deleteQuestion_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("left"); // texts of the rows left, in stored order
    QTest::newRow("one row") << "1"
                             << QStringList{ "Capital of France", "100% 的水", "duplicate id" };
    // Identifier 2 is held by the second and the fourth row, and both go.
    QTest::newRow("every row of the identifier")
            << "2" << QStringList{ "一加一等于几", "100% 的水" };
    // The identifier column holds numbers, so the text 03 is compared as 3 and the row about water
    // goes.
    QTest::newRow("compared as a number") << "03"
                                          << QStringList{ "一加一等于几", "Capital of France",
                                                          "duplicate id" };
    // An identifier that no row has is no error: the call returns normally and all four rows stay.
    QTest::newRow("missing") << "9" << QStringList{ "一加一等于几", "Capital of France",
                                                    "100% 的水", "duplicate id" };
    // The whole string is one value to compare with. Were its quotes to end the literal, the
    // condition '1'='1' would hold for each row and the table would be emptied.
    QTest::newRow("quoted injection")
            << "1' or '1'='1" << QStringList{ "一加一等于几", "Capital of France", "100% 的水",
                                              "duplicate id" };
}

void TestUpkeep::deleteQuestion()
{
    QFETCH(QString, id);
    QFETCH(QStringList, left);
    TestBank bank;
    // The name has a quote and a blank, so it works only as a quoted identifier. The second
    // subject has the same identifiers, which would reveal a deletion in the wrong table.
    bank.addSubject("it's 数学", twoSubjectsRows);
    bank.addSubject("other", twoSubjectsRows);
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(qb.deleteQuestion("it's 数学", id));
    qb.close();
    QStringList texts;
    for (const QStringList &r : bank.rows("SELECT 题目 FROM \"it's 数学\" ORDER BY rowid"))
        texts << r.at(0);
    QCOMPARE(texts, left);
    QCOMPARE(bank.rows("SELECT * FROM other ORDER BY rowid"), twoSubjectsRows);
}

void TestUpkeep::deleteSubject_data()
{
    QTest::addColumn<QString>("subject");
    QTest::newRow("chinese") << "语文";
    QTest::newRow("single quote") << "it's";
    // The blanks at both ends belong to the name; trimmed, it would name a table that does not
    // exist.
    QTest::newRow("blanks") << "  高一 物理  ";
    QTest::newRow("injection") << "x'; drop table list; --";
    // An SQL keyword can name a table only when it is quoted in the statement.
    QTest::newRow("named like a keyword") << "table";
    // Only the whole names base and list are reserved; a name that merely begins like one of them
    // is an ordinary subject.
    QTest::newRow("the template's name and more") << "Base 2";
    // SQLite ignores letter case for A to Z only, so this table is a different one from list. The
    // refusal has to draw the same line, or this subject could not be deleted.
    QTest::newRow("a letter the engine does not fold") << "lİst";
}

void TestUpkeep::deleteSubject()
{
    QFETCH(QString, subject);
    TestBank bank;
    bank.addSubject("keep", twoSubjectsRows);
    bank.addSubject(subject, twoSubjectsRows);
    bank.addResult("甲", 3, 2, 1, "00:00:09");
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(QCOMPARE(qb.subjects(), (QStringList{ "keep", subject })));
    // No value means that nothing speaks against deleting; otherwise it holds the message that
    // deleteSubject would throw.
    QCOMPARE(tk::QuestionBank::deletionRefusal(subject), std::nullopt);
    TK_VERIFY_NO_THROW(qb.deleteSubject(subject));
    TK_VERIFY_NO_THROW(QCOMPARE(qb.subjects(), QStringList{ "keep" }));
    TK_VERIFY_NO_THROW(QVERIFY(!qb.subjectExists(subject)));
    // Gone is gone: a second delete meets the engine's message.
    QCOMPARE(errorOf([&] { qb.deleteSubject(subject); }),
             QStringLiteral("no such table: ") + subject);
    qb.close();
    QCOMPARE(bank.rows("SELECT * FROM keep ORDER BY rowid"), twoSubjectsRows);
    // The stored result is still there, so the deletion reached neither the results table nor its
    // rows, whatever the subject's name contained.
    QCOMPARE(bank.rows("SELECT 姓名 FROM list"), (QList<QStringList>{ { "甲" } }));
}

void TestUpkeep::templateAndResultsAreNoSubjects_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("base") << "base";
    QTest::newRow("list") << "list";
    // SQLite would take LiSt for the table list, so comparing the exact spelling alone would let
    // the results be dropped.
    QTest::newRow("other letter case") << "LiSt";
    QTest::newRow("upper case") << "BASE";
}

void TestUpkeep::templateAndResultsAreNoSubjects()
{
    QFETCH(QString, name);
    TestBank bank;
    bank.addResult("甲", 3, 2, 1, "00:00:09");
    const QString before = bank.dump();
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    const QString message = errorOf([&] { qb.deleteSubject(name); });
    // The message repeats the name as the caller wrote it, LiSt and not list.
    QCOMPARE(message, QStringLiteral("“%1”不是科目，不能删除").arg(name));
    // What the windows ask before they ask the user.
    QCOMPARE(tk::QuestionBank::deletionRefusal(name), std::optional<QString>(message));
    qb.close();
    QCOMPARE(bank.dump(), before);
}

void TestUpkeep::findQuestions_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("in the text") << "等于" << QStringList{ "1" };
    QTest::newRow("in an option") << "Rome" << QStringList{ "2" };
    QTest::newRow("letter case ignored") << "paris" << QStringList{ "2" };
    // Question 1 has 2 as an option and question 3 has H2O. Question 2 is not found, because
    // identifiers are not searched.
    QTest::newRow("text and options of several") << "2" << QStringList{ "1", "3" };
    QTest::newRow("answer letter is not searched") << "D" << QStringList{ "2" };
    // As a LIKE pattern this would match all four questions; only the one with 100% contains the
    // sign.
    QTest::newRow("percent is no pattern") << "%" << QStringList{ "3" };
    QTest::newRow("underscore is no pattern") << "_" << QStringList{ "3" };
    // No text contains a quote, so the list is empty; the quote must not break the statement
    // either, as that would throw.
    QTest::newRow("quote") << "'" << QStringList{};
    QTest::newRow("no match") << "没有" << QStringList{};
    // Every text contains the empty one, yet searching for it finds nothing rather than
    // everything.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestUpkeep::findQuestions()
{
    QFETCH(QString, what);
    QFETCH(QStringList, found);
    TestBank bank;
    // Row 4's answer letter is D, row 2 holds a D in an option only.
    QList<Row> rows = twoSubjectsRows;
    // The repeated 2 becomes 4, so each identifier in a found list points to exactly one row.
    rows[3] = Row{ "4", "no such letter", "D", "w", "x", "y", "z" };
    rows[1][6] = "Bern D.C.";
    bank.addSubject("s", rows);
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(QCOMPARE(qb.findQuestions("s", what), found));
    // A subject that does not exist is an error, not an empty list.
    QCOMPARE(errorOf([&] { qb.findQuestions("missing", "x"); }),
             QStringLiteral("no such table: missing"));
}

void TestUpkeep::csvFields_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QByteArray>("bytes"); // the record without the byte-order mark
    QTest::newRow("plain") << QStringList{ "a", "1", "00:01:02" } << QByteArray("a,1,00:01:02\r\n");
    QTest::newRow("chinese") << QStringList{ "张三", "正确率" }
                             << QByteArray("\xE5\xBC\xA0\xE4\xB8\x89,"
                                           "\xE6\xAD\xA3\xE7\xA1\xAE\xE7\x8E\x87\r\n");
    QTest::newRow("comma") << QStringList{ "Smith, John", "x" } << QByteArray("\"Smith, John\",x\r\n");
    QTest::newRow("quotes doubled") << QStringList{ "say \"hi\"" }
                                    << QByteArray("\"say \"\"hi\"\"\"\r\n");
    // The line feed stays as it is inside the quotes; only the end of a record is written as
    // carriage return and line feed.
    QTest::newRow("line feed") << QStringList{ "a\nb" } << QByteArray("\"a\nb\"\r\n");
    // The empty last field still gets its comma, or the record would read back with one field
    // instead of two.
    QTest::newRow("carriage return") << QStringList{ "a\rb", "" } << QByteArray("\"a\rb\",\r\n");
    QTest::newRow("blanks and semicolon stay bare")
            << QStringList{ " a ", "b;c", "'" } << QByteArray(" a ,b;c,'\r\n");
    QTest::newRow("empty fields") << QStringList{ "", "", "" } << QByteArray(",,\r\n");
    // QString holds this character as two surrogates. They have to be joined into one sequence of
    // four bytes, not written as two of three.
    QTest::newRow("outside the basic plane")
            << QStringList{ QString::fromUtf8("\xF0\xA0\x80\x80") } // U+20000
            << QByteArray("\xF0\xA0\x80\x80\r\n");
    // Half a pair has no UTF-8 form, so the replacement character U+FFFD, bytes EF BF BD, takes
    // its place.
    QTest::newRow("lone surrogate") << QStringList{ QString(QChar(0xD800)) + "x" }
                                    << QByteArray("\xEF\xBF\xBDx\r\n");
}

void TestUpkeep::csvFields()
{
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, bytes);
    tk::CsvWriter out;
    out.record(fields);
    // The second record shows that the byte-order mark is written once per file and that the first
    // record ended properly.
    out.record({ "end" });
    QCOMPARE(out.bytes(), QByteArray("\xEF\xBB\xBF") + bytes + "end\r\n");

    // A spreadsheet reads back what was written (a lone surrogate aside,
    // which no file can hold).
    const tktest::CsvContent read = tktest::readCsv(out.bytes());
    QVERIFY(read.byteOrderMark);
    // Two records even where a field holds a line break: inside quotes it does not end the record.
    QCOMPARE(read.records.size(), 2);
    if (!QTest::currentDataTag() || QByteArray(QTest::currentDataTag()) != "lone surrogate")
        QCOMPARE(read.records.at(0), fields);
}

// A program that asked for it gets one backup before the first change of its
// run, whichever operation that is, holding the bank as it was; reading makes
// none, and the next change makes no other.
void TestUpkeep::everyChangeBacksUpFirst_data()
{
    using Op = std::function<void(tk::QuestionBank &)>;
    QTest::addColumn<Op>("change");
    const QString subject = QStringLiteral("地理");
    QTest::newRow("create subject") << Op([](tk::QuestionBank &qb) { qb.createSubject(QStringLiteral("新")); });
    // The subject is captured by value, since the operation is stored in the test table and runs
    // after this function has returned.
    QTest::newRow("save question") << Op([subject](tk::QuestionBank &qb) {
        qb.saveQuestion(subject, tk::Question{ "9", "新题", "A", { "a", "b", "c", "d" } });
    });
    QTest::newRow("import a line") << Op([subject](tk::QuestionBank &qb) {
        const QStringList line{ "8", "导入", "B", "a", "b", "c", "d" };
        // The views only point into the strings of line, which therefore has to live until
        // importQuestion returns.
        QList<QStringView> views(line.cbegin(), line.cend());
        QVERIFY(!qb.importQuestion(subject, views.constData()));
    });
    QTest::newRow("store result") << Op([](tk::QuestionBank &qb) {
        qb.storeResult(tk::ExerciseResult{ QStringLiteral("乙"), 3, 2, 1, "00:00:09" });
    });
    QTest::newRow("clear results") << Op([](tk::QuestionBank &qb) { QCOMPARE(qb.clearResults(), 1); });
    QTest::newRow("delete question") << Op([subject](tk::QuestionBank &qb) { qb.deleteQuestion(subject, "2"); });
    QTest::newRow("delete subject") << Op([subject](tk::QuestionBank &qb) { qb.deleteSubject(subject); });
}

void TestUpkeep::everyChangeBacksUpFirst()
{
    using Op = std::function<void(tk::QuestionBank &)>;
    QFETCH(Op, change);
    TestBank bank;
    const QString subject = QStringLiteral("地理");
    bank.addSubject(subject, twoSubjectsRows);
    bank.addResult(QStringLiteral("甲"), 4, 3, 1, "00:01:00");
    const QString before = bank.dump();

    // Declared outside the block because the callback given to the bank refers to it and must not
    // outlive it.
    QStringList failures;
    {
        tk::QuestionBank qb(bank.programDir());
        // Asked for before anything is written; the callback receives the message should a backup
        // fail, and the test expects none.
        qb.backUpBeforeFirstWrite([&](const QString &failure) { failures << failure; });
        TK_VERIFY_NO_THROW(QCOMPARE(qb.questionIds(subject).size(), 4));
        QCOMPARE(tk::BankBackups(bank.dbPath()).list().size(), 0);
        TK_VERIFY_NO_THROW(change(qb));
        QCOMPARE(tk::BankBackups(bank.dbPath()).list().size(), 1);
        // A second write in the same run, of a kind that would also have made a backup had it come
        // first; the number of backups stays at one.
        TK_VERIFY_NO_THROW(qb.storeResult(tk::ExerciseResult{ QStringLiteral("丙"), 1, 1, 0, "00:00:01" }));
        QCOMPARE(tk::BankBackups(bank.dbPath()).list().size(), 1);
    }
    QCOMPARE(failures, QStringList());
    QVERIFY(bank.dump() != before);

    // QFile::copy does not overwrite, so this fixture must not have a bank file at its path yet.
    TestBank copy(true, false);
    QVERIFY(QFile::copy(tk::BankBackups(bank.dbPath()).list().constFirst().path, copy.dbPath()));
    // The dump equals the one taken before the change, so the backup was made ahead of the write
    // and is complete.
    QCOMPARE(copy.dump(), before);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file included after it
// is required because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestUpkeep)
#include "tst_upkeep.moc"
