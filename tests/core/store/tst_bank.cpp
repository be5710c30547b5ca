// The question bank: where the file is, how it is opened, how statements
// fail, what the schema's affinities do, and what two processes see. The
// bank's operations are driven as the programs drive them; the connection
// is used on its own where the connection itself is under test.

#include "nothrow.h"
#include "sqlite/connection.h"
#include "store/questionbank.h"
#include "store/sqlitestatements.h"
#include "testbank.h"
#include "textrules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sqlite3.h>

using tktest::BankPeer;
using tktest::TestBank;

namespace {

// Puts the four options behind one another in the order A to D, so a whole question can be written
// on one line and later compared with what the bank gives back.
tk::Question question(const QString &id, const QString &text, const QString &answer,
                      const QString &a, const QString &b, const QString &c, const QString &d)
{
    return tk::Question{ id, text, answer, { a, b, c, d } };
}

// Fills in a fixed time of one second, so rows differ only in name and counts. Nothing here ties
// the counts together: the ranking test stores size 30 with 0 right and 9 wrong.
tk::ExerciseResult result(const QString &name, int size, int right, int wrong)
{
    return tk::ExerciseResult{ name, size, right, wrong, QStringLiteral("00:00:01") };
}

} // namespace

// The underscore keeps the class apart from tktest::TestBank, which the using line above brings
// into this scope. Each test makes its own TestBank, so no test depends on another. Where a test
// looks from outside with rows() or dump() after using a bank or connection, it closes that one
// first, because the exclusive locking mode keeps its lock as long as the connection is open.
class TestBank_ : public QObject
{
    Q_OBJECT

private slots:
    void settingsAfterOpening();
    void missingDataFolderFailsUntilMade();
    void missingFileIsCreatedEmpty();
    void notADatabase();
    void failingStatementCarriesEngineMessage();
    void hostileSubjectNames_data();
    void hostileSubjectNames();
    void valuesCannotChangeStatements_data();
    void valuesCannotChangeStatements();
    void valueTooLongForTheEngineIsRefused_data();
    void valueTooLongForTheEngineIsRefused();
    void affinities();
    void fieldNamesInColumnOrder();
    void twoProcessesLockAtOnce();
};

void TestBank_::settingsAfterOpening()
{
    TestBank bank;
    tk::QuestionBank qb(bank.programDir());
    QVERIFY(!qb.isOpen());
    TK_VERIFY_NO_THROW(qb.open());
    QVERIFY(qb.isOpen());
    QCOMPARE(QDir::cleanPath(qb.databasePath()), QDir::cleanPath(bank.dbPath()));
    qb.close();
    QVERIFY(!qb.isOpen());

    // The settings, on a connection opened the way the bank opens its own.
    tk::Connection con;
    con.setDatabase(bank.dbPath());
    TK_VERIFY_NO_THROW(con.open());
    QVERIFY(con.connected());
    tk::Query q(con);
    const QList<QPair<QString, QString>> expected = {
        { "cache_size", "10000" },   { "locking_mode", "exclusive" },
        { "synchronous", "0" },      { "journal_mode", "delete" },
        { "foreign_keys", "1" },     { "busy_timeout", "0" },
    };
    for (const auto &[pragma, value] : expected) {
        TK_VERIFY_NO_THROW(q.open("PRAGMA " + pragma));
        TK_VERIFY_NO_THROW(QVERIFY(q.next()));
        QCOMPARE(q.text(0), value);
    }
}

// SQLite creates a missing database file but not a missing folder. The test follows one
// QuestionBank object from that failure to its recovery.
void TestBank_::missingDataFolderFailsUntilMade()
{
    TestBank bank(/*withData=*/false);
    tk::QuestionBank qb(bank.programDir());
    try {
        qb.open();
        QFAIL("opening without a data folder succeeded");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
    }
    QVERIFY(!qb.isOpen());
    // The failed opening must not have made the folder by itself.
    QVERIFY(!QDir(bank.programDir()).exists("data"));

    // Every later statement tries again and fails the same way...
    for (int i = 0; i < 2; ++i) {
        // Twice, because a first failure could leave the object in a state where the next call
        // fails differently or seems to succeed.
        try {
            qb.studentNames();
            QFAIL("statement succeeded without a bank");
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
        }
    }
    // ...until the cause is gone.
    QVERIFY(QDir(bank.programDir()).mkdir("data"));
    // No open() is called here: the statement opens the bank itself, now that the folder is there.
    TK_VERIFY_NO_THROW(QCOMPARE(qb.subjects(), QStringList()));
    QVERIFY(qb.isOpen());
    QVERIFY(QFile::exists(bank.dbPath()));
}

