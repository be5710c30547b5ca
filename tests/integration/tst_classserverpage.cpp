// The class-server page followed from an empty server (classserver_page.sh,
// the fixture before this suite): what the page promises of the server holds
// for the files mkbank handed out, and the real programs, with those files
// and a config.ini naming the service, run a student's exercise and a
// teacher's save on it.

#include "programrun.h"
#include "server/serverconnection.h"
#include "testbank.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tktest::ProgramRun;
using tktest::XServer;

namespace {

const QString subject = QStringLiteral("计算机基础");

QString pageDir()
{
    return qEnvironmentVariable("TK_CLASSPAGE_DIR");
}

// From now on this process and the programs it starts are the lab machine
// of this login: its service file and password file, as handed out.
void beMachineOf(const QString &login)
{
    const QString folder = QDir(pageDir()).filePath(QStringLiteral("logins/") + login);
    qputenv("PGSERVICEFILE", QFile::encodeName(folder + QStringLiteral("/pg_service.conf")));
    qputenv("PGPASSFILE", QFile::encodeName(folder + QStringLiteral("/pgpass")));
    qunsetenv("PGSERVICE");
}

// The first row of a statement on the service "tk" with more keywords, or
// why the connection was refused.
QString firstRow(const QString &sql, const QString &more = QString())
{
    try {
        tk::ServerConnection con(QStringLiteral("service=tk ") + more);
        return tktest::textRows(con.exec(sql)).value(0).join(u'|');
    } catch (const tk::Error &e) {
        // libpq tries every address a name has and reports each attempt:
        // where "localhost" is also ::1 (a machine with IPv6 on, where the
        // page's server listens on 127.0.0.1 only) the refusal of ::1 comes
        // first. The refusal that tells is the last attempt's.
        const QString message = e.message();
        const qsizetype last = message.lastIndexOf(QStringLiteral("connection to server at "));
        return QStringLiteral("refused: ") + (last > 0 ? message.mid(last) : message);
    }
}

// A program folder as on a lab machine: the program, the server's module
// beside it and the config.ini the page gives.
QString labFolder(QTemporaryDir &dir)
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString &module : here.entryList({ QStringLiteral("tk_server*") }, QDir::Files))
        QFile::copy(here.filePath(module), QDir(dir.path()).filePath(module));
    tktest::writeFile(QDir(dir.path()).filePath(QStringLiteral("config.ini")),
                      "[base]\nnum=2\n\n[server]\nconnection=service=tk\n");
    return dir.path();
}

} // namespace

class TestClassServerPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onlyTlsAndPasswords_data();
    void onlyTlsAndPasswords();
    void studentsExercise();
    void teachersSave();
};

void TestClassServerPage::initTestCase()
{
    QVERIFY2(QFile::exists(QDir(pageDir()).filePath(QStringLiteral("logins/lab01/pgpass"))),
             "no server set up by the page: run through ctest (classserver_page.sh)");
}

void TestClassServerPage::onlyTlsAndPasswords_data()
{
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("expected");
    QTest::newRow("as handed out") << QString() << QStringLiteral("lab01|t|44");
    QTest::newRow("without TLS") << QStringLiteral("sslmode=disable")
                                 << QStringLiteral("refused: connection to server at \"localhost\" (127.0.0.1), port %1 failed:"
                                                   " FATAL:  no pg_hba.conf entry for host \"127.0.0.1\", user \"lab01\","
                                                   " database \"tk\", no encryption");
    QTest::newRow("another name than the certificate's") << QStringLiteral("host=127.0.0.1")
                                                         << QStringLiteral("refused: connection to server at \"127.0.0.1\", port %1 failed:"
                                                                           " server certificate for \"localhost\" (and 1 other name)"
                                                                           " does not match host name \"127.0.0.1\"");
    QTest::newRow("a wrong password") << QStringLiteral("password=wrong passfile=/dev/null")
                                      << QStringLiteral("refused: connection to server at \"localhost\" (127.0.0.1), port %1 failed:"
                                                        " FATAL:  password authentication failed for user \"lab01\"");
    QTest::newRow("another database") << QStringLiteral("dbname=postgres")
                                      << QStringLiteral("refused: connection to server at \"localhost\" (127.0.0.1), port %1 failed:"
                                                        " FATAL:  no pg_hba.conf entry for host \"127.0.0.1\", user \"lab01\","
                                                        " database \"postgres\", SSL encryption");
}

void TestClassServerPage::onlyTlsAndPasswords()
{
    // The student's machine gets in by TLS with the certificate checked and
    // the password of its file, to the bank only, and reads the demo subject.
    QFETCH(QString, more);
    QFETCH(QString, expected);
    beMachineOf(QStringLiteral("lab01"));
    const QString port = QString::fromUtf8(tktest::readFile(QDir(pageDir()).filePath(QStringLiteral("logins/lab01/pg_service.conf"))))
                                 .section(QStringLiteral("port="), 1)
                                 .section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(firstRow(QStringLiteral("SELECT current_user, s.ssl, (SELECT count(*) FROM tk.\"计算机基础\")"
                                     " FROM pg_stat_ssl s WHERE s.pid = pg_backend_pid()"),
                      more),
             expected.contains(QLatin1String("%1")) ? expected.arg(port) : expected);
}

