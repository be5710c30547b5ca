// The connection to the class server on a real PostgreSQL server: values
// bound byte for byte, names quoted, the server's own messages, transactions,
// a connection the server ends, the encoding, and the two ways in (Unix
// socket with peer authentication, 127.0.0.1 with the password file).

#include "nothrow.h"
#include "server/serverconnection.h"
#include "testserver.h"

#include <QTemporaryDir>
#include <QTest>

using tk::ServerConnection;
using tk::ServerError;
using tktest::serverTarget;

namespace {

// Name of the one database these tests share. initTestCase() creates it anew, init() rebuilds
// table t in it before a test or data row starts, and cleanupTestCase() drops it. The tests make
// their own ServerConnection objects, so what passes from one to the next is the content of the
// database and not the state of a connection.
const QString database = QStringLiteral("tst_serverconnection");

// Counts through the connection it is given, so the answer is what that session can see: its own
// uncommitted rows are included, those of another session are not. The name is quoted here, so
// callers pass it plain.
qint64 count(ServerConnection &con, const QString &table)
{
    return con.exec(QStringLiteral("SELECT count(*) FROM ") + tk::quotedName(table)).text(0, 0).toLongLong();
}

// The message and code of the ServerError that work throws (any other
// tk::Error comes with no code); thrown is false when it throws none.
struct Failure
{
    QString message;
    QByteArray state;
    // Stays false when the server merely refused a statement; true means that the session itself
    // is gone.
    bool lost = false;
    // Needed because the other members keep their defaults when nothing was thrown, and an empty
    // SQLSTATE also stands for a tk::Error that did not come from the server.
    bool thrown = false;
};

// Turns an exception into a value, so that a test can go on and compare its parts. The ServerError
// handler has to stand before the one for tk::Error, which would otherwise catch it too and lose
// the SQLSTATE. Exceptions of other types pass through to the caller.
template <typename F>
Failure failureOf(F work)
{
    Failure f;
    try {
        work();
    } catch (const ServerError &e) {
        f = Failure{ e.message(), e.sqlState(), e.connectionLost(), true };
    } catch (const tk::Error &e) {
        f = Failure{ e.message(), QByteArray(), e.connectionLost(), true };
    }
    return f;
}

} // namespace

class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase() runs once before the tests,
    // cleanupTestCase() once after them, and init() before each data row, not just once per
    // function. A slot ending in _data fills the table that the slot of the same name without the
    // ending is run over.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void nulInValueRefusedByServer();
    void unsendableTextsRefusedBeforeSending_data();
    void unsendableTextsRefusedBeforeSending();
    void hostileTableNames_data();
    void hostileTableNames();
    void serverMessages_data();
    void serverMessages();
    void connectFailures_data();
    void connectFailures();
    void encodingAlwaysUtf8_data();
    void encodingAlwaysUtf8();
    void transactionRollsBackOnFailure();
    void commitAfterFailedStatementIsRefused();
    void committedWorkSeenByOthers();
    void droppedConnectionReconnects();
    void droppedConnectionInsideTransaction();
    void preparedStatements();
    void preparedAgainAfterReconnecting_data();
    void preparedAgainAfterReconnecting();
    void tcpWithPasswordFile();

private:
    // Kept in the key=value form of libpq, since encodingAlwaysUtf8_data() appends a further
    // option to it. It is set when the test object is constructed, before initTestCase() has made
    // the database.
    QString m_target = serverTarget(database);
};

void TestServerConnection::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so a run without a server gives this
    // one message instead of a connection error from test after test.
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
}

void TestServerConnection::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

void TestServerConnection::init()
{
    // The constructor does not connect; the first statement does. The DROP comes first because a
    // test leaves its t and the rows in it behind, and preparedStatements() even replaces the
    // table. If one of the two statements fails, Qt Test does not run the test function on a table
    // in an unknown state.
    ServerConnection con(m_target);
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("DROP TABLE IF EXISTS t")));
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("CREATE TABLE t (k integer, v text)")));
}