void TestBank_::missingFileIsCreatedEmpty()
{
    TestBank bank(/*withData=*/true, /*withTables=*/false);
    QVERIFY(!QFile::exists(bank.dbPath()));
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    QVERIFY(QFile::exists(bank.dbPath()));
    // The list of subjects needs no table of its own, so an empty file gives an empty list. The
    // student names are read from the table list and therefore fail just below.
    TK_VERIFY_NO_THROW(QVERIFY(qb.subjects().isEmpty()));
    try {
        qb.studentNames();
        QFAIL("list exists in a new file");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("no such table: list"));
    }
}

void TestBank_::notADatabase()
{
    TestBank bank(true, false);
    // 4096 bytes without the SQLite header. The engine does not read a file until a statement
    // needs it, so open() can only report this by running something that touches the file.
    tktest::writeFile(bank.dbPath(), QByteArray(4096, 'x'));
    tk::QuestionBank qb(bank.programDir());
    try {
        qb.open();
        QFAIL("a text file opened as a bank");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("file is not a database"));
    }
    QVERIFY(!qb.isOpen());
    QCOMPARE(tktest::readFile(bank.dbPath()), QByteArray(4096, 'x')); // untouched
}

void TestBank_::failingStatementCarriesEngineMessage()
{
    TestBank bank;
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    try {
        // A subject is a table, so an unknown subject surfaces as the engine's missing table,
        // under the subject's own name.
        qb.questionIds("x");
        QFAIL("missing table");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("no such table: x"));
    }
    qb.close();

    // Two statements in one text are never run.
    tk::Connection con;
    con.setDatabase(bank.dbPath());
    tk::Query q(con);
    try {
        q.execSQL("insert into list (姓名) values('a'); delete from list");
        QFAIL("two statements ran");
    } catch (const tk::Error &) {
    }
    con.close();
    // The insert would be valid alone. A count of 0 shows that it was not run before the second
    // statement was noticed.
    QCOMPARE(bank.rows("SELECT count(*) FROM list").at(0).at(0), "0");
}

// A subject's name becomes a table name, which SQLite cannot take as a bound parameter, so it has
// to be quoted within the statement. The rows try characters that end a string, a quoted name, a
// statement or a line. The two with blanks at the ends, U+3000 among them, fail if a name is
// trimmed on its way.
void TestBank_::hostileSubjectNames_data()
{
    QTest::addColumn<QString>("subject");
    QTest::newRow("single quote") << "it's";
    QTest::newRow("blanks") << "  高一 物理  ";
    QTest::newRow("chinese") << "语文";
    QTest::newRow("double quote") << "a\"b";
    QTest::newRow("semicolon") << "a;b";
    QTest::newRow("comment") << "a--b";
    QTest::newRow("bracket") << "a]b";
    QTest::newRow("injection") << "x' ; drop table list; --";
    QTest::newRow("ideographic blank") << QString::fromUtf8("\u3000数学");
}

