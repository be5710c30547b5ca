// Moving a whole bank between a bank file and the class server: the round
// trip byte for byte, the refusals that leave everything as it was, and
// mkbank's two commands as a real process.

#include "bankcontent.h"
#include "columns.h"
#include "nothrow.h"
#include "practice/answerlog.h"
#include "server/bankcopy.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "sqlite/enginefailure.h"
#include "store/questionbank.h"
#include "store/sqlitestatements.h"
#include "testbank.h"
#include "testserver.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

using tktest::TestBank;

namespace {

const QString database = QStringLiteral("tst_bankcopy");
// A database where the bank was never set up.
const QString bareDatabase = QStringLiteral("tst_bankcopy_bare");

QString target(const QString &db = database)
{
    return tktest::serverTarget(db);
}

// A value as an SQL literal of the file's engine: a QString as a text, a
// number as a number, a QByteArray as a text of exactly those bytes, an
// invalid QVariant as NULL.
QString literal(const QVariant &v)
{
    if (!v.isValid())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QByteArray)
        return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(v.toByteArray().toHex()));
    if (v.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''"))
                + QLatin1Char('\'');
    return v.toString();
}

// A name quoted by hand for the fixture's own statements, sharing no code
// with the quoting under test.
QString identifier(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\""))
            + QLatin1Char('"');
}

QString insert(const QString &table, const QVariantList &row)
{
    QStringList values;
    for (const QVariant &v : row)
        values << literal(v);
    return QStringLiteral("INSERT INTO ") + identifier(table) + QStringLiteral(" VALUES (")
            + values.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// A subject made as the programs make one.
QString createSubject(const QString &name)
{
    return tk::sql::createSubject(name);
}

// ------------------------------------------------------------------ dumps

// One value with its kind, byte for byte: n (NULL), i:digits, r:number,
// t:UTF-8 bytes, b:hex.
QByteArray typed(sqlite3_stmt *s, int c)
{
    const auto bytes = [&] {
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(s, c)), sqlite3_column_bytes(s, c));
    };
    switch (sqlite3_column_type(s, c)) {
    case SQLITE_NULL:
        return "n";
    case SQLITE_INTEGER:
        return "i:" + QByteArray::number(sqlite3_column_int64(s, c));
    case SQLITE_FLOAT:
        return "r:" + QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
    case SQLITE_BLOB:
        return "b:" + bytes().toHex();
    default:
        return "t:" + bytes();
    }
}

QList<QByteArrayList> fileRows(sqlite3 *db, const QString &sql)
{
    QList<QByteArrayList> out;
    sqlite3_stmt *s = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
        qFatal("dump: %s", sqlite3_errmsg(db));
    while (sqlite3_step(s) == SQLITE_ROW) {
        QByteArrayList row;
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            row << typed(s, c);
        out << row;
    }
    sqlite3_finalize(s);
    return out;
}

// A bank file's whole content through the engine alone: its subjects in the
// catalogue's order, every row of each and of "list" in stored order, each
// value with its kind.
QByteArrayList fileContent(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("dump: cannot open %s", qPrintable(path));
    QByteArrayList out;
    const auto tables = fileRows(db, QStringLiteral("SELECT name FROM sqlite_master"
                                                    " WHERE name NOT IN ('base', 'list') ORDER BY rowid"));
    for (const QByteArrayList &t : tables) {
        out << "subject " + t.first();
        const QString name = tk::textFromUtf8(t.first().mid(2));
        for (const QByteArrayList &row : fileRows(db, QStringLiteral("SELECT * FROM ") + identifier(name)
                                                               + QStringLiteral(" ORDER BY rowid")))
            out << row.join('|');
    }
    out << "results";
    for (const QByteArrayList &row : fileRows(db, QStringLiteral("SELECT * FROM list ORDER BY rowid")))
        out << row.join('|');
    sqlite3_close_v2(db);
    return out;
}

