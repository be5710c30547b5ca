// The bank on the class server: mkbank --server --setup (run as the real
// program), the tables it makes, the two roles and what their members may
// and may not do, and the index of each subject. Every refusal is the
// server's own.

#include "columns.h"
#include "nothrow.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "sqlite/connection.h"
#include "store/schema.h"
#include "testbank.h"
#include "testserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using tk::ServerConnection;
using tk::ServerError;
using tktest::serverTarget;

namespace {

// Drives a PostgreSQL server through several logins and compares what each statement does, or the
// message and code it is refused with, with what is expected. initTestCase makes the database
// anew, runs the setup program on it, and adds the logins, three questions and two results that
// the later cases count on. Many cases open an admin session beside the one under test, so that
// the state is read apart from the rights being tried. The cases share this one database and run
// in the order declared, so a case has to put back the rows and tables it changes.
const QString database = QStringLiteral("tst_serverroles");
// Roles in PostgreSQL belong to the whole server and not to one database. Making the test database
// anew therefore does not by itself remove these logins or the settings they carry.
const QString teacher1 = QStringLiteral("tk_test_teacher");
const QString teacher2 = QStringLiteral("tk_test_teacher2");
const QString student = QStringLiteral("tk_test_student");
const QString subject = QStringLiteral("物理");
const QString demoSubject = QStringLiteral("计算机基础");

// The default login is the one the setup is run with. Cases pass another login to reach the same
// database with a teacher's or a student's rights.
QString bankTarget(const QString &user = QStringLiteral("tk_admin"))
{
    return serverTarget(database, user);
}

// Gives back the program's exit code, or -1 when it did not start, did not end within 60 seconds
// or crashed. The cases expect 0, 1 or 2, so -1 fails their comparison. On the early return errors
// is left as it was, and the destructor of QProcess ends a program that still runs.
int runMkbank(const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(TK_MKBANK), args);
    if (!p.waitForFinished(60000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A table name cannot be a bound value in SQL, so it is put into the statement as
// tk::server::table() writes it. A login without the right to read makes exec throw, which
// setupAddsMissingIndex uses to show that a student cannot read a table yet.
qint64 countOf(ServerConnection &con, const QString &table)
{
    return con.exec(QStringLiteral("SELECT count(*) FROM ") + tk::server::table(table)).text(0, 0).toLongLong();
}

// Lists the columns in table order, so that comparing two lists checks their order too.
// information_schema.columns shows a login just the columns it has some right to; the cases
// therefore ask with an admin session, or a missing right would look like a missing column.
QStringList columnsOf(ServerConnection &con, const QString &table)
{
    const tk::ServerRows rows = con.exec(QStringLiteral("SELECT column_name FROM information_schema.columns"
                                                        " WHERE table_schema = $1 AND table_name = $2"
                                                        " ORDER BY ordinal_position"),
                                         { tk::server::schema, table });
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.text(i, 0);
    return out;
}

// The names are compared with text in the catalog, so they go in as bound values and are not
// quoted. For a table that does not exist the query has no row, and teacherSubjectForEveryone
// counts on an empty text then to see that a subject is gone.
QString ownerOf(ServerConnection &con, const QString &table)
{
    return con.exec(QStringLiteral("SELECT tableowner FROM pg_tables WHERE schemaname = $1 AND tablename = $2"),
                    { tk::server::schema, table })
            .text(0, 0);
}

// Builds the statement and does not run it. The caller passes seven values in the order of the
// columns: id, text, answer, then the four options. The column names are quoted because PostgreSQL
// folds unquoted names to lower case, and the option columns have capital letters.
QString insertQuestion(const QString &table)
{
    namespace col = tk::col;
    QStringList names;
    for (const QString &c : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        names << tk::quotedName(c);
    return QStringLiteral("INSERT INTO ") + tk::server::table(table) + QStringLiteral(" (")
            + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ($1, $2, $3, $4, $5, $6, $7)");
}

// Names just the five columns a student may fill. The columns the server fills itself are left
// out: naming one of them gets a student's insert refused, as studentResultRefused shows.
QString insertResult()
{
    namespace col = tk::col;
    QStringList names;
    for (const QString &c : { col::name, col::size, col::right, col::wrong, col::time })
        names << tk::quotedName(c);
    return QStringLiteral("INSERT INTO ") + tk::server::table(QStringLiteral("list")) + QStringLiteral(" (")
            + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ($1, $2, $3, $4, $5)");
}

// EXPLAIN plans the query without running it and gives the plan as one row for each line, joined
// here so that a case can search the whole text. The id 4242 lies within the 1 to 200000 that
// subjectLookupUsesIndex fills in.
QString explainLookup(ServerConnection &con, const QString &table)
{
    const tk::ServerRows plan = con.exec(QStringLiteral("EXPLAIN SELECT * FROM ") + tk::server::table(table)
                                                 + QStringLiteral(" WHERE ") + tk::quotedName(tk::col::id)
                                                 + QStringLiteral(" = $1"),
                                         { QStringLiteral("4242") });
    QStringList lines;
    for (int i = 0; i < plan.rowCount(); ++i)
        lines << plan.text(i, 0);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Qt Test runs the slots in the order declared here and calls a slot once for each row of the slot
// named like it with _data. The order matters: the lists of tables and rows are compared with
// fixed numbers, such as six tables in studentRefused and two results in
// teacherSubjectForEveryone, so a new case that leaves something behind breaks a later one. A
// failure in initTestCase keeps the other cases from running.
class TestServerRoles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void setupIsIdempotent();
    void setupNeedsSuperuser_data();
    void setupNeedsSuperuser();
    void tablesMatchTheEmbeddedBank();
    void rolesCannotLogIn();
    void studentReadsAndStoresResults();
    void studentRefused_data();
    void studentRefused();
    void teacherSubjectForEveryone_data();
    void teacherSubjectForEveryone();
    void teacherChangesQuestionsAndResults();
    void subjectNameLength_data();
    void subjectNameLength();
    void subjectLookupUsesIndex();
    void setupAddsMissingIndex();
    void studentResultRefused_data();
    void studentResultRefused();
    void serverRecordsWhoStored();
    void noTeacherWaitsWithoutEnd();
    void timeoutsForEverySession();
    void connectionsKeptForTeachers();
    void setupUpgradesAnOldBank();
    void mkbankMakesLogins();
    void releasedSessionWaitsForRoom();
};

// The order of the steps matters. The setup comes first, since the logins are made members of the
// roles it sets up; the logins come next, since the subject is made by a teacher and not by the
// admin. Making the subject as teacher1 also tries out the right to create one before any case
// runs.
void TestServerRoles::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));

    QString errors;
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup"),
                         QStringLiteral("--demo") },
                       &errors),
             0);
    // The setup must be silent on the error channel even when it succeeds, so a mere warning fails
    // here.
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    // The login users, made members of the group roles as
    // docs/class-server.md shows.
    ServerConnection admin(bankTarget());
    const QList<QPair<QString, QString>> logins{ { teacher1, tk::server::teacherRole },
                                                 { teacher2, tk::server::teacherRole },
                                                 { student, tk::server::studentRole } };
    for (const auto &[login, role] : logins)
        TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, login, role));

    // A teacher's subject with three questions and two stored results.
    ServerConnection teacher(bankTarget(teacher1));
    TK_VERIFY_NO_THROW(tk::server::createSubject(teacher, subject));
    // Gives the ids 1 to 3 the texts 题1 to 题3, each with the answer A. Later cases look these up
    // by id, such as 题2 under the id 2, and those that change a text put it back.
    for (int i = 1; i <= 3; ++i)
        TK_VERIFY_NO_THROW(teacher.exec(insertQuestion(subject), { QString::number(i), QStringLiteral("题%1").arg(i), QStringLiteral("A"),
                                                                   QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                                   QStringLiteral("d") }));
    // Two results, each with 2 right and 1 wrong of 3. A teacher stores them, so the later counts
    // of the results start from 2.
    for (const QString &name : { QStringLiteral("张三"), QStringLiteral("李四") })
        TK_VERIFY_NO_THROW(teacher.exec(insertResult(), { name, QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                                          QStringLiteral("00:01:00") }));
}

void TestServerRoles::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