void TestClassServerPage::studentsExercise()
{
    XServer x;
    if (x.display().isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/deps.sh test installs them)");
    beMachineOf(QStringLiteral("lab01"));
    QTemporaryDir dir;
    ProgramRun client(labFolder(dir), QStringLiteral(TK_EXAMRUN), x.display());
    QCOMPARE(client.waitForWindow(1), QStringLiteral("学生登录"));
    QVERIFY(client.typeIn(QStringLiteral("学生登录"), QStringLiteral("zhang")));
    QVERIFY(client.pressIn(QStringLiteral("学生登录"), QStringLiteral("Return")));
    const QString main = QStringLiteral("通用选择题练习--答题端");
    QCOMPARE(client.waitForWindow(2), main);
    QVERIFY(client.pressIn(main, QStringLiteral("space"))); // "开  始"
    QVERIFY(client.pressIn(main, QStringLiteral("1")));
    QVERIFY(client.pressIn(main, QStringLiteral("Return"))); // "下一题"
    QVERIFY(client.pressIn(main, QStringLiteral("2")));
    // Stored: no box, the board at once.
    QCOMPARE(client.waitForWindow(3), QStringLiteral("成绩排行榜"));
    QVERIFY(client.pressIn(QStringLiteral("成绩排行榜"), QStringLiteral("Escape")));

    beMachineOf(QStringLiteral("teacher01"));
    // The answer log is stored once the board has closed: on the server,
    // under the machine's login (and before the box of the mistake book,
    // which has no folder here, is answered).
    const QString logged = QStringLiteral("SELECT subject, student, questions, stored_by FROM tk.\"答题记录\"");
    QTRY_COMPARE_WITH_TIMEOUT(firstRow(logged), QStringLiteral("计算机基础|zhang|2|lab01"), 10000);
    client.kill();
    QCOMPARE(firstRow(QStringLiteral("SELECT \"姓名\", \"完成数量\", \"对题\" + \"错题\" >= 2, \"存入者\" FROM tk.list")),
             QStringLiteral("zhang|2|t|lab01"));
}

void TestClassServerPage::teachersSave()
{
    XServer x;
    if (x.display().isEmpty())
        QSKIP("needs Xvfb and xdotool (scripts/deps.sh test installs them)");
    beMachineOf(QStringLiteral("teacher01"));
    QTemporaryDir dir;
    ProgramRun tool(labFolder(dir), QStringLiteral(TK_ITEMFORGE), x.display());
    QCOMPARE(tool.waitForWindow(1), QStringLiteral("选择题库"));
    QVERIFY(tool.pressIn(QStringLiteral("选择题库"), QStringLiteral("Return"))); // the demo subject
    const QString editor = QStringLiteral("通用练习题库--出题端");
    QCOMPARE(tool.waitForWindow(2), editor);
    // "出 题" and "保 存" take no focus: clicked, at their place in the
    // button row under the menu bar.
    QVERIFY(tool.clickIn(editor, 54, 40));
    QVERIFY(tool.typeIn(editor, QStringLiteral("new question")));
    const QStringList fields{ QStringLiteral("B"), QStringLiteral("one"), QStringLiteral("two"),
                              QStringLiteral("three"), QStringLiteral("four") };
    for (const QString &f : fields) {
        QVERIFY(tool.pressIn(editor, QStringLiteral("Tab")));
        QVERIFY(tool.typeIn(editor, f));
    }
    QVERIFY(tool.clickIn(editor, 246, 40));
    QTest::qWait(1000);
    QCOMPARE(tool.windows().size(), 2); // nothing said
    tool.kill();
    QCOMPARE(firstRow(QStringLiteral("SELECT \"标识\", \"题目\", \"标准答案\", \"A\", \"D\", (SELECT count(*) FROM tk.\"计算机基础\")"
                                     " FROM tk.\"计算机基础\" WHERE \"标识\" = 45")),
             QStringLiteral("45|new question|B|one|four|45"));
    // The student's machine sees it, and may not change it.
    beMachineOf(QStringLiteral("lab01"));
    QCOMPARE(firstRow(QStringLiteral("SELECT \"题目\" FROM tk.\"计算机基础\" WHERE \"标识\" = 45")),
             QStringLiteral("new question"));
    QCOMPARE(firstRow(QStringLiteral("DELETE FROM tk.\"计算机基础\"")),
             QStringLiteral("refused: permission denied for table 计算机基础"));
}

QTEST_GUILESS_MAIN(TestClassServerPage)
#include "tst_classserverpage.moc"