// The catalogue of a file: every entry's kind, name and statement.
QByteArrayList fileCatalogue(const QString &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        qFatal("dump: cannot open %s", qPrintable(path));
    QByteArrayList out;
    for (const QByteArrayList &row :
         fileRows(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid")))
        out << row.join('|');
    sqlite3_close_v2(db);
    return out;
}

// The server's bank in the same form: subjects in creation order, rows in
// the order the server keeps them; the whole-number columns as i:, texts as t:.
QByteArrayList serverContent(const QString &db = database)
{
    tk::ServerConnection admin(target(db));
    const QStringList whole{ tk::col::id, tk::col::size, tk::col::right, tk::col::wrong };
    // Questions in the order the server keeps them; results in the order
    // they were stored, whose number is the server's own, not a result column.
    const auto rowsOf = [&](const QString &table, const QString &orderBy) {
        QByteArrayList out;
        const tk::ServerRows r = admin.exec(QStringLiteral("SELECT * FROM tk.") + identifier(table)
                                            + QStringLiteral(" ORDER BY ") + orderBy);
        for (int i = 0; i < r.rowCount(); ++i) {
            QByteArrayList row;
            for (int c = 0; c < r.columnCount(); ++c) {
                if (tk::server::serverResultColumns.contains(r.columnName(c)))
                    continue;
                if (r.isNull(i, c))
                    row << "n";
                else
                    row << (whole.contains(r.columnName(c)) ? "i:" : "t:") + r.utf8(i, c).toByteArray();
            }
            out << row.join('|');
        }
        return out;
    };
    QByteArrayList out;
    for (const QString &subject : tk::ServerStore(target(db)).subjects()) {
        out << "subject t:" + subject.toUtf8();
        out << rowsOf(subject, QStringLiteral("ctid"));
    }
    out << "results";
    out << rowsOf(QStringLiteral("list"), identifier(tk::server::resultOrderColumn));
    return out;
}

// Everything in the server's bank schema: each relation with its kind, and
// each table's row count; empty when there is no such schema.
QStringList serverState(const QString &db)
{
    tk::ServerConnection admin(target(db));
    const tk::ServerRows r = admin.exec(
            QStringLiteral("SELECT c.relname, c.relkind FROM pg_class c JOIN pg_namespace n"
                           " ON n.oid = c.relnamespace WHERE n.nspname = $1 ORDER BY c.relname"),
            { tk::server::schema });
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QString line = r.text(i, 0) + QLatin1Char(' ') + r.text(i, 1);
        if (r.text(i, 1) == QLatin1String("r"))
            line += QLatin1Char(' ')
                    + admin.exec(QStringLiteral("SELECT count(*) FROM tk.") + identifier(r.text(i, 0)))
                              .text(0, 0);
        out << line;
    }
    return out;
}

// A fresh, set-up bank on the server (nothing in it).
void freshServerBank()
{
    tk::ServerConnection admin(target());
    TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("DROP SCHEMA IF EXISTS tk CASCADE")));
    TK_VERIFY_NO_THROW(tk::server::setup(admin));
}

QStringList leaderboard(tk::QuestionBank &bank)
{
    QStringList out;
    bank.readLeaderboard([&](const tk::ResultRow &r) {
        out << QStringList{ r.name, r.size, r.right, r.wrong, r.time }.join(QLatin1Char('|'));
    });
    return out;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// ---------------------------------------------------------------- fixture

const QString bom = QString(QChar(0xFEFF));

// Texts that a copy could lose or change on the way.
const QStringList hostileTexts{
    QStringLiteral("it's \"quoted\""),
    QStringLiteral("back\\slash\\"),
    QStringLiteral("a|b||c|"),
    QStringLiteral("line 1\nline 2\r\nline 3\r"),
    QStringLiteral("  blanks around\t "),
    QStringLiteral("emoji 😀🎉 and ZWJ 👩‍💻"),
    bom + QStringLiteral("starts with a byte-order mark"),
    QStringLiteral("中文题目：下列哪一项正确？"),
    QString(""),
    QStringLiteral("'); DROP TABLE list; --"),
    QStringLiteral("$1 ? %s \\N"),
    QStringLiteral("ｆｕｌｌ　ｗｉｄｔｈ　"),
};

// Subjects in an order that no sort gives back.
const QStringList hostileSubjects{
    QStringLiteral("物理"),       QStringLiteral("Zeta"),         QStringLiteral("alpha"),
    QStringLiteral("引号\"名'"), QStringLiteral(" 前后空格 "),    QStringLiteral("back\\slash"),
    QStringLiteral("pipe|name"),  QStringLiteral("emoji😀"),       bom + QStringLiteral("bom"),
    QStringLiteral("数学"),       QStringLiteral("two\nlines"),    QStringLiteral("Beta"),
    QStringLiteral("空的科目"),
};

// A bank file with every kind of value a copy must keep: the subjects above
// (the last one empty), identifiers at both ends of the range, repeated,
// negative, out of order and NULL, hostile texts and NULL texts, and results
// with ties that only their stored order breaks, a NULL count among them.
void writeHostileBank(const TestBank &bank)
{
    const QList<QVariant> ids{ 10,  2, -5, QVariant(Q_INT64_C(9223372036854775807)),
                               QVariant(qint64(std::numeric_limits<qint64>::min())), 3, 3, QVariant(), 0, 7 };
    int t = 0;
    for (int s = 0; s < hostileSubjects.size(); ++s) {
        const QString &subject = hostileSubjects[s];
        TK_VERIFY_NO_THROW(bank.exec(createSubject(subject)));
        if (s == hostileSubjects.size() - 1)
            break;
        for (int q = 0; q < ids.size(); ++q) {
            QVariantList row{ ids[(q + s) % ids.size()] };
            for (int c = 0; c < 6; ++c)
                row << (c == 1 && q == 4 ? QVariant() : QVariant(hostileTexts[t++ % hostileTexts.size()]));
            TK_VERIFY_NO_THROW(bank.exec(insert(subject, row)));
        }
    }
    const QList<QVariantList> results{
        { QStringLiteral("张三"), 20, 18, 2, QStringLiteral("2026-03-01 10:00:00") },
        { QStringLiteral("李四"), 20, 18, 2, QStringLiteral("2026-03-01 10:00:00") },
        { QStringLiteral("O'Brien"), 20, 18, 2, QStringLiteral("2026-03-01 10:00:00") },
        { QStringLiteral(" 空格 "), 30, 30, 0, QStringLiteral("2026-03-02 08:00:00") },
        { bom + QStringLiteral("王五"), 20, 19, 1, QStringLiteral("2026-03-01 10:00:00") },
        { QStringLiteral("赵六"), 20, 19, 1, QStringLiteral("2026-03-01 10:00:00") },
        { QStringLiteral("a|b"), 10, 5, 5, QStringLiteral("2026-03-03 09:00:00") },
        { QStringLiteral("line\nbreak"), 10, 5, 5, QStringLiteral("2026-03-03 09:00:00") },
        { QStringLiteral("孙七"), 30, 30, 0, QStringLiteral("2026-03-02 08:00:00") },
        { QStringLiteral("周八"), 30, 30, 0, QStringLiteral("2026-03-02 08:00:00") },
        { QStringLiteral("吴九"), 20, 18, 2, QStringLiteral("2026-03-01 10:00:00") },
        { QStringLiteral("郑十"), QVariant(), 0, QVariant(), QString() },
    };
    for (const QVariantList &r : results)
        TK_VERIFY_NO_THROW(bank.exec(insert(QStringLiteral("list"), r)));
}

qint64 fileQuestionCount()
{
    return qint64(hostileSubjects.size() - 1) * 10;
}

struct MkbankRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

MkbankRun mkbank(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TK_MKBANK), args);
    MkbankRun run;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("mkbank did not finish");
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace

class TestBankCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void roundTripKeepsEveryByte();
    void addsAfterWhatTheServerHolds();
    void refusedToServer_data();
    void refusedToServer();
    void damagedFileRefused();
    void refusedFromServer_data();
    void refusedFromServer();
    void serverWithOneFixedTable_data();
    void serverWithOneFixedTable();
    void downKeepsTheStoredOrderOfResults();
    void mkbankBothWays();
    void answerLogGoesWithTheBank();
};

void TestBankCopy::initTestCase()
{
    QVERIFY2(tktest::serverConfigured(), "no test server: run through ctest (scripts/pgserver.sh)");
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(database));
    TK_VERIFY_NO_THROW(tktest::recreateDatabase(bareDatabase));
}

void TestBankCopy::cleanupTestCase()
{
    TK_VERIFY_NO_THROW(tktest::dropDatabase(database));
    TK_VERIFY_NO_THROW(tktest::dropDatabase(bareDatabase));
}

void TestBankCopy::roundTripKeepsEveryByte()
{
    TestBank original;
    TK_VERIFY_NO_THROW(writeHostileBank(original));
    const QByteArrayList content = fileContent(original.dbPath());
    QCOMPARE(content.count("results"), 1); // the fixture is what the test thinks it is
    TK_VERIFY_NO_THROW(freshServerBank());

    tk::BankCopyCounts up;
    TK_VERIFY_NO_THROW(up = tk::copyBankToServer(original.dbPath(), target()));
    QCOMPARE(up.subjects, qint64(hostileSubjects.size()));
    QCOMPARE(up.questions, fileQuestionCount());
    QCOMPARE(up.results, qint64(12));
    // On the server: the same subjects in the same order, the same rows in
    // the same order, the same bytes.
    TK_VERIFY_NO_THROW(QCOMPARE(serverContent(), content));
    tk::QuestionBank serverBank(original.programDir(), std::make_unique<tk::ServerStore>(target()));
    TK_VERIFY_NO_THROW(QCOMPARE(serverBank.subjects(), hostileSubjects));

    TestBank back(true, false);
    tk::BankCopyCounts down;
    TK_VERIFY_NO_THROW(down = tk::copyBankFromServer(target(), back.dbPath()));
    QCOMPARE(down.subjects, up.subjects);
    QCOMPARE(down.questions, up.questions);
    QCOMPARE(down.results, up.results);
    QCOMPARE(fileContent(back.dbPath()), content);
    // The same tables as mkbank and the programs make, nothing left beside the bank.
    QCOMPARE(fileCatalogue(back.dbPath()), fileCatalogue(original.dbPath()));
    QCOMPARE(tktest::integrityOf(back.dbPath()), QStringLiteral("ok"));
    QCOMPARE(entries(QFileInfo(back.dbPath()).absolutePath()), QStringList{ QStringLiteral("tk.db") });

    // Both files open as banks and show the same subjects, questions and leaderboard.
    tk::QuestionBank before(original.programDir());
    tk::QuestionBank after(back.programDir());
    TK_VERIFY_NO_THROW(QCOMPARE(after.subjects(), hostileSubjects));
    QStringList board;
    TK_VERIFY_NO_THROW(board = leaderboard(before));
    QCOMPARE(board.size(), 10);
    TK_VERIFY_NO_THROW(QCOMPARE(leaderboard(after), board));
    for (const QString &subject : hostileSubjects) {
        TK_VERIFY_NO_THROW(QCOMPARE(after.questionCount(subject), before.questionCount(subject)));
        std::optional<tk::Question> a;
        TK_VERIFY_NO_THROW(a = before.question(subject, QStringLiteral("-5")));
        std::optional<tk::Question> b;
        TK_VERIFY_NO_THROW(b = after.question(subject, QStringLiteral("-5")));
        QCOMPARE(b.has_value(), a.has_value());
        if (a) {
            QCOMPARE(b->text, a->text);
            QCOMPARE(b->options, a->options);
        }
    }
}

