// A question's row read by its row id (tk::RowIndex and the embedded store):
// on hostile banks the row found is the one the layout's statement finds by
// a scan (repeated identifiers, 05 against 5, identifiers stored as texts,
// other affinities, indexes, views, deleted and saved again), nothing is
// written to the file, and a bank numbered in order is found without a scan.

#include "store/questionbank.h"
#include "store/rowindex.h"
#include "store/sqlitestatements.h"
#include "store/sqlitestore.h"
#include "nothrow.h"
#include "testbank.h"

#include <QTest>

#include <limits>
#include <memory>

using tktest::TestBank;

namespace {

const QString subject = QStringLiteral("科目");

// The seven columns of a subject of the template, and of one made by hand
// with other column types.
QString insertRow(const QString &id, const QString &text)
{
    return QStringLiteral("insert into \"%1\" values(%2, '%3', 'A', 'a', 'b', 'c', 'd')")
            .arg(subject, id, text);
}

// The bank with its store, the store at hand for its count of scans; open()
// (through TK_VERIFY_NO_THROW) opens the bank.
struct Opened
{
    explicit Opened(const TestBank &files)
    {
        auto owned = std::make_unique<tk::SqliteStore>(files.dbPath());
        store = owned.get();
        bank = std::make_unique<tk::QuestionBank>(files.programDir(), std::move(owned));
    }
    void open() { bank->open(); }
    tk::SqliteStore *store = nullptr;
    std::unique_ptr<tk::QuestionBank> bank;
};

// The row as the layout shows it, or "none".
QString rowText(const std::optional<tk::Question> &q)
{
    if (!q)
        return QStringLiteral("none");
    return QStringList{ q->id, q->text, q->answer, q->options[0], q->options[1], q->options[2],
                        q->options[3] }
            .join(QLatin1Char('|'));
}

// The first row the layout's own statement finds, read by the fixture's
// connection (the bank closed).
QString scanRow(const TestBank &files, const QString &id)
{
    const QList<QStringList> rows = files.rows(tk::sql::selectQuestion(subject, id));
    if (rows.isEmpty())
        return QStringLiteral("none");
    return rows.first().mid(0, 7).join(QLatin1Char('|'));
}

} // namespace

class TestRowLookup : public QObject
{
    Q_OBJECT

private slots:
    void sameRowAsTheScan_data();
    void sameRowAsTheScan();
    void numberedBankIsReadByRowId();
    void index_data();
    void index();
};

