// The mistake book on the class server: the same rules as the book file
// (both fed the same exercises), a student's book reached from any program
// folder, the changes a student's login is refused (on the table itself,
// and the book's functions given what the practice client never sends),
// each with the server's SQLSTATE and the book unchanged, the book kept out
// of the subjects, and mkbank --book-from moving a lab machine's book file
// onto the server.

#include "errors.h"
#include "nothrow.h"
#include "practice/mistakebook.h"
#include "server/serverbook.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "store/questionbank.h"
#include "testbank.h"
#include "testserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tk::MistakeBook;
using tk::ServerConnection;
using tk::ServerError;
using tktest::serverTarget;

namespace {

// All tests share this one database, made new in initTestCase and dropped in cleanupTestCase.
// serverTarget(database) without a login is how the tests connect as administrator; with teacher
// or student added, they connect with that login's rights.
const QString database = QStringLiteral("tst_serverbook");
const QString teacher = QStringLiteral("tk_test_teacher");
const QString student = QStringLiteral("tk_test_student");
const QString subject = QStringLiteral("数学");
const QString name = QStringLiteral("小明");

// Builds every text from the number alone, so the same call fills the subject's table, makes the
// exercises and gives the expected entry. question(2) has the text 题 2, the answer B and the
// options 甲2, 乙2, 丙2 and 丁2, which lets a test rebuild what an entry must hold from its
// identifier.
tk::Question question(int id)
{
    tk::Question q;
    q.id = QString::number(id);
    q.text = QStringLiteral("题 %1").arg(id);
    q.answer = QStringLiteral("B");
    q.options = { QStringLiteral("甲%1").arg(id), QStringLiteral("乙%1").arg(id),
                  QStringLiteral("丙%1").arg(id), QStringLiteral("丁%1").arg(id) };
    return q;
}

// The placeholders $1 to $7 take the values in the order valuesOf returns them. "A" to "D" are
// quoted because PostgreSQL folds unquoted names to lower case and would look for columns a to d.
QString insertQuestion(const QString &table)
{
    return QStringLiteral("INSERT INTO ") + tk::server::table(table)
            + QStringLiteral(" (标识, 题目, 标准答案, \"A\", \"B\", \"C\", \"D\") VALUES ($1, $2, $3, $4, $5, $6, $7)");
}

// Must keep the column order of insertQuestion, and needs a question with four options.
QStringList valuesOf(const tk::Question &q)
{
    return { q.id, q.text, q.answer, q.options[0], q.options[1], q.options[2], q.options[3] };
}

// The whole book as the administrator sees it, a row a line.
QString dumpBook()
{
    // Opens its own administrator connection, as the student's login may not read the table. The
    // texts and the run are in the dump, so an overwritten entry shows as well as an added or
    // removed one. The order is fixed, with identifiers compared bytewise, so two dumps of an
    // unchanged book are equal strings.
    ServerConnection admin(serverTarget(database));
    QString out;
    for (const QStringList &r : tktest::textRows(admin.exec(
                 QStringLiteral("SELECT subject, student, id, question, answer, a, b, c, d, run FROM ")
                 + tk::server::table(tk::server::bookTable)
                 + QStringLiteral(" ORDER BY subject, student, id COLLATE \"C\""))))
        out += r.join(u'|') + QLatin1Char('\n');
    return out;
}

// The runs of a student's entries, "id:run" in identifier order.
QStringList runs(MistakeBook &book, const QString &who = name)
{
    // Nothing is sorted here: the order is the one entries() returns, so comparing with a list
    // also checks that order.
    QStringList out;
    for (const MistakeBook::Entry &e : book.entries(subject, who))
        out << e.question.id + QLatin1Char(':') + QString::number(e.run);
    return out;
}

// A program folder's bank on the server as the practice client opens it.
std::unique_ptr<tk::QuestionBank> practiceBank(const QString &programDir, const QString &login = student)
{
    // The store is told ServerLogin::Student whichever login connects, so a test can pass teacher
    // and still go the practice client's way.
    return std::make_unique<tk::QuestionBank>(
            programDir, std::make_unique<tk::ServerStore>(serverTarget(database, login), tk::ServerLogin::Student));
}

int runMkbank(const QStringList &args, QString *out, QString *errors)
{
    // Runs mkbank to its end and returns its exit code. -1 stands for a program that did not
    // start, did not finish within 60 seconds or crashed, which keeps these apart from the codes 0
    // and 1 the tests expect. After a failed wait, out and errors are left as they were.
    QProcess p;
    p.start(QStringLiteral(TK_MKBANK), args);
    if (!p.waitForFinished(60000))
        return -1;
    // A line ends in CR LF on Windows, where the C runtime writes text so.
    *out = QString::fromUtf8(p.readAllStandardOutput()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    *errors = QString::fromUtf8(p.readAllStandardError()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// An exercise: question numbers, those missed negative.
using Exercise = QList<int>;

// { -1, 2 } becomes question 1 missed and question 2 answered right. Numbers start at 1, since 0
// has no negative and could not be marked as missed.
QList<tk::PracticeSession::Outcome> outcomesOf(const Exercise &exercise)
{
    QList<tk::PracticeSession::Outcome> out;
    for (const int n : exercise)
        out.append({ question(std::abs(n)), n < 0 });
    return out;
}

// Puts the five counts into one string, so a single QCOMPARE checks them all and a failure prints
// both sides in full.
QString changeText(const MistakeBook::Change &c)
{
    return QStringLiteral("+%1 ~%2 =%3 -%4 x%5").arg(c.entered).arg(c.restarted).arg(c.counted).arg(c.left).arg(c.dropped);
}

} // namespace

// Lets the exercises be a column of test data. Exercise is only an alias of QList<int>, so this is
// the same type as the QList<Exercise> the rows are written with.
Q_DECLARE_METATYPE(QList<QList<int>>)

class TestServerBook : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once before the tests, cleanupTestCase
    // once after them, and init before each test function and again before each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // A slot ending in _data is no test of its own; it fills the table whose rows the slot of the
    // same name then runs through one at a time.
    void sameRulesAsTheFile_data();
    void sameRulesAsTheFile();
    void changedQuestionLeavesThePool();
    void bookFollowsTheStudent();
    void studentRefusedOnTheTable_data();
    void studentRefusedOnTheTable();
    void operationRefused_data();
    void operationRefused();
    void bookIsNoSubject();
    void mkbankMovesALocalBook();
    void mkbankRefusesWhatIsNoBook();
};

// Prepares what the tests share: the database, the server's tables and rights, the two logins and
// one subject with questions 1 to 6. If a check fails here, Qt Test skips the tests.
void TestServerBook::initTestCase()
{
    // Comes before anything that connects, so that a run without a server ends with this message
    // and not with a connection error.
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
    ServerConnection admin(serverTarget(database));
    QStringList report;
    TK_VERIFY_NO_THROW(report = tk::server::setup(admin));
    QVERIFY2(report.join(u'\n').contains(QStringLiteral("mistake book: table 错题本")), qPrintable(report.join(u'\n')));
    TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, teacher, tk::server::teacherRole));
    TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, student, tk::server::studentRole));
    // Logins belong to the whole PostgreSQL server and outlive the database, so the student may
    // still be in the teacher's role from elsewhere. With that membership the student would have
    // the teacher's rights, and the tests of refusals would prove nothing.
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("REVOKE ") + tk::quotedName(tk::server::teacherRole)
                                  + QStringLiteral(" FROM ") + tk::quotedName(student)));
    TK_VERIFY_NO_THROW(tk::server::createSubject(admin, subject));
    // Identifiers 1 to 6 exist from here on; the tests use 99 as one that does not.
    for (int i = 1; i <= 6; ++i)
        TK_VERIFY_NO_THROW(admin.exec(insertQuestion(subject), valuesOf(question(i))));
}