void TestBankCopy::addsAfterWhatTheServerHolds()
{
    TK_VERIFY_NO_THROW(freshServerBank());
    {
        QTemporaryDir programDir;
        tk::QuestionBank bank(programDir.path(), std::make_unique<tk::ServerStore>(target()));
        TK_VERIFY_NO_THROW(bank.createSubject(QStringLiteral("先有")));
        TK_VERIFY_NO_THROW(bank.saveQuestion(QStringLiteral("先有"), tk::Question{ QStringLiteral("1"), QStringLiteral("旧题"),
                                                                                  QStringLiteral("A"), { "a", "b", "c", "d" } }));
        TK_VERIFY_NO_THROW(bank.storeResult(tk::ExerciseResult{ QStringLiteral("老王"), 5, 5, 0,
                QStringLiteral("2026-01-01 00:00:00") }));
    }
    QByteArrayList there;
    TK_VERIFY_NO_THROW(there = serverContent());
    TestBank file;
    TK_VERIFY_NO_THROW(writeHostileBank(file));
    tk::BankCopyCounts counts;
    TK_VERIFY_NO_THROW(counts = tk::copyBankToServer(file.dbPath(), target()));
    QCOMPARE(counts.results, qint64(12));

    // The server's subjects first, then the file's in its order; the same
    // with the results.
    const QByteArrayList fileRows = fileContent(file.dbPath());
    const qsizetype thereResults = there.indexOf("results");
    const qsizetype fileResults = fileRows.indexOf("results");
    const QByteArrayList expected = there.mid(0, thereResults) + fileRows.mid(0, fileResults)
            + there.mid(thereResults) + fileRows.mid(fileResults + 1);
    TK_VERIFY_NO_THROW(QCOMPARE(serverContent(), expected));
}

