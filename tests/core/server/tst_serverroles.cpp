// The bank on the class server: mkbank --server --setup (run as the real
// program), the tables it makes, the two roles and what their members may
// and may not do, and the index of each subject. Every refusal is the
// server's own.

#include "columns.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"
#include "sqlite/connection.h"
#include "store/schema.h"
#include "testserver.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using tk::ServerConnection;
using tk::ServerError;
using tktest::serverTarget;

namespace {

const QString database = QStringLiteral("tst_serverroles");
const QString teacher1 = QStringLiteral("tk_test_teacher");
const QString teacher2 = QStringLiteral("tk_test_teacher2");
const QString student = QStringLiteral("tk_test_student");
const QString subject = QStringLiteral("物理");
const QString demoSubject = QStringLiteral("计算机基础");

QString bankTarget(const QString &user = QStringLiteral("tk_admin"))
{
    return serverTarget(database, user);
}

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

qint64 countOf(ServerConnection &con, const QString &table)
{
    return con.exec(QStringLiteral("SELECT count(*) FROM ") + tk::server::table(table)).text(0, 0).toLongLong();
}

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

QString ownerOf(ServerConnection &con, const QString &table)
{
    return con.exec(QStringLiteral("SELECT tableowner FROM pg_tables WHERE schemaname = $1 AND tablename = $2"),
                    { tk::server::schema, table })
            .text(0, 0);
}

QString insertQuestion(const QString &table)
{
    namespace col = tk::col;
    QStringList names;
    for (const QString &c : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        names << tk::quotedName(c);
    return QStringLiteral("INSERT INTO ") + tk::server::table(table) + QStringLiteral(" (")
            + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ($1, $2, $3, $4, $5, $6, $7)");
}

QString insertResult()
{
    namespace col = tk::col;
    QStringList names;
    for (const QString &c : { col::name, col::size, col::right, col::wrong, col::time })
        names << tk::quotedName(c);
    return QStringLiteral("INSERT INTO ") + tk::server::table(QStringLiteral("list")) + QStringLiteral(" (")
            + names.join(QLatin1Char(',')) + QStringLiteral(") VALUES ($1, $2, $3, $4, $5)");
}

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
};

void TestServerRoles::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    tktest::recreateDatabase(database);

    QString errors;
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup"),
                         QStringLiteral("--demo") },
                       &errors),
             0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));

    // The login users, made members of the group roles as
    // docs/class-server.md shows.
    ServerConnection admin(bankTarget());
    const QList<QPair<QString, QString>> logins{ { teacher1, tk::server::teacherRole },
                                                 { teacher2, tk::server::teacherRole },
                                                 { student, tk::server::studentRole } };
    for (const auto &[login, role] : logins)
        tktest::ensureLogin(admin, login, role);

    // A teacher's subject with three questions and two stored results.
    ServerConnection teacher(bankTarget(teacher1));
    tk::server::createSubject(teacher, subject);
    for (int i = 1; i <= 3; ++i)
        teacher.exec(insertQuestion(subject), { QString::number(i), QStringLiteral("题%1").arg(i), QStringLiteral("A"),
                                                QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                QStringLiteral("d") });
    for (const QString &name : { QStringLiteral("张三"), QStringLiteral("李四") })
        teacher.exec(insertResult(), { name, QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                       QStringLiteral("00:01:00") });
}

void TestServerRoles::cleanupTestCase()
{
    tktest::dropDatabase(database);
}

void TestServerRoles::setupIsIdempotent()
{
    ServerConnection admin(bankTarget());
    QCOMPARE(countOf(admin, demoSubject), 44);
    QString errors;
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup"),
                         QStringLiteral("--demo") },
                       &errors),
             0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // Nothing doubled, nothing lost, the rights as before.
    QCOMPARE(countOf(admin, demoSubject), 44);
    QCOMPARE(countOf(admin, subject), 3);
    QCOMPARE(countOf(admin, QStringLiteral("list")), 2);
    ServerConnection pupil(bankTarget(student));
    QCOMPARE(countOf(pupil, demoSubject), 44);
    // The demo subject holds the demo's questions as the embedded bank does.
    const tk::ServerRows first = admin.exec(QStringLiteral("SELECT * FROM ") + tk::server::table(demoSubject)
                                            + QStringLiteral(" WHERE \"标识\" = $1"),
                                            { QStringLiteral("1") });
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
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(login), QStringLiteral("--setup") }, &errors), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("mkbank: permission denied")), qPrintable(errors));
    ServerConnection pupil(bankTarget(student));
    QCOMPARE(countOf(pupil, subject), 3);
    QVERIFY_THROWS_EXCEPTION(ServerError, pupil.exec(QStringLiteral("DELETE FROM ") + tk::server::table(subject)));
}

