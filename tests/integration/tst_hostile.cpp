// Hostile subject names and values through every statement both programs
// issue, by way of the data modules' own methods. Each text is stored and
// read back exactly, or refused with a clear message; either way no other
// table or row changes. "Nothing else changed" is checked against a second
// bank that receives the intended change through bound parameters and
// double-quoted names, a path that shares no code with the statements.

#include "Unit12.h"
#include "datam.h"
#include "statements.h"
#include "testbank.h"
#include "textrules.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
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

// Runs statements with bound values on a bank, outside the programs' code.
class Reference
{
public:
    explicit Reference(const TestBank &bank)
        : m_name(QStringLiteral("reference-%1").arg(++counter()))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(bank.dbPath());
        if (!m_db.open())
            qFatal("reference bank: %s", qPrintable(m_db.lastError().text()));
    }
    ~Reference()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    // Values bound as UTF-8 straight to the engine: Qt's driver binds UTF-16,
    // and the engine drops a leading U+FEFF from UTF-16 as a byte-order mark.
    void run(const QString &sql, const QStringList &values = {})
    {
        sqlite3 *db = *static_cast<sqlite3 *const *>(m_db.driver()->handle().constData());
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            qFatal("reference bank: %s", sqlite3_errmsg(db));
        for (int i = 0; i < values.size(); ++i) {
            const QByteArray v = values.at(i).toUtf8();
            sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            qFatal("reference bank: %s", sqlite3_errmsg(db));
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
    static int &counter()
    {
        static int n = 0;
        return n;
    }
    QString m_name;
    QSqlDatabase m_db;
};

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

Row sameEverywhere(const QString &id, const QString &value)
{
    return { id, value, value, value, value, value, value };
}

void hostileTexts()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: stored and read back exactly

    QTest::newRow("single quote") << "it's" << "";
    QTest::newRow("doubled quotes") << "a''b" << "";
    QTest::newRow("only quotes") << "'''" << "";
    QTest::newRow("double quote") << "a\"b\"" << "";
    QTest::newRow("brackets") << "[a]]b" << "";
    QTest::newRow("semicolon") << "a;b" << "";
    QTest::newRow("line comment") << "a--b" << "";
    QTest::newRow("block comment") << "a/*b" << "";
    QTest::newRow("statement in a quote") << "x'); drop table list; --" << "";
    QTest::newRow("line breaks") << "a\r\nb\nc" << "";
    QTest::newRow("chinese") << "高一 物理" << "";
    QTest::newRow("ideographic blanks") << QStringLiteral("\u3000数学\u3000") << "";
    QTest::newRow("10000 characters") << QString(10000, QChar(u'题')) << "";
    QTest::newRow("surrogate pair") << QStringLiteral("𠀀字") << "";
    QTest::newRow("leading U+FEFF") << QString(QChar(0xFEFF)) + QStringLiteral("数学") << "";
    QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("'; delete from list; --")
                         << nulRefusal;
    QTest::newRow("lone high surrogate") << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")
                                         << surrogateRefusal;
    QTest::newRow("lone low surrogate") << QString(QChar(0xDC00)) << surrogateRefusal;
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void subjectNames_data();
    void subjectNames();
    void values_data();
    void values();
};

void TestHostile::subjectNames_data()
{
    hostileTexts();
    QTest::newRow("reserved prefix") << "sqlite_题"
                                     << "object name reserved for internal use: sqlite_题";
    QTest::newRow("the template in other letter case") << "BASE"
                                                       << "table 'BASE' already exists";
}

void TestHostile::subjectNames()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString &name = text;
    TestBank bank;
    fill(bank);
    TestBank reference;
    fill(reference);
    const QString before = bank.dump();
    QCOMPARE(reference.dump(), before);
    BoxRecorder boxes;
    const Row first{ "1", "题一", "A", "a", "b", "c", "d" };
    const Row changed{ "1", "题一改", "B", "a2", "b2", "c2", "d2" };
    const Row imported{ "2", "题二", "C", "a", "b", "c", "d" };

    {
        TDataModule12 dm(bank.programDir());
        if (!refusal.isEmpty()) {
            // Looking for the subject either finds nothing or is refused the
            // same way; creating it is refused with the message.
            const QString lookup = failure([&] { QVERIFY(!dm.subjectExists(name)); });
            QVERIFY(lookup.isEmpty() || lookup == refusal);
            QCOMPARE(failure([&] { dm.createSubject(name); }), refusal);
            QStringList subjects;
            dm.forEachSubject([&](const QString &s) { subjects << s; });
            QCOMPARE(subjects, (QStringList{ "s", "旁边" }));
            dm.con1.close();
            QCOMPARE(bank.dump(), before);
            return;
        }

        // The chooser: look, create, look again, list.
        QVERIFY(!dm.subjectExists(name));
        dm.createSubject(name);
        QVERIFY(dm.subjectExists(name));
        QStringList subjects;
        dm.forEachSubject([&](const QString &s) { subjects << s; });
        QCOMPARE(subjects, (QStringList{ "s", "旁边", name }));

        // The editor: number, save, save again over it, show.
        QCOMPARE(dm.largestQuestionId(name), 0);
        QCOMPARE(dm.loadQuestion(name, "1"), QStringList());
        dm.saveQuestion(name, first);
        QCOMPARE(dm.largestQuestionId(name), 1);
        dm.saveQuestion(name, changed);
        QCOMPARE(dm.loadQuestion(name, "1"), changed);

        // The exchange file: columns, import, export.
        QCOMPARE(dm.GetFieldNames(name), columns);
        QCOMPARE(dm.importQuestion(name, imported + QStringList{ "extra" }), std::nullopt);
        QList<Row> exported;
        dm.forEachExportRow(name, [&](const QStringList &row) {
            exported << row;
            return true;
        });
        QCOMPARE(exported, (QList<Row>{ changed, imported }));
        QStringList ids;
        dm.forEachQuestionId(name, [&](const QString &id) { ids << id; });
        QCOMPARE(ids, (QStringList{ "1", "2" }));
        QCOMPARE(dm.largestQuestionId(name), 2);
    }
    {
        // The client on the same subject.
        Tdm dm(bank.programDir());
        QCOMPARE(dm.questionIds(name).toStringList(), (QStringList{ "1", "2" }));
        QCOMPARE(dm.questionCount(name), QStringLiteral("2"));
        const Tdm::Question q = dm.question(name, "2");
        QCOMPARE(q.text, imported.at(1));
        QCOMPARE(q.answer, imported.at(2));
        QCOMPARE((QStringList{ q.option[0], q.option[1], q.option[2], q.option[3] }), imported.mid(3));
        // The subject's name also stands as the student's name.
        dm.storeResult(name, 3, 2, 1, QStringLiteral("00:00:01"));
        QVERIFY(dm.studentNames().contains(name));
    }
    QVERIFY(boxes.boxes.isEmpty());

    Reference ref(reference);
    ref.createSubject(name);
    ref.insertQuestion(name, first);
    ref.deleteQuestion(name, "1");
    ref.insertQuestion(name, changed);
    ref.insertQuestion(name, imported);
    ref.insertResult(name, QStringLiteral("00:00:01"));
    QCOMPARE(bank.dump(), reference.dump());
}

