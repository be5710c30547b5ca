// The bank connection: where the file is, how it is opened, how statements
// fail, what the schema's affinities do, and what two processes see.

#include "bank.h"
#include "statements.h"
#include "testbank.h"
#include "textrules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using tktest::BankPeer;
using tktest::TestBank;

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
    void affinities();
    void fieldNamesInColumnOrder();
    void twoProcessesLockAtOnce();
};

void TestBank_::settingsAfterOpening()
{
    TestBank bank;
    tk::BankModule m(bank.programDir());
    m.openBank();
    QVERIFY(m.con1.connected());
    QCOMPARE(QDir::cleanPath(m.databasePath()), QDir::cleanPath(bank.dbPath()));

    const QList<QPair<QString, QString>> expected = {
        { "cache_size", "10000" },   { "locking_mode", "exclusive" },
        { "synchronous", "0" },      { "journal_mode", "delete" },
        { "foreign_keys", "1" },     { "busy_timeout", "0" },
    };
    for (const auto &[pragma, value] : expected) {
        m.fdqry1.open("PRAGMA " + pragma);
        QVERIFY(m.fdqry1.next());
        QCOMPARE(m.fdqry1.text(0), value);
    }
}

void TestBank_::missingDataFolderFailsUntilMade()
{
    TestBank bank(/*withData=*/false);
    tk::BankModule m(bank.programDir());
    try {
        m.openBank();
        QFAIL("opening without a data folder succeeded");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
    }
    QVERIFY(!m.con1.connected());
    QVERIFY(!QDir(bank.programDir()).exists("data"));

    // Every later statement tries again and fails the same way...
    for (int i = 0; i < 2; ++i) {
        try {
            m.fdqry1.open(tk::sql::distinctNames());
            QFAIL("statement succeeded without a bank");
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
        }
    }
    // ...until the cause is gone.
    QVERIFY(QDir(bank.programDir()).mkdir("data"));
    m.fdqry1.open(tk::sql::catalogue());
    QVERIFY(!m.fdqry1.next());
    QVERIFY(m.con1.connected());
    QVERIFY(QFile::exists(bank.dbPath()));
}

void TestBank_::missingFileIsCreatedEmpty()
{
    TestBank bank(/*withData=*/true, /*withTables=*/false);
    QVERIFY(!QFile::exists(bank.dbPath()));
    tk::BankModule m(bank.programDir());
    m.openBank();
    QVERIFY(QFile::exists(bank.dbPath()));
    QStringList subjects;
    m.forEachSubject([&](const QString &s) { subjects << s; });
    QVERIFY(subjects.isEmpty());
    try {
        m.fdqry1.open(tk::sql::distinctNames());
        QFAIL("list exists in a new file");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("no such table: list"));
    }
}

void TestBank_::notADatabase()
{
    TestBank bank(true, false);
    QFile f(bank.dbPath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    tk::BankModule m(bank.programDir());
    try {
        m.openBank();
        QFAIL("a text file opened as a bank");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("file is not a database"));
    }
    QVERIFY(!m.con1.connected());
    QCOMPARE(f.size(), 4096); // untouched
}

