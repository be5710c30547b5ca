// tkbench: times the code the two programs' windows run on large banks,
// against SQLite itself on the same data in the same run.
//
// "ours" calls what the windows call (the question bank's operations, the
// practice session, the deck draw), or drives the real window offscreen
// where the window does work of its own around them (the editor's question
// list, import and export).
// "floor" does the same reads and writes with the plain sqlite3 C API, on a
// connection opened as the programs open theirs (no engine mutex, the same
// settings), each statement compiled once, whole numbers read as numbers,
// and the same work around the engine (the import's floor reads and decodes
// the file too); the export has two floors, the sqlite3 shell and the C API
// writing the same GB18030 file the same safe way. Every timing is the best
// of a few runs; ours and the floor take turns, so that a busy spell of a
// shared machine falls on both. Under callgrind (scripts/bench.sh
// instructions) each side runs once, counted. Usage: tkbench [--quick] [--runs N] [--questions N] [--results N]
//                      [--draw N] [--editor N] [--import N] [--export N]

#include "benchsupport.h"
#include "columns.h"
#include "dialogs.h"
#include "errors.h"
#include "files/exchange.h"
#include "practice/draw.h"
#include "practice/practicesession.h"
#include "questioneditorwindow.h"
#include "resultswindow.h"
#include "store/questionbank.h"
#include "store/schema.h"
#include "store/sqlitestatements.h"
#include "subjectchooserdialog.h"
#include "textrules.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// ------------------------------------------------------------------- sizes

struct Sizes
{
    int questions = 1000000; // the subject the practice client loads
    int results = 1000000;   // the results table
    int draw = 100000;       // deck drawn from the loaded subject
    int editor = 100000;     // the editor's subject, also exported
    int import = 100000;     // lines of the exchange file imported
    int runs = 5;
    int layoutSizesUpTo = 1000000; // the largest subject of the layout's sizes
    QStringList only; // the operations to run; all when empty
    bool runs_(const char *name) const { return only.isEmpty() || only.contains(QLatin1String(name)); }
};

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tkbench: %s\n", qPrintable(message));
    std::exit(2);
}

// -------------------------------------------------------- sqlite3 C API

class Db
{
public:
    explicit Db(const QString &path)
    {
        // The programs' own flags: every connection lives on the thread that
        // made it, so the engine takes no mutex around each call.
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK)
            fail(QStringLiteral("cannot open %1").arg(path));
    }
    ~Db()
    {
        for (sqlite3_stmt *stmt : m_kept)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // The settings the programs' connection applies on opening.
    void applyProgramSettings()
    {
        exec("PRAGMA cache_size = 10000");
        exec("PRAGMA locking_mode = EXCLUSIVE");
        exec("PRAGMA synchronous = OFF");
        exec("PRAGMA journal_mode = DELETE");
        exec("PRAGMA foreign_keys = ON");
    }

    void exec(const QByteArray &sql)
    {
        char *error = nullptr;
        if (sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const QString message = QString::fromUtf8(error ? error : "?");
            sqlite3_free(error);
            fail(message + QStringLiteral(" in: ") + QString::fromUtf8(sql));
        }
    }
    void exec(const QString &sql) { exec(sql.toUtf8()); }
    void exec(const char *sql) { exec(QByteArray(sql)); }

    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return stmt;
    }

    // A statement compiled once for the life of the connection (finalized
    // with it), reset after each use by its user.
    sqlite3_stmt *kept(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = prepare(sql);
        m_kept.push_back(stmt);
        return stmt;
    }
    sqlite3_stmt *kept(const QString &sql) { return kept(sql.toUtf8()); }
    sqlite3_stmt *kept(const char *sql) { return kept(QByteArray(sql)); }

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_kept;
};

std::string columnText(sqlite3_stmt *stmt, int c)
{
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                       size_t(sqlite3_column_bytes(stmt, c)));
}

void stepDone(sqlite3 *db, sqlite3_stmt *stmt)
{
    if (sqlite3_step(stmt) != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(db)));
    sqlite3_reset(stmt);
}

int columnIndex(sqlite3_stmt *stmt, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        if (wanted == sqlite3_column_name(stmt, i))
            return i;
    return -1;
}

// ------------------------------------------------------------- the data

const QString bigSubject = QStringLiteral("计算机基础");
const QString editorSubject = QStringLiteral("信息技术");
const QString importSubject = QStringLiteral("导入练习");
const QString student = QStringLiteral("学生");

// The insert of one question row, its values bound instead of quoted.
QByteArray boundInsert(const QString &subject)
{
    return (QStringLiteral("insert into ") + tk::quoted(subject)
            + QStringLiteral(" (标识,题目,标准答案,A,B,C,D) values(?,?,?,?,?,?,?)"))
            .toUtf8();
}