// The values are ones that would come back changed if any layer parsed, escaped, split or trimmed
// them: "$1" inside a value must not count as a placeholder, "|" must not part columns, and the
// blanks and line break at the ends must survive.
void TestServerConnection::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("single quotes") << QStringLiteral("it's 'quoted'");
    QTest::newRow("double quotes") << QStringLiteral("say \"hi\" \"\"");
    QTest::newRow("separators") << QStringLiteral("a|b||c|");
    QTest::newRow("backslashes") << QStringLiteral("C:\\dir\\n\\\\ \\x41 E'\\''");
    QTest::newRow("parameter signs") << QStringLiteral("$1 $2 $$x$$ ?");
    QTest::newRow("injection") << QStringLiteral("'); DROP TABLE t; --");
    QTest::newRow("CJK") << QStringLiteral("计算机中存储数据的最小单位是什么?標識");
    QTest::newRow("emoji") << QStringLiteral("😀 👨‍👩‍👧 🇨🇳");
    QTest::newRow("byte-order mark first") << QStringLiteral("\uFEFF开头");
    QTest::newRow("blanks around") << QStringLiteral("  \t 前后 \u3000\r\n");
    QTest::newRow("control characters") << QStringLiteral("\x01\x02\x1f\x7f");
    // Empty but not null, so the row asks that a text of length 0 be stored as a text.
    QTest::newRow("empty") << QString(QLatin1String(""));
    QString big;
    big.reserve(100000);
    const QString pattern = QStringLiteral("题'\"|\\a😀");
    while (big.size() < 100000)
        big += pattern;
    // The pattern is 8 UTF-16 units long, the emoji taking two, so 12,500 copies give exactly
    // 100,000 and nothing is cut here. With a pattern of another length the cut could fall inside
    // the emoji; the lone high surrogate left at the end is then replaced, because exec() refuses
    // such a text.
    big.truncate(100000);
    if (big.back().isHighSurrogate())
        big.back() = QLatin1Char('x');
    // The name counts UTF-16 units. One pattern is 7 characters and 12 bytes in UTF-8, so the
    // server holds 87,500 characters and octet_length gives 150,000.
    QTest::newRow("100,000 characters") << big;
}

// Reading the value back equal is not proof enough, as a wrong conversion on the way in could be
// undone by the same one on the way out. So the server's own byte count is compared too, and the
// value is bound again as a search key, first through exec() and then through execPrepared().
void TestServerConnection::valuesRoundTrip()
{
    QFETCH(QString, value);
    ServerConnection con(m_target);
    tk::ServerRows inserted;
    // All values are bound as texts, the number too: the server takes the type of $1 from column k
    // and reads "7" as an integer.
    TK_VERIFY_NO_THROW(inserted = con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES ($1, $2)"),
            { QStringLiteral("7"), value }));
    QCOMPARE(inserted.affectedRows(), 1);
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 1)); // the injection dropped nothing

    tk::ServerRows rows;
    TK_VERIFY_NO_THROW(rows = con.exec(QStringLiteral("SELECT v, octet_length(v) AS n FROM t WHERE k = $1"),
                                         { QStringLiteral("7") }));
    QCOMPARE(rows.rowCount(), 1);
    QVERIFY(!rows.isNull(0, 0)); // an empty text stays a text, not NULL
    QCOMPARE(rows.text(0, QStringLiteral("v")), value);
    // The server holds exactly the text's UTF-8 bytes.
    QCOMPARE(rows.text(0, QStringLiteral("n")).toLongLong(), value.toUtf8().size());
    // and finds it by the same value bound again.
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SELECT k FROM t WHERE v = $1"), { value }).rowCount(),
            1));

    // A prepared statement binds the values the same way.
    const QString select = QStringLiteral("SELECT k, octet_length(v) FROM t WHERE v = $1");
    for (int run = 0; run < 2; ++run) { // prepared, then only executed
        tk::ServerRows again;
        TK_VERIFY_NO_THROW(again = con.execPrepared(select, { value }));
        QCOMPARE(again.rowCount(), 1);
        QCOMPARE(again.text(0, 0), QStringLiteral("7"));
        QCOMPARE(again.text(0, 1).toLongLong(), value.toUtf8().size());
    }
}