void TestServerBook::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

// Empties the book only. The subject's questions stay from test to test, so a test that changes
// one has to put it back.
void TestServerBook::init()
{
    ServerConnection admin(serverTarget(database));
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("DELETE FROM ") + tk::server::table(tk::server::bookTable)));
}

// Each row gives the exercises in order and the entries expected at the end as "id:run". An entry
// starts at run 0, a right answer adds one, the second in a row takes the entry out, and a miss
// sets it back to 0.
void TestServerBook::sameRulesAsTheFile_data()
{
    QTest::addColumn<QList<QList<int>>>("exercises");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("missed enters") << QList<Exercise>{ { -1, 2, -3 } } << QStringList{ "1:0", "3:0" };
    QTest::newRow("right twice leaves") << QList<Exercise>{ { -1 }, { 1 }, { 1 } } << QStringList{};
    QTest::newRow("right once counts") << QList<Exercise>{ { -1, -2 }, { 1, 2 }, { 2 } } << QStringList{ "1:1" };
    // The run goes 0, 1, 0, 1. Without the restart at the third exercise, the fourth would be the
    // second right answer and the entry would be gone.
    QTest::newRow("missed again restarts") << QList<Exercise>{ { -1 }, { 1 }, { -1 }, { 1 } } << QStringList{ "1:1" };
    QTest::newRow("right without entry") << QList<Exercise>{ { 4, 5 } } << QStringList{};
    // After the second exercise, question 4 is at 0 and the others at 1. The third takes out 1 and
    // 3, sets 2 back to 0 and brings 4 to 1, while 5 and 6 are not asked and keep their 1.
    QTest::newRow("many") << QList<Exercise>{ { -1, -2, -3, -4, -5, -6 }, { 1, 2, 3, -4, 5, 6 }, { 1, -2, 3, 4 } }
                          << QStringList{ "2:0", "4:1", "5:1", "6:1" };
}

