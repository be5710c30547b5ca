// A class on one server at once: student processes store results while the
// teacher saves, deletes and imports questions. Every result is stored
// exactly once, and no program waits for a lock another one holds between
// its statements.
//
// What is fair: a statement may wait for another program's statement (a
// save's delete and insert are one short transaction), never for a
// program's whole run. The programs hold no transaction open between
// statements, so a session that is connected and idle holds no lock on any
// table; the teacher's statements here run with a lock timeout, and one that
// had to wait longer fails the test instead of hanging it.

#include "files/exchange.h"
#include "nothrow.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "store/questionbank.h"
#include "testbank.h"
#include "testserver.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

namespace {

const QString database = QStringLiteral("tst_serverconcurrency");
const QString studentLogin = QStringLiteral("tk_test_student");
const QString subject = QStringLiteral("数学");

// The teacher's target: any wait for a lock longer than this fails.
QString teacherTarget()
{
    return tktest::serverTarget(database) + QStringLiteral(" options='-c lock_timeout=5000'");
}

tk::Question numbered(int i, const QString &text = QString())
{
    return tk::Question{ QString::number(i), text.isEmpty() ? QStringLiteral("题 %1").arg(i) : text, "A",
                         { "a", "b", "c", "d" } };
}

std::optional<QString> importLine(tk::QuestionBank &bank, const QStringList &line)
{
    const std::vector<QStringView> values(line.cbegin(), line.cend());
    return bank.importQuestion(subject, values.data());
}

} // namespace

class TestServerConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void studentsStoreWhileTeacherWorks_data();
    void studentsStoreWhileTeacherWorks();
    void idleProgramHoldsNoLock();
    void clearingCountsWhatItRemoves();
    void teachersSavingOneQuestionLeaveOneRow();
};

void TestServerConcurrency::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
    tk::ServerConnection admin(tktest::serverTarget(database));
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
    TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, studentLogin, tk::server::studentRole));
}

void TestServerConcurrency::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

void TestServerConcurrency::init()
{
    tk::ServerConnection admin(tktest::serverTarget(database));
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS tk CASCADE")));
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
}

void TestServerConcurrency::studentsStoreWhileTeacherWorks_data()
{
    QTest::addColumn<int>("students");
    QTest::addColumn<int>("exercises");
    QTest::newRow("two students") << 2 << 30;
    QTest::newRow("six students") << 6 << 15;
}

void TestServerConcurrency::studentsStoreWhileTeacherWorks()
{
    QFETCH(int, students);
    QFETCH(int, exercises);
    QTemporaryDir dir;
    tk::QuestionBank teacher(dir.path(), std::make_unique<tk::ServerStore>(teacherTarget()));
    TK_VERIFY_NO_THROW(teacher.createSubject(subject));
    for (int i = 1; i <= 20; ++i)
        TK_VERIFY_NO_THROW(teacher.saveQuestion(subject, numbered(i)));

    std::vector<std::unique_ptr<QProcess>> peers;
    for (int s = 0; s < students; ++s) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(TK_STUDENTPEER),
                 { tktest::serverTarget(database, studentLogin), subject, QStringLiteral("学生%1").arg(s),
                   QString::number(exercises) });
        QVERIFY(p->waitForStarted(10000));
        peers.push_back(std::move(p));
    }
    // While they run: saves that change questions, deletions, and an import
    // line by line, each its own transaction.
    int line = 100;
    int rounds = 0;
    int roundsWhileStudentsRan = 0;
    const auto running = [&] {
        return std::any_of(peers.cbegin(), peers.cend(),
                           [](const auto &p) { return p->state() != QProcess::NotRunning; });
    };
    while (running() || rounds < 3) {
        for (int i = 1; i <= 20; ++i)
            TK_VERIFY_NO_THROW(teacher.saveQuestion(subject,
                    numbered(i, QStringLiteral("第 %1 轮 %2").arg(rounds).arg(i))));
        TK_VERIFY_NO_THROW(teacher.deleteQuestion(subject, QString::number(line - 1)));
        for (int k = 0; k < 10; ++k, ++line)
            TK_VERIFY_NO_THROW(QCOMPARE(importLine(teacher, { QString::number(line), QStringLiteral("导入 %1").arg(line), "B", "a",
                                                              "b", "c", "d" }),
                                        std::optional<QString>()));
        ++rounds;
        if (running())
            ++roundsWhileStudentsRan;
        QCoreApplication::processEvents();
        QTest::qWait(10);
    }
    for (int s = 0; s < students; ++s) {
        QProcess &p = *peers[std::size_t(s)];
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(60000));
        const QByteArray said = p.readAllStandardOutput() + p.readAllStandardError();
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, said.constData());
        QCOMPARE(said.trimmed(), QByteArray("ok ") + QByteArray::number(exercises));
    }

    // The teacher's work did overlap the students' runs.
    QVERIFY2(roundsWhileStudentsRan > 0, "the students ended before the teacher's first round");

    // Every result once: each name exactly once, nothing else.
    tk::StoredResults stored;
    TK_VERIFY_NO_THROW(teacher.readResults(stored));
    QCOMPARE(stored.size(), students * exercises);
    QSet<QString> names;
    for (qsizetype i = 0; i < stored.size(); ++i)
        names.insert(stored.name(i));
    QCOMPARE(names.size(), students * exercises);
    for (int s = 0; s < students; ++s)
        for (int e = 1; e <= exercises; ++e)
            QVERIFY(names.contains(QStringLiteral("学生%1-%2").arg(s).arg(e)));
    // Each student's own results in the order that student stored them.
    QHash<QString, int> lastOf;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QString name = stored.name(i);
        const QString who = name.section(u'-', 0, 0);
        const int n = name.section(u'-', 1).toInt();
        QVERIFY2(n > lastOf.value(who, 0), qPrintable(name));
        lastOf[who] = n;
    }

    // The leaderboard is a query over what was stored.
    tk::ServerConnection admin(tktest::serverTarget(database));
    tk::ServerRows top;
    TK_VERIFY_NO_THROW(top = admin.exec(QStringLiteral("SELECT 姓名 FROM tk.list ORDER BY 完成数量 DESC, 错题, 完成时间, ")
                                          + tk::quotedName(tk::server::resultOrderColumn) + QStringLiteral(" LIMIT 10")));
    QStringList expected, shown;
    for (int i = 0; i < top.rowCount(); ++i)
        expected << top.text(i, 0);
    TK_VERIFY_NO_THROW(teacher.readLeaderboard([&](const tk::ResultRow &row) { shown << row.name; }));
    QCOMPARE(shown, expected);
    // The teacher's work is all there too.
    TK_VERIFY_NO_THROW(QCOMPARE(teacher.question(subject, "5")->text,
            QStringLiteral("第 %1 轮 5").arg(rounds - 1)));
    TK_VERIFY_NO_THROW(QCOMPARE(teacher.questionCount(subject),
            QString::number(20 + rounds * 10 - (rounds - 1))));
}