void TestServerConnection::nulInValueRefusedByServer()
{
    // libpq's text form would end the value at the NUL and store "a"
    // silently; the server sees the whole value and refuses it.
    ServerConnection con(m_target);
    const Failure f = failureOf([&] {
        con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, $1)"), { QStringLiteral("a") + QChar(0) + QStringLiteral("b") });
    });
    QVERIFY(f.thrown);
    QCOMPARE(f.message, QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00"));
    // The code also tells who refused the value: failureOf() leaves the state empty for an error
    // raised on the client's side, so 22021 can have come from the server alone.
    QCOMPARE(f.state, QByteArray("22021"));
    QVERIFY(!f.lost);
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 0));
    // The connection goes on.
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, $1)"),
            { QStringLiteral("ab") }));
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 1));
}

void TestServerConnection::unsendableTextsRefusedBeforeSending_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString insert = QStringLiteral("INSERT INTO t (k, v) VALUES (1, $1)");
    const QString nulMessage = QStringLiteral("文本中含有空字符 (U+0000),无法写入题库");
    const QString surrogateMessage = QStringLiteral("文本中含有不成对的代理字符,无法写入题库");
    // Here the NUL stands in the statement and not in a bound value. libpq takes the statement as
    // a C string, which would end at the NUL, so the server could not see the rest and the text
    // has to be refused before it is sent. The null value in this row means that there is nothing
    // to bind.
    QTest::newRow("NUL in the statement") << QStringLiteral("INSERT INTO t (k, v) VALUES (1, 'a") + QChar(0)
                    + QStringLiteral("')")
                                          << QString() << nulMessage;
    // 0xD83D and 0xDE00 together form one emoji, but alone neither has a UTF-8 form. A conversion
    // would put a replacement character in its place, and the server would store a changed text
    // without complaint.
    QTest::newRow("lone high surrogate in a value") << insert << (QStringLiteral("a") + QChar(0xD83D)) << surrogateMessage;
    QTest::newRow("lone low surrogate in a value") << insert << (QChar(0xDE00) + QStringLiteral("a")) << surrogateMessage;
}

void TestServerConnection::unsendableTextsRefusedBeforeSending()
{
    QFETCH(QString, sql);
    QFETCH(QString, value);
    QFETCH(QString, message);
    ServerConnection con(m_target);
    // Stays empty when exec() throws nothing, so the comparison with the expected message fails in
    // that case too.
    QString got;
    try {
        // A null value stands for a row with no parameters, since a data row must fill all its
        // columns.
        con.exec(sql, value.isNull() ? QStringList() : QStringList{ value });
    } catch (const tk::Error &e) {
        got = e.message();
    }
    QCOMPARE(got, message);
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 0));
}

// A table name cannot be bound as a parameter; it has to become part of the statement text, and
// quotedName() is what keeps it one identifier. By the rules of SQL a"b must be written "a""b".
// Unquoted, "Mixed Case" would be two words folded to lower case and "select" a syntax error. The
// names stay below PostgreSQL's limit of 63 bytes, so the catalogue can give them back whole.
void TestServerConnection::hostileTableNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("double quote") << QStringLiteral("a\"b");
    QTest::newRow("only double quotes") << QStringLiteral("\"\"");
    QTest::newRow("injection") << QStringLiteral("x\"; DROP TABLE t; --");
    QTest::newRow("single quotes") << QStringLiteral("'单引号'");
    QTest::newRow("blank and dot") << QStringLiteral("a b.c");
    QTest::newRow("letter case") << QStringLiteral("Mixed Case");
    QTest::newRow("keyword") << QStringLiteral("select");
    QTest::newRow("CJK") << QStringLiteral("计算机基础");
    QTest::newRow("emoji") << QStringLiteral("😀科目");
}

void TestServerConnection::hostileTableNames()
{
    QFETCH(QString, name);
    ServerConnection con(m_target);
    QString table;
    TK_VERIFY_NO_THROW(table = tk::quotedName(name));
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table));
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (v text)")));
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (v) VALUES ($1)"),
            { name }));
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SELECT v FROM ") + table).text(0, 0), name));
    // The catalogue holds exactly this name, and nothing else was touched.
    tk::ServerRows names;
    // The "C" collation orders by bytes whatever the locale of the database, which makes the order
    // one that the test can work out for itself.
    TK_VERIFY_NO_THROW(names = con.exec(
            QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public' ORDER BY tablename COLLATE \"C\"")));
    QStringList got;
    for (int i = 0; i < names.rowCount(); ++i)
        got << names.text(i, 0);
    QStringList expected{ name, QStringLiteral("t") };
    // Sorted by UTF-8 bytes to match the server's order. Comparing the QStrings directly would go
    // by UTF-16 units, where an emoji, being a surrogate pair, sorts before characters from U+E000
    // on, although its UTF-8 bytes sort after them.
    std::sort(expected.begin(), expected.end(),
              [](const QString &x, const QString &y) { return x.toUtf8() < y.toUtf8(); });
    QCOMPARE(got, expected);
    // init() rebuilds t alone, so this table has to go here. Left behind, it would turn up in the
    // catalogue list of the next row and make that comparison fail.
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("DROP TABLE ") + table));
}