void insertQuestions(Db &db, const QString &subject, int count)
{
    db.exec(tk::sql::createSubject(subject));
    db.exec("BEGIN");
    sqlite3_stmt *insert = db.prepare(boundInsert(subject));
    for (int i = 1; i <= count; ++i) {
        const QStringList row = bench::questionRow(i);
        sqlite3_bind_int64(insert, 1, i);
        for (int c = 1; c < 7; ++c) {
            const QByteArray v = row.at(c).toUtf8();
            sqlite3_bind_text(insert, c + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        stepDone(db.handle(), insert);
    }
    sqlite3_finalize(insert);
    db.exec("COMMIT");
}

void insertResults(Db &db, int count)
{
    db.exec("BEGIN");
    sqlite3_stmt *insert = db.prepare(
            QStringLiteral("insert into list (姓名,完成数量,对题,错题,完成时间) values(?,?,?,?,?)").toUtf8());
    QRandomGenerator rng(20240901);
    for (int i = 0; i < count; ++i) {
        const int size = 10 + int(rng.bounded(91));
        const int wrong = int(rng.bounded(size + 1));
        const QByteArray name = QStringLiteral("学生%1").arg(rng.bounded(2000)).toUtf8();
        const int seconds = 30 + int(rng.bounded(3600));
        const QByteArray time = QStringLiteral("%1:%2:%3")
                                        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
                                        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                                        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                                        .toUtf8();
        sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, size);
        sqlite3_bind_int(insert, 3, size - wrong);
        sqlite3_bind_int(insert, 4, wrong);
        sqlite3_bind_text(insert, 5, time.constData(), int(time.size()), SQLITE_TRANSIENT);
        stepDone(db.handle(), insert);
    }
    sqlite3_finalize(insert);
    db.exec("COMMIT");
}

// A program folder holding data/tk.db with the fixed tables.
QString makeProgramDir(const QString &root, const QString &name)
{
    const QString dir = QDir(root).filePath(name);
    if (!QDir().mkpath(dir + QStringLiteral("/data")))
        fail(QStringLiteral("cannot make %1").arg(dir));
    Db db(dir + QStringLiteral("/data/tk.db"));
    db.exec(tk::schema::text().toUtf8());
    return dir;
}

QString dbPath(const QString &programDir)
{
    return programDir + QStringLiteral("/data/tk.db");
}

// Opens a program's bank the way the programs open it at start-up; here a
// failure ends the run instead of showing a box nobody answers.
void openBank(tk::QuestionBank &bank)
{
    try {
        bank.open();
    } catch (const tk::Error &e) {
        fail(QStringLiteral("cannot open %1: %2").arg(bank.databasePath(), e.message()));
    }
}

// Empties a subject of a bank from outside its program, with a connection of
// its own that is closed again at once.
void emptySubject(const QString &programDir, const QString &subject)
{
    Db db(dbPath(programDir));
    db.exec(QStringLiteral("delete from ") + tk::quoted(subject));
}

// ------------------------------------------------------------------ timing

// The best of runs timings of work; prepare runs untimed before each.
// Writes every file change still in memory to the disk, so that the next
// timing does not pay for the writing of what was set up before it (the
// banks built, an earlier run's file).
void settle()
{
#ifdef Q_OS_UNIX
    ::sync();
#endif
}

struct Line
{
    QString operation;
    QString size;
    QString ours;
    QString floor;
    QString ratio;
    QString target;
    QString verdict;
};

QList<Line> table;
bool allMet = true;

QString ms(double v)
{
    return QString::number(v, 'f', v < 0.1 ? 4 : v < 10 ? 2 : 0) + QStringLiteral(" ms");
}

using bench::bestOf;
using bench::bestOfPairs;
using bench::count;
using bench::elapsedMs;

void report(const QString &operation, const QString &size, double ours, double floor,
            double target)
{
    const double ratio = ours / floor;
    const bool met = ratio <= target;
    allMet = allMet && met;
    table.append({ operation, size, ms(ours), ms(floor), QString::number(ratio, 'f', 2),
                   QStringLiteral("≤ ") + QString::number(target, 'f', 1),
                   met ? QStringLiteral("met") : QStringLiteral("MISSED") });
    std::printf("  %s: ours %.1f ms, floor %.1f ms, ratio %.2f\n", qPrintable(operation), ours,
                floor, ratio);
    std::fflush(stdout);
}

void check(bool ok, const QString &what)
{
    if (!ok)
        fail(QStringLiteral("ours and the floor disagree: ") + what);
}

// The peak memory of this process so far, in kB.
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// ------------------------------------------------------------ floors (C API)

// The floor's identifiers, each as the engine holds it: a whole number as
// the number, anything else as its UTF-8 text (as ours keeps them).
struct FloorIds
{
    std::vector<sqlite3_int64> values; // the number, or the index into texts
    std::vector<bool> isText;
    std::vector<std::string> texts;
    size_t size() const { return values.size(); }
};

// The identifier walk on its statement compiled once: every row of the
// subject, each identifier read by its type.
class FloorWalk
{
public:
    FloorWalk(Db &db, const QString &subject)
        : m_stmt(db.kept(tk::sql::selectAll(subject))), m_id(columnIndex(m_stmt, tk::col::id))
    {
    }
    FloorIds ids()
    {
        FloorIds out;
        while (sqlite3_step(m_stmt) == SQLITE_ROW) {
            if (sqlite3_column_type(m_stmt, m_id) == SQLITE_INTEGER) {
                out.values.push_back(sqlite3_column_int64(m_stmt, m_id));
                out.isText.push_back(false);
            } else {
                out.values.push_back(sqlite3_int64(out.texts.size()));
                out.isText.push_back(true);
                out.texts.push_back(columnText(m_stmt, m_id));
            }
        }
        sqlite3_reset(m_stmt);
        return out;
    }

private:
    sqlite3_stmt *m_stmt;
    int m_id;
};

// --------------------------------------------------------------- child runs

// Run as a child: the peak memory of a process holding a loaded subject, the
// way the practice client holds it at its idle main window.
int memoryChild(const QString &mode, const QString &programDir)
{
    const qint64 before = peakKb();
    qint64 rows = 0;
    if (mode == QLatin1String("ours")) {
        tk::QuestionBank bank(programDir);
        openBank(bank);
        tk::PracticeSession session(bank);
        session.openSubject(bigSubject, student);
        rows = session.questionCount();
        std::printf("%lld %lld %lld\n", before, peakKb(), rows);
    } else {
        Db db(dbPath(programDir));
        db.applyProgramSettings();
        const FloorIds ids = FloorWalk(db, bigSubject).ids();
        rows = qint64(ids.size());
        std::printf("%lld %lld %lld\n", before, peakKb(), rows);
    }
    return 0;
}

struct Memory
{
    double baseMb = 0;
    double peakMb = 0;
    qint64 rows = 0;
};

Memory measureMemory(const QString &mode, const QString &programDir)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--memory-child"), mode, programDir });
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        fail(QStringLiteral("memory child failed: ") + QString::fromLocal8Bit(child.readAllStandardError()));
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    return { v.value(0).toDouble() / 1024, v.value(1).toDouble() / 1024, v.value(2).toLongLong() };
}

// ------------------------------------------------------------- operations

void benchLogin(const Sizes &s, const QString &dir)
{
    // The login opens the subject in the window's practice session.
    tk::QuestionBank bank(dir);
    openBank(bank);
    std::optional<tk::PracticeSession> session;
    // One connection kept open across the runs, as the bank keeps its own.
    Db db(dbPath(dir));
    db.applyProgramSettings();
    FloorWalk walk(db, bigSubject);
    FloorIds floorList;
    // Each run loads into an empty list, as the main window does once at
    // start-up: the previous run's list is let go before the clock starts.
    bench::operation() = QStringLiteral("login");
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { session->openSubject(bigSubject, student); },
            [&] { floorList = walk.ids(); },
            [&] {
                session.reset();
                session.emplace(bank);
            },
            [&] { floorList = FloorIds(); });
    const tk::Identifiers &ids = session->questionIds();
    check(qsizetype(floorList.size()) == ids.size() && ids.at(0) == QLatin1String("1"),
          QStringLiteral("identifiers"));
    report(QStringLiteral("login → idle main window (subject query + identifier walk)"),
           count(s.questions) + QStringLiteral(" questions"), ours, floor, 1.5);
}

