// Hostile subject names and values through every statement both programs
// issue, by way of the product's own operations: the question bank's, and
// the editor's import and export of an exchange file. Each text is stored
// and read back exactly, or refused with a clear message; either way no
// other table or row changes. "Nothing else changed" is checked against a
// second bank that receives the intended change through bound parameters
// and double-quoted names, a path that shares no code with the statements.

#include "boxrecorder.h"
#include "nothrow.h"
#include "files/exchange.h"
#include "store/questionbank.h"
#include "store/subjectfile.h"
#include "testbank.h"
#include "textrules.h"

#include <QTemporaryDir>
#include <QTest>
#ifdef TK_HOSTILE_ON_SERVER
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "testserver.h"
#endif
#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <sqlite3.h>

using tktest::BoxRecorder;
using tktest::Row;
using tktest::TestBank;

namespace {

const QString nulRefusal = QStringLiteral("文本中含有空字符 (U+0000),无法写入题库");
const QString surrogateRefusal = QStringLiteral("文本中含有不成对的代理字符,无法写入题库");
const QStringList columns{ "标识", "题目", "标准答案", "A", "B", "C", "D" };

// The bank every case starts from: a subject next to the one under test, and
// an older result.
void fill(const TestBank &bank)
{
    bank.addSubject(QStringLiteral("s"), { { "5", "keep", "A", "a", "b", "c", "d" },
                                           { "6", "other", "B", "a", "b", "c", "d" } });
    bank.addSubject(QStringLiteral("旁边"), { { "1", "不动", "C", "a", "b", "c", "d" } });
    bank.addResult(QStringLiteral("old"), 3, 2, 1, QStringLiteral("00:00:09"));
}

QString identifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
            + QLatin1Char('"');
}

// Runs statements with bound values on a bank, outside the programs' code:
// a connection of its own on the engine's C API, no setting applied.
class Reference
{
public:
    explicit Reference(const TestBank &bank)
    {
        if (sqlite3_open_v2(bank.dbPath().toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            qFatal("reference bank: %s", m_db ? sqlite3_errmsg(m_db) : "out of memory");
    }
    ~Reference() { sqlite3_close(m_db); }
    Reference(const Reference &) = delete;
    Reference &operator=(const Reference &) = delete;

    // Values bound as UTF-8 straight to the engine: the engine drops a
    // leading U+FEFF from UTF-16 as a byte-order mark.
    void run(const QString &sql, const QStringList &values = {})
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("reference bank: %s", sqlite3_errmsg(m_db));
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values.at(i).toUtf8();
            sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            qFatal("reference bank: %s", sqlite3_errmsg(m_db));
    }
    void createSubject(const QString &name)
    {
        run(QStringLiteral("CREATE TABLE ") + identifier(name)
            + QStringLiteral(" AS SELECT * FROM base WHERE 1=0"));
    }
    void insertQuestion(const QString &name, const Row &row)
    {
        run(QStringLiteral("INSERT INTO ") + identifier(name)
                    + QStringLiteral(" (标识,题目,标准答案,A,B,C,D) VALUES (?,?,?,?,?,?,?)"),
            row);
    }
    void deleteQuestion(const QString &name, const QString &id)
    {
        run(QStringLiteral("DELETE FROM ") + identifier(name) + QStringLiteral(" WHERE 标识=?"), { id });
    }
    void insertResult(const QString &name, const QString &time)
    {
        run(QStringLiteral("INSERT INTO list VALUES (?,3,2,1,?)"), { name, time });
    }

private:
    sqlite3 *m_db = nullptr;
};

// A row as the bank's question type, and back.
tk::Question questionOf(const Row &row)
{
    return tk::Question{ row.value(0), row.value(1), row.value(2),
                         { row.value(3), row.value(4), row.value(5), row.value(6) } };
}

// One question line through the import's own per-line operation, the
// row's seven values handed over as the import hands over a line's fields.
std::optional<QString> importLine(tk::QuestionBank &bank, const QString &subject, const Row &row)
{
    std::array<QStringView, tk::exchange::questionFields> fields;
    for (std::size_t i = 0; i < fields.size(); ++i)
        fields[i] = row.at(qsizetype(i));
    return bank.importQuestion(subject, fields.data());
}

// The exchange file the export must write for these rows, made by the
// format's own whole-text encoder from the values as they were stored.
QByteArray exchangeFile(const QList<Row> &rows)
{
    QStringList lines{ tk::exchange::headerLine(columns) };
    for (const Row &row : rows)
        lines << tk::exchange::questionLine(row);
    return tk::exchange::encode(lines);
}

// The identifiers of the rows whose values the exchange file cannot carry.
QStringList unfaithfulIds(const QList<Row> &rows)
{
    QStringList ids;
    for (const Row &row : rows)
        if (!tk::exchange::carriesFaithfully(row))
            ids << row.at(0);
    return ids;
}

// The error message of a call that must fail; empty when it did not fail.
template<typename Fn>
QString failure(Fn fn)
{
    try {
        fn();
    } catch (const tk::Error &e) {
        return e.message();
    }
    return QString();
}

// The bank a case runs on: the embedded file, or (in the server's build of
// this suite) the class server.
enum class Store { Embedded, Server };

#ifdef TK_HOSTILE_ON_SERVER
const QString serverDatabase = QStringLiteral("tst_hostile");
const QString serverReference = QStringLiteral("tst_hostile_ref");

// A bank on the server, made afresh with the rows fill() gives a file; the
// statements here are the administrator's own, bound and quoted by hand,
// sharing no code with the bank's.
class ServerBank
{
public:
    explicit ServerBank(const QString &database) : m_admin(tktest::serverTarget(database))
    {
        m_admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS tk CASCADE"));
        tk::server::setup(m_admin);
        createSubject(QStringLiteral("s"));
        insertQuestion(QStringLiteral("s"), { "5", "keep", "A", "a", "b", "c", "d" });
        insertQuestion(QStringLiteral("s"), { "6", "other", "B", "a", "b", "c", "d" });
        createSubject(QStringLiteral("旁边"));
        insertQuestion(QStringLiteral("旁边"), { "1", "不动", "C", "a", "b", "c", "d" });
        insertResult(QStringLiteral("old"), QStringLiteral("00:00:09"));
    }

