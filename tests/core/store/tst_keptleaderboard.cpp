// The leaderboard kept current from the results the program stores itself:
// after every exercise it shows what the leaderboard's own statements give
// on the file as it then is (ties, the form of nine or fewer, odd values
// and another collation of the results table, a column named rowid, results
// cleared), and every stored result is read once only.

#include "sqlite/connection.h"
#include "store/questionbank.h"
#include "store/sqlitestatements.h"
#include "store/sqlitestore.h"
#include "nothrow.h"
#include "testbank.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tktest::TestBank;

namespace {

// Each row becomes its five fields joined by commas and the rows are joined by " / ", so a whole
// board compares as one string and a mismatch prints both boards in full.
QString boardText(const QList<tk::ResultRow> &rows)
{
    QStringList lines;
    for (const tk::ResultRow &r : rows)
        lines << QStringList{ r.name, r.size, r.time, r.right, r.wrong }.join(QLatin1Char(','));
    return lines.join(QLatin1String(" / "));
}

// The leaderboard's own two statements on a copy of the file as it is now.
QString boardOfFile(const QString &dbPath)
{
    // QFile::copy does not overwrite an existing file, so each call copies into a new temporary
    // directory, which goes away with its contents on return.
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    if (!QFile::copy(dbPath, copy))
        qFatal("cannot copy the bank");
    tk::Connection connection(tk::OpenMode::ExistingFile);
    connection.setDatabase(copy);
    tk::Query q(connection);
    // The count has to be read first, because the text of the leaderboard statement is made from
    // it.
    q.open(tk::sql::countResults());
    const qint64 count = q.next() ? q.text(0).toLongLong() : 0;
    q.open(tk::sql::leaderboard(count));
    QList<tk::ResultRow> rows;
    // The limit is tested before q.next(), so at most ten rows are fetched; a shorter board ends
    // when next() returns false.
    for (int shown = 0; shown < 10 && q.next(); ++shown)
        rows.append({ q.text(QStringLiteral("姓名")), q.text(QStringLiteral("完成数量")),
                      q.text(QStringLiteral("完成时间")), q.text(QStringLiteral("对题")),
                      q.text(QStringLiteral("错题")) });
    return boardText(rows);
}

// Hours are not wrapped at 24. For example 179 seconds gives 0, 179 / 60 % 60 = 2 and 179 % 60 =
// 59, so 00:02:59.
QString time(int seconds)
{
    return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// Qt Test calls the _data slot first, then runs sameAsTheStatements once for each row it added.
class TestKeptLeaderboard : public QObject
{
    Q_OBJECT

private slots:
    void sameAsTheStatements_data();
    void sameAsTheStatements();
};

// Each case: the results table's definition (empty: the bank's own), the
// results there before the program starts (values of an insert), the
// program's steps ("store NAME SIZE RIGHT WRONG TIME", "read", "clear",
// "random N": N random results each stored and read), and how many reads
// of every result it takes.
void TestKeptLeaderboard::sameAsTheStatements_data()
{
    QTest::addColumn<QString>("definition");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("scans");

    QStringList thirty;
    // The fixed seed gives the same thirty rows on every run. With five names, three sizes, zero
    // to three wrong and times of 60 to 179 seconds, many results lie close together.
    QRandomGenerator rng(33);
    for (int i = 0; i < 30; ++i) {
        const int size = 10 + int(rng.bounded(3)) * 10, wrong = int(rng.bounded(4));
        thirty << QStringLiteral("('学生%1',%2,%3,%4,'%5')")
                          .arg(rng.bounded(5)).arg(size).arg(size - wrong).arg(wrong)
                          .arg(time(60 + int(rng.bounded(120))));
    }
    // The one scan belongs to the first read; the forty stores and reads after it must add none.
    QTest::newRow("random results, each ranked as it comes")
            << QString() << thirty << QStringList{ "read", "random 40" } << 1;
    QTest::newRow("equal results: the newest of them last")
            << QString() << QStringList(12, "('甲',30,28,2,'00:05:00')")
            << QStringList{ "read", "store 甲 30 28 2 00:05:00", "read", "store 甲 30 28 2 00:05:00",
                            "store 乙 30 28 2 00:05:00", "read" }
            << 1;
    // The first store takes the count from nine to ten, where the form for nine or fewer no longer
    // applies. That costs a second scan; the two later stores cost none.
    QTest::newRow("nine, then the tenth and more")
            << QString() << QStringList(9, "('甲',30,20,10,'00:05:00')")
            << QStringList{ "read", "store 乙 5 5 0 00:01:00", "read", "store 丙 30 21 9 00:04:00",
                            "read", "store 丁 5 5 0 00:00:30", "read" }
            << 2;
    QTest::newRow("a new best, one that does not make the ten")
            << QString() << thirty
            << QStringList{ "read", "store 新 100 100 0 00:00:01", "read", "store 慢 10 0 10 23:59:59",
                            "read" }
            << 1;
    // SQLite keeps values that do not fit a column's declared type, so text, NULL, a fraction, a
    // negative number, a blob and a number near the 64-bit limit all have to rank as the statement
    // ranks them.
    QTest::newRow("odd values stored by others")
            << QString()
            << QStringList{ "('甲','三十',20,10,'00:05:00')", "('乙',NULL,20,10,'00:05:00')",
                            "('丙',30.5,20,10,'00:05:00')", "('丁',30,'x',NULL,'00:05:00')",
                            "(NULL,30,20,10,NULL)", "('戊',30,20,10,'')", "('己',30,20,10,'00:05:00')",
                            "('庚',-5,20,10,'00:05:00')", "('辛',30,20,10,X'00')", "('壬',9e18,1,1,'0')" }
            << QStringList{ "read", "store 甲 30 20 10 00:05:00", "store 乙 31 0 0 00:00:00", "read",
                            "random 12" }
            << 1;
    // Size, right and wrong are equal throughout, so only the time differs. NOCASE makes AB, ab
    // and Ab one time, which the stored aB ties with; a plain byte comparison would separate them.
    QTest::newRow("times in another collation")
            << QStringLiteral("(姓名 TEXT, 完成数量 INTEGER, 对题 INTEGER, 错题 INTEGER, 完成时间 TEXT COLLATE NOCASE)")
            << QStringList{ "('甲',30,20,1,'AB')", "('乙',30,20,1,'ab')", "('丙',30,20,1,'Ab')",
                            "('丁',30,20,1,'aC')", "('戊',30,20,1,'ac')", "('己',30,20,1,'B')",
                            "('庚',30,20,1,'b')", "('辛',30,20,1,'Ba')", "('壬',30,20,1,'bA')",
                            "('癸',30,20,1,'A')" }
            << QStringList{ "read", "store 新 30 20 1 aB", "read", "store 新 30 20 1 a", "read" } << 1;
    // A declared column called rowid hides SQLite's built-in one, so insertion order no longer
    // tells how ties fall. Both reads therefore count as scans, although there are more than nine
    // results.
    QTest::newRow("a column named rowid orders the ties")
            << QStringLiteral("(姓名 TEXT, 完成数量 INTEGER, 对题 INTEGER, 错题 INTEGER, 完成时间 TEXT, rowid INTEGER)")
            << QStringList{ "('甲',30,20,1,'00:01:00',5)", "('乙',30,20,1,'00:01:00',3)",
                            "('丙',30,20,1,'00:01:00',4)", "('丁',30,20,1,'00:01:00',1)",
                            "('戊',30,20,1,'00:01:00',2)", "('己',30,20,1,'00:01:00',9)",
                            "('庚',30,20,1,'00:01:00',8)", "('辛',30,20,1,'00:01:00',7)",
                            "('壬',30,20,1,'00:01:00',6)", "('癸',30,20,1,'00:01:00',0)",
                            "('子',30,20,1,'00:01:00',-1)" }
            << QStringList{ "read", "store 新 30 20 1 00:01:00", "read" } << 2;
    // The twelve scans add up as one for the first read, one for the emptied table, nine while the
    // count goes from 1 to 9, and one on reaching ten. The eleventh result needs none.
    QTest::newRow("cleared in between")
            << QString() << thirty
            << QStringList{ "read", "store 甲 30 30 0 00:01:00", "read", "clear", "read",
                            "random 11" }
            << 12;
}

void TestKeptLeaderboard::sameAsTheStatements()
{
    QFETCH(QString, definition);
    QFETCH(QStringList, before);
    QFETCH(QStringList, steps);
    QFETCH(int, scans);

    TestBank files;
    if (!definition.isEmpty()) {
        files.exec(QStringLiteral("drop table list"));
        files.exec(QStringLiteral("create table list ") + definition);
    }
    // The rows of the rowid case carry a sixth value and rely on the table's column order; the
    // others name their five columns.
    for (const QString &values : before)
        files.exec(definition.contains(QLatin1String("rowid"))
                           ? QStringLiteral("insert into list values") + values
                           : QStringLiteral("insert into list (姓名,完成数量,对题,错题,完成时间) values") + values);

    // The bank takes ownership of the store, so the plain pointer kept for the scan count is valid
    // only while the bank lives.
    auto owned = std::make_unique<tk::SqliteStore>(files.dbPath());
    tk::SqliteStore *store = owned.get();
    tk::QuestionBank bank(files.programDir(), std::move(owned));
    TK_VERIFY_NO_THROW(bank.open());
    QRandomGenerator rng(7);
    int reads = 0;
    auto read = [&] {
        QList<tk::ResultRow> rows;
        bank.readLeaderboard([&](const tk::ResultRow &row) { rows.append(row); });
        ++reads;
        // QCOMPARE returns only from this lambda, so the callers must check currentTestFailed()
        // themselves. The read number in both strings tells which read differed.
        QCOMPARE(QStringLiteral("read %1: %2").arg(reads).arg(boardText(rows)),
                 QStringLiteral("read %1: %2").arg(reads).arg(boardOfFile(files.dbPath())));
    };
    for (const QString &step : steps) {
        // Steps are split at single spaces, so names and times must not contain any.
        const QStringList part = step.split(QLatin1Char(' '));
        if (part.at(0) == QLatin1String("read")) {
            TK_VERIFY_NO_THROW(read());
        } else if (part.at(0) == QLatin1String("clear")) {
            TK_VERIFY_NO_THROW(bank.clearResults());
        } else if (part.at(0) == QLatin1String("store")) {
            TK_VERIFY_NO_THROW(bank.storeResult(tk::ExerciseResult{ part.at(1), part.at(2).toInt(), part.at(3).toInt(),
                                                                    part.at(4).toInt(), part.at(5) }));
        } else {
            // Any word other than the three above lands here and needs a number after it.
            for (int i = part.at(1).toInt(); i > 0; --i) {
                const int size = 10 + int(rng.bounded(3)) * 10, wrong = int(rng.bounded(4));
                TK_VERIFY_NO_THROW(bank.storeResult(tk::ExerciseResult{ QStringLiteral("学生%1").arg(rng.bounded(5)),
                                                                        size, size - wrong, wrong,
                                                                        time(60 + int(rng.bounded(120))) }));
                TK_VERIFY_NO_THROW(read());
                if (QTest::currentTestFailed())
                    return;
            }
        }
        if (QTest::currentTestFailed())
            return;
    }
    // A board rebuilt from all results at every read would pass each comparison above; only this
    // total shows that it was kept current.
    QCOMPARE(store->leaderboardScans(), scans);
}

QTEST_GUILESS_MAIN(TestKeptLeaderboard)
#include "tst_keptleaderboard.moc"