void TestBank_::hostileSubjectNames()
{
    QFETCH(QString, subject);
    TestBank bank;
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());

    TK_VERIFY_NO_THROW(QVERIFY(!qb.subjectExists(subject)));
    TK_VERIFY_NO_THROW(qb.createSubject(subject));

    TK_VERIFY_NO_THROW(QCOMPARE(qb.subjects(), QStringList{ subject }));
    TK_VERIFY_NO_THROW(QVERIFY(qb.subjectExists(subject)));

    const tk::Question stored = question("1", "题", "A", "a", "b", "c", "d");
    TK_VERIFY_NO_THROW(qb.saveQuestion(subject, stored));
    std::optional<tk::Question> read;
    TK_VERIFY_NO_THROW(read = qb.question(subject, "1"));
    QVERIFY(read);
    QCOMPARE(read->text, QStringLiteral("题"));
    QCOMPARE(*read, stored);
    TK_VERIFY_NO_THROW(QCOMPARE(qb.columnNames(subject),
            QStringList({ "标识", "题目", "标准答案", "A", "B", "C", "D" })));
    qb.close(); // release the exclusive lock before looking from outside
    QCOMPARE(bank.rows("SELECT count(*) FROM list").at(0).at(0), "0");
    // Three entries are base, list and the new subject. An injected drop would leave fewer, and a
    // name split into statements could leave others.
    QCOMPARE(bank.rows("SELECT count(*) FROM sqlite_master").at(0).at(0), "3");
}

void TestBank_::valuesCannotChangeStatements_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored"); // false: refused with a message
    QTest::newRow("quote and drop") << "'); drop table list; --" << true;
    QTest::newRow("comment") << "a /* b" << true;
    QTest::newRow("or 1=1") << "1' or '1'='1" << true;
    // Must come back as two characters; unescaping it as SQL text would leave one.
    QTest::newRow("doubled quotes") << "''" << true;
    // 10000 characters, which are 30000 bytes in UTF-8.
    QTest::newRow("long") << QString(10000, QChar(u'题')) << true;
    QTest::newRow("nul") << QString("a") + QChar(0) + "'); delete from list; --" << false;
    // Half a surrogate pair has no UTF-8 form. Converting it would put a replacement in its place,
    // and the value read back would not be the one given.
    QTest::newRow("lone surrogate") << QString("a") + QChar(0xD800) << false;
}

