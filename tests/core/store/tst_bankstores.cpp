// The question bank's operations on both stores: the embedded file and the
// class server. Every case runs once per store where the behaviour is the
// same; what the server does differently (identifiers are whole numbers, a
// lost connection, the roles) has cases of its own.

#include "nothrow.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "settings/bankconfig.h"
#include "store/questionbank.h"
#include "store/questionkey.h"
#include "testbank.h"
#include "testserver.h"
#include "textrules.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using tktest::TestBank;

namespace {

// Scratch database of this test program. initTestCase creates it, each server case rebuilds the tk
// schema inside it, and cleanupTestCase drops it. The session queries on pg_stat_activity also
// filter by this name.
const QString database = QStringLiteral("tst_bankstores");
// A login the test server's peer authentication lets this user be.
const QString studentLogin = QStringLiteral("tk_test_student2");
// A teacher's login, and one that belongs to neither role.
const QString teacherLogin = QStringLiteral("tk_test_teacher3");
const QString strangerLogin = QStringLiteral("tk_test_stranger3");

// The store a test row runs on. AnyBank is the place that turns it into a file or a server schema;
// the test bodies only pass it along.
enum class Store { Embedded, Server };

// A question with four fixed options. Tests that compare whole stored rows spell out 一, 二, 三, 四,
// so changing the options here breaks those expectations.
tk::Question question(const QString &id, const QString &text, const QString &answer = QStringLiteral("A"))
{
    return tk::Question{ id, text, answer, { "一", "二", "三", "四" } };
}

// The arguments stand in the order of the columns of "list": name, number of questions, right,
// wrong, time. Nothing checks that right and wrong add up to size, and leaderboardOrder relies on
// that.
tk::ExerciseResult result(const QString &name, int size, int right, int wrong, const QString &time)
{
    return tk::ExerciseResult{ name, size, right, wrong, time };
}

// An empty bank ("base" and "list" only) of either store, once make() has
// made it, and a look at its tables from outside the bank under test.
class AnyBank
{
public:
    // Only notes the store. Until make() has run, the embedded store has no TestBank, and bank()
    // and rows() would dereference a null pointer.
    explicit AnyBank(Store store) : m_store(store) { }

    // Throws the server's failure.
    void make()
    {
        // The database is shared by all cases, so the schema goes with CASCADE, taking the subject
        // tables of the previous case with it, and setup() starts from nothing. Role membership
        // belongs to the whole PostgreSQL server, not to the schema: a GRANT made by one case is
        // not undone here.
        if (m_store == Store::Server) {
            tk::ServerConnection admin(tktest::serverTarget(database));
            admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS tk CASCADE"));
            tk::server::setup(admin);
        } else {
            m_file = std::make_unique<TestBank>();
        }
    }

    // A new bank on this store (nothing connected yet); on the server as the
    // given login.
    std::unique_ptr<tk::QuestionBank> bank(const QString &login = QStringLiteral("tk_admin")) const
    {
        // The login is ignored for the embedded store. The returned bank works in a folder that
        // this object owns, so a test declares its AnyBank before the bank; locals are destroyed
        // in reverse order, and the folder outlives the bank.
        if (m_store == Store::Embedded)
            return std::make_unique<tk::QuestionBank>(m_file->programDir());
        return std::make_unique<tk::QuestionBank>(
                m_dir.path(), std::make_unique<tk::ServerStore>(tktest::serverTarget(database, login)));
    }

    // Every row of a table in the order it was stored, each value as text
    // ("" for NULL). The embedded bank under test must be closed first (it
    // holds the file's lock).
    QList<QStringList> rows(const QString &table) const
    {
        // The rowid gives the order of storing without showing up among the values, because SELECT
        // * leaves it out.
        if (m_store == Store::Embedded)
            return m_file->rows(QStringLiteral("SELECT * FROM ") + tk::quoted(table)
                                + QStringLiteral(" ORDER BY rowid"));
        // A connection of its own sees only committed work, so a comparison with these rows also
        // shows that the bank under test did commit.
        tk::ServerConnection admin(tktest::serverTarget(database));
        // The results: the columns the programs read, in the order stored.
        const QString query = table == QLatin1String("list")
                ? QStringLiteral("SELECT 姓名, 完成数量, 对题, 错题, 完成时间 FROM ") + tk::server::table(table)
                        + QStringLiteral(" ORDER BY ") + tk::quotedName(tk::server::resultOrderColumn)
                : QStringLiteral("SELECT * FROM ") + tk::server::table(table) + QStringLiteral(" ORDER BY ctid");
        return tktest::textRows(admin.exec(query));
    }

private:
    Store m_store;
    // Set by make() for the embedded store only and null for the server. It owns the bank file
    // that both bank() and rows() open.
    std::unique_ptr<TestBank> m_file;
    QTemporaryDir m_dir; // the program folder of a server bank
};

// Call this before any other addColumn: the rows stream the store first, and QTest matches values
// to columns by position.
void addStoreColumn()
{
    QTest::addColumn<Store>("store");
}

// The rows of a table of cases, once per store: rows(name, store) adds the
// case's values after the store.
template<typename Rows>
void forEachStore(Rows rows)
{
    // The pairs hold store and tag, but the callback takes the tag first. The tag goes into the
    // row names, which keeps the same case distinguishable between the two stores in the test
    // output.
    for (const auto &[store, tag] : { std::pair{ Store::Embedded, "embedded" }, std::pair{ Store::Server, "server" } })
        rows(tag, store);
}

} // namespace

// Lets QTest keep a Store as test data for addColumn and QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Store)

class TestBankStores : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // QTest calls a slot ending in _data first to fill the table, then runs its namesake once for
    // each row. A slot without such a partner, like most of the server cases below, runs once.
    void subjectsInCreationOrder_data();
    void subjectsInCreationOrder();
    void hostileSubjectNames_data();
    void hostileSubjectNames();
    void valuesStayValues_data();
    void valuesStayValues();
    void questionsSavedFoundDeleted_data();
    void questionsSavedFoundDeleted();
    void leaderboardOrder_data();
    void leaderboardOrder();
    void resultsReadAndCleared_data();
    void resultsReadAndCleared();
    void importExport_data();
    void importExport();
    void questionKeys_data();
    void questionKeys();
    void failureCarriesStoreMessage_data();
    void failureCarriesStoreMessage();

    void serverLostConnectionReconnects();
    void serverStudentRights();
    void serverIdentifiersAreNumbers();
    void practiceClientHasStudentRights();
    void serverResultsKeepStoredOrder_data();
    void serverResultsKeepStoredOrder();
    void serverSetupNumbersExistingResults();
};

