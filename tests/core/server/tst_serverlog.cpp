// The answer log on the class server: its table in schema tk (no subject),
// a student's exercise stored only through the server's function with the
// login and the time the server records, teachers reading and clearing it,
// and every other way a student's login tries refused with its SQLSTATE and
// the log unchanged. mkbank --setup, run as the real program, makes it and
// brings an older bank up to date.

#include "practice/answerlog.h"
#include "server/serverconnection.h"
#include "server/serverlog.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "store/questionbank.h"
#include "testserver.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tk::AnswerLog;
using tk::ServerConnection;
using tk::ServerError;
using tktest::serverTarget;

namespace {

// The tests below share this database and the log in it; there is no init() to reset them, so each
// test has to leave the log as the next one expects it.
const QString database = QStringLiteral("tst_serverlog");
// Logins belong to the whole PostgreSQL server and not to one database; initTestCase() makes sure
// that they exist and have their roles.
const QString teacher = QStringLiteral("tk_test_teacher");
const QString student = QStringLiteral("tk_test_student");
const QString subject = QStringLiteral("物理");

// Without an argument this is the administrator, whom the tests use for setting up and for looking
// at the tables directly; teacher and student are passed by name.
QString bankTarget(const QString &user = QStringLiteral("tk_admin"))
{
    return serverTarget(database, user);
}

// Gives the program's own exit code, or -1 if it did not start, crashed, or ran longer than 60
// seconds. Error output is merged into out, so a failed check can show it; out is left untouched
// when the wait fails.
int runMkbank(const QStringList &args, QString *out = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(TK_MKBANK), args);
    if (!p.waitForFinished(60000))
        return -1;
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// A bank on the server as a program has it: examrun's (the student role,
// no session held between operations) or itemforge's (the login's own).
std::unique_ptr<tk::QuestionBank> serverBank(const QTemporaryDir &dir, const QString &login, bool practice)
{
    // The store is set up completely before it is moved into the bank, which owns it from then on;
    // afterwards the local pointer is null.
    auto store = std::make_unique<tk::ServerStore>(bankTarget(login),
                                                   practice ? tk::ServerLogin::Student : tk::ServerLogin::Own);
    if (practice)
        store->releaseBetweenOperations();
    return std::make_unique<tk::QuestionBank>(dir.path(), std::move(store));
}

// Two answers that differ in kind, choices and times, so that a mix-up between them shows. Their
// 61,000 and 34,000 ms add up to the 95 seconds between started and ended.
AnswerLog::Exercise anExercise(const QString &name, AnswerLog::ExerciseKind kind = AnswerLog::ExerciseKind::Practice)
{
    AnswerLog::Exercise e;
    e.subject = subject;
    e.student = name;
    e.kind = kind;
    e.started = QDateTime::fromSecsSinceEpoch(1767225600);
    e.ended = e.started.addSecs(95);
    AnswerLog::Answer a;
    a.question = QStringLiteral("2");
    // Negative and too large for 32 bits, so a key that is cut or loses its sign on the way does
    // not come back equal.
    a.textKey = -4242424242424242LL;
    a.right = QStringLiteral("B");
    a.shown = QStringLiteral("CADB");
    a.choices = { QStringLiteral("A"), QStringLiteral("B") };
    a.peekedAfter = 1;
    a.ms = 61000;
    // The list takes a copy, and the same object is then changed into the second answer. Fields
    // not set again, such as textKey, keep the value of the first.
    e.answers << a;
    a.question = QStringLiteral("3");
    a.kind = tk::QuestionKind::Multiple;
    a.right = QStringLiteral("AC");
    a.shown = QStringLiteral("BCDA");
    a.choices = { QStringLiteral("AC") };
    a.peekedAfter = -1;
    a.ms = 34000;
    e.answers << a;
    return e;
}

// The log as its rows stand, for "nothing changed".
QList<QStringList> logRows(ServerConnection &admin)
{
    // Ordered by id because SQL promises no order without it, and two readings are compared as
    // whole lists.
    return tktest::textRows(admin.exec(QStringLiteral("SELECT id, subject, student, answers, stored_by FROM ")
                                       + tk::server::table(tk::server::logTable)
                                       + QStringLiteral(" ORDER BY id")));
}

QString callStore()
{
    // The placeholders stand in the order in which storeValues() lists its values: subject, name,
    // kind, started, ended, questions, answers.
    return QStringLiteral("SELECT ") + tk::server::table(tk::server::storeExerciseFunction)
            + QStringLiteral("($1, $2, $3, $4, $5, $6, $7)");
}

// The function's values: a plausible exercise of two answers (14 bytes the
// least an answer packs into), changed by the row.
QStringList storeValues(const QString &subjectName = subject, const QString &name = QStringLiteral("张三"),
                        const QString &kind = QStringLiteral("0"), const QString &started = QStringLiteral("100"),
                        const QString &ended = QStringLiteral("160"), const QString &questions = QStringLiteral("2"),
                        int bytes = 40)
{
    // The answers are written in the hex form of bytea, two digits to a byte: 40 bytes become \x
    // and 80 zeros, enough for two answers of at least 14 bytes, that is 28. With 0 bytes just \x
    // is left, an empty value.
    return { subjectName, name, kind, started, ended, questions,
             QStringLiteral("\\x") + QString(bytes * 2, QLatin1Char('0')) };
}

} // namespace

class TestServerLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // The order of these tests matters. teacherClears() adds a second subject, 化学, and does not
    // remove it, while logIsNoSubject() expects 物理 alone and studentRefused() uses 化学 as a subject
    // that does not exist; both have to run before it.
    void studentStoresTeacherReads();
    void logIsNoSubject();
    void studentRefused_data();
    void studentRefused();
    void teacherClears();
    void setupUpgradesAnOldBank();
};

void TestServerLog::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    tktest::recreateDatabase(database);
    QString out;
    // The tables and the function come from mkbank itself, so the tests run against what that
    // program really makes. It must succeed before the subject can be created.
    QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup") }, &out), 0);
    QVERIFY2(out.contains(QStringLiteral("answer log: the table 答题记录")), qPrintable(out));
    ServerConnection admin(bankTarget());
    tktest::ensureLogin(admin, teacher, tk::server::teacherRole);
    tktest::ensureLogin(admin, student, tk::server::studentRole);
    // The subject is made with the teacher's login and not the administrator's, which also shows
    // that the role is enough for it.
    ServerConnection t(bankTarget(teacher));
    tk::server::createSubject(t, subject);
}

void TestServerLog::cleanupTestCase()
{
    tktest::dropDatabase(database);
}

void TestServerLog::studentStoresTeacherReads()
{
    QTemporaryDir dir;
    const auto pupilBank = serverBank(dir, student, true);
    AnswerLog pupilLog(*pupilBank);
    QVERIFY(pupilLog.onServer());
    // Stored as MistakeBook and not the default Practice, so that the selection by kind further
    // down has something to tell apart.
    const AnswerLog::Exercise stored = anExercise(QStringLiteral("张三"), AnswerLog::ExerciseKind::MistakeBook);
    const qint64 id = pupilLog.store(stored);
    QVERIFY(id > 0);
    // On the server nothing is written beside the programs.
    QVERIFY(!QFileInfo::exists(pupilLog.path()));

    // The teacher's itemforge reads it back as stored, with the login the
    // server recorded (not a name anyone typed).
    const auto teacherBank = serverBank(dir, teacher, false);
    AnswerLog log(*teacherBank);
    QCOMPARE(log.subjects(), QStringList{ subject });
    AnswerLog::Selection all;
    all.subject = subject;
    all.kinds = { AnswerLog::ExerciseKind::MistakeBook };
    const QList<AnswerLog::Exercise> got = log.exercises(all);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].id, id);
    QCOMPARE(got[0].student, stored.student);
    QCOMPARE(got[0].kind, stored.kind);
    QCOMPARE(got[0].started, stored.started);
    QCOMPARE(got[0].ended, stored.ended);
    // Comparing the packed form checks the answers in one go, in the form in which the log keeps
    // them.
    QCOMPARE(AnswerLog::pack(got[0].answers), AnswerLog::pack(stored.answers));
    QCOMPARE(got[0].answers[0].choices, stored.answers[0].choices);
    QByteArray storedBy;
    // The login is copied into an array of the test's own, so it no longer depends on e once the
    // callback has returned.
    log.walkPacked(all, [&](const AnswerLog::PackedExercise &e) { storedBy = e.storedBy.toByteArray(); });
    QCOMPARE(storedBy, student.toUtf8());
    // The period and the kinds select on the server as in the file.
    all.from = stored.started.addSecs(1);
    QVERIFY(log.exercises(all).isEmpty());
    all.from = {};
    all.kinds = { AnswerLog::ExerciseKind::Practice };
    QVERIFY(log.exercises(all).isEmpty());

    // What the student's own program cannot do: read the log.
    try {
        // The right to read is refused by the server, hence a ServerError with 42501; if the call
        // returned, QFAIL would end the test here.
        pupilLog.exercises(all);
        QFAIL("a student read the log");
    } catch (const ServerError &e) {
        QCOMPARE(e.sqlState(), QByteArray("42501"));
    }
    // Checks the number of exercises removed and leaves the log empty for the tests that follow.
    QCOMPARE(log.clear(subject), 1);
}