void benchDraw(const Sizes &s, const QString &dir)
{
    tk::QuestionBank bank(dir);
    openBank(bank);
    const tk::Identifiers ids = bank.questionIds(bigSubject);
    QRandomGenerator rng(7);
    QList<int> decks{ std::max(1, s.draw / 10), s.draw, int(ids.size()) };
    decks.erase(std::unique(decks.begin(), decks.end()), decks.end());
    for (int t : decks) {
        QStringList deck;
        const double ours = bestOf(s.runs, [&] { deck = tk::getrandom(t, ids, rng); },
                                   [&] { deck = QStringList(); });
        check(deck.size() == t, QStringLiteral("deck size"));
        const double perEntry = ours * 1000 / t;
        table.append({ QStringLiteral("draw a deck (getrandom)"),
                       count(t) + QStringLiteral(" of ") + count(ids.size()), ms(ours),
                       QStringLiteral("—"),
                       QString::number(perEntry, 'f', 3) + QStringLiteral(" µs/entry"),
                       QStringLiteral("linear"), QString() });
        std::printf("  draw %d: %.1f ms, %.3f us per entry\n", t, ours, perEntry);
    }
    // Linear: the cost per drawn entry stays flat from the small deck to the
    // whole subject (within a factor of three, allowing for cache effects).
    double low = 1e300, high = 0;
    for (qsizetype i = table.size() - decks.size(); i < table.size(); ++i) {
        const double v = table.at(i).ratio.split(' ').value(0).toDouble();
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const bool linear = high <= 3 * low;
    allMet = allMet && linear;
    for (qsizetype i = table.size() - decks.size(); i < table.size(); ++i)
        table[i].verdict = linear ? QStringLiteral("met") : QStringLiteral("MISSED");
}

void benchLayout(const Sizes &s, const QString &dir)
{
    tk::QuestionBank bank(dir);
    openBank(bank);
    tk::PracticeSession session(bank);
    session.setRandomSeed(7);
    session.openSubject(bigSubject, student);
    // The question on screen is the one of the last identifier: the row the
    // engine reaches last. An exercise of the whole subject is started and
    // answered up to it, untimed; each run then lays that question out.
    const QString id = QString::number(s.questions);
    session.setExerciseSize(session.questionCount());
    if (session.start() != tk::PracticeSession::Start::Started)
        fail(QStringLiteral("no exercise started on %1").arg(bigSubject));
    const qsizetype at = session.deck().indexOf(id);
    if (at < 0)
        fail(QStringLiteral("question %1 is not in the deck").arg(id));
    while (session.position() < at) {
        session.markChoice(0);
        if (!session.next())
            fail(QStringLiteral("the exercise did not move on to question %1").arg(id));
    }
    tk::PracticeSession::Layout q;
    std::string floorText;
    Db db(dbPath(dir));
    db.applyProgramSettings();
    // The floor: the layout's statement compiled once, the identifier bound
    // as the text the quoted literal holds (the same comparison).
    sqlite3_stmt *select = db.kept(QStringLiteral("SELECT * FROM ") + tk::quoted(bigSubject)
                                   + QStringLiteral(" where 标识=?"));
    std::array<int, 6> columns{};
    {
        int i = 0;
        for (const QString &name : { tk::col::text, tk::col::answer, tk::col::a, tk::col::b,
                                     tk::col::c, tk::col::d })
            columns[size_t(i++)] = columnIndex(select, name);
    }
    const QByteArray idText = id.toUtf8();
    // The first layout at this position also notes the questions before it
    // as not laid out: untimed, once.
    q = session.layOut();
    bench::operation() = QStringLiteral("layout");
    const auto [ours, floor] = bestOfPairs(s.runs, [&] { q = session.layOut(); }, [&] {
        sqlite3_bind_text(select, 1, idText.constData(), int(idText.size()), SQLITE_STATIC);
        if (sqlite3_step(select) == SQLITE_ROW) {
            for (const int c : columns) {
                std::string v = columnText(select, c);
                if (c == columns[0])
                    floorText = std::move(v);
            }
        }
        sqlite3_reset(select);
    });
    check(q.text.toStdString() == floorText && !floorText.empty(), QStringLiteral("question"));
    report(QStringLiteral("lay out a question (one question's row), against the scan of the layout's statement"),
           QStringLiteral("1 of ") + count(s.questions) + QStringLiteral(" questions"), ours, floor,
           1.5);

    // The floor that knows the row id too: the C API reading the row by row
    // id and identifier, compiled once.
    sqlite3_stmt *rowIdOf = db.kept(QStringLiteral("SELECT _rowid_ FROM ") + tk::quoted(bigSubject)
                                    + QStringLiteral(" where 标识=?"));
    sqlite3_bind_text(rowIdOf, 1, idText.constData(), int(idText.size()), SQLITE_STATIC);
    if (sqlite3_step(rowIdOf) != SQLITE_ROW)
        fail(QStringLiteral("no row id for %1").arg(id));
    const sqlite3_int64 rowId = sqlite3_column_int64(rowIdOf, 0);
    sqlite3_reset(rowIdOf);
    sqlite3_stmt *atRow = db.kept(tk::sql::selectQuestionAtRow(bigSubject));
    floorText.clear();
    bench::operation() = QStringLiteral("layout-rowid");
    const auto [ours2, keyed] = bestOfPairs(s.runs, [&] { q = session.layOut(); }, [&] {
        sqlite3_bind_int64(atRow, 1, rowId);
        sqlite3_bind_text(atRow, 2, idText.constData(), int(idText.size()), SQLITE_STATIC);
        if (sqlite3_step(atRow) == SQLITE_ROW) {
            for (const int c : columns) {
                std::string v = columnText(atRow, c);
                if (c == columns[0])
                    floorText = std::move(v);
            }
        }
        sqlite3_reset(atRow);
    });
    check(q.text.toStdString() == floorText && !floorText.empty(), QStringLiteral("question by row id"));
    // Reported without a target: ours is the whole layout (the option order
    // drawn, the texts made, the question noted), the floor only the read.
    table.append({ QStringLiteral("lay out a question, against the C API reading only its row by row id and identifier"),
                   QStringLiteral("1 of ") + count(s.questions) + QStringLiteral(" questions"), ms(ours2),
                   ms(keyed), QString::number(ours2 / keyed, 'f', 2), QStringLiteral("report"), QString() });
    std::printf("  layout against the read by row id: ours %.4f ms, floor %.4f ms\n", ours2, keyed);
}

// A question's layout at subject sizes from 10,000 to 1,000,000: the
// practice session laying out every question of a 30-question exercise,
// against the layout's statement (a scan of the subject, compiled once) for
// the same identifiers: what a layout cost before questions were read by
// row id. Per question; the target is 1 ms at every size. Also written to
// layout-sizes.dat in the working folder for the performance page's plot.
void benchLayoutSizes(const Sizes &s, const QString &root)
{
    const QString dir = makeProgramDir(root, QStringLiteral("sizes"));
    QList<int> sizes;
    for (const int n : { 10000, 30000, 100000, 300000, 1000000 })
        if (n <= s.layoutSizesUpTo)
            sizes << n;
    {
        Db db(dbPath(dir));
        for (const int n : sizes)
            insertQuestions(db, QStringLiteral("题库%1").arg(n), n);
    }
    settle();
    QFile data(QStringLiteral("layout-sizes.dat"));
    if (!data.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        fail(QStringLiteral("cannot write layout-sizes.dat"));
    data.write("# questions  scan_ms  ours_ms  (per question, best of the runs)\n");
    tk::QuestionBank bank(dir);
    openBank(bank);
    Db db(dbPath(dir));
    db.applyProgramSettings();
    constexpr int exercise = 30;
    for (const int n : sizes) {
        const QString subject = QStringLiteral("题库%1").arg(n);
        tk::PracticeSession session(bank);
        session.setRandomSeed(quint32(n));
        session.openSubject(subject, student);
        session.setExerciseSize(exercise);
        if (session.start() != tk::PracticeSession::Start::Started)
            fail(QStringLiteral("no exercise on %1").arg(subject));
        const QStringList deck = session.deck();
        std::vector<QByteArray> ids;
        for (const QString &id : deck)
            ids.push_back(id.toUtf8());
        sqlite3_stmt *select = db.kept(QStringLiteral("SELECT * FROM ") + tk::quoted(subject)
                                       + QStringLiteral(" where 标识=?"));
        std::array<int, 6> columns{};
        {
            int i = 0;
            for (const QString &name : { tk::col::text, tk::col::answer, tk::col::a, tk::col::b,
                                         tk::col::c, tk::col::d })
                columns[size_t(i++)] = columnIndex(select, name);
        }
        QStringList oursTexts;
        std::vector<std::string> scanTexts;
        bench::operation() = QStringLiteral("layout-%1").arg(n);
        const auto [ours, scan] = bestOfPairs(
                s.runs,
                [&] {
                    // Every question of the exercise, as "下一题" lays them out.
                    oursTexts.clear();
                    session.start();
                    for (int i = 0; i < exercise; ++i) {
                        oursTexts << session.layOut().text;
                        session.markChoice(0);
                        session.next();
                    }
                },
                [&] {
                    scanTexts.clear();
                    for (const QByteArray &id : ids) {
                        sqlite3_bind_text(select, 1, id.constData(), int(id.size()), SQLITE_STATIC);
                        if (sqlite3_step(select) == SQLITE_ROW)
                            for (const int c : columns) {
                                std::string v = columnText(select, c);
                                if (c == columns[0])
                                    scanTexts.push_back(std::move(v));
                            }
                        sqlite3_reset(select);
                    }
                });
        check(oursTexts.size() == exercise && scanTexts.size() == size_t(exercise),
              QStringLiteral("layouts at %1").arg(n));
        const double oursEach = ours / exercise, scanEach = scan / exercise;
        const bool met = oursEach <= 1.0;
        allMet = allMet && met;
        table.append({ QStringLiteral("lay out a question (30 of an exercise), against the scan it took before"),
                       count(n) + QStringLiteral(" questions"), ms(oursEach), ms(scanEach),
                       QString::number(oursEach / scanEach, 'f', 4), QStringLiteral("≤ 1 ms"),
                       met ? QStringLiteral("met") : QStringLiteral("MISSED") });
        std::printf("  layout at %d questions: ours %.4f ms, the scan %.3f ms per question\n", n,
                    oursEach, scanEach);
        std::fflush(stdout);
        data.write(QStringLiteral("%1 %2 %3\n").arg(n).arg(scanEach, 0, 'f', 4).arg(oursEach, 0, 'f', 4).toUtf8());
    }
}

void benchLeaderboard(const Sizes &s, const QString &dir)
{
    // The floor writes too: it works on a copy of the bank, each side holding
    // its own file's lock as the programs do.
    const QString floorDir = dir + QStringLiteral("-leaderboard");
    QDir().mkpath(floorDir + QStringLiteral("/data"));
    QFile::remove(dbPath(floorDir));
    if (!QFile::copy(dbPath(dir), dbPath(floorDir)))
        fail(QStringLiteral("cannot copy the bank for the leaderboard's floor"));
    settle();
    std::optional<tk::QuestionBank> bank;
    bank.emplace(dir);
    openBank(*bank);
    QList<tk::ResultRow> rows;
    std::optional<Db> db;
    // The floor's statements compiled once: the count, and both forms of the
    // ranking (the count picks one); the counts read as numbers.
    sqlite3_stmt *countStmt = nullptr, *fewStmt = nullptr, *manyStmt = nullptr, *insert = nullptr;
    const auto openFloor = [&] {
        db.reset();
        db.emplace(dbPath(floorDir));
        db->applyProgramSettings();
        countStmt = db->kept(tk::sql::countResults());
        fewStmt = db->kept(tk::sql::leaderboard(0));
        manyStmt = db->kept(tk::sql::leaderboard(10));
        insert = db->kept(QStringLiteral("insert into list (姓名,完成数量,对题,错题,完成时间) values(?,?,?,?,?)"));
    };
    openFloor();
    struct FloorRow
    {
        std::string name, time;
        sqlite3_int64 counts[3];
    };
    std::vector<FloorRow> floorRows;
    const auto ours = [&] {
        rows.clear();
        bank->readLeaderboard([&](const tk::ResultRow &row) { rows.append(row); });
    };
    const auto floor = [&] {
        floorRows.clear();
        sqlite3_int64 n = 0;
        if (sqlite3_step(countStmt) == SQLITE_ROW)
            n = sqlite3_column_int64(countStmt, 0);
        sqlite3_reset(countStmt);
        sqlite3_stmt *stmt = n > 9 ? manyStmt : fewStmt;
        while (floorRows.size() < 10 && sqlite3_step(stmt) == SQLITE_ROW) {
            FloorRow r;
            r.name = columnText(stmt, 0);
            for (int c = 0; c < 3; ++c)
                r.counts[c] = sqlite3_column_int64(stmt, c + 1);
            r.time = columnText(stmt, 4);
            floorRows.push_back(std::move(r));
        }
        sqlite3_reset(stmt);
    };
    // The first leaderboard of a run: each side on a connection opened
    // afresh (the program's bank closed and opened again, so that it reads
    // every result as at its first exercise).
    bench::operation() = QStringLiteral("leaderboard");
    const auto [oursMs, floorMs] = bestOfPairs(
            s.runs, ours, floor,
            [&] {
                bank->close();
                openBank(*bank);
            },
            openFloor);
    check(rows.size() == qsizetype(floorRows.size()) && !floorRows.empty()
                  && rows.first().name.toStdString() == floorRows.front().name,
          QStringLiteral("leaderboard"));
    report(QStringLiteral("leaderboard load, the first of a run (2 statements)"),
           count(s.results) + QStringLiteral(" results"), oursMs, floorMs, 1.3);

    // After an exercise: the result stored, then the leaderboard, on the
    // connection that read it before; the floor inserts with its statement
    // compiled once and reads the leaderboard with its two statements.
    ours();
    const tk::ExerciseResult result{ student, 30, 25, 5, QStringLiteral("00:12:34") };
    const QByteArray name = student.toUtf8(), time = result.time.toUtf8();
    bench::operation() = QStringLiteral("leaderboard-after");
    const auto [afterOurs, afterFloor] = bestOfPairs(
            s.runs,
            [&] {
                bank->storeResult(result);
                ours();
            },
            [&] {
                sqlite3_bind_text(insert, 1, name.constData(), int(name.size()), SQLITE_STATIC);
                sqlite3_bind_int(insert, 2, result.size);
                sqlite3_bind_int(insert, 3, result.right);
                sqlite3_bind_int(insert, 4, result.wrong);
                sqlite3_bind_text(insert, 5, time.constData(), int(time.size()), SQLITE_STATIC);
                stepDone(db->handle(), insert);
                floor();
            });
    check(rows.size() == 10 && floorRows.size() == 10, QStringLiteral("leaderboard after an exercise"));
    const bool met = afterOurs <= 1.0;
    allMet = allMet && met;
    table.append({ QStringLiteral("leaderboard after an exercise (the result stored, then the ten best)"),
                   count(s.results) + QStringLiteral(" results"), ms(afterOurs), ms(afterFloor),
                   QString::number(afterOurs / afterFloor, 'f', 4), QStringLiteral("≤ 1 ms"),
                   met ? QStringLiteral("met") : QStringLiteral("MISSED") });
    std::printf("  leaderboard after an exercise: ours %.4f ms, floor %.2f ms\n", afterOurs, afterFloor);

    // The results stored here go again, for the results window's rows.
    bank.reset();
    db.reset();
    QFile::remove(dbPath(floorDir));
    Db(dbPath(dir)).exec(QStringLiteral("delete from list where rowid > %1").arg(s.results));
}

// The editor open on a subject, chosen in the subject chooser the way a user
// does at start-up.
struct Editor
{
    Editor(const QString &programDir, const QString &subject) : bank(programDir), window(bank)
    {
        openBank(bank);
        QTimer::singleShot(0, [subject] {
            auto *chooser = qobject_cast<SubjectChooserDialog *>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            chooser->findChild<QComboBox *>(QStringLiteral("cbb1"))->setEditText(subject);
            chooser->findChild<QPushButton *>(QStringLiteral("spSkinButton1"))->click();
        });
        if (!window.chooseSubject() || window.subject() != subject)
            fail(QStringLiteral("the editor did not open on %1").arg(subject));
    }
    ~Editor() { tk::setBoxResponder({}); }
    int listed() const { return window.findChild<QListView *>(QStringLiteral("lst1"))->model()->rowCount(); }

    // The menu command named, its file dialog answered with path; every box
    // it shows is answered at once and the last one's text kept in said.
    QAction *exchangeCommand(const char *name, const QString &path)
    {
        window.setFileChooser([path](QuestionEditorWindow::FileDialog) { return path; });
        tk::setBoxResponder([this](const tk::Box &box) {
            said = box.text;
            return true;
        });
        return window.findChild<QAction *>(QLatin1String(name));
    }

    tk::QuestionBank bank;
    QuestionEditorWindow window;
    QString said;
};

void benchEditor(const Sizes &s, const QString &dir)
{
    Editor editor(dir, editorSubject);
    Db db(dbPath(dir));
    db.applyProgramSettings();
    FloorWalk walk(db, editorSubject);
    std::vector<std::string> ids;
    bench::operation() = QStringLiteral("editor");
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { editor.window.fillQuestionList(); },
            [&] {
                // The identifiers read by type, each made the text the list
                // shows, sorted as text.
                const FloorIds read = walk.ids();
                ids.reserve(read.size());
                for (size_t i = 0; i < read.size(); ++i) {
                    if (read.isText[i]) {
                        ids.push_back(read.texts[size_t(read.values[i])]);
                        continue;
                    }
                    char digits[24];
                    const auto end = std::to_chars(digits, digits + sizeof digits, read.values[i]).ptr;
                    ids.emplace_back(digits, end);
                }
                std::sort(ids.begin(), ids.end());
            },
            {}, [&] { ids = std::vector<std::string>(); });
    check(editor.listed() == int(ids.size()), QStringLiteral("question list"));
    report(QStringLiteral("fill the editor's question list"),
           count(s.editor) + QStringLiteral(" identifiers"), ours, floor, 1.5);
}

// Text in the exchange file's encoding (GB18030) by ICU, from UTF-8.
QByteArray legacyFromUtf8(const std::string &utf8)
{
    QByteArray out(qsizetype(utf8.size()) * 2 + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_convert(tk::exchange::legacyEncoding(), "UTF-8", out.data(),
                                   int32_t(out.size()), utf8.data(), int32_t(utf8.size()), &status);
    if (U_FAILURE(status))
        fail(QStringLiteral("ICU could not encode: %1").arg(QString::fromLatin1(u_errorName(status))));
    out.resize(n);
    return out;
}

// UTF-8 from the exchange file's encoding, by ICU.
std::string utf8FromLegacy(const QByteArray &bytes)
{
    std::string out(size_t(bytes.size()) * 2 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = ucnv_convert("UTF-8", tk::exchange::legacyEncoding(), out.data(),
                                   int32_t(out.size()), bytes.constData(), int32_t(bytes.size()),
                                   &status);
    if (U_FAILURE(status))
        fail(QStringLiteral("ICU could not decode: %1").arg(QString::fromLatin1(u_errorName(status))));
    out.resize(size_t(n));
    return out;
}

// Bytes into a file the way the export writes one: beside it, synced to
// the disk, renamed over it.
void writeSafely(const QString &path, const char *data, size_t size)
{
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".floor-tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size) || ::fsync(fd) != 0 || ::close(fd) != 0
        || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("the floor could not write %1").arg(path));
}

// The export's second floor: every row read with the C API, joined by '|'
// as UTF-8 lines after the header, encoded to GB18030 by ICU at once and
// written safely, as the export does.
void floorExport(sqlite3_stmt *select, const std::string &header, const QString &path)
{
    std::string utf8 = header;
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                utf8 += '|';
            utf8.append(reinterpret_cast<const char *>(sqlite3_column_text(select, c)),
                        size_t(sqlite3_column_bytes(select, c)));
        }
        utf8 += "\r\n";
    }
    sqlite3_reset(select);
    const QByteArray bytes = legacyFromUtf8(utf8);
    writeSafely(path, bytes.constData(), size_t(bytes.size()));
}