// Runs once before all cases. If a check fails here, QTest runs none of the test functions, so a
// missing server is reported once rather than as a failure of each case. The database has to exist
// before the admin connection to it can be opened.
void TestBankStores::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
    tk::ServerConnection admin(tktest::serverTarget(database));
    for (const QString &login : { studentLogin, teacherLogin, strangerLogin })
        TK_VERIFY_NO_THROW(tktest::ensureLogin(admin, login));
}

void TestBankStores::cleanupTestCase()
{
    // PostgreSQL by default refuses to drop a database that still has sessions. The cases keep
    // their banks and connections in local variables, so these are closed by the time this runs.
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
}

void TestBankStores::subjectsInCreationOrder_data()
{
    addStoreColumn();
    forEachStore([](const char *tag, Store s) { QTest::newRow(tag) << s; });
}

void TestBankStores::subjectsInCreationOrder()
{
    QFETCH(Store, store);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    // The bank already holds "base" and "list", yet reports no subjects: the fixed tables are left
    // out of the list.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->subjects(), QStringList()));
    // Not in any sorted order, so that only creation order passes.
    const QStringList made{ "物理", "b", "a", "Zeta", "数学" };
    for (const QString &s : made)
        TK_VERIFY_NO_THROW(qb->createSubject(s));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->subjects(), made));
    TK_VERIFY_NO_THROW(QVERIFY(qb->subjectExists("a")));
    // Unlike subjects(), subjectExists() also answers true for a fixed table.
    TK_VERIFY_NO_THROW(QVERIFY(qb->subjectExists("list")));
    // The lookup tells letter case apart on both stores: "a" was created, "A" was not. SQLite
    // itself ignores case in table names, so the embedded store cannot simply leave this to the
    // database.
    TK_VERIFY_NO_THROW(QVERIFY(!qb->subjectExists("A")));
    // A new subject has the columns of "base". For a table that does not exist, columnNames()
    // gives an empty list instead of throwing.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->columnNames("a"), qb->columnNames("base")));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->columnNames("list"), QStringList({ "姓名", "完成数量", "对题", "错题", "完成时间" })));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->columnNames("missing"), QStringList()));

    TK_VERIFY_NO_THROW(qb->deleteSubject("b"));
    // The refusal ignores letter case, in contrast to subjectExists() above: "List" and "BASE"
    // count as the fixed tables. The message quotes the name as the caller wrote it.
    for (const QString &reserved : { "base", "List", "BASE" }) {
        try {
            qb->deleteSubject(reserved);
            QFAIL("a fixed table was dropped");
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("“%1”不是科目，不能删除").arg(reserved));
        }
    }
    // Deleting "b" from the middle leaves the others in their order, and the three refused
    // deletions have removed nothing.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->subjects(), QStringList({ "物理", "a", "Zeta", "数学" })));
    TK_VERIFY_NO_THROW(QVERIFY(qb->subjectExists("base")));
}

void TestBankStores::hostileSubjectNames_data()
{
    addStoreColumn();
    QTest::addColumn<QString>("subject");
    forEachStore([](const char *tag, Store s) {
        // The quotes would end a quoted literal or a quoted identifier early if the name were
        // pasted into a statement unescaped. The names with blanks must come back unchanged,
        // neither trimmed nor collapsed; the ideographic space U+3000 counts as white space for
        // Qt's trimming too.
        const QList<QPair<const char *, QString>> names{
            { "single quote", "it's" },
            { "blanks", "  高一 物理  " },
            { "double quote", "a\"b" },
            { "semicolon", "a;b" },
            { "comment", "a--b" },
            { "injection", "x' ; drop table list; --" },
            { "quoted injection", "x\"; DROP TABLE tk.list; --" },
            { "ideographic blank", QString::fromUtf8("\u3000数学") },
        };
        for (const auto &[name, subject] : names)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(tag, name))) << s << subject;
    });
}

void TestBankStores::hostileSubjectNames()
{
    QFETCH(Store, store);
    QFETCH(QString, subject);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    // From here the name goes through each kind of statement in turn: look up, create, list, save,
    // read, search, count, delete and drop. Escaping that is missing in just one of them shows up
    // at that step.
    TK_VERIFY_NO_THROW(QVERIFY(!qb->subjectExists(subject)));
    TK_VERIFY_NO_THROW(qb->createSubject(subject));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->subjects(), QStringList{ subject }));
    TK_VERIFY_NO_THROW(QVERIFY(qb->subjectExists(subject)));

    const tk::Question stored = question("1", "题");
    TK_VERIFY_NO_THROW(qb->saveQuestion(subject, stored));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->question(subject, "1"), std::optional<tk::Question>(stored)));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->questionIds(subject).toStringList(), QStringList{ "1" }));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->findQuestions(subject, "题"), QStringList{ "1" }));
    TK_VERIFY_NO_THROW(qb->deleteQuestion(subject, "1"));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->questionCount(subject), QStringLiteral("0")));
    TK_VERIFY_NO_THROW(qb->deleteSubject(subject));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->subjects(), QStringList()));
    qb->close();
    // Reading "list" succeeds only if the table is still there, so this shows both that no
    // injected DROP ran and that no row strayed into a fixed table.
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("list").size(), 0));
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("base").size(), 0));
}