void TestBankCopy::refusedToServer_data()
{
    QTest::addColumn<QStringList>("fileStatements");
    QTest::addColumn<QString>("serverDatabase");
    QTest::addColumn<QStringList>("serverSubjects"); // made on the server before the copy
    QTest::addColumn<QStringList>("said");

    // Each fixture starts with a good subject and a result, so that a copy
    // that went on past the fault would show.
    const QString untyped = QStringLiteral("CREATE TABLE %1 (标识, 题目, 标准答案, A, B, C, D)");
    const auto question = [](const QString &subject, const QVariant &id, const QVariant &text = QStringLiteral("题")) {
        return insert(subject, { id, text, QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("b"),
                                 QStringLiteral("c"), QStringLiteral("d") });
    };
    const QStringList none;

    QTest::newRow("fraction identifier")
            << QStringList{ createSubject("小数"), question("小数", 1.5) } << database << none
            << QStringList{ "\"小数\"", "question 1.5 (row 1)", "no whole number" };
    QTest::newRow("identifier beyond the range")
            << QStringList{ createSubject("超界"), question("超界", QStringLiteral("9223372036854775808")) }
            << database << none << QStringList{ "\"超界\"", "question 9.22337203685" };
    QTest::newRow("leading zeros")
            << QStringList{ untyped.arg("零"), question("零", 5), question("零", QStringLiteral("007")) }
            << database << none << QStringList{ "\"零\"", "question \"007\" (row 2)", "leading zeros" };
    QTest::newRow("plus sign")
            << QStringList{ untyped.arg("正号"), question("正号", QStringLiteral("+5")) } << database << none
            << QStringList{ "\"正号\"", "question \"+5\"" };
    QTest::newRow("blanks around")
            << QStringList{ untyped.arg("空白"), question("空白", QStringLiteral(" 5 ")) } << database << none
            << QStringList{ "\"空白\"", "question \" 5 \"" };
    QTest::newRow("letters")
            << QStringList{ createSubject("字母"), question("字母", QStringLiteral("A12")) } << database << none
            << QStringList{ "\"字母\"", "question \"A12\"" };
    QTest::newRow("empty identifier")
            << QStringList{ createSubject("空标识"), question("空标识", QString("")) } << database << none
            << QStringList{ "\"空标识\"", "question \"\" (row 1)" };
    QTest::newRow("binary identifier")
            << QStringList{ createSubject("二进制"), question("二进制", 1),
                            QStringLiteral("INSERT INTO \"二进制\" (标识) VALUES (X'0102')") }
            << database << none << QStringList{ "\"二进制\"", "(row 2)", "binary data" };
    QTest::newRow("U+0000 in a text")
            << QStringList{ createSubject("空字符"), question("空字符", 3, QByteArray("a\0b", 3)) } << database
            << none << QStringList{ "\"空字符\"", "question 3 (row 1)", "题目", "U+0000" };
    QTest::newRow("no UTF-8")
            << QStringList{ createSubject("乱码"), question("乱码", 4, QByteArray("a\xff" "b")) } << database
            << none << QStringList{ "\"乱码\"", "question 4 (row 1)", "UTF-8" };
    QTest::newRow("count not whole")
            << QStringList{ insert("list", { QStringLiteral("王五"), 10, QStringLiteral("x"), 0, QStringLiteral("t") }) }
            << database << none << QStringList{ "result row 2", "王五", "对题 \"x\"" };
    QTest::newRow("count with a fraction")
            << QStringList{ insert("list", { QStringLiteral("赵六"), 2.5, 2, 0, QStringLiteral("t") }) }
            << database << none << QStringList{ "result row 2", "完成数量 2.5" };
    const QString longName = QString(22, QChar(0x957F)); // 66 bytes in UTF-8
    QTest::newRow("name too long") << QStringList{ createSubject(longName) } << database << none
                                   << QStringList{ longName, "66 bytes" };
    QTest::newRow("other columns")
            << QStringList{ QStringLiteral("CREATE TABLE 少列 (标识 INTEGER, 题目 TEXT)") } << database << none
            << QStringList{ "\"少列\"", "columns 标识, 题目," };
    QTest::newRow("a view in the catalogue")
            << QStringList{ QStringLiteral("CREATE VIEW 视图 AS SELECT * FROM base") } << database << none
            << QStringList{ "\"视图\"", "view" };
    QTest::newRow("every fault named")
            << QStringList{ QStringLiteral("CREATE INDEX 索引 ON list (姓名)"), createSubject("多处"),
                            question("多处", QStringLiteral("1.0.0")), question("多处", 2),
                            question("多处", QStringLiteral("x3")),
                            insert("list", { QStringLiteral("钱二"), 10, 9, QStringLiteral("一"), QStringLiteral("t") }) }
            << database << none
            << QStringList{ "\"索引\" (index)", "question \"1.0.0\" (row 1)", "question \"x3\" (row 3)",
                            "错题 \"一\"" };
    QTest::newRow("no list table") << QStringList{ QStringLiteral("DROP TABLE list") } << database << none
                                   << QStringList{ "no question bank" };
    QTest::newRow("subject on the server already")
            << QStringList{ createSubject("已有") } << database << QStringList{ "已有" }
            << QStringList{ "\"已有\"", "already" };
    QTest::newRow("server not set up") << QStringList{ createSubject("新科目") } << bareDatabase << none
                                       << QStringList{ "not set up" };
    // The server refuses the second subject only once the first one is
    // written (its index took the name): the transaction takes both back.
    QTest::newRow("server refuses on the way")
            << QStringList{ createSubject("a"), question("a", 1), createSubject("a_标识_idx") } << database
            << none << QStringList{ "a_标识_idx", "already exists" };
}

void TestBankCopy::refusedToServer()
{
    QFETCH(QStringList, fileStatements);
    QFETCH(QString, serverDatabase);
    QFETCH(QStringList, serverSubjects);
    QFETCH(QStringList, said);

    TK_VERIFY_NO_THROW(freshServerBank());
    {
        tk::ServerConnection admin(target());
        for (const QString &s : serverSubjects)
            TK_VERIFY_NO_THROW(tk::server::createSubject(admin, s));
    }
    TestBank file;
    TK_VERIFY_NO_THROW(file.exec(createSubject(QStringLiteral("好的科目"))));
    TK_VERIFY_NO_THROW(file.exec(insert(QStringLiteral("好的科目"), { 1, "题", "A", "a", "b", "c", "d" })));
    TK_VERIFY_NO_THROW(file.exec(insert(QStringLiteral("list"), { "张三", 10, 9, 1, "2026-01-01 00:00:00" })));
    for (const QString &s : fileStatements)
        file.exec(s);
    const QByteArray fileBefore = tktest::readFile(file.dbPath());
    QStringList serverBefore;
    TK_VERIFY_NO_THROW(serverBefore = serverState(serverDatabase));

    QString message;
    try {
        tk::copyBankToServer(file.dbPath(), target(serverDatabase));
        QFAIL("the copy was not refused");
    } catch (const tk::Error &e) {
        message = e.message();
    }
    for (const QString &part : said)
        QVERIFY2(message.contains(part), qPrintable(part + QStringLiteral(" not in: ") + message));
    TK_VERIFY_NO_THROW(QCOMPARE(serverState(serverDatabase), serverBefore));
    QCOMPARE(tktest::readFile(file.dbPath()), fileBefore);
    QCOMPARE(entries(QFileInfo(file.dbPath()).absolutePath()), QStringList{ QStringLiteral("tk.db") });
}