// The messages are compared whole, so these rows depend on a server that answers in English and on
// its exact wording; the SQLSTATE does not change with the language.
void TestServerConnection::serverMessages_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("missing table") << QStringLiteral("SELECT * FROM tk_missing") << QStringList()
                                   << QStringLiteral("relation \"tk_missing\" does not exist") << QByteArray("42P01");
    QTest::newRow("missing column") << QStringLiteral("SELECT nope FROM t") << QStringList()
                                    << QStringLiteral("column \"nope\" does not exist") << QByteArray("42703");
    QTest::newRow("syntax") << QStringLiteral("SELEC 1") << QStringList()
                            << QStringLiteral("syntax error at or near \"SELEC\"") << QByteArray("42601");
    // The server takes a single statement per text in the extended query protocol and refuses the
    // whole text while parsing it. The first statement does not run either, and the count of t at
    // the end of the test shows that the DROP did not.
    QTest::newRow("two statements") << QStringLiteral("SELECT 1; DROP TABLE t") << QStringList()
                                    << QStringLiteral("cannot insert multiple commands into a prepared statement")
                                    << QByteArray("42601");
    QTest::newRow("bound value not a number") << QStringLiteral("INSERT INTO t (k) VALUES ($1)")
                                              << QStringList{ QStringLiteral("12a") }
                                              << QStringLiteral("invalid input syntax for type integer: \"12a\"")
                                              << QByteArray("22P02");
    // The empty name in the message is the unnamed statement, which exec() uses. The code is in
    // class 08, the class of connection errors, yet the test expects lost to be false and the
    // session to go on: the class alone does not tell that a connection is gone.
    QTest::newRow("too few values") << QStringLiteral("INSERT INTO t (k, v) VALUES ($1, $2)")
                                    << QStringList{ QStringLiteral("1") }
                                    << QStringLiteral("bind message supplies 1 parameters, but prepared statement \"\" requires 2")
                                    << QByteArray("08P01");
    // The text parses and its names resolve; the error comes from working out 1 / (1 - 1). It
    // shows that a failure after parsing is reported in the same way.
    QTest::newRow("division by zero") << QStringLiteral("SELECT 1 / (k - k) FROM (VALUES (1)) AS x (k)")
                                      << QStringList() << QStringLiteral("division by zero") << QByteArray("22012");
}

void TestServerConnection::serverMessages()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(QByteArray, state);
    ServerConnection con(m_target);
    const Failure f = failureOf([&] { con.exec(sql, values); });
    QVERIFY(f.thrown);
    QCOMPARE(f.message, message);
    QCOMPARE(f.state, state);
    QVERIFY(!f.lost);
    QVERIFY(con.connected());
    // Nothing of a refused text ran, and the connection goes on.
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 0));
}

// Parts of messages are compared here because libpq puts text of its own, such as the socket
// tried, before the server's words. The first two rows are refused by the server, the last two by
// libpq while it reads the target.
void TestServerConnection::connectFailures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("missing database") << QStringLiteral("service=tktest dbname=tk_no_such_db")
                                      << QStringLiteral("database \"tk_no_such_db\" does not exist");
    QTest::newRow("unknown login") << QStringLiteral("service=tktest user=tk_no_such_user")
                                   << QStringLiteral("Peer authentication failed for user \"tk_no_such_user\"");
    // A bare word without "=" is no key=value string. The expected message shows that it must be
    // taken as the name of a service.
    QTest::newRow("missing service") << QStringLiteral("tk_no_such_service")
                                     << QStringLiteral("definition of service \"tk_no_such_service\" not found");
    QTest::newRow("bad connection string") << QStringLiteral("service=tktest nonsense=1")
                                           << QStringLiteral("invalid connection option \"nonsense\"");
}

