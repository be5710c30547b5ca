// A whole school on a server of PostgreSQL's default size: 150 students
// practising at once through the practice client's data layer (a thread
// each, its own bank on the server with the student role, as the practice
// client's module makes it), against a server started with
// max_connections=100, while a teacher imports. The students share one
// login, whose connection limit the setup set (the server's connections less
// the teachers' slots): released between operations, as the practice client
// does, every student's every result is stored exactly once and the
// leaderboard is what the stored rows rank; sessions held for the whole run
// would need 150 and the server refuses those past the login's limit, and
// the teacher still works.

#include "columns.h"
#include "files/exchange.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "store/questionbank.h"
#include "nothrow.h"
#include "testserver.h"

#include <QMutex>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

const QString database = QStringLiteral("tst_serverschool");
const QString studentLogin = QStringLiteral("tk_test_lab");
const QString teacherLogin = QStringLiteral("tk_test_teacher");
const QString subject = QStringLiteral("数学");
constexpr int students = 150;
constexpr int exercises = 3;
constexpr int size = 5;

tk::Question numbered(int id)
{
    return { QString::number(id), QStringLiteral("题 %1").arg(id), QStringLiteral("A"),
             { QStringLiteral("对"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d") } };
}

} // namespace

class TestServerSchool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeSchool_data();
    void wholeSchool();
};

void TestServerSchool::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
    tk::ServerConnection admin(tktest::serverTarget(database));
    TK_VERIFY_NO_THROW(QCOMPARE(admin.exec(QStringLiteral("SHOW max_connections")).text(0, 0), QStringLiteral("100")));
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
    TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, teacherLogin, tk::server::teacherRole));
    TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, studentLogin, tk::server::studentRole));
    // Again with the logins there, as the page says.
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
    TK_VERIFY_NO_THROW(QCOMPARE(admin.exec(QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname = $1"),
                                           { studentLogin })
                                        .text(0, 0),
                                QString::number(100 - 3 - tk::server::teacherSlots)));
}

void TestServerSchool::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

void TestServerSchool::wholeSchool_data()
{
    QTest::addColumn<bool>("release");
    QTest::newRow("released between operations") << true;
    QTest::newRow("held for the whole run") << false;
}

