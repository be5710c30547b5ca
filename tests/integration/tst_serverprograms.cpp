// The real programs as processes with a config.ini naming the class server
// beside them (and the server's module there): a connection that holds a
// password is refused before anything connects, and a good one brings each
// program to its first window with its session on the server.
//
// The windows are read from Qt's accessibility log, which names every
// window and box as it appears.

#include "nothrow.h"
#include "server/serverschema.h"
#include "testbank.h"
#include "testserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString database = QStringLiteral("tst_serverprograms");

// One program copied into a folder of its own with the server's module and
// the given config.ini, started there.
class ProgramRun
{
public:
    ProgramRun(const QString &executable, const QByteArray &config)
    {
        const QString dir = m_dir.path();
        QDir().mkpath(dir + QStringLiteral("/data"));
        const QString copy = dir + QLatin1Char('/') + QFileInfo(executable).fileName();
        QFile::copy(executable, copy);
        const QDir here(QCoreApplication::applicationDirPath());
        for (const QString &module : here.entryList({ QStringLiteral("tk_server*") }, QDir::Files))
            QFile::copy(here.filePath(module), dir + QLatin1Char('/') + module);
        tktest::writeFile(dir + QStringLiteral("/config.ini"), config);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
                   QStringLiteral("qt.accessibility.cache.debug=true;qt.multimedia*=false"));
        m_proc.setProcessEnvironment(env);
        m_proc.setProcessChannelMode(QProcess::MergedChannels);
        m_proc.start(copy, {});
    }
    ~ProgramRun()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(10000);
        }
    }

    bool started() { return m_proc.waitForStarted(10000); }
    QString folder() const { return m_dir.path(); }

    // The first window or box shown ("title" or "title: text" for a box),
    // or nothing when none came in time or the program ended.
    QString firstWindow(int ms = 30000)
    {
        static const QRegularExpression insert(
                QStringLiteral("insert - id: \\d+ +iface: QAccessibleInterface\\(0x[0-9a-f]+ name=\"(.*)\" "
                               "role=(\\w+) .*obj=\\w+\\(0x[0-9a-f]+(?:, name = \"(\\w*)\")?\\)(.*)$"));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            m_log += m_proc.readAll();
            // A box's label may be named before or after the box itself.
            QString label;
            QString box;
            for (const QByteArray &line : m_log.split('\n')) {
                const QRegularExpressionMatch m = insert.match(QString::fromUtf8(line));
                if (!m.hasMatch())
                    continue;
                if (m.captured(3) == QLatin1String("qt_msgbox_label"))
                    label = m.captured(1);
                if (m.captured(4).contains(QLatin1String("invisible")))
                    continue;
                const QString role = m.captured(2);
                if (role == QLatin1String("AlertMessage") && box.isNull())
                    box = m.captured(1);
                else if (box.isNull() && (role == QLatin1String("Dialog") || role == QLatin1String("Window")))
                    return m.captured(1);
            }
            if (!box.isNull() && !label.isEmpty())
                return box + QStringLiteral(": ") + label;
            if (m_proc.state() == QProcess::NotRunning)
                return QString();
            m_proc.waitForReadyRead(200);
        }
        return QString();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    QByteArray m_log;
};

// The sessions on the test's database, by login, as "login state".
QStringList sessions()
{
    tk::ServerConnection admin(tktest::serverTarget(QStringLiteral("postgres")));
    const tk::ServerRows rows = admin.exec(QStringLiteral("SELECT usename FROM pg_stat_activity"
                                                          " WHERE datname = $1 ORDER BY usename"),
                                           { database });
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.text(i, 0);
    return out;
}

} // namespace

class TestServerPrograms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void passwordRefusedBeforeConnecting_data();
    void passwordRefusedBeforeConnecting();
    void firstWindowOnTheServer_data();
    void firstWindowOnTheServer();
};

void TestServerPrograms::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
    tk::ServerConnection admin(tktest::serverTarget(database));
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
    TK_VERIFY_NO_THROW(tk::server::createSubject(admin, QStringLiteral("数学")));
    for (const auto &[login, role] : { std::pair{ QStringLiteral("tk_test_teacher"), tk::server::teacherRole },
                                       std::pair{ QStringLiteral("tk_test_student"), tk::server::studentRole } }) {
        TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, login, role));
    }
    QDir here(QCoreApplication::applicationDirPath());
    QVERIFY2(!here.entryList({ QStringLiteral("tk_server*") }, QDir::Files).isEmpty(), "no server module beside the test");
}

void TestServerPrograms::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

void TestServerPrograms::passwordRefusedBeforeConnecting_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("connection");
    QTest::newRow("examrun, key and value") << QStringLiteral(TK_EXAMRUN)
                                            << QByteArray("service=tktest dbname=tst_serverprograms password=geheim");
    QTest::newRow("itemforge, key and value") << QStringLiteral(TK_ITEMFORGE)
                                              << QByteArray("service=tktest dbname=tst_serverprograms password=geheim");
    QTest::newRow("examrun, in a URI")
            << QStringLiteral(TK_EXAMRUN) << QByteArray("postgresql://tk_admin:geheim@127.0.0.1/tst_serverprograms");
}

void TestServerPrograms::passwordRefusedBeforeConnecting()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, connection);
    QCOMPARE(sessions(), QStringList());
    ProgramRun run(program, "[server]\r\nconnection=" + connection + "\r\n");
    QVERIFY(run.started());
    const QString shown = run.firstWindow();
    QVERIFY2(shown.contains(QStringLiteral("config.ini 的 [server] 中的连接含有密码")), qPrintable(shown));
    // The box is up, and nothing connected: no session, no bank file either.
    QCOMPARE(sessions(), QStringList());
    QVERIFY(!QFile::exists(run.folder() + QStringLiteral("/data/tk.db")));
}

void TestServerPrograms::firstWindowOnTheServer_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("window");
    // The practice client ends its session after each operation: waiting
    // for its student it holds none.
    QTest::addColumn<bool>("holdsSession");
    QTest::newRow("examrun") << QStringLiteral(TK_EXAMRUN) << QStringLiteral("tk_test_student")
                             << QStringLiteral("学生登录") << false;
    QTest::newRow("itemforge") << QStringLiteral(TK_ITEMFORGE) << QStringLiteral("tk_test_teacher")
                               << QStringLiteral("选择题库") << true;
}

void TestServerPrograms::firstWindowOnTheServer()
{
    QFETCH(QString, program);
    QFETCH(QString, login);
    QFETCH(QString, window);
    QFETCH(bool, holdsSession);
    ProgramRun run(program, "[server]\nconnection = " + tktest::serverTarget(database, login).toUtf8() + "\n");
    QVERIFY(run.started());
    QCOMPARE(run.firstWindow(), window);
    // Its subjects came from the server (the embedded bank was never made,
    // below); the tool holds its session, the practice client had ended its.
    // (A session's process ends a moment after the program closed it.)
    QTRY_COMPARE(sessions(), holdsSession ? QStringList{ login } : QStringList());
    // The embedded bank was never made.
    QVERIFY(!QFile::exists(run.folder() + QStringLiteral("/data/tk.db")));
}

QTEST_GUILESS_MAIN(TestServerPrograms)
#include "tst_serverprograms.moc"