// Runs the same command a second time on the bank that initTestCase set up and compares counts.
// The 44 demo questions are counted before and after, so a second run that added them again would
// show as 88.
void TestServerRoles::setupIsIdempotent()
{
    ServerConnection admin(bankTarget());
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(admin, demoSubject), 44));
    QString errors;
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup"),
                         QStringLiteral("--demo") },
                       &errors),
             0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // Nothing doubled, nothing lost, the rights as before.
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(admin, demoSubject), 44));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(admin, subject), 3));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(admin, QStringLiteral("list")), 2));
    // This session is opened after the second setup, so it shows that a student's right to read
    // came through that run.
    ServerConnection pupil(bankTarget(student));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(pupil, demoSubject), 44));
    // The demo subject holds the demo's questions as the embedded bank does.
    tk::ServerRows first;
    TK_VERIFY_NO_THROW(first = admin.exec(QStringLiteral("SELECT * FROM ") + tk::server::table(demoSubject)
                                            + QStringLiteral(" WHERE \"标识\" = $1"),
                                            { QStringLiteral("1") }));
    QCOMPARE(first.rowCount(), 1);
    QCOMPARE(first.text(0, QStringLiteral("题目")), QStringLiteral("计算机中存储数据的最小单位是什么?"));
    QCOMPARE(first.text(0, QStringLiteral("D")), QStringLiteral("字 (Word)"));

    // Wrong use is refused with the usage text.
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget() }, &errors), 2);
    QVERIFY(errors.contains(QStringLiteral("--server SERVICE --setup")));
    // A server that refuses says so in mkbank's error.
    QCOMPARE(runMkbank({ QStringLiteral("--server"), serverTarget(QStringLiteral("tk_no_such_db")),
                         QStringLiteral("--setup") },
                       &errors),
             1);
    QVERIFY2(errors.contains(QStringLiteral("database \"tk_no_such_db\" does not exist")), qPrintable(errors));
}

void TestServerRoles::setupNeedsSuperuser_data()
{
    QTest::addColumn<QString>("login");
    QTest::newRow("teacher") << teacher1;
    QTest::newRow("student") << student;
}

void TestServerRoles::setupNeedsSuperuser()
{
    // A member of either role cannot run the setup to change the rights: it
    // fails with the server's message and leaves every right as it was.
    QFETCH(QString, login);
    QString errors;
    // The exit code is 1 and not 2: the arguments are right, and it is the server that says no.
    // The message has to follow the program's name directly, so an earlier line of any other kind
    // fails the case.
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(login), QStringLiteral("--setup") }, &errors), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("mkbank: permission denied")), qPrintable(errors));
    // The student's rights are tried from both sides after the failed setup. Reading must still
    // work, so nothing was taken away, and deleting must still be refused, so nothing was added.
    ServerConnection pupil(bankTarget(student));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(pupil, subject), 3));
    QVERIFY_THROWS_EXCEPTION(ServerError, pupil.exec(QStringLiteral("DELETE FROM ") + tk::server::table(subject)));
}

void TestServerRoles::tablesMatchTheEmbeddedBank()
{
    // The same tables and columns, in the same order, as the embedded bank's
    // schema file makes.
    tk::Connection embedded;
    // SQLite keeps a database of this name in memory for the connection alone, so the comparison
    // needs no file and leaves none behind.
    embedded.setDatabase(QStringLiteral(":memory:"));
    TK_VERIFY_NO_THROW(tk::schema::create(embedded));
    ServerConnection admin(bankTarget());
    QStringList base;
    TK_VERIFY_NO_THROW(base = embedded.fieldNames(QStringLiteral("base")));
    // Fixes the number of columns as well as their equality. Without it, two empty lists would
    // compare as equal and the case would pass on nothing; a column added to the embedded schema
    // has to be counted here too.
    QCOMPARE(base.size(), 7);
    TK_VERIFY_NO_THROW(QCOMPARE(columnsOf(admin, QStringLiteral("base")), base));
    TK_VERIFY_NO_THROW(QCOMPARE(columnsOf(admin, subject), base));
    TK_VERIFY_NO_THROW(QCOMPARE(columnsOf(admin, demoSubject), base));
    QStringList list;
    TK_VERIFY_NO_THROW(list = embedded.fieldNames(QStringLiteral("list")));
    QCOMPARE(list.size(), 5);
    // Behind them the server's own number of each result, in the order
    // stored, the login that stored it and when.
    TK_VERIFY_NO_THROW(QCOMPARE(columnsOf(admin, QStringLiteral("list")),
                                list + tk::server::serverResultColumns));
}

// The two roles carry rights and are joined by logins; nobody connects as one of them. PostgreSQL
// sends a boolean as the text t or f, hence the comparison with f.
void TestServerRoles::rolesCannotLogIn()
{
    for (const QString &role : { tk::server::teacherRole, tk::server::studentRole }) {
        ServerConnection admin(bankTarget());
        TK_VERIFY_NO_THROW(QCOMPARE(admin.exec(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = $1"), { role }).text(0, 0),
                                    QStringLiteral("f")));
    }
}

void TestServerRoles::studentReadsAndStoresResults()
{
    ServerConnection pupil(bankTarget(student));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(pupil, subject), 3));
    TK_VERIFY_NO_THROW(QCOMPARE(pupil.exec(QStringLiteral("SELECT \"题目\" FROM ") + tk::server::table(subject)
                                           + QStringLiteral(" WHERE \"标识\" = $1"),
                                           { QStringLiteral("2") })
                                        .text(0, 0),
                                QStringLiteral("题2")));
    // The table base is there for students to read but holds no questions of its own, so a count
    // of 0 still proves the right to read it: without that right exec would throw.
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(pupil, QStringLiteral("base")), 0));
    // Compares with the count just before the insert and not with a fixed number, so the check
    // does not depend on what other cases stored.
    qint64 before = 0;
    TK_VERIFY_NO_THROW(before = countOf(pupil, QStringLiteral("list")));
    // The name holds a quote, a semicolon and the SQL comment sign. Bound as a value it is stored
    // character for character, which the teacher's lookup by the same name confirms.
    TK_VERIFY_NO_THROW(pupil.exec(insertResult(), { QStringLiteral("王五'; --"), QStringLiteral("3"), QStringLiteral("3"),
                                                    QStringLiteral("0"), QStringLiteral("00:00:42") }));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(pupil, QStringLiteral("list")), before + 1));
    ServerConnection teacher(bankTarget(teacher1));
    TK_VERIFY_NO_THROW(QCOMPARE(teacher.exec(QStringLiteral("SELECT \"完成时间\" FROM ") + tk::server::table(QStringLiteral("list"))
                                             + QStringLiteral(" WHERE \"姓名\" = $1"),
                                             { QStringLiteral("王五'; --") })
                                        .text(0, 0),
                                QStringLiteral("00:00:42")));
    // A teacher removes the row because a student may not delete results. This brings the count
    // back to the two that teacherSubjectForEveryone expects.
    TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("DELETE FROM ") + tk::server::table(QStringLiteral("list"))
                                    + QStringLiteral(" WHERE \"姓名\" = $1"),
                                    { QStringLiteral("王五'; --") }));
}