void TestBankCopy::damagedFileRefused()
{
    // A page of a subject's rows overwritten: the copy meets it as any
    // statement on the bank would, stops with the engine's message before
    // the server is written, and the damage observer hears of it.
    TK_VERIFY_NO_THROW(freshServerBank());
    TestBank file;
    TK_VERIFY_NO_THROW(file.exec(createSubject(QStringLiteral("语文"))));
    for (int i = 1; i <= 200; ++i)
        TK_VERIFY_NO_THROW(file.exec(insert(QStringLiteral("语文"),
                { i, QString(100, QChar(u'题')), "A", "a", "b", "c", "d" })));
    const int root = file.rows(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = '语文'"))
                             .at(0).at(0).toInt();
    {
        QFile f(file.dbPath());
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(qint64(root) * 4096); // the page after the root: a leaf of the table
        f.write(QByteArray(4096, '\x33'));
    }
    QStringList serverBefore;
    TK_VERIFY_NO_THROW(serverBefore = serverState(database));
    QStringList heard;
    tk::setDamageObserver([&](const QString &message) { heard << message; });
    const auto stop = qScopeGuard([] { tk::setDamageObserver(nullptr); });

    QString message;
    try {
        tk::copyBankToServer(file.dbPath(), target());
        QFAIL("a damaged file was copied");
    } catch (const tk::Error &e) {
        message = e.message();
    }
    QVERIFY2(tk::isDamageMessage(message), qPrintable(message));
    QCOMPARE(heard, QStringList{ message });
    TK_VERIFY_NO_THROW(QCOMPARE(serverState(database), serverBefore));
}

void TestBankCopy::refusedFromServer_data()
{
    QTest::addColumn<QString>("serverDatabase");
    QTest::addColumn<QStringList>("serverSubjects"); // made as the programs make them
    QTest::addColumn<QStringList>("serverStatements");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<QStringList>("said");

    const QStringList none;
    QTest::newRow("file there") << database << QStringList{ "数学" } << none << true
                                << QStringList{ "exists already" };
    QTest::newRow("server not set up") << bareDatabase << none << none << false << QStringList{ "not set up" };
    QTest::newRow("names differ in case only") << database << QStringList{ "Abc", "数学", "abc" } << none << false
                                               << QStringList{ "\"abc\"", "\"Abc\"", "case" };
    QTest::newRow("base in capitals") << database << QStringList{ "BASE" } << none << false
                                      << QStringList{ "\"BASE\"", "\"base\"" };
    QTest::newRow("list in other case") << database << QStringList{ "List" } << none << false
                                        << QStringList{ "\"List\"", "\"list\"" };
    QTest::newRow("engine's own prefix") << database << QStringList{ "SQLite_统计" } << none << false
                                         << QStringList{ "\"SQLite_统计\"", "sqlite_" };
    QTest::newRow("identifier as text")
            << database << none
            << QStringList{ QStringLiteral("CREATE TABLE tk.\"文本标识\" (\"标识\" text, \"题目\" text,"
                                           " \"标准答案\" text, \"A\" text, \"B\" text, \"C\" text, \"D\" text)") }
            << false << QStringList{ "\"文本标识\"", "标识 text" };
}

void TestBankCopy::refusedFromServer()
{
    QFETCH(QString, serverDatabase);
    QFETCH(QStringList, serverSubjects);
    QFETCH(QStringList, serverStatements);
    QFETCH(bool, fileThere);
    QFETCH(QStringList, said);

    TK_VERIFY_NO_THROW(freshServerBank());
    {
        tk::ServerConnection admin(target());
        for (const QString &s : serverSubjects)
            TK_VERIFY_NO_THROW(tk::server::createSubject(admin, s));
        for (const QString &s : serverStatements)
            TK_VERIFY_NO_THROW(admin.exec(s));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data/tk.db"));
    const QByteArray kept("not to be replaced");
    if (fileThere) {
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        tktest::writeFile(path, kept);
    }
    QString message;
    try {
        tk::copyBankFromServer(target(serverDatabase), path);
        QFAIL("the copy was not refused");
    } catch (const tk::Error &e) {
        message = e.message();
    }
    for (const QString &part : said)
        QVERIFY2(message.contains(part), qPrintable(part + QStringLiteral(" not in: ") + message));
    if (fileThere) {
        QCOMPARE(tktest::readFile(path), kept);
        QCOMPARE(entries(dir.filePath(QStringLiteral("data"))), QStringList{ QStringLiteral("tk.db") });
    } else {
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(entries(dir.filePath(QStringLiteral("data"))), QStringList{});
    }
}

void TestBankCopy::serverWithOneFixedTable_data()
{
    // A bank on the server whose setup was undone in part: either fixed
    // table alone is no bank, in either direction.
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<bool>("toServer");
    QTest::newRow("only list, to the server") << "base" << true;
    QTest::newRow("only base, to the server") << "list" << true;
    QTest::newRow("only list, from the server") << "base" << false;
    QTest::newRow("only base, from the server") << "list" << false;
}

void TestBankCopy::serverWithOneFixedTable()
{
    QFETCH(QString, dropped);
    QFETCH(bool, toServer);
    TK_VERIFY_NO_THROW(freshServerBank());
    {
        tk::ServerConnection admin(target());
        TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("DROP TABLE tk.") + identifier(dropped)));
    }
    QStringList serverBefore;
    TK_VERIFY_NO_THROW(serverBefore = serverState(database));
    TestBank file;
    file.exec(createSubject(QStringLiteral("物理")));
    file.exec(insert(QStringLiteral("物理"), { 1, "题", "A", "a", "b", "c", "d" }));
    QTemporaryDir dir;
    const QString down = dir.filePath(QStringLiteral("data/tk.db"));

    QString message;
    try {
        if (toServer)
            tk::copyBankToServer(file.dbPath(), target());
        else
            tk::copyBankFromServer(target(), down);
        QFAIL("the copy was not refused");
    } catch (const tk::Error &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QStringLiteral("not set up")), qPrintable(message));
    TK_VERIFY_NO_THROW(QCOMPARE(serverState(database), serverBefore));
    QVERIFY(!QFileInfo::exists(down));
}