void TestBankStores::valuesStayValues_data()
{
    addStoreColumn();
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("stored"); // false: refused with a message
    forEachStore([](const char *tag, Store s) {
        // Captures the tag and store by reference, which is fine because it is called only while
        // the surrounding callback is running.
        const auto row = [&](const char *name, const QString &value, bool stored) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(tag, name))) << s << value << stored;
        };
        row("quote and drop", "'); drop table list; --", true);
        row("dollar parameter", "$1 $2", true);
        row("double quote", "\"; DROP TABLE tk.list; --", true);
        row("or 1=1", "1' or '1'='1", true);
        row("backslash", "a\\'b\\", true);
        // 10000 characters of three UTF-8 bytes each make 30000 bytes, more than one PostgreSQL
        // page of 8 kB holds.
        row("long", QString(10000, QChar(u'题')), true);
        // A byte order mark at the start is easily dropped by a decoder, so it must still be there
        // when the value is read back.
        row("byte order mark", QString(QChar(0xFEFF)) + "x", true);
        // A QString can hold a NUL, but a C string ends at it, which would silently store just
        // "a". PostgreSQL text cannot contain one at all, so both stores have to refuse the value.
        row("nul", QString("a") + QChar(0) + "'); delete from list; --", false);
        // Half of a surrogate pair has no valid UTF-8 form. Converting it would put a replacement
        // character in its place and store something other than what was given.
        row("lone surrogate", QString("a") + QChar(0xD800), false);
    });
}

void TestBankStores::valuesStayValues()
{
    QFETCH(Store, store);
    QFETCH(QString, value);
    QFETCH(bool, stored);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    TK_VERIFY_NO_THROW(qb->createSubject("s"));
    // One harmless question and one result are stored first, so that a value that deletes or
    // alters existing rows is noticed in the comparisons below.
    TK_VERIFY_NO_THROW(qb->saveQuestion("s", question("1", "keep")));
    TK_VERIFY_NO_THROW(qb->storeResult(result("old", 3, 2, 1, "00:00:09")));
    qb->close();
    QList<QStringList> questionsBefore;
    TK_VERIFY_NO_THROW(questionsBefore = any.rows("s"));
    QList<QStringList> resultsBefore;
    TK_VERIFY_NO_THROW(resultsBefore = any.rows("list"));

    // A refused value is expected to throw in storeResult() already. Had the result gone in and
    // only saveQuestion() thrown, the comparison of "list" with resultsBefore below would fail.
    bool refused = false;
    try {
        qb->storeResult(result(value, 1, 1, 0, value));
        qb->saveQuestion("s", tk::Question{ "2", value, value, { value, value, value, value } });
        QCOMPARE(qb->findQuestions("s", value), QStringList{ "2" });
    } catch (const tk::Error &e) {
        refused = true;
        QVERIFY(!e.message().isEmpty());
    }
    QCOMPARE(refused, !stored);
    qb->close();
    // A refusal must leave both tables exactly as they were, with no partly stored row.
    if (!stored) {
        TK_VERIFY_NO_THROW(QCOMPARE(any.rows("s"), questionsBefore));
        TK_VERIFY_NO_THROW(QCOMPARE(any.rows("list"), resultsBefore));
        return;
    }
    const QList<QStringList> resultsAfter = resultsBefore + QList<QStringList>{ { value, "1", "1", "0", value } };
    const QList<QStringList> questionsAfter =
            questionsBefore + QList<QStringList>{ { "2", value, value, value, value, value, value } };
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("list"), resultsAfter));
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("s"), questionsAfter));
    // The bank was closed above for rows(), and this call opens it again: close() does not end the
    // use of a QuestionBank.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->question("s", "2")->text, value));
}

void TestBankStores::questionsSavedFoundDeleted_data()
{
    addStoreColumn();
    forEachStore([](const char *tag, Store s) { QTest::newRow(tag) << s; });
}

void TestBankStores::questionsSavedFoundDeleted()
{
    QFETCH(Store, store);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    TK_VERIFY_NO_THROW(qb->createSubject("s"));
    // A subject without questions has 0 as its largest identifier, not an error.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->largestQuestionId("s"), 0));
    // Chosen so that number and text order differ: compared as texts, "9" would be the largest,
    // and as numbers it is 100. questionIds() keeps the order of saving, while
    // questionIdsInTextOrder() puts "100" between "10" and "12".
    for (const QString &id : { "9", "10", "12", "100" })
        TK_VERIFY_NO_THROW(qb->saveQuestion("s", question(id, "题" + id)));
    // Compared as numbers, listed as texts.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->largestQuestionId("s"), 100));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->questionIds("s").toStringList(), QStringList({ "9", "10", "12", "100" })));
    QStringList ids;
    TK_VERIFY_NO_THROW(qb->questionIdsInTextOrder("s", ids));
    QCOMPARE(ids, QStringList({ "10", "100", "12", "9" }));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->questionCount("s"), QStringLiteral("4")));

    // A save replaces every row of its identifier, and only those.
    TK_VERIFY_NO_THROW(qb->saveQuestion("s", tk::Question{ "10", "新题", "B", { "甲", "乙", "丙", "丁" } }));
    // Still four: saving an existing identifier replaces its question instead of adding a second
    // one.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->questionCount("s"), QStringLiteral("4")));
    TK_VERIFY_NO_THROW(QCOMPARE(*qb->question("s", "10"),
            (tk::Question{ "10", "新题", "B", { "甲", "乙", "丙", "丁" } })));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->question("s", "12")->text, QStringLiteral("题12")));
    TK_VERIFY_NO_THROW(QVERIFY(!qb->question("s", "11")));
    // On the server the identifier column is a number, yet looking up "abc" or an empty identifier
    // answers "no such question" on both stores. Only saving such an identifier fails there, as
    // serverIdentifiersAreNumbers shows.
    TK_VERIFY_NO_THROW(QVERIFY(!qb->question("s", "abc")));
    TK_VERIFY_NO_THROW(QVERIFY(!qb->question("s", "")));

    // Letter case is ignored; the answer letter is not searched.
    TK_VERIFY_NO_THROW(qb->saveQuestion("s", tk::Question{ "7", "Newton's LAW", "C", { "x", "y", "z", "w" } }));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->findQuestions("s", "newton"), QStringList{ "7" }));
    // 丙 occurs only as the third option of question 10, so the options are searched as well as the
    // text.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->findQuestions("s", "丙"), QStringList{ "10" }));
    // Question 7 has the answer C and no c in its text or options, so an empty result proves that
    // the answer is left out. An empty search text also finds nothing, although every text
    // contains it.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->findQuestions("s", "C"), QStringList()));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->findQuestions("s", ""), QStringList()));

    TK_VERIFY_NO_THROW(qb->deleteQuestion("s", "10"));
    TK_VERIFY_NO_THROW(qb->deleteQuestion("s", "abc")); // names no question: nothing goes
    // Question 7 was saved last and so stands last, although its number is the smallest. That
    // makes it row 3, counted from 0, in the check of the table below.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->questionIds("s").toStringList(), QStringList({ "9", "12", "100", "7" })));
    qb->close();
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("s").at(3),
            QStringList({ "7", "Newton's LAW", "C", "x", "y", "z", "w" })));
}