void TestServerConnection::connectFailures()
{
    QFETCH(QString, target);
    QFETCH(QString, messagePart);
    // Constructing with a bad target must not throw, as this line stands outside failureOf(). The
    // failure is due when the first statement tries to connect.
    ServerConnection con(target);
    const Failure f = failureOf([&] { con.exec(QStringLiteral("SELECT 1")); });
    QVERIFY(f.thrown);
    QVERIFY2(f.message.contains(messagePart), qPrintable(f.message));
    QVERIFY(!con.connected());
    // Every later statement tries again: with a good target it connects.
    con.setTarget(m_target);
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SELECT current_database()")).text(0, 0), database));
}

// The rows ask for another encoding in the two places where libpq looks: the environment variable
// and the connection string. The last row gives the target as a bare service name, a form to which
// no option can simply be appended.
void TestServerConnection::encodingAlwaysUtf8_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("environment");
    QTest::newRow("environment asks for LATIN1") << m_target << QByteArray("LATIN1");
    QTest::newRow("connection string asks for LATIN1") << (m_target + QStringLiteral(" client_encoding=LATIN1"))
                                                       << QByteArray();
    QTest::newRow("bare service name") << QStringLiteral("tktest") << QByteArray("SQL_ASCII");
}

void TestServerConnection::encodingAlwaysUtf8()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, environment);
    // libpq reads the variable while it connects. It is therefore set before open() and put back
    // right after, before the first check: a failing QVERIFY2 returns from the function and would
    // leave the variable changed for the tests that follow.
    const QByteArray saved = qgetenv("PGCLIENTENCODING");
    if (!environment.isEmpty())
        qputenv("PGCLIENTENCODING", environment);
    ServerConnection con(target);
    const Failure opening = failureOf([&] { con.open(); });
    // qgetenv() gives an empty array both for a variable that is not set and for an empty one;
    // either way it ends up unset.
    if (saved.isEmpty())
        qunsetenv("PGCLIENTENCODING");
    else
        qputenv("PGCLIENTENCODING", saved);
    QVERIFY2(!opening.thrown, qPrintable(opening.message));
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SHOW client_encoding")).text(0, 0),
            QStringLiteral("UTF8")));
    // SHOW proves the setting, this text proves its effect. Of its characters LATIN1 has the é but
    // neither the Chinese ones nor the emoji, so they could not come back through a LATIN1
    // session.
    const QString text = QStringLiteral("题库 😀 é");
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SELECT $1::text, octet_length($1::text)"),
            { text }).text(0, 0), text));
}

void TestServerConnection::transactionRollsBackOnFailure()
{
    ServerConnection con(m_target);
    const Failure f = failureOf([&] {
        // transaction() starts the transaction, runs the function, and commits if it returns or
        // rolls back if it throws. The first INSERT is valid by itself, so an empty table
        // afterwards shows the rollback and not just a refused statement.
        con.transaction([&] {
            con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, $1)"), { QStringLiteral("one") });
            con.exec(QStringLiteral("INSERT INTO tk_missing (k) VALUES (2)"));
        });
    });
    QVERIFY(f.thrown);
    QCOMPARE(f.message, QStringLiteral("relation \"tk_missing\" does not exist"));
    QVERIFY(!con.inTransaction());
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 0));

    // A transaction whose work succeeds is committed.
    TK_VERIFY_NO_THROW(con.transaction([&] {
                           con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, $1)"), { QStringLiteral("one") });
                           con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (2, $1)"), { QStringLiteral("two") });
                       }));
    QVERIFY(!con.inTransaction());
    // Counted from a second session, which sees committed rows alone; con would count the two rows
    // even in a transaction still open.
    ServerConnection other(m_target);
    TK_VERIFY_NO_THROW(QCOMPARE(count(other, QStringLiteral("t")), 2));
}