void TestServerRoles::tablesMatchTheEmbeddedBank()
{
    // The same tables and columns, in the same order, as the embedded bank's
    // schema file makes.
    tk::Connection embedded;
    embedded.setDatabase(QStringLiteral(":memory:"));
    tk::schema::create(embedded);
    ServerConnection admin(bankTarget());
    const QStringList base = embedded.fieldNames(QStringLiteral("base"));
    QCOMPARE(base.size(), 7);
    QCOMPARE(columnsOf(admin, QStringLiteral("base")), base);
    QCOMPARE(columnsOf(admin, subject), base);
    QCOMPARE(columnsOf(admin, demoSubject), base);
    const QStringList list = embedded.fieldNames(QStringLiteral("list"));
    QCOMPARE(list.size(), 5);
    // Behind them the server's own number of each result, in the order stored.
    QCOMPARE(columnsOf(admin, QStringLiteral("list")), list + QStringList{ tk::server::resultOrderColumn });
}

void TestServerRoles::rolesCannotLogIn()
{
    for (const QString &role : { tk::server::teacherRole, tk::server::studentRole }) {
        ServerConnection admin(bankTarget());
        QCOMPARE(admin.exec(QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = $1"), { role }).text(0, 0),
                 QStringLiteral("f"));
    }
}

void TestServerRoles::studentReadsAndStoresResults()
{
    ServerConnection pupil(bankTarget(student));
    QCOMPARE(countOf(pupil, subject), 3);
    QCOMPARE(pupil.exec(QStringLiteral("SELECT \"题目\" FROM ") + tk::server::table(subject)
                        + QStringLiteral(" WHERE \"标识\" = $1"),
                        { QStringLiteral("2") })
                     .text(0, 0),
             QStringLiteral("题2"));
    QCOMPARE(countOf(pupil, QStringLiteral("base")), 0);
    const qint64 before = countOf(pupil, QStringLiteral("list"));
    pupil.exec(insertResult(), { QStringLiteral("王五'; --"), QStringLiteral("3"), QStringLiteral("3"),
                                 QStringLiteral("0"), QStringLiteral("00:00:42") });
    QCOMPARE(countOf(pupil, QStringLiteral("list")), before + 1);
    ServerConnection teacher(bankTarget(teacher1));
    QCOMPARE(teacher.exec(QStringLiteral("SELECT \"完成时间\" FROM ") + tk::server::table(QStringLiteral("list"))
                          + QStringLiteral(" WHERE \"姓名\" = $1"),
                          { QStringLiteral("王五'; --") })
                     .text(0, 0),
             QStringLiteral("00:00:42"));
    teacher.exec(QStringLiteral("DELETE FROM ") + tk::server::table(QStringLiteral("list"))
                 + QStringLiteral(" WHERE \"姓名\" = $1"),
                 { QStringLiteral("王五'; --") });
}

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
    const QString ownerSubject = QStringLiteral("must be owner of table 物理");
    const QString v = QStringLiteral("x");

    QTest::newRow("update questions") << (QStringLiteral("UPDATE ") + s + QStringLiteral(" SET \"题目\" = $1")) << QStringList{ v }
                                      << deniedSubject << false;
    QTest::newRow("delete questions") << (QStringLiteral("DELETE FROM ") + s) << QStringList() << deniedSubject << false;
    QTest::newRow("truncate questions") << (QStringLiteral("TRUNCATE ") + s) << QStringList() << deniedSubject << false;
    QTest::newRow("insert a question") << insertQuestion(subject)
                                       << QStringList{ QStringLiteral("9"), v, v, v, v, v, v } << deniedSubject << false;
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
    QTest::newRow("lock the results") << (QStringLiteral("LOCK TABLE ") + list + QStringLiteral(" IN ACCESS EXCLUSIVE MODE"))
                                      << QStringList() << deniedList << true;
}