void TestBankStores::leaderboardOrder_data()
{
    addStoreColumn();
    QTest::addColumn<QList<QStringList>>("results"); // name, size, wrong, time
    QTest::addColumn<QStringList>("shown");           // names, in rank order
    forEachStore([](const char *tag, Store s) {
        // At most nine: fewest wrong first, then the shortest time; equal
        // rows in the order they were stored.
        QTest::newRow(qPrintable(QStringLiteral("%1 few").arg(tag)))
                << s
                << QList<QStringList>{ { "a", "30", "5", "00:02:00" }, { "b", "100", "5", "00:01:00" },
                                       { "c", "10", "0", "00:09:00" }, { "d", "30", "5", "00:01:00" } }
                << QStringList{ "c", "b", "d", "a" };
        // Ten or more: the most questions first (as numbers: 100 above 30),
        // then fewest wrong (9 above 10), then the time; ten shown.
        QList<QStringList> many{ { "n30/10", "30", "10", "00:00:01" },
                                 { "n100/10", "100", "10", "00:00:01" },
                                 { "n30/9", "30", "9", "00:00:01" } };
        QStringList shown{ "n100/10", "n30/9", "n30/10" };
        for (int i = 0; i < 9; ++i) {
            // Nine fillers of size 1 rank below the three real rows. Their times run from 00:00:60
            // for pad0 down to 00:00:52 for pad8, so the highest index is the fastest.
            many << QStringList{ QStringLiteral("pad%1").arg(i), "1", "50", QStringLiteral("00:00:%1").arg(60 - i) };
        }
        // Twelve results, ten places: after the three real rows come pad8 down to pad2, and the
        // slowest two, pad1 and pad0, drop out.
        for (int i = 8; i >= 2; --i)
            shown << QStringLiteral("pad%1").arg(i);
        QTest::newRow(qPrintable(QStringLiteral("%1 many").arg(tag))) << s << many << shown;
        // The switch: nine results are ranked by mistakes, ten by size. The
        // more questions an exercise had, the more mistakes, so that the two
        // orders are each other's reverse.
        QList<QStringList> nine;
        QStringList fewestWrongFirst;
        // n1 has 10 questions and 1 mistake, n9 has 90 questions and 9 mistakes. Ranked by
        // mistakes, n1 leads; ranked by size, n9 would.
        for (int i = 1; i <= 9; ++i) {
            nine << QStringList{ QStringLiteral("n%1").arg(i), QString::number(10 * i), QString::number(i),
                                 QStringLiteral("00:00:0%1").arg(i) };
            fewestWrongFirst << QStringLiteral("n%1").arg(i);
        }
        QTest::newRow(qPrintable(QStringLiteral("%1 nine").arg(tag))) << s << nine << fewestWrongFirst;
        QList<QStringList> ten = nine;
        // One more row brings the count to ten and turns the ranking round: n10 with 100 questions
        // now leads despite its 10 mistakes, and n1 comes last.
        ten << QStringList{ "n10", "100", "10", "00:00:10" };
        QStringList mostQuestionsFirst{ "n10" };
        for (int i = 9; i >= 1; --i)
            mostQuestionsFirst << QStringLiteral("n%1").arg(i);
        QTest::newRow(qPrintable(QStringLiteral("%1 ten").arg(tag))) << s << ten << mostQuestionsFirst;
    });
}

void TestBankStores::leaderboardOrder()
{
    QFETCH(Store, store);
    QFETCH(QList<QStringList>, results);
    QFETCH(QStringList, shown);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    for (const QStringList &r : results)
        TK_VERIFY_NO_THROW(qb->storeResult(result(r[0], r[1].toInt(), 0, r[2].toInt(), r[3])));
    QStringList names;
    QList<tk::ResultRow> rows;
    // The callback gets one row at a time, in rank order. The row's fields are texts, so they
    // compare directly with the strings of the test data.
    TK_VERIFY_NO_THROW(qb->readLeaderboard([&](const tk::ResultRow &row) {
                           names << row.name;
                           rows << row;
                       }));
    QCOMPARE(names, shown);
    // Finds the input of the top-ranked row. The names within one case are unique, and shown[0] is
    // one of them, so the search cannot run off the end. The QCOMPARE before it has already
    // returned if no rows came.
    const QStringList &first = *std::find_if(results.cbegin(), results.cend(),
                                             [&](const QStringList &r) { return r[0] == shown[0]; });
    QCOMPARE(rows[0].size, first[1]);
    QCOMPARE(rows[0].wrong, first[2]);
    QCOMPARE(rows[0].time, first[3]);
    QCOMPARE(rows[0].right, QStringLiteral("0"));
}

void TestBankStores::resultsReadAndCleared_data()
{
    addStoreColumn();
    forEachStore([](const char *tag, Store s) { QTest::newRow(tag) << s; });
}