// Each row gives a statement, its values, the message expected and whether it runs inside a
// transaction. The variables s, list and base hold names ready for SQL, while the messages name
// the tables without quotes. To add a row, pick a statement that is valid apart from the missing
// right, or the server reports another error and code.
void TestServerRoles::studentRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("inTransaction");
    const QString s = tk::server::table(subject);
    const QString list = tk::server::table(QStringLiteral("list"));
    const QString base = tk::server::table(QStringLiteral("base"));
    const QString deniedSubject = QStringLiteral("permission denied for table 物理");
    const QString deniedList = QStringLiteral("permission denied for table list");
    // PostgreSQL refuses in two ways. Changing rows needs a right that can be granted, and lacking
    // it gives "permission denied"; altering, dropping or indexing a table needs its owner's
    // rights, and lacking those gives "must be owner". The expected text follows the kind of
    // statement.
    const QString ownerSubject = QStringLiteral("must be owner of table 物理");
    const QString v = QStringLiteral("x");

    QTest::newRow("update questions") << (QStringLiteral("UPDATE ") + s + QStringLiteral(" SET \"题目\" = $1")) << QStringList{ v }
                                      << deniedSubject << false;
    QTest::newRow("delete questions") << (QStringLiteral("DELETE FROM ") + s) << QStringList() << deniedSubject << false;
    QTest::newRow("truncate questions") << (QStringLiteral("TRUNCATE ") + s) << QStringList() << deniedSubject << false;
    QTest::newRow("insert a question") << insertQuestion(subject)
                                       << QStringList{ QStringLiteral("9"), v, v, v, v, v, v } << deniedSubject << false;
    // A student may insert into the results but not change them, so this row and the two after it
    // try what the insert right must not bring along. The update has no condition: if it went
    // through, it would change all the stored results.
    QTest::newRow("update results") << (QStringLiteral("UPDATE ") + list + QStringLiteral(" SET \"对题\" = 99")) << QStringList()
                                    << deniedList << false;
    QTest::newRow("delete results") << (QStringLiteral("DELETE FROM ") + list) << QStringList() << deniedList << false;
    QTest::newRow("truncate results") << (QStringLiteral("TRUNCATE ") + list) << QStringList() << deniedList << false;
    QTest::newRow("update the template") << (QStringLiteral("UPDATE ") + base + QStringLiteral(" SET \"A\" = $1")) << QStringList{ v }
                                         << QStringLiteral("permission denied for table base") << false;
    QTest::newRow("create a table in the bank") << (QStringLiteral("CREATE TABLE ") + tk::server::table(QStringLiteral("x"))
                                                    + QStringLiteral(" (a text)"))
                                                << QStringList() << QStringLiteral("permission denied for schema tk") << false;
    QTest::newRow("create a view in the bank") << (QStringLiteral("CREATE VIEW ") + tk::server::table(QStringLiteral("v"))
                                                   + QStringLiteral(" AS SELECT 1"))
                                               << QStringList() << QStringLiteral("permission denied for schema tk") << false;
    QTest::newRow("create a table in public") << QStringLiteral("CREATE TABLE public.x (a text)") << QStringList()
                                              << QStringLiteral("permission denied for schema public") << false;
    // Temporary tables lie outside the bank's schema and are governed by a right on the database,
    // so refusing CREATE TABLE in the schemas tk and public does not cover them. The same goes for
    // making a schema, tried next.
    QTest::newRow("create a temporary table") << QStringLiteral("CREATE TEMP TABLE x (a text)") << QStringList()
                                              << QStringLiteral("permission denied to create temporary tables in database \"tst_serverroles\"")
                                              << false;
    QTest::newRow("create a schema") << QStringLiteral("CREATE SCHEMA mine") << QStringList()
                                     << QStringLiteral("permission denied for database tst_serverroles") << false;
    QTest::newRow("drop a subject") << (QStringLiteral("DROP TABLE ") + s) << QStringList() << ownerSubject << false;
    QTest::newRow("drop the results") << (QStringLiteral("DROP TABLE ") + list) << QStringList()
                                      << QStringLiteral("must be owner of table list") << false;
    QTest::newRow("alter a subject") << (QStringLiteral("ALTER TABLE ") + s + QStringLiteral(" ADD COLUMN e text")) << QStringList()
                                     << ownerSubject << false;
    QTest::newRow("rename a subject") << (QStringLiteral("ALTER TABLE ") + s + QStringLiteral(" RENAME TO y")) << QStringList()
                                      << ownerSubject << false;
    QTest::newRow("create an index") << (QStringLiteral("CREATE INDEX ON ") + s + QStringLiteral(" (\"题目\")")) << QStringList()
                                     << ownerSubject << false;
    QTest::newRow("become a teacher") << (QStringLiteral("SET ROLE ") + tk::quotedName(tk::server::teacherRole)) << QStringList()
                                      << QStringLiteral("permission denied to set role \"tk_teacher\"") << false;
    // LOCK TABLE is allowed only inside a transaction block. Outside one the server would complain
    // about that instead, with another code, and the missing right would go untested; hence the
    // true at the end of this row.
    QTest::newRow("lock the results") << (QStringLiteral("LOCK TABLE ") + list + QStringLiteral(" IN ACCESS EXCLUSIVE MODE"))
                                      << QStringList() << deniedList << true;
    // The locks a teacher's save might wait for, and what no program uses.
    for (const char *f : { "pg_advisory_lock", "pg_advisory_lock_shared", "pg_try_advisory_lock",
                           "pg_advisory_xact_lock" }) {
        // The form with one key and the form with two are separate functions in PostgreSQL, each
        // with its own right to be run. Both are therefore tried: taking the right from one leaves
        // the other open. The two-key rows also run inside a transaction, so both ways of calling
        // are covered.
        QTest::newRow(f) << (QStringLiteral("SELECT ") + QLatin1String(f) + QStringLiteral("(1)")) << QStringList()
                         << QStringLiteral("permission denied for function ") + QLatin1String(f) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, two keys").arg(QLatin1String(f))))
                << (QStringLiteral("SELECT ") + QLatin1String(f) + QStringLiteral("(1, 2)")) << QStringList()
                << QStringLiteral("permission denied for function ") + QLatin1String(f) << true;
    }
    // Large objects are stored outside the bank's tables, so no right on a table stops a login
    // from filling the disk with them. The three functions make one in different ways and each has
    // its own right, so each needs a row.
    QTest::newRow("make a large object") << QStringLiteral("SELECT lo_create(0)") << QStringList()
                                         << QStringLiteral("permission denied for function lo_create") << false;
    QTest::newRow("make a large object, old call") << QStringLiteral("SELECT lo_creat(-1)") << QStringList()
                                                   << QStringLiteral("permission denied for function lo_creat") << false;
    QTest::newRow("make a large object from bytes") << QStringLiteral("SELECT lo_from_bytea(0, '\\x00')") << QStringList()
                                                    << QStringLiteral("permission denied for function lo_from_bytea") << false;
}

// Notes the state as admin, runs one statement as a student, then compares the refusal and the
// state. The message alone would not prove that nothing changed, so the counts, the texts, the
// columns and the tables are looked at again.
void TestServerRoles::studentRefused()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(bool, inTransaction);
    ServerConnection admin(bankTarget());
    qint64 questions = 0;
    TK_VERIFY_NO_THROW(questions = countOf(admin, subject));
    qint64 results = 0;
    TK_VERIFY_NO_THROW(results = countOf(admin, QStringLiteral("list")));
    QString before;
    // Joins the texts in order of id, such as 题1|题2|题3, so that an update shows even though it
    // leaves the count of rows alone.
    TK_VERIFY_NO_THROW(before = admin.exec(QStringLiteral("SELECT string_agg(\"题目\", '|' ORDER BY \"标识\") FROM ")
                                           + tk::server::table(subject))
                                        .text(0, 0));

    ServerConnection pupil(bankTarget(student));
    if (inTransaction)
        TK_VERIFY_NO_THROW(pupil.startTransaction());
    QString got;
    QByteArray state;
    // ServerError has to be caught first, because the handler for tk::Error would catch it too and
    // the code would be lost. If the statement goes through, got stays empty and the comparison
    // with the message fails; if the error is no refusal of the server, state stays empty and
    // fails the next one.
    try {
        pupil.exec(sql, values);
    } catch (const ServerError &e) {
        got = e.message();
        state = e.sqlState();
    } catch (const tk::Error &e) {
        got = e.message(); // no server refusal: no code
    }
    // After an error PostgreSQL accepts nothing more in that transaction until it is rolled back.
    // The rollback also gives up a lock, had the statement been allowed to take one.
    if (inTransaction)
        pupil.rollback();
    QCOMPARE(got, message);
    QCOMPARE(state, QByteArray("42501")); // insufficient privilege

    TK_VERIFY_NO_THROW(QCOMPARE(countOf(admin, subject), questions));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(admin, QStringLiteral("list")), results));
    TK_VERIFY_NO_THROW(QCOMPARE(admin.exec(QStringLiteral("SELECT string_agg(\"题目\", '|' ORDER BY \"标识\") FROM ")
                                           + tk::server::table(subject))
                                        .text(0, 0),
                                before));
    // Seven columns show that no ALTER TABLE added one. The count of tables below holds just as
    // long as earlier cases have dropped the ones they made.
    TK_VERIFY_NO_THROW(QCOMPARE(columnsOf(admin, subject).size(), 7));
    TK_VERIFY_NO_THROW(QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = $1"), { tk::server::schema })
                                        .text(0, 0),
                                QStringLiteral("6"))); // base, list, the mistake book, the answer log, the demo subject and 物理
}

void TestServerRoles::teacherSubjectForEveryone_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CJK") << QStringLiteral("化学");
    QTest::newRow("double quote") << QStringLiteral("引号\"名");
    // Inside a quoted name a double quote must be doubled. Put in plainly, the one after x would
    // end the name, and the rest would run as a statement that drops the results; the case checks
    // afterwards that they are still there.
    QTest::newRow("injection") << QStringLiteral("x\"; DROP TABLE tk.list; --");
    QTest::newRow("single quotes") << QStringLiteral("'单引号'");
    QTest::newRow("emoji and blank") << QStringLiteral("😀 科目");
    QTest::newRow("63 bytes") << QString(21, QChar(0x9898)); // 21 × 题, 3 bytes each
}