void TestBank_::failingStatementCarriesEngineMessage()
{
    TestBank bank;
    tk::BankModule m(bank.programDir());
    m.openBank();
    try {
        m.fdqry1.open(tk::sql::selectAll("x"));
        QFAIL("missing table");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("no such table: x"));
    }
    // Two statements in one text are never run.
    try {
        m.fdqry1.execSQL("insert into list (姓名) values('a'); delete from list");
        QFAIL("two statements ran");
    } catch (const tk::Error &) {
    }
    QCOMPARE(bank.rows("SELECT count(*) FROM list").at(0).at(0), "0");
}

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
    tk::BankModule m(bank.programDir());
    m.openBank();

    m.fdqry1.open(tk::sql::tableExists(subject));
    QVERIFY(!m.fdqry1.next());
    m.fdqry1.execSQL(tk::sql::createSubject(subject));

    QStringList subjects;
    m.forEachSubject([&](const QString &s) { subjects << s; });
    QCOMPARE(subjects, QStringList{ subject });
    m.fdqry1.open(tk::sql::tableExists(subject));
    QVERIFY(m.fdqry1.next());

    m.fdqry1.execSQL(tk::sql::insertQuestion(subject, { "1", "题", "A", "a", "b", "c", "d" }));
    m.fdqry1.open(tk::sql::selectQuestion(subject, "1"));
    QVERIFY(m.fdqry1.next());
    QCOMPARE(m.fdqry1.text(tk::sql::col::text), QStringLiteral("题"));
    QCOMPARE(m.con1.fieldNames(subject),
             QStringList({ "标识", "题目", "标准答案", "A", "B", "C", "D" }));
    m.con1.close(); // release the exclusive lock before looking from outside
    QCOMPARE(bank.rows("SELECT count(*) FROM list").at(0).at(0), "0");
    QCOMPARE(bank.rows("SELECT count(*) FROM sqlite_master").at(0).at(0), "3");
}

void TestBank_::valuesCannotChangeStatements_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored"); // false: refused with a message
    QTest::newRow("quote and drop") << "'); drop table list; --" << true;
    QTest::newRow("comment") << "a /* b" << true;
    QTest::newRow("or 1=1") << "1' or '1'='1" << true;
    QTest::newRow("doubled quotes") << "''" << true;
    QTest::newRow("long") << QString(10000, QChar(u'题')) << true;
    QTest::newRow("nul") << QString("a") + QChar(0) + "'); delete from list; --" << false;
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

    tk::BankModule m(bank.programDir());
    m.openBank();
    bool refused = false;
    try {
        m.fdqry1.execSQL(tk::sql::insertResult(value, "1", "1", "0", "00:00:01"));
        m.fdqry1.execSQL(tk::sql::insertQuestion("s", { "2", value, value, value, value, value, value }));
        m.fdqry1.execSQL(tk::sql::deleteQuestion("s", value));
    } catch (const tk::Error &e) {
        refused = true;
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(refused, !stored);
    m.con1.close();
    if (!stored) {
        QCOMPARE(bank.dump(), before);
        return;
    }
    QCOMPARE(bank.rows("SELECT 姓名 FROM list ORDER BY rowid").last().at(0), value);
    const auto q = bank.rows("SELECT * FROM s ORDER BY rowid");
    QCOMPARE(q.size(), 2);
    QCOMPARE(q.at(0), QStringList({ "1", "keep", "A", "a", "b", "c", "d" }));
    QCOMPARE(q.at(1), QStringList({ "2", value, value, value, value, value, value }));
}