void TestBank_::valuesCannotChangeStatements()
{
    QFETCH(QString, value);
    QFETCH(bool, stored);
    TestBank bank;
    bank.addSubject("s", { { "1", "keep", "A", "a", "b", "c", "d" } });
    bank.addResult("old", 3, 2, 1, "00:00:09");
    const QString before = bank.dump();

    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    bool refused = false;
    try {
        // A refused value has to fail at this first call: a stored result would already make the
        // dump differ from the one taken before.
        qb.storeResult(tk::ExerciseResult{ value, 1, 1, 0, "00:00:01" });
        qb.saveQuestion("s", question("2", value, value, value, value, value, value));
        // The value as an identifier: looked up, then saved twice, so that
        // the second save's delete must meet exactly the first save's row.
        QVERIFY(!qb.question("s", value));
        qb.saveQuestion("s", question(value, "v", "A", "a", "b", "c", "d"));
        qb.saveQuestion("s", question(value, "v2", "B", "a", "b", "c", "d"));
    } catch (const tk::Error &e) {
        refused = true;
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(refused, !stored);
    qb.close();
    if (!stored) {
        QCOMPARE(bank.dump(), before);
        return;
    }
    QCOMPARE(bank.rows("SELECT 姓名 FROM list ORDER BY rowid").last().at(0), value);
    const auto q = bank.rows("SELECT * FROM s ORDER BY rowid");
    QCOMPARE(q.size(), 3);
    // The row that must survive. Pasted into a condition between single quotes, the value 1' or
    // '1'='1 would match every row, so a delete meant for one question would take this one too.
    QCOMPARE(q.at(0), QStringList({ "1", "keep", "A", "a", "b", "c", "d" }));
    QCOMPARE(q.at(1), QStringList({ "2", value, value, value, value, value, value }));
    QCOMPARE(q.at(2), QStringList({ value, "v2", "B", "a", "b", "c", "d" }));
}

void TestBank_::valueTooLongForTheEngineIsRefused_data()
{
    QTest::addColumn<QString>("how"); // how the value is bound
    QTest::newRow("bound insert") << "execBound";
    QTest::newRow("bound select") << "openBound";
    QTest::newRow("typed insert") << "bindText";
}

void TestBank_::valueTooLongForTheEngineIsRefused()
{
    // A value the engine will not take fails its statement with the engine's
    // message; it never goes in as NULL in its place.
    QFETCH(QString, how);
    TestBank bank;
    tk::Connection con;
    con.setDatabase(bank.dbPath());
    TK_VERIFY_NO_THROW(con.open());
    // The limit belongs to this connection and needs its handle, so it is set after open(). At 100
    // bytes a value of 200 is already too long, and no huge string is needed.
    sqlite3_limit(con.handle(), SQLITE_LIMIT_LENGTH, 100);
    const QString value(200, QLatin1Char('x'));
    const QString insert = QStringLiteral("INSERT INTO list (姓名, 完成数量) VALUES (?, 1)");
    tk::Query q(con);
    try {
        if (how == QLatin1String("execBound")) {
            q.execBound(insert, { value });
        } else if (how == QLatin1String("openBound")) {
            // IS also matches NULL, where = never does, so a value bound as NULL would still be a
            // working condition and raise no error of its own.
            q.openBound(QStringLiteral("SELECT count(*) FROM list WHERE 姓名 IS ?"), { value });
            QCOMPARE(q.next() ? q.text(0) : QString(), QStringLiteral("0"));
        } else {
            q.prepare(insert);
            // Parameters count from 0 here, while SQLite's own bind functions count from 1.
            q.bindText(0, value.toUtf8());
            q.execPrepared();
        }
        QFAIL("the value was taken");
    } catch (const tk::EngineError &e) {
        // Only SQLite's own refusal passes. Any other tk::Error means the value was stopped
        // elsewhere and fails the test below.
        QCOMPARE(e.message(), QStringLiteral("string or blob too big"));
    } catch (const tk::Error &e) {
        QFAIL(qPrintable(QStringLiteral("not the engine's refusal: ") + e.message()));
    }
    // The kept statement goes on with values the engine takes.
    if (how == QLatin1String("execBound"))
        TK_VERIFY_NO_THROW(q.execBound(insert, { QStringLiteral("short") }));
    con.close();
    // A row with an empty name here would mean that the refused value went in as NULL. Only the
    // execBound case leaves a row, the short one stored afterwards.
    QCOMPARE(bank.rows("SELECT 姓名 FROM list"),
             how == QLatin1String("execBound") ? QList<QStringList>{ { "short" } } : QList<QStringList>{});
}

void TestBank_::affinities()
{
    TestBank bank;
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(qb.createSubject("s"));
    TK_VERIFY_NO_THROW(qb.saveQuestion("s", question("9", "q", "A", "a", "b", "c", "d")));
    TK_VERIFY_NO_THROW(qb.saveQuestion("s", question("10", "q", "A", "a", "b", "c", "d")));
    // With 9 and 10 stored, the largest is 10: compared as numbers.
    TK_VERIFY_NO_THROW(QCOMPARE(qb.largestQuestionId("s"), 10));
    // Options must stay text: a numeric column would turn 007 into 7 and 1.50 into 1.5.
    TK_VERIFY_NO_THROW(qb.saveQuestion("s", question("12", "q", "A", "007", "1.50", "c", "d")));

    qb.close(); // the next statement opens it again
    // The identifier was given as the text "12" and is stored as an integer, by the column's
    // affinity.
    QCOMPARE(bank.rows("SELECT typeof(标识), 标识 FROM s WHERE A='007'").at(0),
             QStringList({ "integer", "12" }));
    TK_VERIFY_NO_THROW(QCOMPARE(qb.largestQuestionId("s"), 12));
    QVERIFY(qb.isOpen());
    std::optional<tk::Question> q;
    TK_VERIFY_NO_THROW(q = qb.question("s", "12"));
    QVERIFY(q);
    QCOMPARE(q->option(u'A'), QStringLiteral("007"));
    QCOMPARE(q->option(u'B'), QStringLiteral("1.50"));

    // Results rank by number: 100 questions above 30, 9 wrong above 10.
    for (const auto &[size, wrong] : QList<QPair<int, int>>{ { 30, 9 }, { 100, 10 }, { 30, 10 } })
        TK_VERIFY_NO_THROW(qb.storeResult(result("n", size, 0, wrong)));
    // Seven fillers and the three results above make the ten rows expected below. With size 1 and
    // 50 wrong they rank behind those three.
    for (int i = 0; i < 7; ++i)
        TK_VERIFY_NO_THROW(qb.storeResult(result("pad", 1, 0, 50)));
    QStringList order;
    TK_VERIFY_NO_THROW(qb.readLeaderboard([&](const tk::ResultRow &r) { order << r.size + "/" + r.wrong; }));
    QCOMPARE(order.size(), 10);
    // Larger size first, then fewer wrong. Compared as text the order would be 30/10, 30/9,
    // 100/10, and the order of storing is 30/9, 100/10, 30/10, so neither passes by chance.
    QCOMPARE(order.mid(0, 3), QStringList({ "100/10", "30/9", "30/10" }));
    qb.close();
    // DISTINCT leaving a single row proves that all ten rows have the same types.
    QCOMPARE(bank.rows("SELECT DISTINCT typeof(完成数量), typeof(错题), typeof(完成时间) FROM list"),
             QList<QStringList>({ { "integer", "integer", "text" } }));
}

void TestBank_::fieldNamesInColumnOrder()
{
    TestBank bank;
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(QCOMPARE(qb.columnNames("list"), QStringList({ "姓名", "完成数量", "对题", "错题", "完成时间" })));
    // An unknown table gives an empty list and no error.
    TK_VERIFY_NO_THROW(QCOMPARE(qb.columnNames("missing"), QStringList()));
    // A subject made from the template has exactly its columns and adds no
    // other catalogue entry.
    TK_VERIFY_NO_THROW(qb.createSubject("新"));
    TK_VERIFY_NO_THROW(QCOMPARE(qb.columnNames("新"), qb.columnNames("base")));
    qb.close();
    // The rowid order is the order of creation. A unique constraint in the subject's table would
    // show up here as an automatic index.
    QCOMPARE(bank.rows("SELECT type, name FROM sqlite_master ORDER BY rowid"),
             QList<QStringList>({ { "table", "base" }, { "table", "list" }, { "table", "新" } }));
}

void TestBank_::twoProcessesLockAtOnce()
{
    TestBank bank;
    bank.addSubject("s", { { "1", "q", "A", "a", "b", "c", "d" } });

    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    // This read is what gives this side its shared lock; without it the peer's write below could
    // succeed.
    TK_VERIFY_NO_THROW(QCOMPARE(qb.questionIds("s").toStringList(), QStringList{ "1" }));

    {
        BankPeer peer(bank.dbPath());
        // Both have read: both may go on reading, neither may write, and the
        // refusal comes at once.
        QVERIFY(peer.command("read SELECT * FROM s").startsWith("ok 1 "));
        const QString reply = peer.command("exec " + tk::sql::insertResult("p", "1", "1", "0", "00:00:01"));
        QVERIFY2(reply.startsWith("error "), qPrintable(reply));
        QVERIFY2(reply.endsWith("database is locked"), qPrintable(reply));
        // The reply's second word is held to the same bound of 300 as this side's own elapsed
        // milliseconds below.
        QVERIFY2(reply.section(' ', 1, 1).toInt() < 300, qPrintable(reply));

        QElapsedTimer t;
        t.start();
        try {
            qb.storeResult(result("m", 1, 1, 0));
            QFAIL("write succeeded while another process holds a shared lock");
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("database is locked"));
        }
        QVERIFY(t.elapsed() < 300);
    }
    // The peer ended: its lock is gone and the write goes through.
    TK_VERIFY_NO_THROW(qb.storeResult(result("m", 1, 1, 0)));

    // Once this side has written, the other cannot even read while it runs.
    BankPeer reader(bank.dbPath());
    const QString reply = reader.command("read SELECT * FROM s");
    // The write raised this side's lock to exclusive, and qb is still open, so the lock remains
    // although the write is finished.
    QVERIFY2(reply.endsWith("database is locked"), qPrintable(reply));
}

QTEST_GUILESS_MAIN(TestBank_)
#include "tst_bank.moc"