void TestHostile::values_data()
{
    hostileTexts();
    QTest::newRow("empty") << "" << "";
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

    TestBank bank;
    fill(bank);
    TestBank reference;
    fill(reference);
    const QString before = bank.dump();
    BoxRecorder boxes;

    if (!refusal.isEmpty()) {
        {
            TDataModule12 dm(bank.programDir());
            // A save over a stored question keeps the old row.
            QCOMPARE(failure([&] { dm.saveQuestion(subject, sameEverywhere("5", value)); }), refusal);
            QCOMPARE(dm.loadQuestion(subject, "5"), keep);
            QCOMPARE(failure([&] { dm.saveQuestion(subject, sameEverywhere(id, "v")); }), refusal);
            QCOMPARE(dm.importQuestion(subject, sameEverywhere("8", value)), std::optional<QString>(refusal));
            QCOMPARE(dm.importQuestion(subject, sameEverywhere(id, "v")), std::optional<QString>(refusal));
            QCOMPARE(failure([&] { dm.loadQuestion(subject, value); }), refusal);
        }
        {
            Tdm dm(bank.programDir());
            QCOMPARE(failure([&] { dm.question(subject, value); }), refusal);
            QCOMPARE(failure([&] { dm.storeResult(value, 3, 2, 1, QStringLiteral("00:00:01")); }), refusal);
            QCOMPARE(failure([&] { dm.storeResult(QStringLiteral("学生"), 3, 2, 1, value); }), refusal);
            QVERIFY(!dm.studentNames().contains(value));
        }
        QVERIFY(boxes.boxes.isEmpty());
        QCOMPARE(bank.dump(), before);
        return;
    }

    const Row changed = sameEverywhere("5", value);
    const Row added = sameEverywhere(id, value);
    {
        TDataModule12 dm(bank.programDir());
        dm.saveQuestion(subject, changed);
        QCOMPARE(dm.loadQuestion(subject, "5"), changed);
        dm.saveQuestion(subject, added);
        QCOMPARE(dm.loadQuestion(subject, id), added);
        QCOMPARE(dm.importQuestion(subject, added + QStringList{ "extra" }), std::nullopt);

        QStringList ids;
        dm.forEachQuestionId(subject, [&](const QString &i) { ids << i; });
        QCOMPARE(ids, (QStringList{ "6", "5", id, id }));
        QList<Row> exported;
        dm.forEachExportRow(subject, [&](const QStringList &row) {
            exported << row;
            return true;
        });
        QCOMPARE(exported, (QList<Row>{ { "6", "other", "B", "a", "b", "c", "d" }, changed, added, added }));
        // A text identifier is the largest; it is no number, which the
        // numbering reports.
        if (asKey)
            QCOMPARE(failure([&] { dm.largestQuestionId(subject); }), tk::notAnIntegerMessage(id));
        else
            QCOMPARE(dm.largestQuestionId(subject), 7);
    }
    {
        Tdm dm(bank.programDir());
        QCOMPARE(dm.questionIds(subject).toStringList(), (QStringList{ "6", "5", id, id }));
        QCOMPARE(dm.questionCount(subject), QStringLiteral("4"));
        const Tdm::Question q = dm.question(subject, id);
        QCOMPARE((QStringList{ q.text, q.answer, q.option[0], q.option[1], q.option[2], q.option[3] }),
                 added.mid(1));

        dm.storeResult(student, 3, 2, 1, time);
        QVERIFY(dm.studentNames().contains(student));
        QList<tk::ResultRow> board;
        dm.readLeaderboard([&](const tk::ResultRow &r) { board << r; });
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
    QCOMPARE(bank.dump(), reference.dump());
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