// Follows one subject through its life with three logins: teacher1 makes and fills it, the student
// reads it, teacher2 changes and drops it. This works because the table belongs to the teacher
// role and not to the login that made it: as a member of that role, teacher2 has the owner's
// rights that DROP TABLE asks for.
void TestServerRoles::teacherSubjectForEveryone()
{
    QFETCH(QString, name);
    ServerConnection teacher(bankTarget(teacher1));
    TK_VERIFY_NO_THROW(tk::server::createSubject(teacher, name));

    ServerConnection admin(bankTarget());
    // The table is the teacher role's, not the login's, under its exact name.
    TK_VERIFY_NO_THROW(QCOMPARE(ownerOf(admin, name), tk::server::teacherRole));
    TK_VERIFY_NO_THROW(QVERIFY(tk::server::hasIdIndex(admin, name)));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(admin, QStringLiteral("list")), 2)); // the injection dropped nothing

    // A student reads what a teacher puts in it.
    TK_VERIFY_NO_THROW(teacher.exec(insertQuestion(name), { QStringLiteral("1"), QStringLiteral("问"), QStringLiteral("B"),
                                                            QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                            QStringLiteral("d") }));
    ServerConnection pupil(bankTarget(student));
    // No condition is needed, since the new subject holds the one row just put in. The same
    // student session reads it again below and sees the other teacher's change at once, because
    // each statement outside a transaction sees what is committed by then.
    TK_VERIFY_NO_THROW(QCOMPARE(pupil.exec(QStringLiteral("SELECT \"标准答案\" FROM ") + tk::server::table(name)).text(0, 0),
                                QStringLiteral("B")));

    // Another teacher changes it and finally drops it.
    ServerConnection other(bankTarget(teacher2));
    TK_VERIFY_NO_THROW(other.exec(QStringLiteral("UPDATE ") + tk::server::table(name) + QStringLiteral(" SET \"标准答案\" = $1"),
                                  { QStringLiteral("C") }));
    TK_VERIFY_NO_THROW(QCOMPARE(pupil.exec(QStringLiteral("SELECT \"标准答案\" FROM ") + tk::server::table(name)).text(0, 0),
                                QStringLiteral("C")));
    TK_VERIFY_NO_THROW(other.exec(QStringLiteral("DELETE FROM ") + tk::server::table(name)));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(pupil, name), 0));
    TK_VERIFY_NO_THROW(other.exec(QStringLiteral("DROP TABLE ") + tk::server::table(name)));
    TK_VERIFY_NO_THROW(QVERIFY(ownerOf(admin, name).isEmpty()));
}

void TestServerRoles::teacherChangesQuestionsAndResults()
{
    // Every change a teacher's windows make, in a transaction undone at the
    // end so that the other cases keep their rows.
    ServerConnection teacher(bankTarget(teacher2));
    TK_VERIFY_NO_THROW(teacher.startTransaction());
    {
        TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("UPDATE ") + tk::server::table(subject)
                                                + QStringLiteral(" SET \"题目\" = $1 WHERE \"标识\" = $2"),
                                        { QStringLiteral("改过的题"), QStringLiteral("1") }));
        // Sets the column to its own value: the server still asks for the right to update, while
        // the numbers stay the same.
        TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("UPDATE ") + tk::server::table(QStringLiteral("list"))
                                                + QStringLiteral(" SET \"对题\" = \"对题\"")));
        // The question with the id 4 goes in and out again, which tries both rights and leaves the
        // three rows that the count at the end expects.
        TK_VERIFY_NO_THROW(teacher.exec(insertQuestion(subject), { QStringLiteral("4"), QStringLiteral("新题"), QStringLiteral("A"),
                                                                   QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                                   QStringLiteral("d") }));
        TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("DELETE FROM ") + tk::server::table(subject) + QStringLiteral(" WHERE \"标识\" = $1"),
                                        { QStringLiteral("4") }));
        TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("UPDATE ") + tk::server::table(subject)
                                                + QStringLiteral(" SET \"题目\" = $1 WHERE \"标识\" = $2"),
                                        { QStringLiteral("题1"), QStringLiteral("1") }));
        TK_VERIFY_NO_THROW(QCOMPARE(teacher.exec(QStringLiteral("SELECT \"题目\" FROM ") + tk::server::table(subject)
                                                 + QStringLiteral(" WHERE \"标识\" = $1"), { QStringLiteral("1") }).text(0, 0),
                                    QStringLiteral("题1")));
        // ... and may clear the results (the results window's 清空成绩).
        TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("DELETE FROM ") + tk::server::table(QStringLiteral("list"))));
        TK_VERIFY_NO_THROW(QCOMPARE(countOf(teacher, QStringLiteral("list")), 0));
    }
    // Without this rollback the two results deleted above would be gone for the cases that follow.
    // The counts after it confirm that they are back.
    teacher.rollback();
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(teacher, QStringLiteral("list")), 2));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(teacher, subject), 3));
}

// PostgreSQL keeps at most 63 bytes of a name, and the bytes count in UTF-8, not the characters:
// 21 of these CJK characters take 21 × 3 = 63 and fit, 22 take 66 and do not. An emoji takes 4
// bytes, so 15 make 60 and 16 make 64. In a QString those 16 have a size of 32, so a check on its
// size() would let them pass.
void TestServerRoles::subjectNameLength_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fits");
    QTest::newRow("63 ASCII bytes") << QString(63, QLatin1Char('a')) << true;
    QTest::newRow("64 ASCII bytes") << QString(64, QLatin1Char('a')) << false;
    QTest::newRow("21 CJK, 63 bytes") << QString(21, QChar(0x79D1)) << true;
    QTest::newRow("22 CJK, 66 bytes") << QString(22, QChar(0x79D1)) << false;
    QTest::newRow("15 emoji, 60 bytes") << QString(QStringLiteral("😀")).repeated(15) << true;
    QTest::newRow("16 emoji, 64 bytes") << QString(QStringLiteral("😀")).repeated(16) << false;
}

void TestServerRoles::subjectNameLength()
{
    // The server would cut a longer name short and make a table of another
    // name; such a name is refused before anything is made.
    QFETCH(QString, name);
    QFETCH(bool, fits);
    ServerConnection teacher(bankTarget(teacher1));
    ServerConnection admin(bankTarget());
    // Counts the tables of the schema before and after instead of looking for the name. A table
    // made under a shortened name would not be found by the long one, but it would raise the
    // count.
    const QString tables = QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = $1");
    QString before;
    TK_VERIFY_NO_THROW(before = admin.exec(tables, { tk::server::schema }).text(0, 0));
    QString error;
    try {
        tk::server::createSubject(teacher, name);
    } catch (const tk::Error &e) {
        error = e.message();
    }
    if (fits) {
        QCOMPARE(error, QString());
        TK_VERIFY_NO_THROW(QCOMPARE(ownerOf(admin, name), tk::server::teacherRole));
        // Dropped here so that the count at the end is the same for a name that fits and one that
        // does not.
        TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("DROP TABLE ") + tk::server::table(name)));
    } else {
        QCOMPARE(error, QStringLiteral("科目名称太长:服务器上的科目名称最多 63 个字节 (UTF-8)"));
    }
    TK_VERIFY_NO_THROW(QCOMPARE(admin.exec(tables, { tk::server::schema }).text(0, 0), before));
}