void TestServerLog::logIsNoSubject()
{
    QTemporaryDir dir;
    for (const bool practice : { true, false }) {
        const auto bank = serverBank(dir, practice ? student : teacher, practice);
        // Compared as a whole list, so neither the log nor the results table may appear beside the
        // one real subject, whether for the student's program or the teacher's.
        QCOMPARE(bank->subjects(), QStringList{ subject });
        QVERIFY(!bank->subjectExists(tk::server::logTable));
    }
    // Nor can a teacher make a subject of its name.
    ServerConnection t(bankTarget(teacher));
    QVERIFY_THROWS_EXCEPTION(tk::Error, tk::server::createSubject(t, tk::server::logTable));
}

// Two groups of rows. The first goes at the tables and the function directly and fails for want of
// a right, 42501. The second calls the function, which the student may do, with values that it has
// to refuse with 23514 and a message of its own.
void TestServerLog::studentRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<QString>("message");
    const QString log = tk::server::table(tk::server::logTable);
    const QString denied = QStringLiteral("permission denied for table 答题记录");
    const QByteArray privilege("42501");
    const QByteArray check("23514");
    const QString row = QStringLiteral(" (subject, student, kind, started, ended, questions, answers)"
                                       " VALUES ('物理', '甲', 0, 1, 2, 1, '\\x00000000000000000000000000000000')");

    QTest::newRow("insert a row") << (QStringLiteral("INSERT INTO ") + log + row) << QStringList() << privilege << denied;
    QTest::newRow("insert as another login")
            << (QStringLiteral("INSERT INTO ") + log
                + QStringLiteral(" (subject, student, kind, started, ended, questions, answers, stored_by)"
                                 " VALUES ('物理', '甲', 0, 1, 2, 1, '\\x00', 'tk_test_teacher')"))
            << QStringList() << privilege << denied;
    // The right is checked before the server asks for data, so exec() gets an error and is not
    // left waiting to send rows.
    QTest::newRow("copy rows in") << (QStringLiteral("COPY ") + log + QStringLiteral(" FROM STDIN")) << QStringList()
                                  << privilege << denied;
    QTest::newRow("read the log") << (QStringLiteral("SELECT count(*) FROM ") + log) << QStringList() << privilege
                                  << denied;
    QTest::newRow("change a row") << (QStringLiteral("UPDATE ") + log + QStringLiteral(" SET student = 'x'"))
                                  << QStringList() << privilege << denied;
    QTest::newRow("clear the log") << (QStringLiteral("DELETE FROM ") + log) << QStringList() << privilege << denied;
    // In PostgreSQL TRUNCATE is a right apart from DELETE, so refusing one says nothing about the
    // other.
    QTest::newRow("truncate the log") << (QStringLiteral("TRUNCATE ") + log) << QStringList() << privilege << denied;
    // Dropping is not a right that can be granted but belongs to the owner, hence another message
    // with the same code.
    QTest::newRow("drop the log") << (QStringLiteral("DROP TABLE ") + log) << QStringList() << privilege
                                  << QStringLiteral("must be owner of table 答题记录");
    QTest::newRow("replace the function")
            << (QStringLiteral("CREATE OR REPLACE FUNCTION ") + tk::server::table(tk::server::storeExerciseFunction)
                + QStringLiteral("(text, text, integer, bigint, bigint, integer, bytea) RETURNS bigint"
                                 " LANGUAGE sql AS 'SELECT 1::bigint'"))
            << QStringList() << privilege << QStringLiteral("permission denied for schema tk");

    // Through the function, what the practice client never stores.
    const QString noSubject = QStringLiteral("答题记录没有存入: 题库中没有这个科目");
    const QString badName = QStringLiteral("答题记录没有存入: 姓名须有 1 到 64 个字符, 前后没有空白, 不含控制字符");
    const QString badTimes = QStringLiteral("答题记录没有存入: 开始和结束时间不合理");
    const QString badAnswers = QStringLiteral("答题记录没有存入: 题数与作答内容不符");
    QTest::newRow("no such subject") << callStore() << storeValues(QStringLiteral("化学")) << check << noSubject;
    // The results table and, in the next row, the log are real tables of schema tk. The function
    // therefore cannot take the mere existence of a table as proof of a subject.
    QTest::newRow("the results as subject") << callStore() << storeValues(QStringLiteral("list")) << check << noSubject;
    QTest::newRow("the log as subject") << callStore() << storeValues(tk::server::logTable) << check << noSubject;
    // 1 << 20 is 1,048,576 characters where 64 are allowed.
    QTest::newRow("1 MB name") << callStore() << storeValues(subject, QString(1 << 20, QLatin1Char('x'))) << check
                               << badName;
    QTest::newRow("empty name") << callStore() << storeValues(subject, QString()) << check << badName;
    QTest::newRow("name with a line break") << callStore() << storeValues(subject, QStringLiteral("甲\n第一名"))
                                            << check << badName;
    QTest::newRow("unknown kind") << callStore() << storeValues(subject, QStringLiteral("甲"), QStringLiteral("7"))
                                  << check << QStringLiteral("答题记录没有存入: 练习的种类不明");
    QTest::newRow("ended before it began")
            << callStore() << storeValues(subject, QStringLiteral("甲"), QStringLiteral("0"), QStringLiteral("100"),
                                          QStringLiteral("99"))
            << check << badTimes;
    QTest::newRow("before 1970") << callStore()
                                 << storeValues(subject, QStringLiteral("甲"), QStringLiteral("0"),
                                                QStringLiteral("-5"), QStringLiteral("1"))
                                 << check << badTimes;
    // No questions and no bytes agree with each other, so this row is refused only if at least one
    // question is demanded.
    QTest::newRow("no questions") << callStore()
                                  << storeValues(subject, QStringLiteral("甲"), QStringLiteral("0"), QStringLiteral("1"),
                                                 QStringLiteral("2"), QStringLiteral("0"), 0)
                                  << check << badAnswers;
    // 30 answers need at least 30 * 14 = 420 bytes, and 40 are given. The next row tries the other
    // side, far more bytes than two answers can fill.
    QTest::newRow("fewer bytes than answers")
            << callStore()
            << storeValues(subject, QStringLiteral("甲"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("30"), 40)
            << check << badAnswers;
    QTest::newRow("a megabyte for two answers")
            << callStore()
            << storeValues(subject, QStringLiteral("甲"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                           QStringLiteral("2"), 1 << 20)
            << check << badAnswers;
}

void TestServerLog::studentRefused()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, values);
    QFETCH(QByteArray, state);
    QFETCH(QString, message);
    ServerConnection admin(bankTarget());
    QTemporaryDir dir;
    const auto pupilBank = serverBank(dir, student, true);
    // One valid exercise is stored first, so that the attempts to change, delete or truncate have
    // a row that they could harm.
    AnswerLog(*pupilBank).store(anExercise(QStringLiteral("李四")));
    const QList<QStringList> before = logRows(admin);
    QCOMPARE(before.size(), 1);
    // As the login with psql, and as the practice client takes it.
    for (const bool asClient : { false, true }) {
        // A new connection for each pass, so the role set for the second does not touch the first.
        // The refusal has to be the same with the login's own rights and with those of the student
        // role.
        ServerConnection pupil(bankTarget(student));
        if (asClient)
            pupil.setSessionRole(tk::server::studentRole);
        // Stays empty if the statement succeeds, and the comparison below then fails.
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
    QCOMPARE(logRows(admin), before);
    // The next data row again expects exactly one exercise after storing its own, so the log has
    // to be emptied here.
    admin.exec(QStringLiteral("DELETE FROM ") + tk::server::table(tk::server::logTable));
}