void TestBankStores::resultsReadAndCleared()
{
    QFETCH(Store, store);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    TK_VERIFY_NO_THROW(qb->storeResult(result("张三", 30, 28, 2, "00:05:00")));
    TK_VERIFY_NO_THROW(qb->storeResult(result("李四", 10, 10, 0, "00:01:00")));
    TK_VERIFY_NO_THROW(qb->storeResult(result("张三", 20, 19, 1, "00:05:00")));
    QStringList names;
    // 张三 has two results but is listed once. The names are sorted because their order is not what
    // this case checks; by code unit 张 comes before 李.
    TK_VERIFY_NO_THROW(names = qb->studentNames());
    names.sort();
    QCOMPARE(names, QStringList({ "张三", "李四" }));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->resultCount(), 3));

    tk::StoredResults read;
    TK_VERIFY_NO_THROW(qb->readResults(read));
    QCOMPARE(read.size(), 3);
    // Rows are addressed by position in the order of storing, counted from 0: row 2 is the second
    // result of 张三, with 19 right and 1 wrong.
    QCOMPARE(read.name(2), QStringLiteral("张三"));
    QCOMPARE(read.time(1), QStringLiteral("00:01:00"));
    QCOMPARE(read.count(0, tk::StoredResults::Size), 30);
    QCOMPARE(read.count(2, tk::StoredResults::Right), 19);
    QCOMPARE(read.count(2, tk::StoredResults::Wrong), 1);
    QVERIFY(read.isNumber(1, tk::StoredResults::Wrong));

    // Returns how many results were removed, so a second call on the empty table gives 0.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->clearResults(), 3));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->resultCount(), 0));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->clearResults(), 0));
    // The same object is read into again: the three old rows are replaced, not added to.
    TK_VERIFY_NO_THROW(qb->readResults(read));
    QCOMPARE(read.size(), 0);
}

void TestBankStores::importExport_data()
{
    addStoreColumn();
    forEachStore([](const char *tag, Store s) { QTest::newRow(tag) << s; });
}

void TestBankStores::importExport()
{
    QFETCH(Store, store);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    TK_VERIFY_NO_THROW(qb->createSubject("s"));
    // The second line contains the separator of the export format inside a value. The third has an
    // empty option and one that is a single blank, and the two must stay different.
    const QList<QStringList> lines{ { "1", "题一", "A", "a", "b", "c", "d" },
                                    { "2", "有|竖线", "B", "甲", "乙", "丙", "丁" },
                                    { "3", "'); drop table list; --", "C", "", " ", "x", "y" } };
    for (const QStringList &line : lines) {
        // importQuestion() gets a bare pointer without a length, so the caller has to supply all
        // seven fields in column order. The views borrow from the line's strings, which must live
        // until the call returns.
        const std::vector<QStringView> values(line.cbegin(), line.cend());
        // An empty optional means the line went in; otherwise it holds the reason.
        TK_VERIFY_NO_THROW(QVERIFY(!qb->importQuestion("s", values.data())));
    }
    // A line that cannot go in says why, and the next line still goes in.
    const QStringList bad{ "4", "题", "A", "a", "b", "c", "d" };
    const std::vector<QStringView> badValues(bad.cbegin(), bad.cend());
    std::optional<QString> refused;
    // A subject that does not exist is reported through the return value, not thrown, so that an
    // import can go on with its next line.
    TK_VERIFY_NO_THROW(refused = qb->importQuestion("missing", badValues.data()));
    QVERIFY(refused && !refused->isEmpty());
    const QStringList after{ "4", "拒绝之后", "D", "a", "b", "c", "d" };
    const std::vector<QStringView> afterValues(after.cbegin(), after.cend());
    std::optional<QString> next;
    // In PostgreSQL a failed statement blocks the rest of its transaction until a rollback. That
    // this line goes in shows that the failure before it left nothing blocked.
    TK_VERIFY_NO_THROW(next = qb->importQuestion("s", afterValues.data()));
    QVERIFY2(!next, qPrintable(next.value_or(QString())));
    qb->close();
    const QList<QStringList> stored = lines + QList<QStringList>{ after };
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("s"), stored));

    tk::exchange::Encoder out;
    QStringList unfaithful;
    QList<int> steps;
    int written = 0;
    // The callback receives the number of rows written so far, and its result decides whether the
    // walk goes on.
    TK_VERIFY_NO_THROW(written = qb->writeExportRows("s", out, unfaithful, [&](int n) {
                 steps << n;
                 return true;
             }));
    QCOMPARE(written, 4);
    QCOMPARE(steps, QList<int>({ 1, 2, 3, 4 }));
    // Joined with "|", question 2 has eight fields instead of seven and could not be split back
    // correctly. It is still written, which is why four rows are counted, but its identifier is
    // reported.
    QCOMPARE(unfaithful, QStringList{ "2" });
    QStringList expected;
    for (const QStringList &line : stored)
        expected << line.join(u'|');
    QCOMPARE(out.finish(), tk::exchange::encode(expected));
    // A walk stopped after the first row.
    tk::exchange::Encoder first;
    // The callback is asked after a row is written, so stopping at once still leaves one row in
    // the output and returns 1.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->writeExportRows("s", first, unfaithful, [](int) { return false; }), 1));
}

void TestBankStores::questionKeys_data()
{
    addStoreColumn();
    forEachStore([](const char *tag, Store s) { QTest::newRow(tag) << s; });
}

void TestBankStores::questionKeys()
{
    QFETCH(Store, store);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    TK_VERIFY_NO_THROW(qb->createSubject("s"));
    // The empty option in question 5 checks that an empty text has its own part in the key and is
    // not skipped.
    const QList<tk::Question> questions{ tk::Question{ "5", "五", "A", { "a", "", "c", "d" } },
                                         tk::Question{ "6", "六", "B", { "甲", "乙", "丙", "丁" } },
                                         tk::Question{ "7", "七", "C", { "1", "2", "3", "4" } } };
    for (const tk::Question &q : questions)
        TK_VERIFY_NO_THROW(qb->saveQuestion("s", q));
    QList<qint64> asked, visited;
    QList<QByteArray> keys;
    // The first callback sees each identifier and decides whether the question's key is wanted;
    // the second gets the key of those accepted. Here 6 is turned down, so it is asked about but
    // not visited.
    TK_VERIFY_NO_THROW(qb->walkQuestionKeys(
            "s",
            [&](const tk::QuestionBank::RowId &id) {
                                   asked << id.number.value_or(-1);
                                   // An identifier that is not a number is turned down as well,
                                   // which is what makes dereferencing id.number in the second
                                   // callback valid.
                                   return id.number && *id.number != 6;
            },
            [&](const tk::QuestionBank::RowId &id, const QByteArray &key) {
                                   visited << *id.number;
                                   keys << key;
                                   return true;
            }));
    QCOMPARE(asked, QList<qint64>({ 5, 6, 7 }));
    QCOMPARE(visited, QList<qint64>({ 5, 7 }));
    for (int i = 0; i < 2; ++i) {
        // Two keys came for three questions: keys[0] belongs to question 5 at index 0, keys[1] to
        // question 7 at index 2.
        const tk::Question &q = questions[i == 0 ? 0 : 2];
        QByteArray expected;
        // The key is built from the text, the answer and the four options, in this order. The
        // identifier is not part of it, so equal questions under different numbers have equal
        // keys.
        for (const QString &t : { q.text, q.answer, q.options[0], q.options[1], q.options[2], q.options[3] })
            tk::appendTextKey(expected, t.toUtf8());
        QCOMPARE(keys[i], expected);
    }
}