// Each bank: the subject's definition and rows, the writes the program makes
// after its walk ("save ID TEXT", "delete ID", "import ID TEXT", "result"),
// and the identifiers asked for. Every answer must be the scan's.
void TestRowLookup::sameRowAsTheScan_data()
{
    QTest::addColumn<QString>("definition"); // empty: the template's columns; "index": and an index
    QTest::addColumn<QStringList>("rows");   // values of the identifier and the text
    QTest::addColumn<QStringList>("writes");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("editorWalk");    // the editor's walk instead of the client's

    const QStringList plainAsked{ QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("05"),
                                  QStringLiteral("+5"), QStringLiteral(" 5"), QStringLiteral("5.0"),
                                  QStringLiteral("5e0"), QStringLiteral("0x5"), QStringLiteral("6"),
                                  QStringLiteral("abc"), QStringLiteral("-1"), QStringLiteral("0"),
                                  QStringLiteral("9223372036854775807"),
                                  QStringLiteral("-9223372036854775808"), QStringLiteral("") };
    const QStringList repeated{ "3|'三'", "5|'五 一'", "1|'一'", "5|'五 二'", "'05'|'五 三'",
                                "'abc'|'文本'", "5.5|'五点五'", "NULL|'空'", "'5'|'五 四'",
                                "9223372036854775807|'最大'", "-9223372036854775808|'最小'" };
    for (const bool editor : { false, true }) {
        const char *walk = editor ? " (editor)" : "";
        QTest::newRow(qPrintable(QStringLiteral("repeated, 05 against 5, texts%1").arg(walk)))
                << QString() << repeated << QStringList() << plainAsked << editor;
        QTest::newRow(qPrintable(QStringLiteral("numbers out of order%1").arg(walk)))
                << QString() << QStringList{ "10|'十'", "3|'三 一'", "7|'七'", "3|'三 二'", "1|'一'" }
                << QStringList() << QStringList{ "10", "3", "7", "1", "2", "03" } << editor;
        QTest::newRow(qPrintable(QStringLiteral("deleted, saved and imported again%1").arg(walk)))
                << QString()
                << QStringList{ "1|'一'", "2|'二'", "3|'三'", "3|'三 二'", "4|'四'", "5|'五'" }
                << QStringList{ "save 3 新三", "delete 2", "import 2 再二", "import 4 四 二",
                                "import 6 六", "save 05 新五", "delete 6", "import 6 六 二",
                                "save 7 七", "result" }
                << QStringList{ "1", "2", "3", "4", "5", "05", "6", "7" } << editor;
        QTest::newRow(qPrintable(QStringLiteral("last row deleted, its row id used again%1").arg(walk)))
                << QString() << QStringList{ "1|'一'", "2|'二'", "3|'三'" }
                << QStringList{ "delete 3", "import 2 二 二", "import 3 三 二" }
                << QStringList{ "1", "2", "3" } << editor;
    }
    // Not a table of its own: the engine's statement reads the rows of 5 in
    // the index's order, the last saved first.
    QTest::newRow("an index that orders repeated identifiers")
            << QStringLiteral("index")
            << QStringList{ "5|'丁'", "5|'乙'", "2|'丙'", "5|'甲'" } << QStringList()
            << QStringList{ "5", "2" } << false;
    QTest::newRow("identifiers stored as texts")
            << QStringLiteral("(标识 TEXT, 题目 TEXT, 标准答案 TEXT, A TEXT, B TEXT, C TEXT, D TEXT)")
            << QStringList{ "'05'|'零五'", "5|'五'", "'abc'|'文本'", "'5'|'五 二'" }
            << QStringList{ "save 5 新五" } << plainAsked << false;
    QTest::newRow("no affinity: a number and its text apart")
            << QStringLiteral("(标识, 题目, 标准答案, A, B, C, D)")
            << QStringList{ "5|'数五'", "'5'|'文五'", "'05'|'零五'", "1|'一'" }
            << QStringList{ "save 1 新一" } << plainAsked << false;
    QTest::newRow("real affinity")
            << QStringLiteral("(标识 REAL, 题目 TEXT, 标准答案 TEXT, A TEXT, B TEXT, C TEXT, D TEXT)")
            << QStringList{ "5|'五'", "5.5|'五点五'", "1|'一'" } << QStringList() << plainAsked << false;
    QTest::newRow("a column named like the row id")
            << QStringLiteral("(标识 INTEGER, 题目 TEXT, 标准答案 TEXT, A TEXT, B TEXT, C TEXT, D TEXT, _rowid_ INTEGER)")
            << QStringList{ "2|'二'", "1|'一'", "2|'二 二'" } << QStringList() << plainAsked << false;
    QTest::newRow("without row ids")
            << QStringLiteral("(标识 INTEGER PRIMARY KEY, 题目 TEXT, 标准答案 TEXT, A TEXT, B TEXT, C TEXT, D TEXT) WITHOUT ROWID")
            << QStringList{ "2|'二'", "1|'一'", "5|'五'" } << QStringList() << plainAsked << false;
}