void benchExport(const Sizes &s, const QString &dir, const QString &root)
{
    Editor editor(dir, editorSubject);
    const QString ourFile = root + QStringLiteral("/export-ours.csv");
    const QString floorFile = root + QStringLiteral("/export-floor.csv");
    const QString apiFile = root + QStringLiteral("/export-api.csv");
    QAction *n2 = editor.exchangeCommand("N2", ourFile);
    // The export writes its file safely (beside the old one, synced, renamed
    // over it), so each run starts with nothing else waiting to be written.
    // The shell is a process of its own, which callgrind does not count: only
    // the second floor is counted.
    bench::operation() = QStringLiteral("export");
    if (!bench::counting()) {
        const auto [ours, floor] = bestOfPairs(s.runs, [&] { n2->trigger(); }, [&] {
            QProcess shell;
            shell.setStandardOutputFile(floorFile);
            shell.start(QStringLiteral("sqlite3"),
                        { QStringLiteral("-separator"), QStringLiteral("|"), dbPath(dir),
                          QStringLiteral("select * from ") + tk::quoted(editorSubject) });
            if (!shell.waitForFinished(-1) || shell.exitCode() != 0)
                fail(QStringLiteral("the sqlite3 shell failed (is it installed?)"));
        }, settle, settle);
        if (editor.said != QStringLiteral("导出成功"))
            fail(QStringLiteral("export said: ") + editor.said);
        QFile a(ourFile), b(floorFile);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        check(a.readAll().count('\n') == b.readAll().count('\n') + 1, QStringLiteral("export lines"));
        report(QStringLiteral("export a subject (GB18030 file), against the sqlite3 shell"),
               count(s.editor) + QStringLiteral(" questions"), ours, floor, 2.0);
    }

    // The second floor: the same file with the same guarantees (GB18030,
    // synced, renamed), its statement compiled once.
    Db db(dbPath(dir));
    db.applyProgramSettings();
    sqlite3_stmt *select = db.kept(tk::sql::exportAll(editorSubject));
    const std::string header =
            (tk::exchange::headerLine({ tk::col::id, tk::col::text, tk::col::answer, tk::col::a,
                                        tk::col::b, tk::col::c, tk::col::d })
             + QStringLiteral("\r\n"))
                    .toStdString();
    bench::operation() = QStringLiteral("export-api");
    const auto [ours2, api] = bestOfPairs(
            s.runs, [&] { n2->trigger(); }, [&] { floorExport(select, header, apiFile); }, settle,
            settle);
    if (editor.said != QStringLiteral("导出成功"))
        fail(QStringLiteral("export said: ") + editor.said);
    QFile a(ourFile), c(apiFile);
    a.open(QIODevice::ReadOnly);
    c.open(QIODevice::ReadOnly);
    check(c.readAll() == a.readAll(), QStringLiteral("export bytes against the C API's"));
    report(QStringLiteral("export a subject (GB18030 file), against the C API writing it safely"),
           count(s.editor) + QStringLiteral(" questions"), ours2, api, 2.0);
}