void TestBankStores::failureCarriesStoreMessage_data()
{
    addStoreColumn();
    QTest::addColumn<QString>("message");
    QTest::newRow("embedded") << Store::Embedded << QStringLiteral("no such table: x");
    QTest::newRow("server") << Store::Server << QStringLiteral("relation \"tk.x\" does not exist");
}

void TestBankStores::failureCarriesStoreMessage()
{
    QFETCH(Store, store);
    QFETCH(QString, message);
    AnyBank any(store);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    // Four operations, reading, writing and counting, all on a subject that was never created.
    // Each must pass on the database's own words, whichever statement it fails in.
    for (const auto &operation : QList<std::function<void()>>{
                 [&] { qb->questionIds("x"); }, [&] { qb->question("x", "1"); },
                 [&] { qb->saveQuestion("x", question("1", "q")); }, [&] { qb->questionCount("x"); } }) {
        try {
            operation();
            QFAIL("an operation on a missing subject succeeded");
        } catch (const tk::Error &e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
    }
    // An ordinary statement error leaves the connection open, unlike the lost connection in
    // serverLostConnectionReconnects.
    QVERIFY(qb->isOpen());
}

void TestBankStores::serverLostConnectionReconnects()
{
    AnyBank any(Store::Server);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    TK_VERIFY_NO_THROW(qb->createSubject("s"));
    QVERIFY(qb->isOpen());
    tk::ServerConnection admin(tktest::serverTarget(database));
    tk::ServerRows ended;
    // Ends every session on the test database except the one running this statement. Exactly one
    // is expected, the bank's, which also shows that a bank keeps a single session.
    TK_VERIFY_NO_THROW(ended = admin.exec(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                           " WHERE datname = $1 AND pid <> pg_backend_pid()"),
            { database }));
    QCOMPARE(ended.rowCount(), 1);
    // The bank learns of the loss only when it next uses the session. That statement fails and is
    // not repeated behind the caller's back; the bank then counts as closed, and the following
    // statement connects anew.
    try {
        qb->subjects();
        QFAIL("a statement on an ended session succeeded");
    } catch (const tk::ServerError &e) {
        QVERIFY(e.connectionLost());
        // The fragment fits both "terminating" and "terminated".
        QVERIFY2(e.message().contains("terminat"), qPrintable(e.message()));
    } catch (const tk::Error &e) {
        QFAIL(qPrintable(QStringLiteral("not the server's refusal: ") + e.message()));
    }
    QVERIFY(!qb->isOpen());
    // The next statement connects again.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->subjects(), QStringList{ "s" }));
    QVERIFY(qb->isOpen());
}

void TestBankStores::serverStudentRights()
{
    AnyBank any(Store::Server);
    TK_VERIFY_NO_THROW(any.make());
    {
        // This bank runs as the default login, tk_admin. The block ends its session before the
        // student's work begins.
        auto teacher = any.bank();
        TK_VERIFY_NO_THROW(teacher->createSubject("s"));
        TK_VERIFY_NO_THROW(teacher->saveQuestion("s", question("1", "题")));
    }
    tk::ServerConnection admin(tktest::serverTarget(database));
    // Role names are identifiers and cannot be passed as statement parameters, hence the quoting.
    // The grant comes before the student's bank is made, so that its session has the rights from
    // the start.
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("GRANT ") + tk::quotedName(tk::server::studentRole) + QStringLiteral(" TO ")
                                  + tk::quotedName(studentLogin)));
    auto student = any.bank(studentLogin);
    TK_VERIFY_NO_THROW(QCOMPARE(student->subjects(), QStringList{ "s" }));
    TK_VERIFY_NO_THROW(QCOMPARE(student->question("s", "1")->text, QStringLiteral("题")));
    TK_VERIFY_NO_THROW(student->storeResult(result("学生", 1, 1, 0, "00:00:01")));
    TK_VERIFY_NO_THROW(QCOMPARE(student->resultCount(), 1));

    // Changes a student must not make. Reading the questions and adding a result, just above, are
    // what the role does allow.
    const QList<QPair<const char *, std::function<void()>>> refused{
        { "save", [&] { student->saveQuestion("s", question("1", "改")); } },
        { "delete question", [&] { student->deleteQuestion("s", "1"); } },
        { "create subject", [&] { student->createSubject("t"); } },
        { "drop subject", [&] { student->deleteSubject("s"); } },
        { "clear results", [&] { student->clearResults(); } },
    };
    for (const auto &[what, operation] : refused) {
        try {
            operation();
            QFAIL(qPrintable(QStringLiteral("a student could %1").arg(what)));
        } catch (const tk::Error &e) {
            // PostgreSQL words the refusal in two ways: "permission denied" for a missing
            // privilege, and "must be owner" where only the owner may act, as for dropping a
            // table.
            QVERIFY2(e.message().contains("permission denied") || e.message().contains("must be"),
                     qPrintable(QStringLiteral("%1: %2").arg(what, e.message())));
        }
    }
    // Saving replaces rows, so a removal that went through before a refused insert would leave the
    // question missing. The unchanged row rules that out, and the next lines show the student's
    // bank still working after five refusals.
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("s"), QList<QStringList>({ { "1", "题", "A", "一", "二", "三", "四" } })));
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("list").size(), 1));
    TK_VERIFY_NO_THROW(QCOMPARE(student->subjects(), QStringList{ "s" }));
}