void TestServerConnection::commitAfterFailedStatementIsRefused()
{
    // A caller that catches a failure inside a transaction and commits
    // anyway gets the server's rollback as an error, not a silent success.
    ServerConnection con(m_target);
    TK_VERIFY_NO_THROW(con.startTransaction());
    QVERIFY(con.inTransaction());
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, 'x')")));
    QVERIFY(failureOf([&] { con.exec(QStringLiteral("SELECT * FROM tk_missing")); }).thrown);
    // After a failed statement PostgreSQL answers COMMIT by rolling back and does not report an
    // error. commit() has to notice that and throw by itself, or the caller would believe that the
    // first row had been saved.
    const Failure f = failureOf([&] { con.commit(); });
    QVERIFY(f.thrown);
    QCOMPARE(f.message, QStringLiteral("事务中有一个操作失败, 整个事务已撤销"));
    // The refused commit has ended the transaction, so the caller needs no rollback() before the
    // next statement.
    QVERIFY(!con.inTransaction());
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 0));
}

void TestServerConnection::committedWorkSeenByOthers()
{
    ServerConnection con(m_target);
    ServerConnection other(m_target);
    TK_VERIFY_NO_THROW(con.startTransaction());
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, 'x')")));
    // The row exists for con but is not committed. The second session runs its statements outside
    // a transaction, so each count sees what is committed at that moment: 0 here, 1 after
    // commit().
    TK_VERIFY_NO_THROW(QCOMPARE(count(other, QStringLiteral("t")), 0));
    TK_VERIFY_NO_THROW(con.commit());
    TK_VERIFY_NO_THROW(QCOMPARE(count(other, QStringLiteral("t")), 1));

    TK_VERIFY_NO_THROW(con.startTransaction());
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("DELETE FROM t")));
    con.rollback();
    TK_VERIFY_NO_THROW(QCOMPARE(count(other, QStringLiteral("t")), 1));
}

namespace {

// Identifies the session by its server process; a different number means that a new connection was
// made. As it runs a statement, it also connects if there is no connection at the time.
qint64 backendPid(ServerConnection &con)
{
    return con.exec(QStringLiteral("SELECT pg_backend_pid()")).text(0, 0).toLongLong();
}

// Ends a session from another connection and waits until it is gone.
void terminate(qint64 pid, const QString &target)
{
    ServerConnection admin(target);
    tk::ServerRows r;
    // The second argument makes the server wait up to 10,000 ms for the session to end. Without it
    // the call would return once the signal was sent, and the next statement of the test could
    // still reach the old session.
    TK_VERIFY_NO_THROW(r = admin.exec(QStringLiteral("SELECT pg_terminate_backend($1, 10000)"),
                                        { QString::number(pid) }));
    // The server gives "t" if the session ended within the wait. A failing check returns from this
    // function and not from the test, which is why droppedConnectionReconnects() asks
    // currentTestFailed() after the call.
    QCOMPARE(r.text(0, 0), QStringLiteral("t"));
}

} // namespace

void TestServerConnection::droppedConnectionReconnects()
{
    ServerConnection con(m_target);
    qint64 first = 0;
    TK_VERIFY_NO_THROW(first = backendPid(con));
    TK_VERIFY_NO_THROW(terminate(first, m_target));
    if (QTest::currentTestFailed())
        return;

    // The client learns of the lost session when it next uses it. That statement is reported as
    // failed and not quietly repeated on a new connection; the caller decides whether to run it
    // again.
    const Failure f = failureOf([&] { con.exec(QStringLiteral("SELECT 1")); });
    QVERIFY(f.thrown);
    QVERIFY(f.lost);
    // The message has two parts: the server's parting words come first, and the note that the next
    // operation will connect again comes last. Just the two ends are checked, as there may be text
    // from libpq between them.
    QVERIFY2(f.message.startsWith(QStringLiteral("terminating connection due to administrator command")),
             qPrintable(f.message));
    QVERIFY2(f.message.endsWith(QStringLiteral("与数据库服务器的连接已断开, 下一个操作将重新连接")),
             qPrintable(f.message));
    QVERIFY(!con.connected());

    // The next statement connects again, to a new session.
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, 'after')")));
    QVERIFY(con.connected());
    TK_VERIFY_NO_THROW(QVERIFY(backendPid(con) != first));
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 1));
}