void benchImport(const Sizes &s, const QString &root)
{
    // The exchange file, as an export writes it: header, then the lines.
    QStringList lines{ tk::exchange::headerLine(
            { tk::col::id, tk::col::text, tk::col::answer, tk::col::a,
              tk::col::b, tk::col::c, tk::col::d }) };
    for (int i = 1; i <= s.import; ++i)
        lines << tk::exchange::questionLine(bench::questionRow(i));
    const QString file = root + QStringLiteral("/import.csv");
    tk::exchange::writeFile(file, tk::exchange::encode(lines));

    const QString oursDir = makeProgramDir(root, QStringLiteral("import-ours"));
    const QString floorDir = makeProgramDir(root, QStringLiteral("import-floor"));
    for (const QString &d : { oursDir, floorDir }) {
        Db db(dbPath(d));
        db.exec(tk::sql::createSubject(importSubject));
    }

    Editor editor(oursDir, importSubject);
    QAction *n3 = editor.exchangeCommand("N3", file);

    std::optional<Db> db;
    sqlite3_stmt *insert = nullptr, *begin = nullptr, *commit = nullptr;
    const QByteArray insertSql = boundInsert(importSubject);
    bench::operation() = QStringLiteral("import");
    // Before each run the subject is emptied from outside, and each side's
    // connection is opened afresh with the programs' settings: the program's
    // bank lets go of the file for that and takes it up again before the
    // clock starts, and the floor does the same, so both start on an open
    // connection with nothing of the last run in its page cache.
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { n3->trigger(); },
            [&] {
                // The file read and decoded, then line by line after the
                // header: its first seven fields bound in place, inserted in
                // a transaction of its own (BEGIN, the insert and COMMIT
                // compiled once).
                QFile in(file);
                if (!in.open(QIODevice::ReadOnly))
                    fail(QStringLiteral("cannot read %1").arg(file));
                const std::string text = utf8FromLegacy(in.readAll());
                size_t at = text.find('\n');
                at = at == std::string::npos ? text.size() : at + 1;
                while (at < text.size()) {
                    size_t end = text.find('\n', at);
                    if (end == std::string::npos)
                        end = text.size();
                    size_t lineEnd = end;
                    if (lineEnd > at && text[lineEnd - 1] == '\r')
                        --lineEnd;
                    size_t from = at;
                    for (int c = 0; c < 7; ++c) {
                        size_t to = c < 6 ? text.find('|', from) : lineEnd;
                        if (to == std::string::npos || to > lineEnd)
                            to = lineEnd;
                        sqlite3_bind_text(insert, c + 1, text.data() + from, int(to - from),
                                          SQLITE_STATIC);
                        from = std::min(to + 1, lineEnd);
                    }
                    stepDone(db->handle(), begin);
                    stepDone(db->handle(), insert);
                    stepDone(db->handle(), commit);
                    at = end + 1;
                }
            },
            [&] {
                editor.bank.close();
                emptySubject(oursDir, importSubject);
                openBank(editor.bank);
            },
            [&] {
                db.reset();
                emptySubject(floorDir, importSubject);
                db.emplace(dbPath(floorDir));
                db->applyProgramSettings();
                insert = db->kept(insertSql);
                begin = db->kept("BEGIN");
                commit = db->kept("COMMIT");
            });
    {
        sqlite3_stmt *rows = db->kept(tk::sql::countQuestions(importSubject));
        check(sqlite3_step(rows) == SQLITE_ROW && sqlite3_column_int(rows, 0) == s.import,
              QStringLiteral("the floor's imported rows"));
        sqlite3_reset(rows);
    }
    if (editor.said != QStringLiteral("导入成功") || editor.listed() != s.import)
        fail(QStringLiteral("import said: ") + editor.said);
    report(QStringLiteral("import an exchange file (a transaction per line)"),
           count(s.import) + QStringLiteral(" lines, GB18030"), ours, floor, 1.3);
}