void TestServerRoles::studentRefused()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QFETCH(bool, inTransaction);
    ServerConnection admin(bankTarget());
    const qint64 questions = countOf(admin, subject);
    const qint64 results = countOf(admin, QStringLiteral("list"));
    const QString before = admin.exec(QStringLiteral("SELECT string_agg(\"题目\", '|' ORDER BY \"标识\") FROM ")
                                      + tk::server::table(subject))
                                   .text(0, 0);

    ServerConnection pupil(bankTarget(student));
    if (inTransaction)
        pupil.startTransaction();
    QString got;
    QByteArray state;
    try {
        pupil.exec(sql, values);
    } catch (const ServerError &e) {
        got = e.message();
        state = e.sqlState();
    }
    if (inTransaction)
        pupil.rollback();
    QCOMPARE(got, message);
    QCOMPARE(state, QByteArray("42501")); // insufficient privilege

    QCOMPARE(countOf(admin, subject), questions);
    QCOMPARE(countOf(admin, QStringLiteral("list")), results);
    QCOMPARE(admin.exec(QStringLiteral("SELECT string_agg(\"题目\", '|' ORDER BY \"标识\") FROM ")
                        + tk::server::table(subject))
                     .text(0, 0),
             before);
    QCOMPARE(columnsOf(admin, subject).size(), 7);
    QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = $1"), { tk::server::schema })
                     .text(0, 0),
             QStringLiteral("4")); // base, list, the demo subject and 物理
}

void TestServerRoles::teacherSubjectForEveryone_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("CJK") << QStringLiteral("化学");
    QTest::newRow("double quote") << QStringLiteral("引号\"名");
    QTest::newRow("injection") << QStringLiteral("x\"; DROP TABLE tk.list; --");
    QTest::newRow("single quotes") << QStringLiteral("'单引号'");
    QTest::newRow("emoji and blank") << QStringLiteral("😀 科目");
    QTest::newRow("63 bytes") << QString(21, QChar(0x9898)); // 21 × 题, 3 bytes each
}

void TestServerRoles::teacherSubjectForEveryone()
{
    QFETCH(QString, name);
    ServerConnection teacher(bankTarget(teacher1));
    tk::server::createSubject(teacher, name);

    ServerConnection admin(bankTarget());
    // The table is the teacher role's, not the login's, under its exact name.
    QCOMPARE(ownerOf(admin, name), tk::server::teacherRole);
    QVERIFY(tk::server::hasIdIndex(admin, name));
    QCOMPARE(countOf(admin, QStringLiteral("list")), 2); // the injection dropped nothing

    // A student reads what a teacher puts in it.
    teacher.exec(insertQuestion(name), { QStringLiteral("1"), QStringLiteral("问"), QStringLiteral("B"),
                                         QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                         QStringLiteral("d") });
    ServerConnection pupil(bankTarget(student));
    QCOMPARE(pupil.exec(QStringLiteral("SELECT \"标准答案\" FROM ") + tk::server::table(name)).text(0, 0),
             QStringLiteral("B"));

    // Another teacher changes it and finally drops it.
    ServerConnection other(bankTarget(teacher2));
    other.exec(QStringLiteral("UPDATE ") + tk::server::table(name) + QStringLiteral(" SET \"标准答案\" = $1"),
               { QStringLiteral("C") });
    QCOMPARE(pupil.exec(QStringLiteral("SELECT \"标准答案\" FROM ") + tk::server::table(name)).text(0, 0),
             QStringLiteral("C"));
    other.exec(QStringLiteral("DELETE FROM ") + tk::server::table(name));
    QCOMPARE(countOf(pupil, name), 0);
    other.exec(QStringLiteral("DROP TABLE ") + tk::server::table(name));
    QVERIFY(ownerOf(admin, name).isEmpty());
}