void TestBankCopy::downKeepsTheStoredOrderOfResults()
{
    // Results stored on the server, then one of them corrected by a teacher,
    // which moves its row on the server's disk: the copy down keeps them in
    // the order they were stored, as the leaderboard's last tie-break and
    // the results window read them.
    TK_VERIFY_NO_THROW(freshServerBank());
    QTemporaryDir programDir;
    {
        tk::QuestionBank bank(programDir.path(), std::make_unique<tk::ServerStore>(target()));
        for (const QString &name : { "甲", "乙", "丙", "丁" })
            TK_VERIFY_NO_THROW(bank.storeResult(tk::ExerciseResult{ name, 5, 4, 1, QStringLiteral("00:01:00") }));
    }
    {
        tk::ServerConnection admin(target());
        TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("SET ROLE tk_teacher")));
        TK_VERIFY_NO_THROW(admin.exec(QStringLiteral("UPDATE tk.list SET 对题 = 5, 错题 = 0 WHERE 姓名 = '甲'")));
        tk::ServerRows disk;
        TK_VERIFY_NO_THROW(disk = admin.exec(QStringLiteral("SELECT 姓名 FROM tk.list ORDER BY ctid")));
        QCOMPARE(disk.text(disk.rowCount() - 1, 0), QStringLiteral("甲")); // the row did move
    }
    TestBank back(true, false);
    tk::BankCopyCounts counts;
    TK_VERIFY_NO_THROW(counts = tk::copyBankFromServer(target(), back.dbPath()));
    QCOMPARE(counts.results, qint64(4));
    QCOMPARE(back.rows(QStringLiteral("SELECT 姓名, 对题, 错题 FROM list ORDER BY rowid")),
             (QList<QStringList>{ { "甲", "5", "0" }, { "乙", "4", "1" }, { "丙", "4", "1" }, { "丁", "4", "1" } }));
}

void TestBankCopy::mkbankBothWays()
{
    TK_VERIFY_NO_THROW(freshServerBank());
    TestBank original;
    TK_VERIFY_NO_THROW(writeHostileBank(original));
    const MkbankRun up = mkbank({ "--server", target(), "--copy-from", original.dbPath() });
    QVERIFY2(up.exitCode == 0, qPrintable(up.err));
    QVERIFY2(up.out.startsWith(QStringLiteral("copied %1 subjects, %2 questions and 12 results from ")
                                       .arg(hostileSubjects.size())
                                       .arg(fileQuestionCount())),
             qPrintable(up.out));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new folder/tk.db"));
    const MkbankRun down = mkbank({ "--server", target(), "--copy-to", path });
    QVERIFY2(down.exitCode == 0, qPrintable(down.err));
    QVERIFY2(down.out.contains(QStringLiteral("from the server to")), qPrintable(down.out));
    QCOMPARE(fileContent(path), fileContent(original.dbPath()));
    // A file as any new bank: the same permissions as one mkbank makes.
    const QString made = dir.filePath(QStringLiteral("made.db"));
    QCOMPARE(mkbank({ made }).exitCode, 0);
    QCOMPARE(QFile::permissions(path), QFile::permissions(made));

    // A second copy to the same file is refused and leaves the file alone.
    const QByteArray copied = tktest::readFile(path);
    const MkbankRun again = mkbank({ "--server", target(), "--copy-to", path });
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.err.startsWith(QStringLiteral("mkbank: ")) && again.err.contains(QStringLiteral("exists already")),
             qPrintable(again.err));
    QCOMPARE(tktest::readFile(path), copied);
}