// ------------------------------------------------------ the results window

// The floor's row of the results table: read with the C API, kept as the
// engine gives it. A count is read by its type, as any correct reader must
// (a count stored as text is no number); such texts are kept beside.
struct FloorResult
{
    std::string name;
    sqlite3_int64 size, right, wrong;
    std::string time;
    std::string oddCounts; // the counts that are no whole numbers, as text
};

// Reads every result into rows, which keeps its room from the last reading
// (as the window's table keeps its own).
// stmt is the results' select, compiled once (Db::kept).
void floorResults(sqlite3_stmt *stmt, std::vector<FloorResult> &rows)
{
    rows.clear();
    auto count = [stmt](int column, std::string &odd) -> sqlite3_int64 {
        if (sqlite3_column_type(stmt, column) == SQLITE_INTEGER)
            return sqlite3_column_int64(stmt, column);
        odd.append(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                   size_t(sqlite3_column_bytes(stmt, column)));
        return 0;
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        FloorResult r;
        r.name.assign(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                      size_t(sqlite3_column_bytes(stmt, 0)));
        r.size = count(1, r.oddCounts);
        r.right = count(2, r.oddCounts);
        r.wrong = count(3, r.oddCounts);
        r.time.assign(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 4)),
                      size_t(sqlite3_column_bytes(stmt, 4)));
        rows.push_back(std::move(r));
    }
    sqlite3_reset(stmt);
}