// The server's book and the file book take the same exercises to the same
// entries, and say the same changes.
void TestServerBook::sameRulesAsTheFile()
{
    // Records each exercise in both books and compares them after every step, because two books
    // could differ on the way and still end alike.
    QFETCH(QList<QList<int>>, exercises);
    QFETCH(QStringList, left);
    tktest::TestBank files;
    QTemporaryDir lab;
    std::unique_ptr<tk::QuestionBank> bank;
    TK_VERIFY_NO_THROW(bank = practiceBank(lab.path()));
    MistakeBook file(files.programDir());
    MistakeBook server(*bank);
    // The constructor decides where a book lives: given a bank on the server it is the server's,
    // given a program folder it is the file's. These checks make sure two different books are
    // being compared.
    QVERIFY(server.onServer());
    QVERIFY(!file.onServer());
    for (const Exercise &e : exercises) {
        QString onServer;
        TK_VERIFY_NO_THROW(onServer = changeText(server.record(subject, name, outcomesOf(e))));
        TK_VERIFY_NO_THROW(QCOMPARE(onServer, changeText(file.record(subject, name, outcomesOf(e)))));
        TK_VERIFY_NO_THROW(QCOMPARE(runs(server), runs(file)));
    }
    // The list written by hand settles what is right; the comparison above shows only that the
    // books agree, which they would also do if both were wrong.
    TK_VERIFY_NO_THROW(QCOMPARE(runs(server), left));
    // The texts as they were shown.
    QList<MistakeBook::Entry> shown;
    TK_VERIFY_NO_THROW(shown = server.entries(subject, name));
    for (const MistakeBook::Entry &e : shown)
        QCOMPARE(e.question, question(e.question.id.toInt()));
    // Working on the server must leave no data folder behind in the program folder.
    QVERIFY(!QFileInfo::exists(QDir(lab.path()).filePath(QStringLiteral("data"))));
}

// An entry keeps the question as it was when missed. Once the subject's text differs,
// questionsToPractise leaves that question out, counts it in dropped and removes its entry from
// the book: of 1, 2 and 3, with 2 changed, 1 and 3 remain.
void TestServerBook::changedQuestionLeavesThePool()
{
    QTemporaryDir lab;
    std::unique_ptr<tk::QuestionBank> bank;
    TK_VERIFY_NO_THROW(bank = practiceBank(lab.path()));
    MistakeBook book(*bank);
    TK_VERIFY_NO_THROW(book.record(subject, name, outcomesOf({ -1, -2, -3 })));
    ServerConnection admin(serverTarget(database));
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("UPDATE ") + tk::server::table(subject)
                                  + QStringLiteral(" SET 题目 = '题 2 (改)' WHERE 标识 = 2")));
    // Starts at -1, a count that cannot occur, so a call that never sets it fails the check.
    int dropped = -1;
    QStringList toPractise;
    TK_VERIFY_NO_THROW(toPractise = book.questionsToPractise(*bank, subject, name, &dropped));
    QCOMPARE(toPractise, (QStringList{ "1", "3" }));
    QCOMPARE(dropped, 1);
    TK_VERIFY_NO_THROW(QCOMPARE(runs(book), (QStringList{ "1:0", "3:0" })));
    // Puts the old text back, as init does not touch the questions and later tests share them.
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("UPDATE ") + tk::server::table(subject)
                                  + QStringLiteral(" SET 题目 = '题 2' WHERE 标识 = 2")));
}

