// Which bank the programs open: config.ini's [server] entry, the refusal of a
// password in it, and the bank each choice gives.

#include "errors.h"
#include "nothrow.h"
#include "settings/bankconfig.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestBankConfig : public QObject
{
    Q_OBJECT

private slots:
    void serverTarget_data();
    void serverTarget();
    void programBankFollowsTheChoice();
};

void TestBankConfig::serverTarget_data()
{
    QTest::addColumn<QByteArray>("config"); // null: no config.ini at all
    QTest::addColumn<QString>("target");    // null: the embedded bank
    QTest::addColumn<bool>("refused");

    QTest::newRow("no file") << QByteArray() << QString() << false;
    QTest::newRow("size only") << QByteArray("[base]\r\nnum=30\r\n") << QString() << false;
    QTest::newRow("empty value") << QByteArray("[server]\nconnection=\n") << QString() << false;
    QTest::newRow("blanks only") << QByteArray("[server]\nconnection=  \t\n") << QString() << false;
    QTest::newRow("other section's key") << QByteArray("[base]\nconnection=service=tk\n") << QString() << false;
    QTest::newRow("service keyword")
            << QByteArray("[base]\nnum=30\n[server]\nconnection=service=tk\n") << "service=tk" << false;
    QTest::newRow("bare service name") << QByteArray("[server]\nconnection=tk\n") << "tk" << false;
    QTest::newRow("blanks around, case of key")
            << QByteArray("[Server]\n Connection = host=srv dbname=tk user=lab01 \r\n")
            << "host=srv dbname=tk user=lab01" << false;
    QTest::newRow("password file named")
            << QByteArray("[server]\nconnection=host=srv passfile=/etc/tk/pgpass\n")
            << "host=srv passfile=/etc/tk/pgpass" << false;
    QTest::newRow("uri without password")
            << QByteArray("[server]\nconnection=postgresql://lab01@srv/tk\n") << "postgresql://lab01@srv/tk" << false;
    QTest::newRow("password keyword") << QByteArray("[server]\nconnection=host=srv password=secret\n")
                                      << QString() << true;
    QTest::newRow("quoted password")
            << QByteArray("[server]\nconnection=dbname=tk password='se cret' user=x\n") << QString() << true;
    QTest::newRow("password in uri") << QByteArray("[server]\nconnection=postgresql://lab01:secret@srv/tk\n")
                                     << QString() << true;
    QTest::newRow("password in uri query")
            << QByteArray("[server]\nconnection=postgres://srv/tk?password=secret\n") << QString() << true;
}

void TestBankConfig::serverTarget()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, target);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    if (!config.isNull())
        tktest::writeFile(QDir(dir.path()).filePath("config.ini"), config);
    try {
        const std::optional<QString> read = tk::bankconfig::serverTarget(dir.path());
        QVERIFY2(!refused, "a password in config.ini was taken");
        QCOMPARE(read.has_value(), !target.isNull());
        if (read)
            QCOMPARE(*read, target);
    } catch (const tk::Error &e) {
        QVERIFY2(refused, qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("密码")));
        QVERIFY(!e.message().contains("secret"));
    }
}

void TestBankConfig::programBankFollowsTheChoice()
{
    // Without a server: the file beside the programs, created on opening.
    tktest::TestBank embedded(/*withData=*/true, /*withTables=*/false);
    {
        std::unique_ptr<tk::QuestionBank> bank;
        TK_VERIFY_NO_THROW(bank = tk::programBank(embedded.programDir()));
        TK_VERIFY_NO_THROW(bank->open());
        QVERIFY(QFile::exists(embedded.dbPath()));
    }

    // With one: the server is asked (here one that is not there, so libpq's
    // message comes back) and no file is made.
    tktest::TestBank server(/*withData=*/true, /*withTables=*/false);
    QTemporaryDir nowhere;
    tktest::writeFile(QDir(server.programDir()).filePath("config.ini"),
                      "[server]\nconnection=host=" + nowhere.path().toUtf8() + " dbname=tk\n");
    std::unique_ptr<tk::QuestionBank> bank;
    TK_VERIFY_NO_THROW(bank = tk::programBank(server.programDir()));
    try {
        bank->open();
        QFAIL("a server that is not there was connected");
    } catch (const tk::Error &e) {
        QVERIFY2(e.message().contains(nowhere.path()), qPrintable(e.message()));
    }
    QVERIFY(!bank->isOpen());
    QVERIFY(!QFile::exists(server.dbPath()));

    // A password refused before anything is opened.
    tktest::writeFile(QDir(server.programDir()).filePath("config.ini"),
                      "[server]\nconnection=dbname=tk password=x\n");
    QVERIFY_THROWS_EXCEPTION(tk::Error, tk::programBank(server.programDir()));
}

QTEST_GUILESS_MAIN(TestBankConfig)
#include "tst_bankconfig.moc"