void TestServerConcurrency::idleProgramHoldsNoLock()
{
    QTemporaryDir dir;
    tk::QuestionBank teacher(dir.path(), std::make_unique<tk::ServerStore>(teacherTarget()));
    TK_VERIFY_NO_THROW(teacher.createSubject(subject));
    TK_VERIFY_NO_THROW(teacher.createSubject(QStringLiteral("旧科目")));
    for (int i = 1; i <= 3; ++i) {
        TK_VERIFY_NO_THROW(teacher.saveQuestion(subject, numbered(i)));
        TK_VERIFY_NO_THROW(teacher.saveQuestion(QStringLiteral("旧科目"), numbered(i)));
    }

    // A student's program in the middle of its run: every kind of statement
    // it makes has run once, and it is connected.
    tk::QuestionBank student(dir.path(), std::make_unique<tk::ServerStore>(
                                                 tktest::serverTarget(database, studentLogin), tk::ServerLogin::Student));
    TK_VERIFY_NO_THROW(QCOMPARE(student.subjects().size(), 2));
    TK_VERIFY_NO_THROW(QCOMPARE(student.questionIds(subject).size(), 3));
    TK_VERIFY_NO_THROW(QVERIFY(student.question(QStringLiteral("旧科目"), "2")));
    TK_VERIFY_NO_THROW(student.storeResult(tk::ExerciseResult{ QStringLiteral("甲"), 3, 3, 0,
            QStringLiteral("00:00:03") }));
    TK_VERIFY_NO_THROW(student.readLeaderboard([](const tk::ResultRow &) {}));
    QVERIFY(student.isOpen());

    tk::ServerConnection admin(tktest::serverTarget(database));
    tk::ServerRows activity;
    TK_VERIFY_NO_THROW(activity = admin.exec(
            QStringLiteral("SELECT a.state, (SELECT count(*) FROM pg_locks l WHERE l.pid = a.pid"
                           " AND l.locktype = 'relation') FROM pg_stat_activity a"
                           " WHERE a.datname = $1 AND a.usename = $2"),
            { database, studentLogin }));
    QCOMPARE(activity.rowCount(), 1);
    QCOMPARE(activity.text(0, 0), QStringLiteral("idle")); // not "idle in transaction"
    QCOMPARE(activity.text(0, 1), QStringLiteral("0"));

    // So the teacher's heaviest statements go through at once: a save, the
    // questions cleared out of the way, the results cleared, and the drop of
    // a subject the student read.
    TK_VERIFY_NO_THROW(teacher.saveQuestion(subject, numbered(1, QStringLiteral("改"))));
    TK_VERIFY_NO_THROW(teacher.deleteQuestion(subject, "2"));
    TK_VERIFY_NO_THROW(QVERIFY(!importLine(teacher, { "9", "新", "A", "a", "b", "c", "d" })));
    TK_VERIFY_NO_THROW(QCOMPARE(teacher.clearResults(), 1));
    TK_VERIFY_NO_THROW(teacher.deleteSubject(QStringLiteral("旧科目")));
    // And the student's next statements see all of it.
    TK_VERIFY_NO_THROW(QCOMPARE(student.subjects(), QStringList{ subject }));
    TK_VERIFY_NO_THROW(QCOMPARE(student.question(subject, "1")->text, QStringLiteral("改")));
    TK_VERIFY_NO_THROW(QVERIFY(!student.question(subject, "2")));
    TK_VERIFY_NO_THROW(QCOMPARE(student.resultCount(), 0));
}