void TestServerRoles::teacherChangesQuestionsAndResults()
{
    // Every change a teacher's windows make, in a transaction undone at the
    // end so that the other cases keep their rows.
    ServerConnection teacher(bankTarget(teacher2));
    teacher.startTransaction();
    {
        teacher.exec(QStringLiteral("UPDATE ") + tk::server::table(subject)
                             + QStringLiteral(" SET \"题目\" = $1 WHERE \"标识\" = $2"),
                     { QStringLiteral("改过的题"), QStringLiteral("1") });
        teacher.exec(QStringLiteral("UPDATE ") + tk::server::table(QStringLiteral("list"))
                             + QStringLiteral(" SET \"对题\" = \"对题\""));
        teacher.exec(insertQuestion(subject), { QStringLiteral("4"), QStringLiteral("新题"), QStringLiteral("A"),
                                                QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                QStringLiteral("d") });
        teacher.exec(QStringLiteral("DELETE FROM ") + tk::server::table(subject) + QStringLiteral(" WHERE \"标识\" = $1"),
                     { QStringLiteral("4") });
        teacher.exec(QStringLiteral("UPDATE ") + tk::server::table(subject)
                             + QStringLiteral(" SET \"题目\" = $1 WHERE \"标识\" = $2"),
                     { QStringLiteral("题1"), QStringLiteral("1") });
        QCOMPARE(teacher.exec(QStringLiteral("SELECT \"题目\" FROM ") + tk::server::table(subject)
                              + QStringLiteral(" WHERE \"标识\" = $1"), { QStringLiteral("1") }).text(0, 0),
                 QStringLiteral("题1"));
        // ... and may clear the results (the results window's 清空成绩).
        teacher.exec(QStringLiteral("DELETE FROM ") + tk::server::table(QStringLiteral("list")));
        QCOMPARE(countOf(teacher, QStringLiteral("list")), 0);
    }
    teacher.rollback();
    QCOMPARE(countOf(teacher, QStringLiteral("list")), 2);
    QCOMPARE(countOf(teacher, subject), 3);
}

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
    const QString tables = QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = $1");
    const QString before = admin.exec(tables, { tk::server::schema }).text(0, 0);
    QString error;
    try {
        tk::server::createSubject(teacher, name);
    } catch (const tk::Error &e) {
        error = e.message();
    }
    if (fits) {
        QCOMPARE(error, QString());
        QCOMPARE(ownerOf(admin, name), tk::server::teacherRole);
        teacher.exec(QStringLiteral("DROP TABLE ") + tk::server::table(name));
    } else {
        QCOMPARE(error, QStringLiteral("科目名称太长:服务器上的科目名称最多 63 个字节 (UTF-8)"));
    }
    QCOMPARE(admin.exec(tables, { tk::server::schema }).text(0, 0), before);
}

void TestServerRoles::subjectLookupUsesIndex()
{
    // A large subject made by a teacher: looking up one question by 标识
    // reads the index. The same table without the index scans it whole.
    const QString big = QStringLiteral("大科目");
    const QString bare = QStringLiteral("无索引");
    ServerConnection teacher(bankTarget(teacher1));
    tk::server::createSubject(teacher, big);
    const QString fill = QStringLiteral(" SELECT g, 'q' || g, 'A', 'a', 'b', 'c', 'd' FROM generate_series(1, 200000) AS g");
    teacher.exec(QStringLiteral("INSERT INTO ") + tk::server::table(big) + fill);
    teacher.exec(QStringLiteral("ANALYZE ") + tk::server::table(big));
    const QString plan = explainLookup(teacher, big);
    QVERIFY2(plan.contains(QStringLiteral("Index Scan")), qPrintable(plan));
    QVERIFY2(!plan.contains(QStringLiteral("Seq Scan")), qPrintable(plan));

    teacher.transaction([&] {
        teacher.exec(QStringLiteral("SET LOCAL ROLE ") + tk::quotedName(tk::server::teacherRole));
        teacher.exec(QStringLiteral("CREATE TABLE ") + tk::server::table(bare) + QStringLiteral(" (LIKE ")
                     + tk::server::table(big) + QLatin1Char(')'));
    });
    teacher.exec(QStringLiteral("INSERT INTO ") + tk::server::table(bare) + fill);
    teacher.exec(QStringLiteral("ANALYZE ") + tk::server::table(bare));
    const QString barePlan = explainLookup(teacher, bare);
    QVERIFY2(barePlan.contains(QStringLiteral("Seq Scan")), qPrintable(barePlan));
    QVERIFY(!tk::server::hasIdIndex(teacher, bare));

    for (const QString &t : { big, bare })
        teacher.exec(QStringLiteral("DROP TABLE ") + tk::server::table(t));
}

void TestServerRoles::setupAddsMissingIndex()
{
    // A subject made by hand, without the index and as the superuser: the
    // next setup gives it the index, the teacher role and the students' read.
    const QString manual = QStringLiteral("手工科目");
    ServerConnection admin(bankTarget());
    admin.exec(QStringLiteral("CREATE TABLE ") + tk::server::table(manual) + QStringLiteral(" (LIKE ")
               + tk::server::table(QStringLiteral("base")) + QLatin1Char(')'));
    QVERIFY(!tk::server::hasIdIndex(admin, manual));
    ServerConnection pupil(bankTarget(student));
    QVERIFY_THROWS_EXCEPTION(ServerError, countOf(pupil, manual));

    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup") }), 0);
    QVERIFY(tk::server::hasIdIndex(admin, manual));
    QCOMPARE(ownerOf(admin, manual), tk::server::teacherRole);
    QCOMPARE(countOf(pupil, manual), 0);
    ServerConnection teacher(bankTarget(teacher2));
    teacher.exec(QStringLiteral("DROP TABLE ") + tk::server::table(manual));
}

QTEST_GUILESS_MAIN(TestServerRoles)
#include "tst_serverroles.moc"