    void createSubject(const QString &name)
    {
        m_admin.exec(QStringLiteral("CREATE TABLE tk.") + identifier(name) + QStringLiteral(" (LIKE tk.base)"));
    }
    void insertQuestion(const QString &name, const Row &row)
    {
        m_admin.exec(QStringLiteral("INSERT INTO tk.") + identifier(name)
                             + QStringLiteral(" VALUES ($1,$2,$3,$4,$5,$6,$7)"),
                     row);
    }
    void deleteQuestion(const QString &name, const QString &id)
    {
        m_admin.exec(QStringLiteral("DELETE FROM tk.") + identifier(name) + QStringLiteral(" WHERE 标识=$1"), { id });
    }
    void insertResult(const QString &name, const QString &time)
    {
        m_admin.exec(QStringLiteral("INSERT INTO tk.list (姓名,完成数量,对题,错题,完成时间) VALUES ($1,3,2,1,$2)"),
                     { name, time });
    }

    // Every table of the schema in creation order, each with its rows
    // (results in the order stored, questions where they lie).
    QString dump()
    {
        QString out;
        const tk::ServerRows tables = m_admin.exec(QStringLiteral(
                "SELECT relname FROM pg_class WHERE relnamespace = 'tk'::regnamespace AND relkind = 'r' ORDER BY oid"));
        for (int t = 0; t < tables.rowCount(); ++t) {
            const QString name = tables.text(t, 0);
            const tk::ServerRows rows = m_admin.exec(
                    name == QLatin1String("list")
                            ? QStringLiteral("SELECT 姓名,完成数量,对题,错题,完成时间 FROM tk.list ORDER BY ")
                                    + tk::quotedName(tk::server::resultOrderColumn)
                            : QStringLiteral("SELECT * FROM tk.") + identifier(name) + QStringLiteral(" ORDER BY ctid"));
            out += name + QLatin1Char('\n');
            for (int r = 0; r < rows.rowCount(); ++r) {
                QStringList values;
                for (int c = 0; c < rows.columnCount(); ++c)
                    values << (rows.isNull(r, c) ? QStringLiteral("NULL") : rows.text(r, c));
                out += QStringLiteral("  ") + values.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
        }
        return out;
    }

private:
    tk::ServerConnection m_admin;
};
#endif

void addStoreRows(const char *name, const QString &text, const QString &embeddedRefusal,
                  const QString &serverRefusal, const QList<Store> &stores)
{
    for (const Store store : stores) {
        const bool server = store == Store::Server;
        QTest::newRow(qPrintable(server ? QStringLiteral("server ") + QLatin1String(name) : QLatin1String(name)))
                << store << text << (server ? serverRefusal : embeddedRefusal);
    }
}

Row sameEverywhere(const QString &id, const QString &value)
{
    return { id, value, value, value, value, value, value };
}

// The hostile texts, once per store asked for: stored and read back exactly
// (no refusal), or refused with the message each store gives.
void hostileTexts(const QList<Store> &stores)
{
    QTest::addColumn<Store>("store");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: stored and read back exactly

    const auto same = [&](const char *name, const QString &text, const QString &refusal = QString()) {
        addStoreRows(name, text, refusal, refusal, stores);
    };
    same("single quote", "it's");
    same("doubled quotes", "a''b");
    same("only quotes", "'''");
    same("double quote", "a\"b\"");
    same("brackets", "[a]]b");
    same("semicolon", "a;b");
    same("line comment", "a--b");
    same("block comment", "a/*b");
    same("statement in a quote", "x'); drop table list; --");
    same("line breaks", "a\r\nb\nc");
    same("chinese", "高一 物理");
    same("ideographic blanks", QStringLiteral("\u3000数学\u3000"));
    // A name the server would cut short is refused there.
    addStoreRows("10000 characters", QString(10000, QChar(u'题')), QString(),
                 QStringLiteral("科目名称太长:服务器上的科目名称最多 63 个字节 (UTF-8)"), stores);
    same("surrogate pair", QStringLiteral("𠀀字"));
    same("leading U+FEFF", QString(QChar(0xFEFF)) + QStringLiteral("数学"));
    same("nul", QStringLiteral("a") + QChar(0) + QStringLiteral("'; delete from list; --"), nulRefusal);
    same("lone high surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), surrogateRefusal);
    same("lone low surrogate", QString(QChar(0xDC00)), surrogateRefusal);
}

// Both stores in the server's build of this suite, else the file alone.
QList<Store> allStores()
{
#ifdef TK_HOSTILE_ON_SERVER
    return { Store::Embedded, Store::Server };
#else
    return { Store::Embedded };
#endif
}

} // namespace

Q_DECLARE_METATYPE(Store)

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
#ifdef TK_HOSTILE_ON_SERVER
    void initTestCase()
    {
        QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
        TK_VERIFY_NO_THROW(tktest::recreateDatabase(serverDatabase));
        TK_VERIFY_NO_THROW(tktest::recreateDatabase(serverReference));
    }
    void cleanupTestCase()
    {
        TK_VERIFY_NO_THROW(tktest::dropDatabase(serverDatabase));
        TK_VERIFY_NO_THROW(tktest::dropDatabase(serverReference));
    }
#endif
    void subjectNames_data();
    void subjectNames();
    void values_data();
    void values();
};

void TestHostile::subjectNames_data()
{
    hostileTexts(allStores());
    // The embedded engine's own reserved names; the server keeps names in
    // their letter case and has no such prefix.
    addStoreRows("reserved prefix", "sqlite_题", "object name reserved for internal use: sqlite_题", QString(),
                 { Store::Embedded });
    addStoreRows("the template in other letter case", "BASE", "table 'BASE' already exists", QString(),
                 { Store::Embedded });
}

void TestHostile::subjectNames()
{
    QFETCH(Store, store);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString &name = text;
    TestBank bank;
    fill(bank);
    TestBank reference;
    fill(reference);
#ifdef TK_HOSTILE_ON_SERVER
    std::optional<ServerBank> serverBank;
    std::optional<ServerBank> serverReference;
    if (store == Store::Server) {
        TK_VERIFY_NO_THROW(serverBank.emplace(serverDatabase));
        TK_VERIFY_NO_THROW(serverReference.emplace(::serverReference));
    }
#endif
    // The bank under test as the programs open it, and both banks' contents.
    const auto programBank = [&] {
#ifdef TK_HOSTILE_ON_SERVER
        if (store == Store::Server)
            return std::make_unique<tk::QuestionBank>(
                    bank.programDir(), std::make_unique<tk::ServerStore>(tktest::serverTarget(serverDatabase)));
#endif
        return std::make_unique<tk::QuestionBank>(bank.programDir());
    };
    const auto dump = [&] {
#ifdef TK_HOSTILE_ON_SERVER
        if (store == Store::Server)
            return serverBank->dump();
#endif
        return bank.dump();
    };
    const auto referenceDump = [&] {
#ifdef TK_HOSTILE_ON_SERVER
        if (store == Store::Server)
            return serverReference->dump();
#endif
        return reference.dump();
    };
    QString before;
    TK_VERIFY_NO_THROW(before = dump());
    TK_VERIFY_NO_THROW(QCOMPARE(referenceDump(), before));
    BoxRecorder boxes;
    const Row first{ "1", "题一", "A", "a", "b", "c", "d" };
    const Row changed{ "1", "题一改", "B", "a2", "b2", "c2", "d2" };
    const Row imported{ "2", "题二", "C", "a", "b", "c", "d" };
    QTemporaryDir files;
    QVERIFY(files.isValid());

    {
        // The authoring tool's bank.
        const std::unique_ptr<tk::QuestionBank> bankOfProgram = programBank();
        tk::QuestionBank &qb = *bankOfProgram;
        TK_VERIFY_NO_THROW(qb.open());
        if (!refusal.isEmpty()) {
            // Looking for the subject either finds nothing or is refused the
            // same way; creating it is refused with the message.
            const QString lookup = failure([&] { QVERIFY(!qb.subjectExists(name)); });
            // On the server a looked-for name is a bound value, and one
            // holding NUL is refused by the server itself, with its message.
            const bool serverRefusedNul = store == Store::Server && refusal == nulRefusal
                    && lookup == QStringLiteral("invalid byte sequence for encoding \"UTF8\": 0x00");
            QVERIFY2(lookup.isEmpty() || lookup == refusal || serverRefusedNul, qPrintable(lookup));
            QCOMPARE(failure([&] { qb.createSubject(name); }), refusal);
            TK_VERIFY_NO_THROW(QCOMPARE(qb.subjects(), (QStringList{ "s", "旁边" })));
            qb.close();
            TK_VERIFY_NO_THROW(QCOMPARE(dump(), before));
            return;
        }

        // The chooser: look, create, look again, list.
        TK_VERIFY_NO_THROW(QVERIFY(!qb.subjectExists(name)));
        TK_VERIFY_NO_THROW(qb.createSubject(name));
        TK_VERIFY_NO_THROW(QVERIFY(qb.subjectExists(name)));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.subjects(), (QStringList{ "s", "旁边", name })));