void TestServerSchool::wholeSchool()
{
    QFETCH(bool, release);
    QTemporaryDir dir;
    std::unique_ptr<tk::QuestionBank> teacherBank;
    TK_VERIFY_NO_THROW(teacherBank = std::make_unique<tk::QuestionBank>(
                               dir.path(), std::make_unique<tk::ServerStore>(tktest::serverTarget(database, teacherLogin))));
    tk::QuestionBank &teacher = *teacherBank;
    TK_VERIFY_NO_THROW(teacher.clearResults());
    TK_VERIFY_NO_THROW(if (teacher.subjectExists(subject)) teacher.deleteSubject(subject));
    TK_VERIFY_NO_THROW(teacher.createSubject(subject));
    for (int i = 1; i <= 20; ++i)
        TK_VERIFY_NO_THROW(teacher.saveQuestion(subject, numbered(i)));

    std::atomic<int> ready{ 0 };
    std::atomic<bool> go{ false };
    QMutex mutex;
    QStringList failures;
    std::vector<std::thread> threads;
    for (int s = 0; s < students; ++s) {
        threads.emplace_back([&, s] {
            try {
                auto store = std::make_unique<tk::ServerStore>(tktest::serverTarget(database, studentLogin),
                                                               tk::ServerLogin::Student);
                store->releaseBetweenOperations(release);
                tk::QuestionBank bank(dir.path(), std::move(store));
                // Logged in: the program's first reading, then the wait for all.
                const QStringList ids = bank.questionIds(subject).toStringList();
                ++ready;
                while (!go)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                std::mt19937 think{ quint32(s) };
                for (int e = 1; e <= exercises; ++e) {
                    int right = 0;
                    for (int q = 0; q < size; ++q) {
                        if (bank.question(subject, ids.value((s + q * 7 + e) % ids.size())))
                            ++right;
                        // The student reads and chooses.
                        std::this_thread::sleep_for(std::chrono::milliseconds(40 + think() % 80));
                    }
                    bank.storeResult({ QStringLiteral("学生%1-%2").arg(s).arg(e), size, right, size - right,
                                       QStringLiteral("00:00:%1").arg(10 + e) });
                    int shown = 0;
                    bank.readLeaderboard([&](const tk::ResultRow &) { ++shown; });
                    if (shown == 0)
                        throw tk::Error(QStringLiteral("an empty leaderboard after storing"));
                }
            } catch (const tk::Error &e) {
                ++ready;
                const QMutexLocker lock(&mutex);
                failures << QStringLiteral("学生%1: %2").arg(s).arg(e.message());
            }
        });
    }
    while (ready < students)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    go = true;
    // The teacher imports while the school practises; the students' threads
    // are joined before a failure of the import ends the test.
    int imported = 0;
    const bool importRan = tktest::runsWithoutThrowing(
            [&] {
                for (int id = 100; id < 160; ++id) {
                    const tk::Question q = numbered(id);
                    const std::array<QString, 7> fields{ q.id,         q.text,       q.answer,    q.options[0],
                                                         q.options[1], q.options[2], q.options[3] };
                    std::array<QStringView, 7> views;
                    for (std::size_t i = 0; i < fields.size(); ++i)
                        views[i] = fields[i];
                    if (!teacher.importQuestion(subject, views.data()))
                        ++imported;
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            },
            "the teacher's import", __FILE__, __LINE__);
    for (std::thread &t : threads)
        t.join();
    if (!importRan)
        return;
    QCOMPARE(imported, 60);

    tk::StoredResults stored;
    TK_VERIFY_NO_THROW(teacher.readResults(stored));
    if (!release) {
        // Past the login's limit the server refuses, the teacher works on.
        QVERIFY(!failures.isEmpty());
        for (const QString &f : std::as_const(failures)) {
#ifdef Q_OS_WIN
            // Over TCP the class's connections still logging in hold the
            // server's slots too, so it may be the server that is full first.
            if (f.contains(QStringLiteral("too many clients already"))
                || f.contains(QStringLiteral("remaining connection slots are reserved")))
                continue;
#endif
            QVERIFY2(f.contains(QStringLiteral("too many connections for role \"tk_test_lab\"")), qPrintable(f));
        }
        QVERIFY(failures.size() <= students - (100 - 3 - tk::server::teacherSlots));
        QCOMPARE(stored.size(), qsizetype(students - failures.size()) * exercises);
        return;
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 5).join(u'\n')));
    // Every result once.
    QCOMPARE(stored.size(), qsizetype(students) * exercises);
    QSet<QString> names;
    for (qsizetype i = 0; i < stored.size(); ++i)
        names.insert(stored.name(i));
    QCOMPARE(names.size(), students * exercises);
    for (int s = 0; s < students; ++s)
        for (int e = 1; e <= exercises; ++e)
            QVERIFY(names.contains(QStringLiteral("学生%1-%2").arg(s).arg(e)));
    // The leaderboard is what the stored rows rank.
    tk::ServerConnection admin(tktest::serverTarget(database));
    QStringList expected, shown;
    QList<QStringList> ranked;
    TK_VERIFY_NO_THROW(ranked = tktest::textRows(admin.exec(
                               QStringLiteral("SELECT 姓名 FROM tk.list ORDER BY 完成数量 DESC, 错题, 完成时间, ")
                               + tk::quotedName(tk::server::resultOrderColumn) + QStringLiteral(" LIMIT 10"))));
    for (const QStringList &r : std::as_const(ranked))
        expected << r[0];
    TK_VERIFY_NO_THROW(teacher.readLeaderboard([&](const tk::ResultRow &row) { shown << row.name; }));
    QCOMPARE(shown, expected);
    TK_VERIFY_NO_THROW(QCOMPARE(teacher.questionCount(subject), QStringLiteral("80")));
}

QTEST_GUILESS_MAIN(TestServerSchool)
#include "tst_serverschool.moc"