void TestRowLookup::sameRowAsTheScan()
{
    QFETCH(QString, definition);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, writes);
    QFETCH(QStringList, asked);
    QFETCH(bool, editorWalk);

    TestBank files;
    if (definition.isEmpty() || definition == QLatin1String("index"))
        files.addSubject(subject);
    else
        files.exec(QStringLiteral("create table \"%1\" %2").arg(subject, definition));
    for (const QString &row : rows) {
        const QStringList v = row.split(QLatin1Char('|'));
        const QString sql = definition.contains(QLatin1String("_rowid_"))
                ? QStringLiteral("insert into \"%1\" values(%2, %3, 'A', 'a', 'b', 'c', 'd', 99)")
                          .arg(subject, v.at(0), v.at(1))
                : QStringLiteral("insert into \"%1\" values(%2, %3, 'A', 'a', 'b', 'c', 'd')")
                          .arg(subject, v.at(0), v.at(1));
        files.exec(sql);
    }
    if (definition == QLatin1String("index"))
        files.exec(QStringLiteral("create index 次序 on \"%1\"(标识, 题目 desc)").arg(subject));
    const QByteArray before = tktest::readFile(files.dbPath());

    QStringList found;
    {
        Opened opened(files);
        TK_VERIFY_NO_THROW(opened.open());
        tk::QuestionBank &bank = *opened.bank;
        if (editorWalk) {
            QStringList ids;
            TK_VERIFY_NO_THROW(bank.questionIdsInTextOrder(subject, ids));
        } else {
            TK_VERIFY_NO_THROW(bank.questionIds(subject));
        }
        for (const QString &w : writes) {
            const QStringList part = w.split(QLatin1Char(' '));
            const QString text = part.mid(2).join(QLatin1Char(' '));
            if (part.at(0) == QLatin1String("save")) {
                TK_VERIFY_NO_THROW(bank.saveQuestion(subject, tk::Question{ part.at(1), text, QStringLiteral("B"),
                                                                            { "e", "f", "g", "h" } }));
            } else if (part.at(0) == QLatin1String("delete")) {
                TK_VERIFY_NO_THROW(bank.deleteQuestion(subject, part.at(1)));
            } else if (part.at(0) == QLatin1String("import")) {
                const QString values[7] = { part.at(1), text, QStringLiteral("C"), "i", "j", "k", "l" };
                QStringView views[7];
                for (int i = 0; i < 7; ++i)
                    views[i] = values[i];
                TK_VERIFY_NO_THROW(QVERIFY(!bank.importQuestion(subject, views)));
            } else {
                TK_VERIFY_NO_THROW(bank.storeResult(tk::ExerciseResult{ QStringLiteral("学生"), 1, 1, 0,
                                                                        QStringLiteral("00:00:01") }));
            }
        }
        for (const QString &id : asked)
            TK_VERIFY_NO_THROW(found << rowText(bank.question(subject, id)));
    }
    // The bank is closed: the scan of the fixture's own connection.
    for (qsizetype i = 0; i < asked.size(); ++i)
        QCOMPARE(QStringLiteral("%1 → %2").arg(asked.at(i), found.at(i)),
                 QStringLiteral("%1 → %2").arg(asked.at(i), scanRow(files, asked.at(i))));
    if (writes.isEmpty())
        QCOMPARE(tktest::readFile(files.dbPath()), before); // nothing written
}

// The bank as the programs make it, numbered in order: every question that
// is there is read by its row id, also after the editor's own saves and an
// import; what is not there, by the scan.
void TestRowLookup::numberedBankIsReadByRowId()
{
    TestBank files;
    files.addSubject(subject, tktest::numberedQuestions(200));
    Opened opened(files);
    TK_VERIFY_NO_THROW(opened.open());
    tk::QuestionBank &bank = *opened.bank;
    TK_VERIFY_NO_THROW(QCOMPARE(bank.questionIds(subject).size(), 200));
    for (int id = 1; id <= 200; ++id)
        TK_VERIFY_NO_THROW(QCOMPARE(bank.question(subject, QString::number(id)).value_or(tk::Question()).text,
                                    QStringLiteral("题 %1").arg(id)));
    QCOMPARE(opened.store->questionScans(), 0);

    TK_VERIFY_NO_THROW(bank.saveQuestion(subject, tk::Question{ QStringLiteral("50"), QStringLiteral("新的五十"),
                                                                QStringLiteral("B"), { "e", "f", "g", "h" } }));
    TK_VERIFY_NO_THROW(QCOMPARE(bank.question(subject, QStringLiteral("50")).value_or(tk::Question()).text,
                                QStringLiteral("新的五十")));
    TK_VERIFY_NO_THROW(QCOMPARE(bank.question(subject, QStringLiteral("51")).value_or(tk::Question()).text,
                                QStringLiteral("题 51")));
    QCOMPARE(opened.store->questionScans(), 0);

    // A number the walk did not meet is looked for by the scan, found or not.
    TK_VERIFY_NO_THROW(QVERIFY(!bank.question(subject, QStringLiteral("201"))));
    QCOMPARE(opened.store->questionScans(), 1);

    // A new opening of the connection: the locks were let go, another program
    // may have written; the next walk reads the rows anew.
    bank.close();
    TK_VERIFY_NO_THROW(QCOMPARE(bank.question(subject, QStringLiteral("7")).value_or(tk::Question()).text,
                                QStringLiteral("题 7")));
    QCOMPARE(opened.store->questionScans(), 2);
    TK_VERIFY_NO_THROW(bank.questionIds(subject));
    TK_VERIFY_NO_THROW(QCOMPARE(bank.question(subject, QStringLiteral("7")).value_or(tk::Question()).text,
                                QStringLiteral("题 7")));
    QCOMPARE(opened.store->questionScans(), 2);

    // With an index on the subject the engine's statement may read another
    // row first: the scan decides, always.
    bank.close();
    files.exec(QStringLiteral("create index 次序 on \"%1\"(标识, 题目 desc)").arg(subject));
    TK_VERIFY_NO_THROW(bank.questionIds(subject));
    TK_VERIFY_NO_THROW(bank.question(subject, QStringLiteral("7")));
    QCOMPARE(opened.store->questionScans(), 3);
}