void TestServerConcurrency::clearingCountsWhatItRemoves()
{
    // The teacher clears the results again and again while students store
    // theirs: each result is either among those a clearing counted or still
    // there, never removed without being counted.
    QTemporaryDir dir;
    tk::QuestionBank teacher(dir.path(), std::make_unique<tk::ServerStore>(teacherTarget()));
    TK_VERIFY_NO_THROW(teacher.createSubject(subject));
    TK_VERIFY_NO_THROW(teacher.saveQuestion(subject, numbered(1)));
    const int students = 3;
    const int exercises = 150;
    std::vector<std::unique_ptr<QProcess>> peers;
    for (int s = 0; s < students; ++s) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(TK_STUDENTPEER), { tktest::serverTarget(database, studentLogin), subject,
                                                   QStringLiteral("学生%1").arg(s), QString::number(exercises) });
        QVERIFY(p->waitForStarted(10000));
        peers.push_back(std::move(p));
    }
    qint64 cleared = 0;
    int clearings = 0;
    while (std::any_of(peers.cbegin(), peers.cend(), [](const auto &p) { return p->state() != QProcess::NotRunning; })) {
        TK_VERIFY_NO_THROW(cleared += teacher.clearResults());
        ++clearings;
        QCoreApplication::processEvents(); // the processes' ends are noticed here
    }
    for (const auto &p : peers) {
        QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
    }
    QVERIFY(clearings > 1);
    TK_VERIFY_NO_THROW(QCOMPARE(cleared + teacher.resultCount(), qint64(students * exercises)));
}

// Two teachers correcting the same question at the same moment: a save is
// a delete and an insert, and without waiting for each other both deletes
// would find only the old row and both inserts would stay. However the
// saves interleave, a student looking meanwhile finds the question exactly
// once, and at the end it is one row holding one teacher's last text.
void TestServerConcurrency::teachersSavingOneQuestionLeaveOneRow()
{
    {
        tk::ServerStore setUp(teacherTarget());
        setUp.createSubject(subject);
        setUp.saveQuestion(subject, numbered(7, QStringLiteral("原来")));
        setUp.saveQuestion(subject, numbered(8));
    }
    const int saves = 150;
    std::atomic<int> ready{ 0 };
    QStringList failures[2];
    const auto teacher = [&](int who) {
        try {
            tk::ServerStore store(teacherTarget());
            store.open();
            ++ready;
            while (ready.load() < 2) { }
            for (int i = 0; i < saves; ++i)
                store.saveQuestion(subject, numbered(7, QStringLiteral("老师%1 第%2次").arg(who).arg(i)));
        } catch (const tk::Error &e) {
            failures[who] << e.message();
        }
    };
    std::atomic<bool> done{ false };
    QList<int> seen; // how often each count of rows for the question was seen
    QStringList lookFailures;
    const auto student = [&] {
        try {
            tk::ServerConnection look(tktest::serverTarget(database));
            const QString count = QStringLiteral("SELECT count(*) FROM ") + tk::server::table(subject)
                    + QStringLiteral(" WHERE 标识 = 7");
            while (!done.load()) {
                const int n = look.exec(count).text(0, 0).toInt();
                if (seen.size() <= n)
                    seen.resize(n + 1);
                ++seen[n];
            }
        } catch (const tk::Error &e) {
            lookFailures << e.message();
        }
    };
    std::thread looking(student);
    std::thread first(teacher, 0);
    std::thread second(teacher, 1);
    first.join();
    second.join();
    done = true;
    looking.join();
    QCOMPARE(failures[0] + failures[1] + lookFailures, QStringList());
    QVERIFY(seen.size() >= 2);
    QVERIFY2(seen.size() == 2 && seen[0] == 0,
             qPrintable(QStringLiteral("looks finding 0, 1, 2 ... rows: %1")
                                .arg([&] {
                                    QStringList t;
                                    for (int n : seen)
                                        t << QString::number(n);
                                    return t.join(QStringLiteral(", "));
                                }())));

    tk::ServerConnection admin(tktest::serverTarget(database));
    tk::ServerRows rows;
    TK_VERIFY_NO_THROW(rows = admin.exec(QStringLiteral("SELECT 标识, 题目 FROM ") + tk::server::table(subject)
                                           + QStringLiteral(" ORDER BY 标识")));
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(rows.text(0, 0), QStringLiteral("7"));
    QVERIFY2(rows.text(0, 1) == QStringLiteral("老师0 第%1次").arg(saves - 1)
                     || rows.text(0, 1) == QStringLiteral("老师1 第%1次").arg(saves - 1),
             qPrintable(rows.text(0, 1)));
    QCOMPARE(rows.text(1, 0), QStringLiteral("8"));
}

QTEST_GUILESS_MAIN(TestServerConcurrency)
#include "tst_serverconcurrency.moc"