void TestBankStores::serverIdentifiersAreNumbers()
{
    AnyBank any(Store::Server);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    TK_VERIFY_NO_THROW(qb->createSubject("s"));
    // The identifier column is a bigint, so "007" is stored as 7 and the zeros are gone when it is
    // read back. Blanks around the number make no difference to the lookup either.
    TK_VERIFY_NO_THROW(qb->saveQuestion("s", question("007", "q")));
    // The server takes the number: the same question as 7.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->question("s", "7")->id, QStringLiteral("7")));
    TK_VERIFY_NO_THROW(QCOMPARE(qb->question("s", " 7 ")->id, QStringLiteral("7")));
    try {
        qb->saveQuestion("s", question("abc", "q"));
        QFAIL("a text identifier was stored");
    } catch (const tk::Error &e) {
        // The failure names the column's type. The table keeps its single row, the one saved as
        // "007".
        QVERIFY2(e.message().contains("bigint"), qPrintable(e.message()));
    }
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("s").size(), 1));
}

// The practice client opens the bank config.ini names through the server's
// module, taking the student role: a teacher's login there has a student's
// rights, on every session it makes (it ends each after its operation); a
// login that is no member of the role cannot open it at all.
void TestBankStores::practiceClientHasStudentRights()
{
    AnyBank any(Store::Server);
    TK_VERIFY_NO_THROW(any.make());
    tk::ServerConnection admin(tktest::serverTarget(database));
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("GRANT ") + tk::quotedName(tk::server::teacherRole) + QStringLiteral(" TO ")
                                  + tk::quotedName(teacherLogin)));
    QTemporaryDir programDir;
    // Rewrites config.ini to name another login. programBank() is given the folder, not the login,
    // so this has to come before the programBank() call that should use it.
    const auto useLogin = [&](const QString &login) {
        tktest::writeFile(QDir(programDir.path()).filePath("config.ini"),
                          "[base]\nnum=10\n[server]\nconnection=" + tktest::serverTarget(database, login).toUtf8()
                                  + "\n");
    };
    // True only for SQLSTATE 42501, insufficient privilege. Success and any other failure both
    // give false, so that a dropped connection, say, does not pass for a refusal.
    const auto refusedPrivilege = [](const std::function<void()> &operation) {
        try {
            operation();
        } catch (const tk::ServerError &e) {
            return e.sqlState() == "42501";
        } catch (const tk::Error &) {
        }
        return false;
    };

    useLogin(teacherLogin);
    std::unique_ptr<tk::QuestionBank> editor;
    // Opened with the login's own rights, the teacher can create a subject and save. The practice
    // bank below uses the same login and the same file; only the ServerLogin argument differs, so
    // the refusals come from the role taken.
    TK_VERIFY_NO_THROW(editor = tk::programBank(programDir.path(), tk::ServerLogin::Own));
    TK_VERIFY_NO_THROW(editor->createSubject("s"));
    TK_VERIFY_NO_THROW(editor->saveQuestion("s", question("1", "题")));

    std::unique_ptr<tk::QuestionBank> practice;
    TK_VERIFY_NO_THROW(practice = tk::programBank(programDir.path(), tk::ServerLogin::Student));
    TK_VERIFY_NO_THROW(QCOMPARE(practice->question("s", "1")->text, QStringLiteral("题")));
    TK_VERIFY_NO_THROW(practice->storeResult(result("学生", 1, 1, 0, "00:00:01")));
    QVERIFY(refusedPrivilege([&] { practice->saveQuestion("s", question("1", "改")); }));
    // Between its operations the practice client holds no session (the
    // editor's is the login's only one), and each new one takes the role.
    const QString sessions = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = $1 AND usename = $2");
    // (A session's process ends a moment after the program closed it.)
    QTRY_COMPARE(admin.exec(sessions, { database, teacherLogin }).text(0, 0), QStringLiteral("1"));
    // This operation needs a new session, and the count after it falls back to one. The refusals
    // that follow show that a later session has no more rights than the first.
    QCOMPARE(practice->subjects(), QStringList{ "s" });
    QTRY_COMPARE(admin.exec(sessions, { database, teacherLogin }).text(0, 0), QStringLiteral("1"));
    QVERIFY(refusedPrivilege([&] { practice->clearResults(); }));
    QVERIFY(refusedPrivilege([&] { practice->deleteQuestion("s", "1"); }));
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("s"), QList<QStringList>({ { "1", "题", "A", "一", "二", "三", "四" } })));
    TK_VERIFY_NO_THROW(QCOMPARE(any.rows("list").size(), 1));

    useLogin(strangerLogin);
    std::unique_ptr<tk::QuestionBank> stranger;
    // Making the bank does not throw yet, because nothing is connected. The refusal comes from
    // open(), where the student role is to be taken.
    TK_VERIFY_NO_THROW(stranger = tk::programBank(programDir.path(), tk::ServerLogin::Student));
    try {
        stranger->open();
        QFAIL("a login of neither role took the student role");
    } catch (const tk::ServerError &e) {
        QVERIFY2(e.message().contains("permission denied to set role"), qPrintable(e.message()));
    } catch (const tk::Error &e) {
        QFAIL(qPrintable(QStringLiteral("not the server's refusal: ") + e.message()));
    }
    // When the role cannot be taken the bank stays closed, rather than going on with the login's
    // own rights.
    QVERIFY(!stranger->isOpen());
}

void TestBankStores::serverResultsKeepStoredOrder_data()
{
    // Statements that move the first result's row on disk, run by a teacher
    // (or the administrator) between the students' stores.
    QTest::addColumn<QStringList>("moves");
    // PostgreSQL writes a new version of the row for each UPDATE, even when the value stays the
    // same, so the row of "a" gets another place on disk.
    const QString update = QStringLiteral("UPDATE tk.list SET 对题 = 对题 WHERE 姓名 = 'a'");
    QTest::newRow("teacher updates another column") << QStringList{ "SET ROLE tk_teacher", update };
    // VACUUM FULL rewrites the table without the dead versions, so the places on disk are given
    // out afresh after the update.
    QTest::newRow("update then vacuum full") << QStringList{ update, "VACUUM FULL tk.list" };
    // CLUSTER rewrites the table in the order of the index. With the names descending, the rows
    // lie on disk as c, b, a.
    QTest::newRow("clustered on the name")
            << QStringList{ "CREATE INDEX list_by_name ON tk.list (姓名 DESC)", "CLUSTER tk.list USING list_by_name" };
}