void TestServerConnection::droppedConnectionInsideTransaction()
{
    ServerConnection con(m_target);
    TK_VERIFY_NO_THROW(con.startTransaction());
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (1, 'lost')")));
    TK_VERIFY_NO_THROW(terminate(backendPid(con), m_target));
    if (QTest::currentTestFailed())
        return;

    // The same text is sent twice: the first call meets the dead session and is reported as lost,
    // the second is refused. Run on a new connection instead, the second would commit row 2 by
    // itself.
    const QString insertTwo = QStringLiteral("INSERT INTO t (k, v) VALUES (2, 'lost')");
    QVERIFY(failureOf([&] { con.exec(insertTwo); }).lost);
    // The rest of the transaction must not run on a new connection outside
    // a transaction: refused until the caller rolls back.
    const QString lostTransaction =
            QStringLiteral("与数据库服务器的连接已断开, 未完成的事务没有保存, 请撤销后重新操作");
    QCOMPARE(failureOf([&] { con.exec(insertTwo); }).message, lostTransaction);
    QCOMPARE(failureOf([&] { con.commit(); }).message, lostTransaction);
    // rollback() has to work although no session is left to send it to. It ends the refusal, and
    // the count below connects anew.
    con.rollback();
    TK_VERIFY_NO_THROW(QCOMPARE(count(con, QStringLiteral("t")), 0));

    // transaction() rolls back for the caller and passes the failure on.
    const Failure f = failureOf([&] {
        con.transaction([&] {
            con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (3, 'lost')"));
            terminate(backendPid(con), m_target);
            con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (4, 'lost')"));
        });
    });
    QVERIFY(f.thrown);
    QVERIFY(f.lost);
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO t (k, v) VALUES (5, 'kept')")));
    // Rows 1 to 4 belonged to lost transactions, so the list is just "5"; a row 4 saved outside
    // its transaction would show up beside it.
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SELECT string_agg(k::text, ',') FROM t")).text(0, 0),
            QStringLiteral("5")));
}

// The steps build on each other: the rows with 1 and 2 inserted first are the ones that the search
// by text finds after the rollback, and select, prepared early, is the statement that must survive
// the change of table at the end.
void TestServerConnection::preparedStatements()
{
    ServerConnection con(m_target);
    const QString insert = QStringLiteral("INSERT INTO t (k, v) VALUES ($1, $2)");
    const QString select = QStringLiteral("SELECT v FROM t WHERE k = $1");
    const QString onMissing = QStringLiteral("SELECT v FROM missing WHERE k = $1");

    // Two texts, each kept under a name of its own.
    TK_VERIFY_NO_THROW(con.execPrepared(insert, { QStringLiteral("1"), QStringLiteral("一") }));
    TK_VERIFY_NO_THROW(con.execPrepared(insert, { QStringLiteral("2"), QStringLiteral("二") }));
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(select, { QStringLiteral("2") }).text(0, 0),
            QStringLiteral("二")));
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(select, { QStringLiteral("1") }).text(0, 0),
            QStringLiteral("一")));

    // A text the server refused to prepare fails as exec() fails, and is
    // not kept: once the table is there, the same text runs.
    const Failure refused = failureOf([&] { con.execPrepared(onMissing, { QStringLiteral("1") }); });
    // The same text through exec() gives the message to compare with, so the test asks for equal
    // behaviour without writing out the wording.
    const Failure direct = failureOf([&] { con.exec(onMissing, { QStringLiteral("1") }); });
    QVERIFY(refused.thrown);
    QCOMPARE(refused.message, direct.message);
    QCOMPARE(refused.state, QByteArray("42P01"));
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("CREATE TABLE missing (k integer, v text)")));
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("INSERT INTO missing VALUES (1, 'found')")));
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(onMissing, { QStringLiteral("1") }).text(0, 0),
            QStringLiteral("found")));
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("DROP TABLE missing")));

    // Prepared inside a transaction that is rolled back: still there after.
    const QString byText = QStringLiteral("SELECT k FROM t WHERE v = $1");
    // In PostgreSQL a rollback undoes changes to data but not the preparing of a statement. A
    // record of the prepared texts must not be undone with the transaction either: preparing the
    // same name again would be refused.
    TK_VERIFY_NO_THROW(con.startTransaction());
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(byText, { QStringLiteral("二") }).text(0, 0),
            QStringLiteral("2")));
    con.rollback();
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(byText, { QStringLiteral("一") }).text(0, 0),
            QStringLiteral("1")));

    // The table dropped and made again under the same name (a subject
    // deleted and made anew): the kept statement reads the new table.
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("DROP TABLE t")));
    // The session still has the statement, but the server must analyse it again now that its table
    // is gone, which gives the code of a missing table.
    QCOMPARE(failureOf([&] { con.execPrepared(select, { QStringLiteral("1") }); }).state,
             QByteArray("42P01"));
    // The new table has the same column types on purpose: PostgreSQL refuses to go on with a
    // prepared statement whose result type has changed.
    TK_VERIFY_NO_THROW(con.exec(QStringLiteral("CREATE TABLE t (k integer, v text)")));
    TK_VERIFY_NO_THROW(con.execPrepared(insert, { QStringLiteral("1"), QStringLiteral("新") }));
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(select, { QStringLiteral("1") }).text(0, 0),
            QStringLiteral("新")));
}