void TestBank_::affinities()
{
    TestBank bank;
    tk::BankModule m(bank.programDir());
    m.openBank();
    m.fdqry1.execSQL(tk::sql::createSubject("s"));
    m.fdqry1.execSQL(tk::sql::insertQuestion("s", { "12", "q", "A", "007", "1.50", "c", "d" }));
    m.fdqry1.execSQL(tk::sql::insertQuestion("s", { "9", "q", "A", "a", "b", "c", "d" }));
    m.fdqry1.execSQL(tk::sql::insertQuestion("s", { "10", "q", "A", "a", "b", "c", "d" }));

    m.con1.close(); // the next statement opens it again
    QCOMPARE(bank.rows("SELECT typeof(标识), 标识 FROM s WHERE A='007'").at(0),
             QStringList({ "integer", "12" }));
    m.fdqry1.open(tk::sql::selectMaxId("s"));
    QVERIFY(m.fdqry1.next());
    QCOMPARE(m.fdqry1.integer(tk::sql::col::id), 12);
    m.fdqry1.open(tk::sql::selectQuestion("s", "12"));
    QVERIFY(m.fdqry1.next());
    QCOMPARE(m.fdqry1.text("A"), QStringLiteral("007"));
    QCOMPARE(m.fdqry1.text("B"), QStringLiteral("1.50"));

    m.fdqry1.execSQL(tk::sql::deleteQuestion("s", "12"));
    m.fdqry1.open(tk::sql::selectMaxId("s"));
    QVERIFY(m.fdqry1.next());
    QCOMPARE(m.fdqry1.integer(tk::sql::col::id), 10);

    // Results rank by number: 100 questions above 30, 9 wrong above 10.
    for (const auto &[size, wrong] : QList<QPair<int, int>>{ { 30, 9 }, { 100, 10 }, { 30, 10 } })
        m.fdqry1.execSQL(tk::sql::insertResult("n", QString::number(size), "0",
                                              QString::number(wrong), "00:00:01"));
    for (int i = 0; i < 7; ++i)
        m.fdqry1.execSQL(tk::sql::insertResult("pad", "1", "0", "50", "00:00:01"));
    m.fdqry1.open(tk::sql::leaderboard(10));
    QStringList order;
    while (m.fdqry1.next())
        order << m.fdqry1.text(tk::sql::col::size) + "/" + m.fdqry1.text(tk::sql::col::wrong);
    QCOMPARE(order.mid(0, 3), QStringList({ "100/10", "30/9", "30/10" }));
    m.con1.close();
    QCOMPARE(bank.rows("SELECT DISTINCT typeof(完成数量), typeof(错题), typeof(完成时间) FROM list"),
             QList<QStringList>({ { "integer", "integer", "text" } }));
}

void TestBank_::fieldNamesInColumnOrder()
{
    TestBank bank;
    tk::BankModule m(bank.programDir());
    m.openBank();
    QCOMPARE(m.con1.fieldNames("list"), QStringList({ "姓名", "完成数量", "对题", "错题", "完成时间" }));
    QCOMPARE(m.con1.fieldNames("missing"), QStringList());
    // A subject made from the template has exactly its columns and adds no
    // other catalogue entry.
    m.fdqry1.execSQL(tk::sql::createSubject("新"));
    QCOMPARE(m.con1.fieldNames("新"), m.con1.fieldNames("base"));
    m.con1.close();
    QCOMPARE(bank.rows("SELECT type, name FROM sqlite_master ORDER BY rowid"),
             QList<QStringList>({ { "table", "base" }, { "table", "list" }, { "table", "新" } }));
}

void TestBank_::twoProcessesLockAtOnce()
{
    TestBank bank;
    bank.addSubject("s", { { "1", "q", "A", "a", "b", "c", "d" } });

    tk::BankModule m(bank.programDir());
    m.openBank();
    m.fdqry1.open(tk::sql::selectAll("s"));
    while (m.fdqry1.next()) { }

    {
        BankPeer peer(bank.dbPath());
        // Both have read: both may go on reading, neither may write, and the
        // refusal comes at once.
        QVERIFY(peer.command("read SELECT * FROM s").startsWith("ok 1 "));
        const QString reply = peer.command("exec " + tk::sql::insertResult("p", "1", "1", "0", "00:00:01"));
        QVERIFY2(reply.startsWith("error "), qPrintable(reply));
        QVERIFY2(reply.endsWith("database is locked"), qPrintable(reply));
        QVERIFY2(reply.section(' ', 1, 1).toInt() < 300, qPrintable(reply));

        QElapsedTimer t;
        t.start();
        try {
            m.fdqry1.execSQL(tk::sql::insertResult("m", "1", "1", "0", "00:00:01"));
            QFAIL("write succeeded while another process holds a shared lock");
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("database is locked"));
        }
        QVERIFY(t.elapsed() < 300);
    }
    // The peer ended: its lock is gone and the write goes through.
    m.fdqry1.execSQL(tk::sql::insertResult("m", "1", "1", "0", "00:00:01"));

    // Once this side has written, the other cannot even read while it runs.
    BankPeer reader(bank.dbPath());
    const QString reply = reader.command("read SELECT * FROM s");
    QVERIFY2(reply.endsWith("database is locked"), qPrintable(reply));
}

QTEST_GUILESS_MAIN(TestBank_)
#include "tst_bank.moc"