        // The editor: number, save, save again over it, show, list.
        TK_VERIFY_NO_THROW(QCOMPARE(qb.largestQuestionId(name), 0));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.question(name, "1"), std::nullopt));
        TK_VERIFY_NO_THROW(qb.saveQuestion(name, questionOf(first)));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.largestQuestionId(name), 1));
        TK_VERIFY_NO_THROW(qb.saveQuestion(name, questionOf(changed)));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.question(name, "1"), questionOf(changed)));
        QStringList listed;
        TK_VERIFY_NO_THROW(qb.questionIdsInTextOrder(name, listed));
        QCOMPARE(listed, QStringList{ "1" });

        // The exchange file: columns, import (of the first seven fields of
        // a line), export.
        TK_VERIFY_NO_THROW(QCOMPARE(qb.columnNames(name), columns));
        const QString path = files.filePath(QStringLiteral("导入.csv"));
        tktest::writeFile(path, tk::exchange::encode({ tk::exchange::headerLine(columns),
                                                       tk::exchange::questionLine(imported + Row{ "extra" }) }));
        tk::exchange::ImportOutcome outcome;
        TK_VERIFY_NO_THROW(outcome = tk::importSubject(qb, name, path));
        QCOMPARE(outcome.imported, 1);
        QVERIFY(outcome.skipped.isEmpty());
        QCOMPARE(outcome.stoppedBy, std::nullopt);
        QCOMPARE(outcome.notReached, 0);
        tk::SubjectExport exported;
        TK_VERIFY_NO_THROW(exported = tk::exportSubject(qb, name));
        QVERIFY(!exported.stopped);
        QCOMPARE(exported.written, 2);
        QCOMPARE(exported.unfaithful, QStringList());
        QCOMPARE(exported.bytes, exchangeFile({ changed, imported }));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.largestQuestionId(name), 2));
    }
    {
        // The client's bank on the same subject.
        const std::unique_ptr<tk::QuestionBank> bankOfProgram = programBank();
        tk::QuestionBank &qb = *bankOfProgram;
        TK_VERIFY_NO_THROW(qb.open());
        TK_VERIFY_NO_THROW(QCOMPARE(qb.questionIds(name).toStringList(), (QStringList{ "1", "2" })));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.questionCount(name), QStringLiteral("2")));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.question(name, "2"), questionOf(imported)));
        // The subject's name also stands as the student's name.
        TK_VERIFY_NO_THROW(qb.storeResult(tk::ExerciseResult{ name, 3, 2, 1, QStringLiteral("00:00:01") }));
        TK_VERIFY_NO_THROW(QVERIFY(qb.studentNames().contains(name)));
    }
    QVERIFY(boxes.boxes.isEmpty());

    const auto intended = [&](auto &ref) {
        ref.createSubject(name);
        ref.insertQuestion(name, first);
        ref.deleteQuestion(name, "1");
        ref.insertQuestion(name, changed);
        ref.insertQuestion(name, imported);
        ref.insertResult(name, QStringLiteral("00:00:01"));
    };