// The index on its own: its runs and what keeps it true.
void TestRowLookup::index_data()
{
    QTest::addColumn<QList<qint64>>("walk"); // row id, number; -1 as number: a text
    QTest::addColumn<QString>("after");      // "replace N R", "insert R" or empty
    QTest::addColumn<QString>("expected");   // number:row for 0..9, "-" where unknown
    QTest::addColumn<int>("runs");

    QTest::newRow("numbered in order: one run")
            << QList<qint64>{ 1, 0, 2, 1, 3, 2, 4, 3, 5, 4, 6, 5, 7, 6, 8, 7, 9, 8, 10, 9 } << QString()
            << "0:1 1:2 2:3 3:4 4:5 5:6 6:7 7:8 8:9 9:10" << 1;
    QTest::newRow("a gap and a text break the run")
            << QList<qint64>{ 1, 1, 2, 2, 3, -1, 4, 4, 5, 5, 7, 6 } << QString()
            << "0:- 1:1 2:2 3:- 4:4 5:5 6:7 7:- 8:- 9:-" << 3;
    QTest::newRow("repeated and out of order: the first row of each")
            << QList<qint64>{ 1, 5, 2, 3, 3, 5, 4, 1, 6, 3 } << QString()
            << "0:- 1:4 2:- 3:2 4:- 5:1 6:- 7:- 8:- 9:-" << 3;
    QTest::newRow("row ids not ascending: given up")
            << QList<qint64>{ 2, 1, 1, 2 } << QString() << "0:- 1:- 2:- 3:- 4:- 5:- 6:- 7:- 8:- 9:-" << 0;
    QTest::newRow("the ends of the 64-bit range: given up, nothing wraps")
            << QList<qint64>{ 1, std::numeric_limits<qint64>::max(), 2, std::numeric_limits<qint64>::min(),
                              3, 1 }
            << QString() << "0:- 1:- 2:- 3:- 4:- 5:- 6:- 7:- 8:- 9:-" << 0;
    QTest::newRow("a saved question splits its run")
            << QList<qint64>{ 1, 1, 2, 2, 3, 3, 4, 4 } << QStringLiteral("replace 2 9")
            << "0:- 1:1 2:9 3:3 4:4 5:- 6:- 7:- 8:- 9:-" << 3;
    QTest::newRow("an insert after the last row keeps it")
            << QList<qint64>{ 1, 1, 2, 2 } << QStringLiteral("insert 3") << "0:- 1:1 2:2 3:- 4:- 5:- 6:- 7:- 8:- 9:-" << 1;
    QTest::newRow("a row id used again gives it up")
            << QList<qint64>{ 1, 1, 2, 2 } << QStringLiteral("insert 2") << "0:- 1:- 2:- 3:- 4:- 5:- 6:- 7:- 8:- 9:-" << 0;
}

void TestRowLookup::index()
{
    QFETCH(QList<qint64>, walk);
    QFETCH(QString, after);
    QFETCH(QString, expected);
    QFETCH(int, runs);

    tk::RowIndex index;
    index.begin();
    for (qsizetype i = 0; i + 1 < walk.size(); i += 2)
        index.add(walk.at(i), walk.at(i + 1) == -1 ? std::nullopt : std::optional<qint64>(walk.at(i + 1)));
    index.finish();
    const QStringList part = after.split(QLatin1Char(' '));
    if (part.at(0) == QLatin1String("replace"))
        index.replace(part.at(1).toLongLong(), part.at(2).toLongLong());
    else if (part.at(0) == QLatin1String("insert"))
        index.inserted(part.at(1).toLongLong());
    QStringList got;
    for (qint64 n = 0; n < 10; ++n) {
        const std::optional<qint64> row = index.firstRow(n);
        got << QStringLiteral("%1:%2").arg(n).arg(row ? QString::number(*row) : QStringLiteral("-"));
    }
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
    QCOMPARE(index.usable() ? int(index.runCount()) : 0, runs);
}

QTEST_GUILESS_MAIN(TestRowLookup)
#include "tst_rowlookup.moc"