// Two lab machines (program folders without a data folder), one student:
// the mistakes made on one are the other's to practise.
void TestServerBook::bookFollowsTheStudent()
{
    QTemporaryDir first, second;
    std::unique_ptr<tk::QuestionBank> one, two;
    TK_VERIFY_NO_THROW(one = practiceBank(first.path()));
    // The second machine connects with the teacher's login and still finds the entry: a book goes
    // by subject and student name, not by the login that wrote it.
    TK_VERIFY_NO_THROW(two = practiceBank(second.path(), teacher));
    MistakeBook there(*one);
    // Question 5 was answered right and had no entry, so only 4 enters.
    TK_VERIFY_NO_THROW(there.record(subject, name, outcomesOf({ -4, 5 })));
    MistakeBook here(*two);
    TK_VERIFY_NO_THROW(QCOMPARE(runs(here), QStringList{ "4:0" }));
    TK_VERIFY_NO_THROW(QCOMPARE(here.questionsToPractise(*two, subject, name), QStringList{ "4" }));
    TK_VERIFY_NO_THROW(here.record(subject, name, outcomesOf({ 4 })));
    // Read through the first machine's book object, which was open before the second machine
    // recorded: it has to show the server's present state, not one it remembered.
    TK_VERIFY_NO_THROW(QCOMPARE(runs(there), QStringList{ "4:1" }));
    // Another name's book is its own.
    TK_VERIFY_NO_THROW(QCOMPARE(runs(there, QStringLiteral("小红")), QStringList{}));
}

// Each row is one statement that the student's login sends directly, past the book's functions.
void TestServerBook::studentRefusedOnTheTable_data()
{
    QTest::addColumn<QString>("statement");
    const QString book = tk::server::table(tk::server::bookTable);
    QTest::newRow("read") << QStringLiteral("SELECT * FROM ") + book;
    QTest::newRow("insert") << QStringLiteral("INSERT INTO ") + book
                    + QStringLiteral(" VALUES ('数学', '小明', '9', 'q', 'A', 'a', 'b', 'c', 'd', 0)");
    QTest::newRow("update run") << QStringLiteral("UPDATE ") + book + QStringLiteral(" SET run = 5");
    QTest::newRow("delete") << QStringLiteral("DELETE FROM ") + book;
    QTest::newRow("truncate") << QStringLiteral("TRUNCATE ") + book;
    // The new body ignores its parameters: if it were accepted, removing one entry would empty the
    // whole book.
    QTest::newRow("replace a function")
            << QStringLiteral("CREATE OR REPLACE FUNCTION tk.book_removed(p_subject text, p_student text,"
                              " p_id text) RETURNS void LANGUAGE sql AS 'DELETE FROM tk.错题本'");
}

// The student's login first records two entries through MistakeBook, which must succeed, and then
// sends the statement. With rows in the table, a delete, truncate or update that went through
// would show in the second dump.
void TestServerBook::studentRefusedOnTheTable()
{
    QFETCH(QString, statement);
    QTemporaryDir lab;
    std::unique_ptr<tk::QuestionBank> bank;
    TK_VERIFY_NO_THROW(bank = practiceBank(lab.path()));
    TK_VERIFY_NO_THROW(MistakeBook(*bank).record(subject, name, outcomesOf({ -1, -2 })));
    QString before;
    TK_VERIFY_NO_THROW(before = dumpBook());
    ServerConnection pupil(serverTarget(database, student));
    try {
        pupil.exec(statement);
        QFAIL("the student's statement went through");
    } catch (const ServerError &e) {
        // 42501 is PostgreSQL's insufficient_privilege, so a statement that failed for another
        // reason, such as a syntax error, does not pass for a refusal.
        QCOMPARE(e.sqlState(), QByteArray("42501"));
    }
    TK_VERIFY_NO_THROW(QCOMPARE(dumpBook(), before));
}