void TestBankStores::serverResultsKeepStoredOrder()
{
    QFETCH(QStringList, moves);
    AnyBank any(Store::Server);
    TK_VERIFY_NO_THROW(any.make());
    auto qb = any.bank();
    // Equal in every ordered column: only the stored order tells them apart.
    for (const QString &name : { "a", "b", "c" })
        TK_VERIFY_NO_THROW(qb->storeResult(result(name, 5, 4, 1, "00:01:00")));
    {
        // The block closes this connection, and with it ends the SET ROLE of the first case. The
        // statements are sent one by one, because VACUUM cannot run inside a transaction block.
        tk::ServerConnection admin(tktest::serverTarget(database));
        for (const QString &statement : moves)
            TK_VERIFY_NO_THROW(admin.exec(statement));
        // The row did move: the disk order is no longer the stored order.
        tk::ServerRows disk;
        TK_VERIFY_NO_THROW(disk = admin.exec(QStringLiteral("SELECT 姓名 FROM tk.list ORDER BY ctid")));
        QStringList onDisk;
        for (int i = 0; i < disk.rowCount(); ++i)
            onDisk << disk.text(i, 0);
        // Guards the test itself: if the rows still lay as a, b, c, ordering by place on disk
        // would pass the checks below as well.
        QVERIFY2(onDisk != QStringList({ "a", "b", "c" }), qPrintable(onDisk.join(',')));
    }
    // Stored after the move, "d" may land in any free place on disk, but must still come last
    // among the four.
    TK_VERIFY_NO_THROW(qb->storeResult(result("d", 5, 4, 1, "00:01:00")));
    const QStringList stored{ "a", "b", "c", "d" };

    QStringList shown;
    TK_VERIFY_NO_THROW(qb->readLeaderboard([&](const tk::ResultRow &row) { shown << row.name; }));
    QCOMPARE(shown, stored);
    // Ten or more: the other order, the same tie-break.
    for (int i = 0; i < 6; ++i)
        TK_VERIFY_NO_THROW(qb->storeResult(result(QStringLiteral("e%1").arg(i), 5, 4, 1, "00:01:00")));
    // The callback appends, so the names of the first reading have to go. There are now 4 + 6 = 10
    // results, enough for the ranking by size, and as all are equal the first four stay a, b, c,
    // d.
    shown.clear();
    TK_VERIFY_NO_THROW(qb->readLeaderboard([&](const tk::ResultRow &row) { shown << row.name; }));
    QCOMPARE(shown.mid(0, 4), stored);

    tk::StoredResults read;
    TK_VERIFY_NO_THROW(qb->readResults(read));
    QStringList names;
    for (qsizetype i = 0; i < 4; ++i)
        names << read.name(i);
    QCOMPARE(names, stored);
    // The column with the stored number is kept out of columnNames(), so callers see the same five
    // columns as in the embedded store.
    TK_VERIFY_NO_THROW(QCOMPARE(qb->columnNames("list"), QStringList({ "姓名", "完成数量", "对题", "错题", "完成时间" })));
}

void TestBankStores::serverSetupNumbersExistingResults()
{
    AnyBank any(Store::Server);
    TK_VERIFY_NO_THROW(any.make());
    tk::ServerConnection admin(tktest::serverTarget(database));
    // A bank made before results were numbered: "list" without the column.
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("ALTER TABLE tk.list DROP COLUMN ") + tk::quotedName(tk::server::resultOrderColumn)));
    // The five values are given without column names, which fits only because the number column
    // has just been dropped.
    for (const QString &name : { "old1", "old2", "old3" })
        TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("INSERT INTO tk.list VALUES ($1, 5, 4, 1, '00:01:00')"),
                { name }));
    // setup() also works on a bank that already has its tables: it adds the missing column and
    // keeps the rows. The second run must not number them again.
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
    TK_VERIFY_NO_THROW(tk::server::setup(admin)); // and again: nothing changes
    tk::ServerRows numbered;
    TK_VERIFY_NO_THROW(numbered = admin.exec(QStringLiteral("SELECT 姓名, ") + tk::quotedName(tk::server::resultOrderColumn)
                                               + QStringLiteral(" FROM tk.list ORDER BY 2")));
    // ORDER BY 2 sorts by the second selected column, the number. The old rows are expected as 1,
    // 2, 3 in the order they were inserted.
    QCOMPARE(numbered.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(numbered.text(i, 0), QStringLiteral("old%1").arg(i + 1));
        QCOMPARE(numbered.text(i, 1), QString::number(i + 1));
    }

    // A student stores the next one: the number is the server's, with no
    // right on anything but the table.
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("GRANT ") + tk::quotedName(tk::server::studentRole) + QStringLiteral(" TO ")
                                  + tk::quotedName(studentLogin)));
    auto student = any.bank(studentLogin);
    // This result equals the old ones in size, mistakes and time, so its place after old3 comes
    // from the number alone: the numbering goes on after the existing rows.
    TK_VERIFY_NO_THROW(student->storeResult(result("new", 5, 4, 1, "00:01:00")));
    QStringList shown;
    TK_VERIFY_NO_THROW(student->readLeaderboard([&](const tk::ResultRow &row) { shown << row.name; }));
    QCOMPARE(shown, QStringList({ "old1", "old2", "old3", "new" }));
    // Nobody sets the number by hand, not even a teacher.
    try {
        // The role stays in force on this connection, so this step comes last, when the test no
        // longer needs the administrator's rights. A missing INSERT right would give 42501
        // instead, so the state checked below tells the two refusals apart.
        admin.exec(QStringLiteral("SET ROLE tk_teacher"));
        admin.exec(QStringLiteral("INSERT INTO tk.list (姓名, ") + tk::quotedName(tk::server::resultOrderColumn)
                   + QStringLiteral(") VALUES ('x', 1)"));
        QFAIL("a number was given by hand");
    } catch (const tk::ServerError &e) {
        // generated_always: the column takes no value but the server's.
        QCOMPARE(e.sqlState(), QByteArray("428C9"));
    } catch (const tk::Error &e) {
        QFAIL(qPrintable(QStringLiteral("not the server's refusal: ") + e.message()));
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// declared in a .cpp file, so the output of moc has to be included after it.
QTEST_GUILESS_MAIN(TestBankStores)
#include "tst_bankstores.moc"