#ifdef TK_HOSTILE_ON_SERVER
    if (store == Store::Server) {
        TK_VERIFY_NO_THROW(intended(*serverReference));
        TK_VERIFY_NO_THROW(QCOMPARE(dump(), referenceDump()));
        return;
    }
#endif
    Reference ref(reference);
    TK_VERIFY_NO_THROW(intended(ref));
    TK_VERIFY_NO_THROW(QCOMPARE(bank.dump(), reference.dump()));
}

void TestHostile::values_data()
{
    // Identifiers are whole numbers on the server: these cases use texts as
    // identifiers, so they run on the file alone.
    hostileTexts({ Store::Embedded });
    QTest::newRow("empty") << Store::Embedded << "" << "";
}

void TestHostile::values()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString &value = text;
    // An empty text is allowed for question fields only: the editor refuses
    // an empty identifier and the login an empty name.
    const bool asKey = !value.isEmpty();
    const QString id = asKey ? value : QStringLiteral("7");
    const QString student = asKey ? value : QStringLiteral("学生");
    const QString time = asKey ? value : QStringLiteral("00:00:01");
    const QString subject = QStringLiteral("s");
    const Row keep{ "5", "keep", "A", "a", "b", "c", "d" };
    const Row other{ "6", "other", "B", "a", "b", "c", "d" };

    TestBank bank;
    fill(bank);
    TestBank reference;
    fill(reference);
    QString before;
    TK_VERIFY_NO_THROW(before = bank.dump());
    BoxRecorder boxes;

    if (!refusal.isEmpty()) {
        {
            tk::QuestionBank qb(bank.programDir());
            TK_VERIFY_NO_THROW(qb.open());
            // A save over a stored question keeps the old row.
            QCOMPARE(failure([&] { qb.saveQuestion(subject, questionOf(sameEverywhere("5", value))); }),
                     refusal);
            TK_VERIFY_NO_THROW(QCOMPARE(qb.question(subject, "5"), questionOf(keep)));
            QCOMPARE(failure([&] { qb.saveQuestion(subject, questionOf(sameEverywhere(id, "v"))); }),
                     refusal);
            TK_VERIFY_NO_THROW(QCOMPARE(importLine(qb, subject, sameEverywhere("8", value)),
                    std::optional<QString>(refusal)));
            TK_VERIFY_NO_THROW(QCOMPARE(importLine(qb, subject, sameEverywhere(id, "v")),
                    std::optional<QString>(refusal)));
            QCOMPARE(failure([&] { qb.question(subject, value); }), refusal);
        }
        {
            tk::QuestionBank qb(bank.programDir());
            TK_VERIFY_NO_THROW(qb.open());
            QCOMPARE(failure([&] { qb.question(subject, value); }), refusal);
            QCOMPARE(failure([&] { qb.storeResult({ value, 3, 2, 1, QStringLiteral("00:00:01") }); }),
                     refusal);
            QCOMPARE(failure([&] { qb.storeResult({ QStringLiteral("学生"), 3, 2, 1, value }); }), refusal);
            TK_VERIFY_NO_THROW(QVERIFY(!qb.studentNames().contains(value)));
        }
        QVERIFY(boxes.boxes.isEmpty());
        TK_VERIFY_NO_THROW(QCOMPARE(bank.dump(), before));
        return;
    }

    const Row changed = sameEverywhere("5", value);
    const Row added = sameEverywhere(id, value);
    const QStringList idsStored{ "6", "5", id, id };
    {
        // The authoring tool's bank.
        tk::QuestionBank qb(bank.programDir());
        TK_VERIFY_NO_THROW(qb.open());
        TK_VERIFY_NO_THROW(qb.saveQuestion(subject, questionOf(changed)));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.question(subject, "5"), questionOf(changed)));
        TK_VERIFY_NO_THROW(qb.saveQuestion(subject, questionOf(added)));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.question(subject, id), questionOf(added)));
        TK_VERIFY_NO_THROW(QCOMPARE(importLine(qb, subject, added), std::nullopt));

        QStringList listed;
        TK_VERIFY_NO_THROW(qb.questionIdsInTextOrder(subject, listed));
        QStringList inTextOrder = idsStored;
        std::sort(inTextOrder.begin(), inTextOrder.end());
        QCOMPARE(listed, inTextOrder);
        // The export writes every value as stored; those the file cannot
        // carry are named.
        const QList<Row> stored{ other, changed, added, added };
        tk::SubjectExport exported;
        TK_VERIFY_NO_THROW(exported = tk::exportSubject(qb, subject));
        QCOMPARE(exported.written, 4);
        QCOMPARE(exported.bytes, exchangeFile(stored));
        QCOMPARE(exported.unfaithful, unfaithfulIds(stored));
        // A text identifier is the largest; it is no number, which the
        // numbering reports.
        if (asKey)
            QCOMPARE(failure([&] { qb.largestQuestionId(subject); }), tk::notAnIntegerMessage(id));
        else
            TK_VERIFY_NO_THROW(QCOMPARE(qb.largestQuestionId(subject), 7));
    }
    {
        // The client's bank.
        tk::QuestionBank qb(bank.programDir());
        TK_VERIFY_NO_THROW(qb.open());
        TK_VERIFY_NO_THROW(QCOMPARE(qb.questionIds(subject).toStringList(), idsStored));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.questionCount(subject), QStringLiteral("4")));
        TK_VERIFY_NO_THROW(QCOMPARE(qb.question(subject, id), questionOf(added)));

        TK_VERIFY_NO_THROW(qb.storeResult({ student, 3, 2, 1, time }));
        TK_VERIFY_NO_THROW(QVERIFY(qb.studentNames().contains(student)));
        QList<tk::ResultRow> board;
        TK_VERIFY_NO_THROW(qb.readLeaderboard([&](const tk::ResultRow &r) { board << r; }));
        QCOMPARE(board.size(), 2);
        const auto stored = std::find_if(board.cbegin(), board.cend(),
                                         [&](const tk::ResultRow &r) { return r.name == student; });
        QVERIFY(stored != board.cend());
        QCOMPARE(stored->time, time);
        QCOMPARE(stored->size, QStringLiteral("3"));
    }
    QVERIFY(boxes.boxes.isEmpty());

    Reference ref(reference);
    ref.deleteQuestion(subject, "5");
    ref.insertQuestion(subject, changed);
    ref.deleteQuestion(subject, id);
    ref.insertQuestion(subject, added);
    ref.insertQuestion(subject, added);
    ref.insertResult(student, time);
    TK_VERIFY_NO_THROW(QCOMPARE(bank.dump(), reference.dump()));
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
