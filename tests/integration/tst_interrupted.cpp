// An import killed in the middle: the process importing a large exchange
// file gets SIGKILL after it has committed some lines. Every line committed
// before stays, none is half-written, and the bank is sound.

#include "files/exchange.h"
#include "nothrow.h"
#include "store/questionbank.h"
#include "testbank.h"
#include "textrules.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using tktest::TestBank;

class TestInterrupted : public QObject
{
    Q_OBJECT

private slots:
    void killedImportKeepsEveryCommittedLine();
};

void TestInterrupted::killedImportKeepsEveryCommittedLine()
{
    const QString subject = QStringLiteral("导入'科目");
    TestBank bank;
    bank.addSubject(subject, { { "1", "原有", "A", "a", "b", "c", "d" } });
    bank.addResult(QStringLiteral("学生"), 30, 29, 1, QStringLiteral("00:10:00"));

    // Lines long enough that a row spans several pages, with Chinese text,
    // quotes and blanks, each one different.
    const int lineCount = 10000;
    QStringList lines{ QStringLiteral("标识|题目|标准答案|A|B|C|D") };
    QList<tktest::Row> expected;
    for (int i = 0; i < lineCount; ++i) {
        const QString n = QString::number(i + 2);
        const tktest::Row row{ n,
                               QStringLiteral("第 %1 题：it's ").arg(n) + QString(200 + (i * 37) % 2000, QChar(u'题')),
                               QString(QChar(u'A' + i % 4)),
                               QStringLiteral(" 选项A %1 ").arg(n),
                               QStringLiteral("\u3000B") + n,
                               QStringLiteral("C'") + n,
                               QStringLiteral("D;--") + n };
        lines << tk::exchange::questionLine(row);
        expected << row;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("大文件.csv"));
    tktest::writeFile(path, tk::exchange::encode(lines));

    QProcess importer;
    importer.setProgram(QStringLiteral(TK_IMPORTER));
    importer.setArguments({ bank.programDir(), subject, path });
    importer.start();
    QVERIFY(importer.waitForStarted(10000));

    // Wait until a good number of lines have gone in, then kill it.
    const int enough = 300;
    int lastCommitted = 0;
    QStringList other;
    while (lastCommitted - 1 < enough) {
        if (!importer.canReadLine() && !importer.waitForReadyRead(30000))
            QFAIL("the importer stopped reporting");
        while (importer.canReadLine()) {
            const QString reply = QString::fromUtf8(importer.readLine()).trimmed();
            if (reply.startsWith(QLatin1String("committed ")))
                lastCommitted = reply.section(' ', 1, 1).toInt();
            else
                other << reply;
        }
    }
    importer.kill(); // SIGKILL
    QVERIFY(importer.waitForFinished(10000));
    QCOMPARE(importer.exitStatus(), QProcess::CrashExit);
    // Whatever it printed after the last read is also counted.
    for (const QByteArray &line : importer.readAllStandardOutput().split('\n')) {
        const QString reply = QString::fromUtf8(line).trimmed();
        if (reply.startsWith(QLatin1String("committed ")))
            lastCommitted = reply.section(' ', 1, 1).toInt();
        else if (!reply.isEmpty())
            other << reply;
    }
    QVERIFY2(other.isEmpty(), qPrintable(other.join('\n')));
    const int committed = lastCommitted - 1; // line 1 is the header
    QVERIFY2(committed < lineCount, "the import ended before it was killed; make the file larger");

    // Opening the bank again rolls back the line that was being written.
    QCOMPARE(bank.rows(QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{ { "ok" } });
    const QList<QStringList> stored = bank.rows(QStringLiteral("SELECT 标识, 题目, 标准答案, A, B, C, D FROM ")
                                                + tk::quoted(subject) + QStringLiteral(" ORDER BY rowid"));
    // Every line reported committed is there; at most one more went in
    // between its commit and the kill.
    QVERIFY2(stored.size() - 1 >= committed && stored.size() - 1 <= committed + 1,
             qPrintable(QStringLiteral("%1 rows for %2 committed lines").arg(stored.size() - 1).arg(committed)));
    QCOMPARE(stored.first(), (QStringList{ "1", "原有", "A", "a", "b", "c", "d" }));
    for (int i = 1; i < stored.size(); ++i)
        QCOMPARE(stored.at(i), expected.at(i - 1));
    QCOMPARE(bank.rows(QStringLiteral("SELECT * FROM list")),
             (QList<QStringList>{ { "学生", "30", "29", "1", "00:10:00" } }));

    // The programs open it again as usual and can write to it.
    tk::QuestionBank qb(bank.programDir());
    TK_VERIFY_NO_THROW(qb.open());
    TK_VERIFY_NO_THROW(qb.saveQuestion(subject, tk::Question{ "0", "后来", "A", { "a", "b", "c", "d" } }));
    TK_VERIFY_NO_THROW(QCOMPARE(qb.questionCount(subject), QString::number(stored.size() + 1)));
}

QTEST_GUILESS_MAIN(TestInterrupted)
#include "tst_interrupted.moc"