void TestServerRoles::subjectLookupUsesIndex()
{
    // A large subject made by a teacher: looking up one question by 标识
    // reads the index. The same table without the index scans it whole.
    const QString big = QStringLiteral("大科目");
    const QString bare = QStringLiteral("无索引");
    ServerConnection teacher(bankTarget(teacher1));
    TK_VERIFY_NO_THROW(tk::server::createSubject(teacher, big));
    // No column list is given, so the values go into the columns in table order: the number as the
    // id, a text such as q1, the answer and four options. With 200000 rows reading the whole table
    // costs far more than using the index; on a few rows the planner may well scan the table even
    // though the index is there.
    const QString fill = QStringLiteral(" SELECT g, 'q' || g, 'A', 'a', 'b', 'c', 'd' FROM generate_series(1, 200000) AS g");
    TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("INSERT INTO ") + tk::server::table(big) + fill));
    // The planner chooses by the table's statistics. ANALYZE gathers them now, so that the plan
    // does not depend on whether the server's own background run has come by yet.
    TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("ANALYZE ") + tk::server::table(big)));
    QString plan;
    TK_VERIFY_NO_THROW(plan = explainLookup(teacher, big));
    // The text also matches "Bitmap Index Scan", which reads the index as well. The second check
    // rules out a plan that scans the whole table.
    QVERIFY2(plan.contains(QStringLiteral("Index Scan")), qPrintable(plan));
    QVERIFY2(!plan.contains(QStringLiteral("Seq Scan")), qPrintable(plan));

    // SET LOCAL ROLE lasts until the transaction ends, so the new table belongs to the teacher
    // role while the session goes back to its own login afterwards. LIKE without further options
    // copies the columns but no index, which gives the same table with just the index missing.
    TK_VERIFY_NO_THROW(teacher.transaction([&] {
                           teacher.exec(QStringLiteral("SET LOCAL ROLE ") + tk::quotedName(tk::server::teacherRole));
                           teacher.exec(QStringLiteral("CREATE TABLE ") + tk::server::table(bare) + QStringLiteral(" (LIKE ")
                                        + tk::server::table(big) + QLatin1Char(')'));
                       }));
    TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("INSERT INTO ") + tk::server::table(bare) + fill));
    TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("ANALYZE ") + tk::server::table(bare)));
    QString barePlan;
    TK_VERIFY_NO_THROW(barePlan = explainLookup(teacher, bare));
    QVERIFY2(barePlan.contains(QStringLiteral("Seq Scan")), qPrintable(barePlan));
    TK_VERIFY_NO_THROW(QVERIFY(!tk::server::hasIdIndex(teacher, bare)));

    for (const QString &t : { big, bare })
        TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("DROP TABLE ") + tk::server::table(t)));
}

void TestServerRoles::setupAddsMissingIndex()
{
    // A subject made by hand, without the index and as the superuser: the
    // next setup gives it the index, the teacher role and the students' read.
    const QString manual = QStringLiteral("手工科目");
    ServerConnection admin(bankTarget());
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("CREATE TABLE ") + tk::server::table(manual) + QStringLiteral(" (LIKE ")
                                  + tk::server::table(QStringLiteral("base")) + QLatin1Char(')')));
    TK_VERIFY_NO_THROW(QVERIFY(!tk::server::hasIdIndex(admin, manual)));
    ServerConnection pupil(bankTarget(student));
    // The refusal before the setup matters: without it, the student's successful read further down
    // would not prove that the setup granted anything. The same session is used for both, as a new
    // grant also holds for sessions already open.
    QVERIFY_THROWS_EXCEPTION(ServerError, countOf(pupil, manual));

    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup") }), 0);
    TK_VERIFY_NO_THROW(QVERIFY(tk::server::hasIdIndex(admin, manual)));
    TK_VERIFY_NO_THROW(QCOMPARE(ownerOf(admin, manual), tk::server::teacherRole));
    TK_VERIFY_NO_THROW(QCOMPARE(countOf(pupil, manual), 0));
    // A teacher who did not make the table can drop it, which confirms the change of owner in
    // practice. It also brings the number of tables back to what it was.
    ServerConnection teacher(bankTarget(teacher2));
    TK_VERIFY_NO_THROW(teacher.exec(QStringLiteral("DROP TABLE ") + tk::server::table(manual)));
}

void TestServerRoles::studentResultRefused_data()
{
    // What a student with psql tries beyond what the practice client
    // stores: each refused with its SQLSTATE, nothing stored.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("message");
    const QString list = tk::server::table(QStringLiteral("list"));
    const QString five = QStringLiteral(" (\"姓名\", \"完成数量\", \"对题\", \"错题\", \"完成时间\")");
    // Used by the rows whose values can be bound. The rows about NULL write it into the SQL
    // itself, since their values would otherwise be lists of texts.
    const QString insert = QStringLiteral("INSERT INTO ") + list + five + QStringLiteral(" VALUES ($1, $2, $3, $4, $5)");
    const QString denied = QStringLiteral("permission denied for table list");
    const QString badName = QStringLiteral("成绩没有存入: 姓名须有 1 到 64 个字符, 前后没有空白, 不含控制字符");
    const QString badCount = QStringLiteral("成绩没有存入: 完成数量须为正整数, 对题和错题须为不小于 0 的整数");
    const QString badTime = QStringLiteral("成绩没有存入: 完成时间须为 hh:mm:ss 的形式");
    const auto result = [](const QString &name, const QString &size, const QString &right, const QString &wrong,
                           const QString &time) { return QStringList{ name, size, right, wrong, time }; };
    // The two codes show which guard answered. 42501 is a missing right, found before any value is
    // looked at; 23514 is a check violation, raised when the statement is allowed but its values
    // are not.
    const QByteArray privilege("42501");
    const QByteArray check("23514");

    // A column numbered by the server as an identity may refuse a given value by itself unless
    // this clause is present. With the clause that obstacle is gone, and what refuses is the
    // student's missing right on the column.
    QTest::newRow("the stored order set") << (QStringLiteral("INSERT INTO ") + list
                                              + QStringLiteral(" (\"姓名\", \"完成数量\", \"对题\", \"错题\", \"完成时间\", \"存入次序\")"
                                                               " OVERRIDING SYSTEM VALUE VALUES ('甲', 3, 3, 0, '00:00:01', -1)"))
                                          << QStringList() << privilege << denied;
    QTest::newRow("the login set") << (QStringLiteral("INSERT INTO ") + list
                                       + QStringLiteral(" (\"姓名\", \"完成数量\", \"对题\", \"错题\", \"完成时间\", \"存入者\")"
                                                        " VALUES ('甲', 3, 3, 0, '00:00:01', 'tk_test_teacher')"))
                                   << QStringList() << privilege << denied;
    QTest::newRow("the time set") << (QStringLiteral("INSERT INTO ") + list
                                      + QStringLiteral(" (\"姓名\", \"完成数量\", \"对题\", \"错题\", \"完成时间\", \"存入时间\")"
                                                       " VALUES ('甲', 3, 3, 0, '00:00:01', now())"))
                                  << QStringList() << privilege << denied;
    // COPY without a column list writes to all the columns. A right to insert into five of them is
    // not enough, so the copy is refused before any data is sent.
    QTest::newRow("copied in") << (QStringLiteral("COPY ") + list + QStringLiteral(" FROM STDIN"))
                               << QStringList() << privilege << denied;
    // In SQL a comparison with NULL is neither true nor false, so a test such as "not smaller than
    // 0" does not turn NULL away by itself. The rows with NULL make sure that it is refused for
    // the count, the time and the name.
    QTest::newRow("NULL right") << (QStringLiteral("INSERT INTO ") + list + five
                                    + QStringLiteral(" VALUES ('甲', 3, NULL, 0, '00:00:01')"))
                                << QStringList() << check << badCount;
    // The name, the counts and the time are all missing here, yet the message is the one about the
    // name: the name is checked before the others. Changing the order of the checks would change
    // the message this row expects.
    QTest::newRow("nothing in an insert") << (QStringLiteral("INSERT INTO ") + list + QStringLiteral(" DEFAULT VALUES"))
                                          << QStringList() << check << badName;
    QTest::newRow("negative wrong") << insert << result("甲", "3", "1000000", "-5", "00:00:01") << check << badCount;
    QTest::newRow("negative right") << insert << result("甲", "3", "-1", "0", "00:00:01") << check << badCount;
    QTest::newRow("no questions") << insert << result("甲", "0", "0", "0", "00:00:01") << check << badCount;
    QTest::newRow("NULL time") << (QStringLiteral("INSERT INTO ") + list + five
                                   + QStringLiteral(" VALUES ('甲', 3, 3, 0, NULL)"))
                               << QStringList() << check << badTime;
    QTest::newRow("time of no clock") << insert << result("甲", "3", "3", "0", "0:00:01") << check << badTime;
    QTest::newRow("time past a day") << insert << result("甲", "3", "3", "0", "24:00:00") << check << badTime;
    QTest::newRow("time with a blank") << insert << result("甲", "3", "3", "0", " 00:00:01") << check << badTime;
    QTest::newRow("time as text") << insert << result("甲", "3", "3", "0", "fast") << check << badTime;
    QTest::newRow("1 MB name") << insert << result(QString(1 << 20, QLatin1Char('x')), "3", "3", "0", "00:00:01")
                               << check << badName;
    // The limit counts characters, not bytes. Here 65 characters are refused, while
    // serverRecordsWhoStored stores 64 of the same character, which take 192 bytes.
    QTest::newRow("65 characters") << insert << result(QString(65, QChar(0x540D)), "3", "3", "0", "00:00:01")
                                   << check << badName;
    QTest::newRow("empty name") << insert << result("", "3", "3", "0", "00:00:01") << check << badName;
    QTest::newRow("NULL name") << (QStringLiteral("INSERT INTO ") + list + five
                                   + QStringLiteral(" VALUES (NULL, 3, 3, 0, '00:00:01')"))
                               << QStringList() << check << badName;
    QTest::newRow("name with a line break") << insert << result("甲\n第一名", "3", "3", "0", "00:00:01") << check << badName;
    QTest::newRow("name with a blank before") << insert << result(" 甲", "3", "3", "0", "00:00:01") << check << badName;
    QTest::newRow("name with a tab after") << insert << result("甲\t", "3", "3", "0", "00:00:01") << check << badName;
}