// Two ways to lose the statements of a session: the client closes it itself, or learns from a
// failing statement that it has ended. The record of what is prepared has to be emptied in both.
void TestServerConnection::preparedAgainAfterReconnecting_data()
{
    QTest::addColumn<bool>("terminated");
    QTest::newRow("closed and opened") << false;
    QTest::newRow("ended by the server") << true;
}

void TestServerConnection::preparedAgainAfterReconnecting()
{
    QFETCH(bool, terminated);
    ServerConnection con(m_target);
    const QString insert = QStringLiteral("INSERT INTO t (k, v) VALUES ($1, $2)");
    const QString select = QStringLiteral("SELECT count(*) FROM t WHERE k = $1");
    TK_VERIFY_NO_THROW(con.execPrepared(insert, { QStringLiteral("1"), QStringLiteral("before") }));
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(select, { QStringLiteral("1") }).text(0, 0),
            QStringLiteral("1")));
    qint64 first = 0;
    TK_VERIFY_NO_THROW(first = backendPid(con));
    if (terminated) {
        TK_VERIFY_NO_THROW(terminate(first, m_target));
        if (QTest::currentTestFailed())
            return;
        // This statement is spent on finding out that the session is gone; the same text succeeds
        // when it is run again below.
        QVERIFY(failureOf([&] { con.execPrepared(select, { QStringLiteral("1") }); }).lost);
    } else {
        con.close();
        TK_VERIFY_NO_THROW(con.open());
    }
    // The new session knows no statement of the old one: each is prepared
    // on it again, in another order than before.
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(select, { QStringLiteral("1") }).text(0, 0),
            QStringLiteral("1")));
    TK_VERIFY_NO_THROW(QVERIFY(backendPid(con) != first));
    // First insert was prepared before select, now it comes after it. A record kept from the old
    // session would lead to a name that the new one does not know, or to the other text's
    // statement.
    TK_VERIFY_NO_THROW(con.execPrepared(insert, { QStringLiteral("1"), QStringLiteral("after") }));
    // Both inserts used k = 1, one on the old session and one on the new, hence 2.
    TK_VERIFY_NO_THROW(QCOMPARE(con.execPrepared(select, { QStringLiteral("1") }).text(0, 0),
            QStringLiteral("2")));
}

void TestServerConnection::tcpWithPasswordFile()
{
    // The server listens on 127.0.0.1 only, and lets the superuser in there
    // with the password of the password file.
    ServerConnection con(QStringLiteral("service=tktest_tcp dbname=") + database);
    // inet_server_addr() is NULL over a Unix socket, so an address here proves that the connection
    // went over TCP.
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SELECT host(inet_server_addr())")).text(0, 0),
            QStringLiteral("127.0.0.1")));
    TK_VERIFY_NO_THROW(QCOMPARE(con.exec(QStringLiteral("SHOW listen_addresses")).text(0, 0),
            QStringLiteral("127.0.0.1")));
    // Closed first so that the open() below has to log in again.
    con.close();

    // Without the password file the same service is refused.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    const QByteArray saved = qgetenv("PGPASSFILE");
    // The path lies in a new, empty folder, so no such file can exist. libpq then goes on without
    // a password and fails when the server asks for one.
    qputenv("PGPASSFILE", (empty.path() + QStringLiteral("/none")).toLocal8Bit());
    const Failure f = failureOf([&] { con.open(); });
    qputenv("PGPASSFILE", saved);
    QVERIFY(f.thrown);
    QVERIFY2(f.message.contains(QStringLiteral("no password supplied")), qPrintable(f.message));
}

// Runs on a QCoreApplication, so no display is needed. The .moc file is included below because the
// class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"