namespace {

// Every exercise of a log, subject by subject, as the log reads it back.
QStringList logContent(tk::AnswerLog &log)
{
    QStringList out;
    for (const QString &subject : log.subjects()) {
        tk::AnswerLog::Selection all;
        all.subject = subject;
        all.kinds = { tk::AnswerLog::ExerciseKind::Practice, tk::AnswerLog::ExerciseKind::MistakeBook,
                      tk::AnswerLog::ExerciseKind::Exam };
        for (const tk::AnswerLog::Exercise &e : log.exercises(all))
            out << QStringList{ subject, e.student, QString::number(int(e.kind)),
                                e.started.toString(Qt::ISODate), e.ended.toString(Qt::ISODate),
                                QString::fromLatin1(tk::AnswerLog::pack(e.answers).toHex()) }
                            .join(u'|');
    }
    return out;
}

} // namespace

void TestBankCopy::answerLogGoesWithTheBank()
{
    // The log beside the bank goes onto the server with it (each row under
    // the copying login) and comes back beside the new file, every exercise
    // as it was stored.
    freshServerBank();
    TestBank original;
    writeHostileBank(original);
    tk::AnswerLog fileLog(original.programDir());
    for (int i = 0; i < 3; ++i) {
        tk::AnswerLog::Exercise e;
        e.subject = i == 2 ? QStringLiteral("化学") : QStringLiteral("物理");
        e.student = QStringLiteral("学生%1").arg(i);
        e.kind = i == 1 ? tk::AnswerLog::ExerciseKind::MistakeBook : tk::AnswerLog::ExerciseKind::Practice;
        e.started = QDateTime::fromSecsSinceEpoch(1767225600 + i * 600);
        e.ended = e.started.addSecs(120);
        tk::AnswerLog::Answer a;
        a.question = QString::number(10 + i);
        a.textKey = 77 - i;
        a.right = QStringLiteral("C");
        a.shown = QStringLiteral("DCBA");
        a.choices = { QStringLiteral("A"), QStringLiteral("C") };
        a.ms = 4000 + i;
        e.answers << a << a;
        fileLog.store(e);
    }
    const QStringList stored = logContent(fileLog);
    QCOMPARE(stored.size(), 3);

    const MkbankRun up = mkbank({ "--server", target(), "--copy-from", original.dbPath() });
    QVERIFY2(up.exitCode == 0, qPrintable(up.err));
    QVERIFY2(up.out.contains(QStringLiteral("and 3 exercises of the answer log")), qPrintable(up.out));
    tk::ServerConnection admin(target());
    QCOMPARE(tktest::textRows(admin.exec(QStringLiteral("SELECT DISTINCT stored_by FROM tk.\"答题记录\""))),
             QList<QStringList>{ { QStringLiteral("tk_admin") } });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data/tk.db"));
    const MkbankRun down = mkbank({ "--server", target(), "--copy-to", path });
    QVERIFY2(down.exitCode == 0, qPrintable(down.err));
    tk::AnswerLog copied(dir.path());
    QCOMPARE(logContent(copied), stored);

    // A log beside the target is never replaced: the copy is refused, and
    // no bank is made either.
    const QString other = dir.filePath(QStringLiteral("other/tk.db"));
    QDir(dir.path()).mkpath(QStringLiteral("other"));
    tktest::writeFile(dir.filePath(QStringLiteral("other/答题记录.db")), "kept");
    const MkbankRun refused = mkbank({ "--server", target(), "--copy-to", other });
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("答题记录.db exists already beside it")), qPrintable(refused.err));
    QVERIFY(!QFileInfo::exists(other));
    QCOMPARE(tktest::readFile(dir.filePath(QStringLiteral("other/答题记录.db"))), QByteArray("kept"));

    // A log the server refuses takes the whole copy back.
    freshServerBank();
    tk::AnswerLog::Exercise bad;
    bad.subject = QStringLiteral("物理");
    bad.student = QStringLiteral("甲");
    bad.student += QChar(0); // no text the server holds
    bad.started = bad.ended = QDateTime::fromSecsSinceEpoch(1);
    fileLog.store(bad);
    const MkbankRun failed = mkbank({ "--server", target(), "--copy-from", original.dbPath() });
    QCOMPARE(failed.exitCode, 1);
    QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM tk.list")).text(0, 0), QStringLiteral("0"));
    QCOMPARE(admin.exec(QStringLiteral("SELECT count(*) FROM tk.\"答题记录\"")).text(0, 0), QStringLiteral("0"));
    QCOMPARE(tk::QuestionBank(original.programDir(), std::make_unique<tk::ServerStore>(target())).subjects(),
             QStringList());
}

QTEST_GUILESS_MAIN(TestBankCopy)
#include "tst_bankcopy.moc"