void TestServerRoles::studentResultRefused()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, state);
    QFETCH(QString, message);
    ServerConnection admin(bankTarget());
    // The count shows an added or lost row, and the highest order number shows a row put in place
    // of another. On an empty table max gives NULL, which coalesce turns into 0.
    const QString all = QStringLiteral("SELECT count(*), coalesce(max(\"存入次序\"), 0) FROM tk.list");
    const QList<QStringList> before = tktest::textRows(admin.exec(all));
    // Also through the practice client's way in: the student role taken.
    for (const bool asClient : { false, true }) {
        ServerConnection pupil(bankTarget(student));
        if (asClient)
            pupil.setSessionRole(tk::server::studentRole);
        QString got;
        QByteArray gotState;
        try {
            pupil.exec(sql, values);
        } catch (const ServerError &e) {
            got = e.message();
            gotState = e.sqlState();
        }
        QCOMPARE(got, message);
        QCOMPARE(gotState, state);
    }
    QCOMPARE(tktest::textRows(admin.exec(all)), before);
}

void TestServerRoles::serverRecordsWhoStored()
{
    // What the practice client stores goes in (a time is empty before the
    // clock's first tick; 64 characters is the longest name), each row with
    // the login that stored it and when, whichever role the session took.
    ServerConnection admin(bankTarget());
    // The start is taken from the server's clock, the one the stored times come from, so a clock
    // that differs on the test machine does no harm. It goes back to the server as text and is
    // cast to a timestamp there.
    const QString since = admin.exec(QStringLiteral("SELECT now()")).text(0, 0);
    // These are values at the edge of what is accepted: the longest name, the last second of a
    // day, an empty time. The second row has 4 wrong answers for 1 question and still goes in: the
    // check asks for a positive number and for counts not below 0, not for a matching sum.
    const QList<QStringList> stored{ { QString(64, QChar(0x540D)), "3", "3", "0", "23:59:59" },
                                     { QStringLiteral("学　生"), "1", "0", "4", "" } };
    ServerConnection pupil(bankTarget(student));
    for (const QStringList &r : stored)
        pupil.exec(insertResult(), r);
    // A teacher who practises takes the student role, so the student's checks apply. The row must
    // still name teacher1: what is recorded is the login that connected, not the role in force,
    // which would hide who it was.
    ServerConnection teacherPractising(bankTarget(teacher1));
    teacherPractising.setSessionRole(tk::server::studentRole);
    teacherPractising.exec(insertResult(), { QStringLiteral("老师"), "2", "2", "0", "00:00:09" });
    // A teacher's own rights store what a bank file holds (mkbank's copy):
    // no check, but the login recorded all the same.
    ServerConnection teacher(bankTarget(teacher2));
    // The NULL, the count of -1 and the time x would each be refused for a student. For a teacher
    // they go in, so that older results can be copied as they are, and the server still fills in
    // login and time.
    teacher.exec(QStringLiteral("INSERT INTO tk.list (\"姓名\", \"完成数量\", \"对题\", \"错题\", \"完成时间\")"
                                " VALUES ('旧', NULL, -1, 0, 'x')"));
    // ... and cannot set the login either.
    QVERIFY_THROWS_EXCEPTION(ServerError, teacher.exec(QStringLiteral("UPDATE tk.list SET \"存入者\" = 'x'")));

    const QList<QStringList> rows = tktest::textRows(admin.exec(
            QStringLiteral("SELECT \"姓名\", \"完成时间\", \"存入者\", \"存入时间\" >= $1::timestamptz"
                           " AND \"存入时间\" <= now() FROM tk.list WHERE \"存入时间\" >= $1::timestamptz"
                           " ORDER BY \"存入次序\""),
            { since }));
    // The rows come in the order stored. The last column is t when the stored time lies between
    // the start of the case and now, which avoids comparing with an exact time.
    QCOMPARE(rows, (QList<QStringList>{ { stored[0][0], "23:59:59", student, "t" },
                                        { stored[1][0], "", student, "t" },
                                        { "老师", "00:00:09", teacher1, "t" },
                                        { "旧", "x", teacher2, "t" } }));
    // Removes the rows of this case by time, not by name, and leaves the older results alone.
    admin.exec(QStringLiteral("DELETE FROM tk.list WHERE \"存入时间\" >= $1::timestamptz"), { since });
}