void TestServerLog::teacherClears()
{
    QTemporaryDir dir;
    const auto pupilBank = serverBank(dir, student, true);
    AnswerLog pupilLog(*pupilBank);
    for (const QString &name : { QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙") })
        pupilLog.store(anExercise(name));
    ServerConnection t(bankTarget(teacher));
    // The subject must exist before the exercise is stored, because the function refuses names
    // that are not subjects.
    tk::server::createSubject(t, QStringLiteral("化学"));
    AnswerLog::Exercise other = anExercise(QStringLiteral("丁"));
    other.subject = QStringLiteral("化学");
    pupilLog.store(other);

    const auto teacherBank = serverBank(dir, teacher, false);
    AnswerLog log(*teacherBank);
    // The extra parentheses keep the macro from taking the comma inside the braces as the end of
    // an argument.
    QCOMPARE(log.subjects(), (QStringList{ QStringLiteral("化学"), subject }));
    QCOMPARE(log.clear(subject), 3);
    QCOMPARE(log.subjects(), QStringList{ QStringLiteral("化学") });
    // Without a subject the whole log is cleared. Three of the four exercises went with the call
    // above, so 1 is left to count.
    QCOMPARE(log.clear(), 1);
    QVERIFY(log.subjects().isEmpty());
}

void TestServerLog::setupUpgradesAnOldBank()
{
    // A bank set up before the log was on the server: the next setup makes
    // the log and keeps every result; a setup again keeps the log's rows.
    ServerConnection admin(bankTarget());
    admin.exec(QStringLiteral("DROP TABLE ") + tk::server::table(tk::server::logTable));
    // PostgreSQL tells functions of one name apart by their argument types, so the seven types
    // must match the function's. There is no IF EXISTS: if the signature changes and this list
    // does not, the statement fails.
    admin.exec(QStringLiteral("DROP FUNCTION ") + tk::server::table(tk::server::storeExerciseFunction)
               + QStringLiteral("(text, text, integer, bigint, bigint, integer, bytea)"));
    admin.exec(QStringLiteral("INSERT INTO tk.list (\"姓名\", \"完成数量\", \"对题\", \"错题\", \"完成时间\")"
                              " VALUES ('旧的', 3, 2, 1, '00:00:09')"));
    QTemporaryDir dir;
    const auto pupilBank = serverBank(dir, student, true);
    // Confirms that the log is really gone, so that the store after the setup shows what mkbank
    // made.
    QVERIFY_THROWS_EXCEPTION(ServerError, AnswerLog(*pupilBank).store(anExercise(QStringLiteral("甲"))));

    // The first run makes the log anew and the store leaves 1 row; the second must keep that row,
    // so the count becomes 2. A setup that made the table again would give 1 both times. The same
    // pupilBank serves throughout, so a client need not be restarted after the upgrade.
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(runMkbank({ QStringLiteral("--server"), bankTarget(), QStringLiteral("--setup") }), 0);
        AnswerLog(*pupilBank).store(anExercise(QStringLiteral("甲")));
        QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM ") + tk::server::table(tk::server::logTable))
                         .text(0, 0),
                 QString::number(run + 1));
    }
    // Exactly one old result: the two setups neither lost it nor copied it a second time.
    QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM tk.list WHERE \"姓名\" = '旧的'")).text(0, 0),
             QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestServerLog)
#include "tst_serverlog.moc"
