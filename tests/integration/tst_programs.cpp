// The real programs as processes: they find their bank beside their own
// executable, whatever the working directory, or in the folder that
// datafolder.ini beside them names (as the Windows installer writes it).

#include "nothrow.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestPrograms : public QObject
{
    Q_OBJECT

private slots:
    void bankBesideTheExecutable_data();
    void bankBesideTheExecutable();
    void mkbankMakesAReadyBank();
};

void TestPrograms::bankBesideTheExecutable_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("named");
    for (const bool named : { false, true })
        for (const QString &program : { QStringLiteral(TK_EXAMRUN), QStringLiteral(TK_ITEMFORGE) })
            QTest::addRow("%s%s", qPrintable(QFileInfo(program).baseName()),
                          named ? ", data folder named" : "")
                    << program << named;
}

void TestPrograms::bankBesideTheExecutable()
{
    QFETCH(QString, program);
    QFETCH(bool, named);
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("题库 程序/副本 1"));
    QVERIFY(QDir().mkpath(folder));
    const QString copy = folder + "/" + QFileInfo(program).fileName();
    QVERIFY(QFile::copy(program, copy));
    // The data folder: beside the program, or the one datafolder.ini names,
    // in UTF-16 with its byte-order mark and CR LF as the installer writes it.
    const QString data = named ? root.filePath(QStringLiteral("共享 数据")) : folder;
    QVERIFY(QDir().mkpath(data + "/data"));
    if (named) {
        const QString text = QStringLiteral("[data]\r\nfolder=%1\r\n").arg(QDir::toNativeSeparators(data));
        QByteArray utf16("\xff\xfe");
        for (const QChar c : text)
            utf16.append(static_cast<char>(c.unicode() & 0xff)).append(static_cast<char>(c.unicode() >> 8));
        tktest::writeFile(folder + "/datafolder.ini", utf16);
    }
    QTemporaryDir elsewhere;

    // data/ without tk.db: the program creates the file in its data folder.
    QProcess p;
    p.setWorkingDirectory(elsewhere.path());
    p.start(copy, {});
    QVERIFY(p.waitForStarted(10000));
    const QString db = data + "/data/tk.db";
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(db), 20000);
    p.kill();
    p.waitForFinished(10000);
    QVERIFY(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Nothing of the data beside a program whose data folder is elsewhere.
    if (named)
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries, QDir::Name),
                 QStringList({ "datafolder.ini", QFileInfo(program).fileName() }));
}

void TestPrograms::mkbankMakesAReadyBank()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new/data/tk.db");
    QCOMPARE(QProcess::execute(TK_MKBANK, { path }), 0);
    QVERIFY(QFile::exists(path));
    const QByteArray before = tktest::readFile(path);
    QVERIFY(!before.isEmpty());
    // Never replaced: a second call fails, and --keep leaves it alone.
    QCOMPARE(QProcess::execute(TK_MKBANK, { path }), 1);
    QCOMPARE(QProcess::execute(TK_MKBANK, { "--demo", "--keep", path }), 0);
    QCOMPARE(tktest::readFile(path), before);

    // The bank holds the two fixed tables and no subject; with --demo also
    // the demo subject.
    QCOMPARE(QProcess::execute(TK_MKBANK, { "--demo", dir.filePath("demo/data/tk.db") }), 0);
    tk::QuestionBank plain(dir.filePath("new"));
    TK_VERIFY_NO_THROW(QCOMPARE(plain.subjects(), QStringList()));
    TK_VERIFY_NO_THROW(QCOMPARE(plain.columnNames("base"),
            QStringList({ "标识", "题目", "标准答案", "A", "B", "C", "D" })));
    TK_VERIFY_NO_THROW(QCOMPARE(plain.columnNames("list"), QStringList({ "姓名", "完成数量", "对题", "错题", "完成时间" })));
    TK_VERIFY_NO_THROW(QCOMPARE(plain.studentNames(), QStringList()));
    tk::QuestionBank demo(dir.filePath("demo"));
    TK_VERIFY_NO_THROW(QCOMPARE(demo.subjects(), QStringList{ "计算机基础" }));
    TK_VERIFY_NO_THROW(QCOMPARE(demo.questionCount("计算机基础"), QStringLiteral("44")));
}

QTEST_GUILESS_MAIN(TestPrograms)
#include "tst_programs.moc"