void TestServerRoles::noTeacherWaitsWithoutEnd()
{
    // A student holds what a student can take in a transaction left open:
    // a read lock on the subject. A teacher's save goes through at once; the
    // deletion of the subject, which must wait for it, fails within the
    // setup's lock timeout with a message, and the subject stays whole.
    ServerConnection pupil(bankTarget(student));
    pupil.startTransaction();
    // This is the lock that a plain SELECT takes. It gets along with the lock for changing rows,
    // so saving a question does not wait, but not with the exclusive lock that dropping a table
    // needs, so the deletion does.
    pupil.exec(QStringLiteral("LOCK TABLE ") + tk::server::table(subject) + QStringLiteral(" IN ACCESS SHARE MODE"));

    tk::ServerStore teacher(bankTarget(teacher1));
    QElapsedTimer clock;
    clock.start();
    tk::Question changed;
    changed.id = QStringLiteral("2");
    changed.text = QStringLiteral("改");
    changed.answer = QStringLiteral("B");
    changed.options = { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") };
    teacher.saveQuestion(subject, changed);
    QCOMPARE(teacher.question(subject, QStringLiteral("2"))->text, QStringLiteral("改"));

    clock.restart();
    QString message;
    QByteArray state;
    try {
        teacher.deleteSubject(subject);
    } catch (const ServerError &e) {
        message = e.message();
        state = e.sqlState();
    }
    const qint64 waited = clock.elapsed();
    // 55P03 is PostgreSQL's code for a lock that could not be had. The message puts a text for the
    // teacher first and keeps the server's own words in brackets.
    QCOMPARE(state, QByteArray("55P03"));
    QCOMPARE(message, QStringLiteral("另一个会话占用着这些数据, 等待超时, 操作已取消, 数据没有改变; 请稍后再试"
                                     " (canceling statement due to lock timeout)"));
    // A student's transaction left idle is ended by the server after a time of its own, 30s as
    // mkbankMakesLogins reads it, and that would free the lock. Failing earlier shows that it was
    // the teacher's lock timeout that ended the wait.
    QVERIFY2(waited < 30000, qPrintable(QString::number(waited)));
    // Frees the lock before the question is put back to the text and the answer that initTestCase
    // gave it.
    pupil.rollback();
    ServerConnection admin(bankTarget());
    QCOMPARE(countOf(admin, subject), 3);
    teacher.saveQuestion(subject, { QStringLiteral("2"), QStringLiteral("题2"), QStringLiteral("A"),
                                    { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") } });
}

void TestServerRoles::timeoutsForEverySession()
{
    // What the setup set, as each kind of session finds it, and the
    // message of a statement that runs too long.
    const QString lock = QStringLiteral("SHOW lock_timeout");
    const QString statement = QStringLiteral("SHOW statement_timeout");
    const QString idle = QStringLiteral("SHOW idle_in_transaction_session_timeout");
    ServerConnection pupil(bankTarget(student));
    pupil.setSessionRole(tk::server::studentRole);
    ServerConnection teacher(bankTarget(teacher1));
    // The student session has taken the role and the teacher's has not, yet both must show the
    // same limits. PostgreSQL applies the settings of a role when a session starts as it, not on
    // SET ROLE, so settings placed on the student role alone would not reach the student's
    // session.
    for (ServerConnection *con : { &pupil, &teacher }) {
        QCOMPARE(con->exec(lock).text(0, 0), tk::server::lockTimeout);
        QCOMPARE(con->exec(statement).text(0, 0), QStringLiteral("1min"));
    }
    // The setup ran when the student login was there already.
    QCOMPARE(pupil.exec(idle).text(0, 0), tk::server::idleTimeout);
    QCOMPARE(teacher.exec(idle).text(0, 0), QStringLiteral("0"));

    // Holds for this session alone, so other sessions keep their minute. A sleep of 5 seconds
    // against 200 ms leaves a wide margin on a slow machine, and 57014 is the code for a cancelled
    // statement.
    teacher.exec(QStringLiteral("SET statement_timeout = '200ms'"));
    try {
        teacher.exec(QStringLiteral("SELECT pg_sleep(5)"));
        QFAIL("the statement ran past its timeout");
    } catch (const ServerError &e) {
        QCOMPARE(e.sqlState(), QByteArray("57014"));
        QCOMPARE(e.message(), QStringLiteral("操作超过了服务器允许的时间, 已取消, 数据没有改变"
                                             " (canceling statement due to statement timeout)"));
    }
}

void TestServerRoles::connectionsKeptForTeachers()
{
    // A loop of student logins takes what its login is allowed and no more:
    // the server refuses the next, and a teacher still connects.
    const QString lab = QStringLiteral("tk_test_lab");
    ServerConnection admin(bankTarget());
    // The login has to be there before the setup runs, since the setup shares out the connections
    // among the student logins it finds.
    tktest::ensureLogin(admin, lab, tk::server::studentRole);
    QString out;
    // Started directly because the case needs what the program writes to its normal output, while
    // runMkbank hands back its errors.
    QProcess setup;
    setup.start(QStringLiteral(TK_MKBANK), { QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup") });
    QVERIFY(setup.waitForFinished(60000));
    QCOMPARE(setup.exitCode(), 0);
    out = QString::fromUtf8(setup.readAllStandardOutput());

    // Picks the logins that share the students' connections: members of the student role that are
    // not teachers as well. Superusers are left out by name of the column because pg_has_role says
    // yes for them with every role.
    const QList<QStringList> students = tktest::textRows(admin.exec(QStringLiteral(
            "SELECT rolname, rolconnlimit FROM pg_roles r WHERE rolcanlogin AND NOT rolsuper"
            " AND pg_has_role(oid, 'tk_student', 'MEMBER') AND NOT pg_has_role(oid, 'tk_teacher', 'MEMBER')")));
    QVERIFY(students.size() >= 2);
    // The connections left for ordinary logins. With PostgreSQL's usual settings of 100 and 3 that
    // is 97.
    const int budget = admin.exec(QStringLiteral("SELECT current_setting('max_connections')::int"
                                                 " - current_setting('superuser_reserved_connections')::int"))
                               .text(0, 0)
                               .toInt();
    int limit = -1;
    int sum = 0;
    for (const QStringList &s : students) {
        sum += s[1].toInt();
        if (s[0] == lab)
            limit = s[1].toInt();
    }
    // The division rounds down, so the shares together stay within what is left after the
    // teachers' part. Were 17 of 97 connections kept back, three logins would get 80 / 3 = 26
    // each, 78 in all. The starting value of -1 fails here if the login is not in the list.
    QCOMPARE(limit, (budget - tk::server::teacherSlots) / int(students.size()));
    QVERIFY2(sum <= budget - tk::server::teacherSlots, qPrintable(QString::number(sum)));
    QVERIFY2(out.contains(QStringLiteral("student logins: %1, each at most %2 connections").arg(students.size()).arg(limit)),
             qPrintable(out));

    std::vector<std::unique_ptr<ServerConnection>> taken;
    QString refused;
    // Tries one connection more than allowed: with a limit of 26 the loop runs 27 times, 26
    // sessions stay open in taken, and the last attempt must be refused. Keeping them in the
    // vector matters, since a session closed at the end of its round would free its place.
    for (int i = 0; i <= limit; ++i) {
        auto con = std::make_unique<ServerConnection>(bankTarget(lab));
        try {
            con->open();
        } catch (const ServerError &e) {
            refused = e.message();
            break;
        }
        taken.push_back(std::move(con));
    }
    QCOMPARE(int(taken.size()), limit);
    QVERIFY2(refused.contains(QStringLiteral("too many connections for role \"tk_test_lab\"")), qPrintable(refused));
    // The teacher connects while the student sessions still fill their share; they close when
    // taken goes out of scope at the end of the case.
    ServerConnection teacher(bankTarget(teacher1));
    QCOMPARE(countOf(teacher, subject), 3);
}

void TestServerRoles::setupUpgradesAnOldBank()
{
    // A bank set up before the server recorded who stored a result: its
    // results stay as they are (no login, no time), and from the next
    // setup on a student's result is checked and recorded.
    ServerConnection admin(bankTarget());
    // Takes the bank back to its earlier form: no check, no columns for login and time, and an
    // insert right on the whole table. That wide right would also cover the new columns, so the
    // setup has to withdraw it and not just add to it; the last refused insert below proves that
    // it did.
    admin.exec(QStringLiteral("DROP TRIGGER check_result ON tk.list"));
    admin.exec(QStringLiteral("ALTER TABLE tk.list DROP COLUMN \"存入者\", DROP COLUMN \"存入时间\""));
    admin.exec(QStringLiteral("GRANT INSERT ON tk.list TO tk_student"));
    ServerConnection pupil(bankTarget(student));
    // A count of -7 goes in because the check is gone. The row stands for an old result that the
    // new rules would refuse, and the upgrade must keep it unchanged.
    pupil.exec(insertResult(), { QStringLiteral("旧的"), "3", "-7", "0", "00:00:01" });
    const QList<QStringList> before = tktest::textRows(admin.exec(
            QStringLiteral("SELECT \"姓名\", \"对题\", \"存入次序\" FROM tk.list ORDER BY \"存入次序\"")));

    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup") }), 0);
    QCOMPARE(tktest::textRows(admin.exec(
                     QStringLiteral("SELECT \"姓名\", \"对题\", \"存入次序\" FROM tk.list ORDER BY \"存入次序\""))),
             before);
    // The old rows get no login and no time, rather than those of the admin who ran the upgrade.
    // The dropped columns took the earlier entries with them, so this holds for all the rows.
    QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM tk.list WHERE \"存入者\" IS NULL")).text(0, 0),
             QString::number(before.size()));
    try {
        // The same count as before the upgrade is now refused, in a session that was open all
        // along: the check works on the table and does not need a new connection.
        pupil.exec(insertResult(), { QStringLiteral("新的"), "3", "-7", "0", "00:00:01" });
        QFAIL("a negative count went in after the upgrade");
    } catch (const ServerError &e) {
        QCOMPARE(e.sqlState(), QByteArray("23514"));
    }
    QVERIFY_THROWS_EXCEPTION(ServerError,
                             pupil.exec(QStringLiteral("INSERT INTO tk.list (\"姓名\", \"完成数量\", \"对题\", \"错题\","
                                                       " \"完成时间\", \"存入者\") VALUES ('a', 1, 1, 0, '', 'x')")));
    admin.exec(QStringLiteral("DELETE FROM tk.list WHERE \"姓名\" = '旧的'"));
    QCOMPARE(countOf(admin, QStringLiteral("list")), qint64(before.size()) - 1);
}

namespace {

// Runs mkbank, its output and errors into out.
int mkbankOut(const QStringList &args, QString &out)
{
    QProcess p;
    // Puts both channels into one text, so that a case can look for a success line or an error
    // without knowing which channel it came from. When the program does not end in time, out keeps
    // its old content.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TK_MKBANK), args);
    if (!p.waitForFinished(60000))
        return -1;
    out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A session as a lab machine makes it: the service "tk" of the files handed out.
QString connectAsHandedOut(const QString &folder, const QString &sql)
{
    // libpq reads these two variables when a session is opened, and they count for the whole
    // process. They are kept here and put back at the end, or later sessions of the test would
    // look for their service and password in the handed-out files.
    const QByteArray services = qgetenv("PGSERVICEFILE");
    const QByteArray passwords = qgetenv("PGPASSFILE");
    qputenv("PGSERVICEFILE", QFile::encodeName(folder + QStringLiteral("/pg_service.conf")));
    qputenv("PGPASSFILE", QFile::encodeName(folder + QStringLiteral("/pgpass")));
    QString got;
    try {
        ServerConnection con(QStringLiteral("service=tk"));
        // The first row joined with bars, such as tk_test_made01|3|30s|t. value(0) gives an empty
        // list when there is no row, so a statement without a result ends as an empty text. An
        // error is marked with "refused: " so that it cannot be taken for a result.
        got = tktest::textRows(con.exec(sql)).value(0).join(u'|');
    } catch (const tk::Error &e) {
        got = QStringLiteral("refused: ") + e.message();
    }
    qputenv("PGSERVICEFILE", services);
    qputenv("PGPASSFILE", passwords);
    return got;
}

} // namespace

void TestServerRoles::mkbankMakesLogins()
{
    ServerConnection admin(bankTarget());
    const QString port = admin.exec(QStringLiteral("SHOW port")).text(0, 0);
    QTemporaryDir out;
    // The arguments without the folder: each run below adds its own --out, as the folder decides
    // whether the program refuses or gives new passwords.
    const QStringList make{ QStringLiteral("--server"), bankTarget(), QStringLiteral("--make-logins"), QStringLiteral("2"),
                            QStringLiteral("--role"), QStringLiteral("student"), QStringLiteral("--prefix"),
                            QStringLiteral("tk_test_made"), QStringLiteral("--host"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--port"), port, QStringLiteral("--sslmode"), QStringLiteral("disable") };
    QString said;
    QCOMPARE(mkbankOut(make + QStringList{ QStringLiteral("--out"), out.path() }, said), 0);
    QVERIFY2(said.startsWith(QStringLiteral("made 2 logins of tk_student (tk_test_made01 to tk_test_made02)")),
             qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("student logins: ")), qPrintable(said));

    const QDir dir(out.path());
    const QString first = dir.filePath(QStringLiteral("tk_test_made01"));
    QCOMPARE(tktest::readFile(first + QStringLiteral("/pg_service.conf")),
             QByteArray("[tk]\nhost=127.0.0.1\nport=") + port.toUtf8()
                     + "\ndbname=tst_serverroles\nuser=tk_test_made01\nsslmode=disable\n");
    // One line for each login, name and password with a blank between them. The file ends with a
    // line break, so splitting it gives a third, empty part.
    const QList<QByteArray> list = tktest::readFile(dir.filePath(QStringLiteral("tk_test_made-passwords.txt"))).split('\n');
    QCOMPARE(list.size(), 3); // two lines and the end
    const QByteArray password1 = list[0].mid(list[0].indexOf(' ') + 1);
    const QByteArray password2 = list[1].mid(list[1].indexOf(' ') + 1);
    QCOMPARE(password1.size(), 20);
    QVERIFY(password1 != password2);
    // The fields libpq looks for in this file, with colons between them: host, port, database,
    // login and password. The first four must match the connection, or the password is not used.
    QCOMPARE(tktest::readFile(first + QStringLiteral("/pgpass")),
             "127.0.0.1:" + port.toUtf8() + ":tst_serverroles:tk_test_made01:" + password1 + '\n');
#ifndef Q_OS_WIN
    // (Windows gives a new file the rights of its folder: no modes to check.)
    for (const QString &f : { first + QStringLiteral("/pgpass"), first + QStringLiteral("/pg_service.conf"),
                              dir.filePath(QStringLiteral("tk_test_made-passwords.txt")) })
        QCOMPARE(QFile::permissions(f) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner); // 0600
#endif

    // A lab machine with those files: in by TCP and the password, with a
    // student's rights and limits.
    QCOMPARE(connectAsHandedOut(first, QStringLiteral("SELECT current_user, (SELECT count(*) FROM tk.\"物理\"),"
                                                      " current_setting('idle_in_transaction_session_timeout'),"
                                                      " (SELECT rolconnlimit > 0 FROM pg_roles WHERE rolname = current_user)")),
             QStringLiteral("tk_test_made01|3|30s|t"));
    QCOMPARE(connectAsHandedOut(dir.filePath(QStringLiteral("tk_test_made02")),
                                QStringLiteral("DELETE FROM tk.\"物理\"")),
             QStringLiteral("refused: permission denied for table 物理"));

    // Nothing replaced: the same folder again is refused before the server is asked.
    QCOMPARE(mkbankOut(make + QStringList{ QStringLiteral("--out"), out.path() }, said), 1);
    QVERIFY2(said.contains(QStringLiteral("exists already; nothing made")), qPrintable(said));
    // The old password still works, so the refused run did not change it on the server. Had it
    // been changed before the folder was checked, the files already handed out would have stopped
    // working.
    QVERIFY(connectAsHandedOut(first, QStringLiteral("SELECT 1")) == QStringLiteral("1"));
    // Into another folder: new passwords, the old files let nobody in.
    QTemporaryDir again;
    QCOMPARE(mkbankOut(make + QStringList{ QStringLiteral("--out"), again.path() }, said), 0);
    QVERIFY2(said.contains(QStringLiteral("2 there already with a new password")), qPrintable(said));
    QVERIFY2(connectAsHandedOut(first, QStringLiteral("SELECT 1")).contains(QStringLiteral("password authentication failed")),
             qPrintable(connectAsHandedOut(first, QStringLiteral("SELECT 1"))));
    QCOMPARE(connectAsHandedOut(QDir(again.path()).filePath(QStringLiteral("tk_test_made01")), QStringLiteral("SELECT 1")),
             QStringLiteral("1"));

    // A login of the names that is a teacher's refuses the whole.
    tktest::ensureLogin(admin, QStringLiteral("tk_test_odd01"), tk::server::teacherRole);
    QTemporaryDir third;
    QStringList odd = make;
    // Swaps the prefix among the arguments by looking up its value, which leaves the rest of the
    // command the same.
    odd[odd.indexOf(QStringLiteral("tk_test_made"))] = QStringLiteral("tk_test_odd");
    QCOMPARE(mkbankOut(odd + QStringList{ QStringLiteral("--out"), third.path() }, said), 1);
    QVERIFY2(said.contains(QStringLiteral("login tk_test_odd01 is there already and is no login of tk_student alone")),
             qPrintable(said));
    QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'tk_test_odd02'")).text(0, 0),
             QStringLiteral("0"));
    QCOMPARE(QDir(third.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestServerRoles::releasedSessionWaitsForRoom()
{
    // A login with room for one session, taken: a program that holds its
    // session is refused at once; one that releases it between statements
    // (the practice client) tries again and gets in once the room is free.
    const QString lab = QStringLiteral("tk_test_lab");
    ServerConnection admin(bankTarget());
    tktest::ensureLogin(admin, lab, tk::server::studentRole);
    // Overrides the share that the setup gave this login, so that one open session fills it. The
    // setup at the end of the case works the shares out again.
    admin.exec(QStringLiteral("ALTER ROLE tk_test_lab CONNECTION LIMIT 1"));
    auto taken = std::make_unique<ServerConnection>(bankTarget(lab));
    taken->open();

    // Making the object does not connect yet; the first exec does, and that is where the refusal
    // is expected.
    ServerConnection holding(bankTarget(lab));
    try {
        holding.exec(QStringLiteral("SELECT 1"));
        QFAIL("a second session past the login's limit");
    } catch (const ServerError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("too many connections for role \"tk_test_lab\"")),
                 qPrintable(e.message()));
    }
    ServerConnection releasing(bankTarget(lab));
    releasing.setReleaseBetweenStatements(true);
    // Frees the room after 600 ms, while the main thread is already inside exec and trying again.
    // From here until join, taken belongs to this thread, and the main thread must not touch it.
    std::thread freeing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        taken.reset();
    });
    QString got;
    try {
        got = releasing.exec(QStringLiteral("SELECT count(*) FROM tk.\"物理\"")).text(0, 0);
    } catch (const ServerError &e) {
        got = e.message();
    }
    // The join has to come before the checks. A failed QCOMPARE returns from the function at once,
    // and destroying a std::thread that was not joined ends the whole program. For the same reason
    // a refusal is caught above and kept as text.
    freeing.join();
    QCOMPARE(got, QStringLiteral("3"));
    QVERIFY(!releasing.connected()); // and released again
    // Put back as the setup shares the connections.
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup") }), 0);
}

// Starts the test with a QCoreApplication, so it needs no display. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServerRoles)
#include "tst_serverroles.moc"