// Each row spoils one of the first three arguments of tk.book_missed, subject, student or
// identifier, and names a part of the message expected for it. The question's texts are the same
// fixed letters throughout.
void TestServerBook::operationRefused_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    const QString missed = QStringLiteral("SELECT tk.book_missed($1, $2, $3, 'q', 'A', 'a', 'b', 'c', 'd')");
    const QString noSubject = QStringLiteral("题库中没有科目");
    const QString noQuestion = QStringLiteral("中没有标识为");
    const QString badName = QStringLiteral("姓名须有 1 到 64 个字符");
    QTest::newRow("no such subject") << missed << QStringList{ "物理", name, "1" } << noSubject;
    QTest::newRow("the results") << missed << QStringList{ "list", name, "1" } << noSubject;
    QTest::newRow("the template") << missed << QStringList{ "base", name, "1" } << noSubject;
    QTest::newRow("the book itself") << missed << QStringList{ tk::server::bookTable, name, "1" } << noSubject;
    QTest::newRow("no such question") << missed << QStringList{ subject, name, "99" } << noQuestion;
    // Bound as a parameter, this reaches the function as one text and must be treated as an
    // unknown identifier, never as part of a condition.
    QTest::newRow("no number") << missed << QStringList{ subject, name, "1 OR true" } << noQuestion;
    QTest::newRow("empty name") << missed << QStringList{ subject, "", "1" } << badName;
    // 65 characters, one more than the 64 the message allows.
    QTest::newRow("long name") << missed << QStringList{ subject, QString(65, u'名'), "1" } << badName;
    QTest::newRow("blank before") << missed << QStringList{ subject, " 小明", "1" } << badName;
    QTest::newRow("control character") << missed << QStringList{ subject, "小\x01明", "1" } << badName;
}