void floorCsvField(std::string &out, const std::string &value)
{
    if (value.find_first_of(",\"\r\n") == std::string::npos) {
        out += value;
        return;
    }
    out += '"';
    for (const char c : value) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

// The export's floor: the rows read with the C API, formatted as the same
// CSV with snprintf and written the same safe way (beside, synced, renamed).
void floorExportResults(sqlite3_stmt *select, std::vector<FloorResult> &rows, const QString &path)
{
    floorResults(select, rows);
    std::string out = "\xEF\xBB\xBF" "姓名,完成数量,对题,错题,正确率,完成时间\r\n";
    out.reserve(rows.size() * 48 + 64);
    for (const FloorResult &r : rows) {
        floorCsvField(out, r.name);
        char numbers[96];
        const sqlite3_int64 choices = r.right + r.wrong;
        int n = 0;
        if (choices > 0) {
            const sqlite3_int64 tenths = (r.right * 2000 + choices) / (2 * choices);
            n = std::snprintf(numbers, sizeof numbers, ",%lld,%lld,%lld,%lld.%lld%%,", r.size,
                              r.right, r.wrong, tenths / 10, tenths % 10);
        } else
            n = std::snprintf(numbers, sizeof numbers, ",%lld,%lld,%lld,,", r.size, r.right, r.wrong);
        out.append(numbers, size_t(n));
        floorCsvField(out, r.time);
        out += "\r\n";
    }
    writeSafely(path, out.data(), out.size());
}

void benchResultsWindow(const Sizes &s, const QString &dir, const QString &root)
{
    tk::QuestionBank bank(dir);
    openBank(bank);
    ResultsWindow window(bank);
    window.show();
    Db db(dbPath(dir));
    db.applyProgramSettings();
    sqlite3_stmt *select = db.kept(tk::sql::selectResults());
    std::vector<FloorResult> rows;
    // Fill: every stored result read into the window's table and shown.
    {
        bench::operation() = QStringLiteral("results");
        const auto [ours, floor] = bestOfPairs(
                s.runs,
                [&] {
                    window.reload();
                    QCoreApplication::processEvents(); // the table lays out the rows it shows
                },
                [&] { floorResults(select, rows); });
        check(window.storedCount() == int(rows.size()) && window.shownCount() == s.results,
              QStringLiteral("results window rows"));
        report(QStringLiteral("fill the results window"), count(s.results) + QStringLiteral(" results"),
               ours, floor, 1.5);
    }
    // Export: what the window shows (every row, stored order) to a CSV file.
    {
        const QString ourFile = root + QStringLiteral("/results-ours.csv");
        const QString floorFile = root + QStringLiteral("/results-floor.csv");
        window.setFileChooser([ourFile] { return ourFile; });
        QString said;
        tk::setBoxResponder([&said](const tk::Box &box) {
            said = box.text;
            return true;
        });
        QPushButton *exportButton = window.findChild<QPushButton *>(QStringLiteral("btnExport"));
        bench::operation() = QStringLiteral("results-export");
        const auto [ours, floor] = bestOfPairs(
                s.runs, [&] { exportButton->click(); }, [&] { floorExportResults(select, rows, floorFile); },
                settle, settle);
        tk::setBoxResponder({});
        if (!said.startsWith(QStringLiteral("已导出")))
            fail(QStringLiteral("results export said: ") + said);
        QFile a(ourFile), b(floorFile);
        a.open(QIODevice::ReadOnly);
        b.open(QIODevice::ReadOnly);
        const QByteArray oursBytes = a.readAll(), floorBytes = b.readAll();
        qsizetype at = 0;
        while (at < oursBytes.size() && at < floorBytes.size() && oursBytes[at] == floorBytes[at])
            ++at;
        check(oursBytes == floorBytes,
              QStringLiteral("results export bytes, from byte %1: \"%2\" against \"%3\"")
                      .arg(at)
                      .arg(QString::fromUtf8(oursBytes.mid(std::max<qsizetype>(0, at - 20), 60)),
                           QString::fromUtf8(floorBytes.mid(std::max<qsizetype>(0, at - 20), 60))));
        report(QStringLiteral("export the results window (CSV file)"),
               count(s.results) + QStringLiteral(" results"), ours, floor, 1.5);
    }
}

void printTable(const Memory &ours, const Memory &floor, int questions)
{
    std::printf("\n| Operation | Size | Ours | Floor | Ratio | Target | |\n|---|---|---|---|---|---|---|\n");
    for (const Line &l : table)
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(l.operation),
                    qPrintable(l.size), qPrintable(l.ours), qPrintable(l.floor),
                    qPrintable(l.ratio), qPrintable(l.target), qPrintable(l.verdict));
    if (ours.rows > 0)
        std::printf("| peak memory, subject loaded (VmHWM) | %s questions | %.0f MB (%.0f MB before) | "
                "%.0f MB (%.0f MB before) | %.2f | report | |\n",
                qPrintable(count(questions)), ours.peakMb, ours.baseMb, floor.peakMb, floor.baseMb,
                floor.peakMb > 0 ? ours.peakMb / floor.peakMb : 0.0);
    std::printf("\n%s\n", allMet ? "Every target met." : "Some target MISSED.");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--memory-child") {
        QCoreApplication app(argc, argv);
        return memoryChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    Sizes s;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--quick")) {
            s.questions = 20000;
            s.results = 20000;
            s.draw = 2000;
            s.editor = 5000;
            s.import = 2000;
            s.layoutSizesUpTo = 30000;
        } else if (a == QLatin1String("--only")) {
            s.only = args.value(++i).split(QLatin1Char(','));
        } else if (a == QLatin1String("--runs")) {
            s.runs = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--questions")) {
            s.questions = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--results")) {
            s.results = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--draw")) {
            s.draw = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--editor") || a == QLatin1String("--export")) {
            s.editor = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--import")) {
            s.import = bench::positiveNumber(args, i, fail);
        } else {
            std::fprintf(stderr,
                         "usage: tkbench [--quick] [--runs N] [--questions N] [--results N]\n"
                         "               [--draw N] [--editor N] [--import N]\n"
                         "               [--only login,draw,layout,leaderboard,editor,export,import,memory,\n"
                         "                       results,layout-sizes]\n"
                         "layout-sizes (10,000 to 1,000,000 questions) runs only when named in --only\n");
            return a == QLatin1String("--help") ? 0 : 2;
        }
    }
    s.draw = std::min(s.draw, s.questions);

    QTemporaryDir root;
    if (!root.isValid())
        fail(QStringLiteral("no temporary folder"));

    std::printf("Building banks in %s ...\n", qPrintable(root.path()));
    std::fflush(stdout);
    const bool needBig = s.runs_("login") || s.runs_("draw") || s.runs_("layout")
            || s.runs_("leaderboard") || s.runs_("memory") || s.runs_("results");
    const QString big = makeProgramDir(root.path(), QStringLiteral("big"));
    if (needBig) {
        Db db(dbPath(big));
        insertQuestions(db, bigSubject, s.questions);
        insertResults(db, s.results);
    }
    const QString editorDir = makeProgramDir(root.path(), QStringLiteral("editor"));
    if (s.runs_("editor") || s.runs_("export")) {
        Db db(dbPath(editorDir));
        insertQuestions(db, editorSubject, s.editor);
    }
    settle();
    std::printf("Timing (best of %d):\n", s.runs);

    if (s.runs_("login"))
        benchLogin(s, big);
    if (s.runs_("draw"))
        benchDraw(s, big);
    if (s.runs_("layout"))
        benchLayout(s, big);
    if (s.runs_("leaderboard"))
        benchLeaderboard(s, big);
    if (s.runs_("editor"))
        benchEditor(s, editorDir);
    if (s.runs_("export"))
        benchExport(s, editorDir, root.path());
    if (s.runs_("import"))
        benchImport(s, root.path());
    if (s.runs_("results"))
        benchResultsWindow(s, big, root.path());
    if (s.only.contains(QLatin1String("layout-sizes")))
        benchLayoutSizes(s, root.path());
    Memory oursMemory, floorMemory;
    if (s.runs_("memory")) {
        oursMemory = measureMemory(QStringLiteral("ours"), big);
        floorMemory = measureMemory(QStringLiteral("floor"), big);
        check(oursMemory.rows == s.questions && floorMemory.rows == s.questions,
              QStringLiteral("memory rows"));
    }

    printTable(oursMemory, floorMemory, s.questions);
    return allMet ? 0 : 1;
}