// What the practice client never sends is refused by the server, with its
// message, and the book is as it was.
void TestServerBook::operationRefused()
{
    // The entry recorded first gives the dump something to lose: a call that wrote after all would
    // add a row or replace the texts of question 1 with the fixed letters.
    QFETCH(QString, call);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    QTemporaryDir lab;
    std::unique_ptr<tk::QuestionBank> bank;
    TK_VERIFY_NO_THROW(bank = practiceBank(lab.path()));
    TK_VERIFY_NO_THROW(MistakeBook(*bank).record(subject, name, outcomesOf({ -1 })));
    QString before;
    TK_VERIFY_NO_THROW(before = dumpBook());
    ServerConnection pupil(serverTarget(database, student));
    try {
        pupil.exec(call, values);
        QFAIL("the call went through");
    } catch (const ServerError &e) {
        // 23514 is check_violation, not the 42501 of the table tests: the login may call the
        // function, and it is the values that are refused. All rows share this state, so the
        // message has to tell which rule was broken.
        QCOMPARE(e.sqlState(), QByteArray("23514"));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    TK_VERIFY_NO_THROW(QCOMPARE(dumpBook(), before));
}

// Uses the teacher's login for the list of subjects, then runs the setup a second time on a
// database in use, which must keep the rows.
void TestServerBook::bookIsNoSubject()
{
    QTemporaryDir lab;
    std::unique_ptr<tk::QuestionBank> bank;
    TK_VERIFY_NO_THROW(bank = practiceBank(lab.path(), teacher));
    tk::ServerStore store(serverTarget(database, teacher));
    TK_VERIFY_NO_THROW(QCOMPARE(store.subjects(), QStringList{ subject }));
    TK_VERIFY_NO_THROW(QVERIFY(!store.subjectExists(tk::server::bookTable)));
    // The setup again: the book's rows stay, its rights too.
    TK_VERIFY_NO_THROW(MistakeBook(*bank).record(subject, name, outcomesOf({ -3 })));
    QString before;
    TK_VERIFY_NO_THROW(before = dumpBook());
    ServerConnection admin(serverTarget(database));
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
    TK_VERIFY_NO_THROW(QCOMPARE(dumpBook(), before));
    ServerConnection pupil(serverTarget(database, student));
    // Asked after the second setup, so it also shows that running it again does not open the table
    // to students.
    QVERIFY_THROWS_EXCEPTION(ServerError, pupil.exec(QStringLiteral("SELECT * FROM tk.错题本")));
}

// The file holds three entries: 小明 has 1 at run 1 and 2 at run 0, 小红 has 3 at run 0. The server
// already has 小明's 2 and 5. So two entries move, one is kept as the server has it, and 5 is not
// touched.
void TestServerBook::mkbankMovesALocalBook()
{
    // A lab machine's book file, written by the book itself: two students.
    tktest::TestBank machine;
    MistakeBook local(machine.programDir());
    TK_VERIFY_NO_THROW(local.record(subject, name, outcomesOf({ -1, -2 })));
    TK_VERIFY_NO_THROW(local.record(subject, name, outcomesOf({ 1 })));
    TK_VERIFY_NO_THROW(local.record(subject, QStringLiteral("小红"), outcomesOf({ -3 })));
    // The bytes are kept to show later that mkbank left the file exactly as it was. It is closed
    // before mkbank runs and opened anew afterwards, so the second read starts at the beginning.
    QFile file(local.path());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // The server has one of them already, from another machine.
    QTemporaryDir lab;
    std::unique_ptr<tk::QuestionBank> bank;
    TK_VERIFY_NO_THROW(bank = practiceBank(lab.path()));
    MistakeBook server(*bank);
    TK_VERIFY_NO_THROW(server.record(subject, name, outcomesOf({ -2, -5 })));

    QString out, errors;
    const QStringList args{ QStringLiteral("--server"), serverTarget(database, teacher), QStringLiteral("--book-from"),
                            local.path() };
    QCOMPARE(runMkbank(args, &out, &errors), 0);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // The message shows the path with the platform's separators. It stands there twice, and one
    // arg() call fills both places marked %1.
    const QString file2 = QDir::toNativeSeparators(local.path());
    QCOMPARE(out, QStringLiteral("moved 2 entries of 2 students' mistake books (by subject) from %1 to the"
                                 " server's mistake book; 1 were there already and are kept as they were. %1"
                                 " is left as it was: the practice client does not read it on the server\n")
                          .arg(file2));
    // Entry 1 arrives with its run of 1, so one more right answer takes it out, just as it would
    // have on the lab machine.
    TK_VERIFY_NO_THROW(QCOMPARE(runs(server), (QStringList{ "1:1", "2:0", "5:0" })));
    TK_VERIFY_NO_THROW(QCOMPARE(runs(server, QStringLiteral("小红")), QStringList{ "3:0" }));
    QList<MistakeBook::Entry> moved;
    TK_VERIFY_NO_THROW(moved = server.entries(subject, name));
    for (const MistakeBook::Entry &e : moved)
        QCOMPARE(e.question, question(e.question.id.toInt()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    file.close();

    // Again: nothing more.
    QString before;
    TK_VERIFY_NO_THROW(before = dumpBook());
    // All three entries are on the server now, so a repeated move adds nothing and still ends with
    // 0.
    QCOMPARE(runMkbank(args, &out, &errors), 0);
    QVERIFY2(out.startsWith(QStringLiteral("moved 0 entries of 2 students' mistake books")), qPrintable(out));
    TK_VERIFY_NO_THROW(QCOMPARE(dumpBook(), before));

    // A student's login may not.
    QCOMPARE(runMkbank({ QStringLiteral("--server"), serverTarget(database, student), QStringLiteral("--book-from"),
                         local.path() },
                       &out, &errors),
             1);
    QVERIFY2(errors.contains(QStringLiteral("permission denied")), qPrintable(errors));
    TK_VERIFY_NO_THROW(QCOMPARE(dumpBook(), before));
}

// Tries a file that exists but holds no book, then a path where there is no file. Both must end
// with exit code 1, each with its own message.
void TestServerBook::mkbankRefusesWhatIsNoBook()
{
    tktest::TestBank machine; // its bank file is no book
    QString out, errors;
    QString before;
    TK_VERIFY_NO_THROW(before = dumpBook());
    QCOMPARE(runMkbank({ QStringLiteral("--server"), serverTarget(database, teacher), QStringLiteral("--book-from"),
                         machine.dbPath() },
                       &out, &errors),
             1);
    QVERIFY2(errors.contains(QStringLiteral("is no mistake book")), qPrintable(errors));
    QCOMPARE(runMkbank({ QStringLiteral("--server"), serverTarget(database, teacher), QStringLiteral("--book-from"),
                         machine.programDir() + QStringLiteral("/data/none.db") },
                       &out, &errors),
             1);
    QVERIFY2(errors.contains(QStringLiteral("no such file")), qPrintable(errors));
    // Looking for a file that is not there must not create one.
    QVERIFY(!QFileInfo::exists(machine.programDir() + QStringLiteral("/data/none.db")));
    // init has emptied the book and nothing is recorded here, so both dumps are empty and any row
    // mkbank wrote would show.
    TK_VERIFY_NO_THROW(QCOMPARE(dumpBook(), before));
}

// Supplies main() with the application object. The include below brings in the generated
// meta-object code, which a Q_OBJECT class declared in a .cpp file needs.
QTEST_MAIN(TestServerBook)
#include "tst_serverbook.moc"
