// tkbench: times the code the two programs' windows run on large banks,
// against SQLite itself on the same data in the same run.
//
// "ours" calls what the windows call (the question bank's operations, the
// practice session, the deck draw), or drives the real window offscreen
// where the window does work of its own around them (the editor's question
// list, import and export).
// "floor" does the same reads and writes with the plain sqlite3 C API, or
// with the sqlite3 shell for the export. Every timing is the best of a few
// runs; ours and the floor take turns, so that a busy spell of a shared
// machine falls on both. Usage: tkbench [--quick] [--runs N] [--questions N] [--results N]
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
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            fail(QStringLiteral("cannot open %1").arg(path));
    }
    ~Db() { sqlite3_close(m_db); }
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

    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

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
    return QString::number(v, 'f', v < 10 ? 2 : 0) + QStringLiteral(" ms");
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

// The identifier walk: every row of the subject, the identifier kept as text.
std::vector<std::string> floorIds(Db &db, const QString &subject)
{
    sqlite3_stmt *stmt = db.prepare(tk::sql::selectAll(subject).toUtf8());
    const int id = columnIndex(stmt, tk::col::id);
    std::vector<std::string> ids;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        ids.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, id)),
                         size_t(sqlite3_column_bytes(stmt, id)));
    sqlite3_finalize(stmt);
    return ids;
}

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
        const std::vector<std::string> ids = floorIds(db, bigSubject);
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
    std::vector<std::string> floorList;
    // Each run loads into an empty list, as the main window does once at
    // start-up: the previous run's list is let go before the clock starts.
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { session->openSubject(bigSubject, student); },
            [&] { floorList = floorIds(db, bigSubject); },
            [&] {
                session.reset();
                session.emplace(bank);
            },
            [&] { floorList = std::vector<std::string>(); });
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
    const auto [ours, floor] = bestOfPairs(s.runs, [&] { q = session.layOut(); }, [&] {
        sqlite3_stmt *stmt = db.prepare(tk::sql::selectQuestion(bigSubject, id).toUtf8());
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            for (const QString &name : { tk::col::text, tk::col::answer, tk::col::a,
                                         tk::col::b, tk::col::c, tk::col::d }) {
                const int c = columnIndex(stmt, name);
                std::string v(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                               size_t(sqlite3_column_bytes(stmt, c)));
                if (name == tk::col::text)
                    floorText = v;
            }
        }
        sqlite3_finalize(stmt);
    });
    check(q.text.toStdString() == floorText && !floorText.empty(), QStringLiteral("question"));
    report(QStringLiteral("lay out a question (one question's row)"),
           QStringLiteral("1 of ") + count(s.questions) + QStringLiteral(" questions"), ours, floor,
           1.5);
}

void benchLeaderboard(const Sizes &s, const QString &dir)
{
    tk::QuestionBank bank(dir);
    openBank(bank);
    QList<tk::ResultRow> rows;
    Db db(dbPath(dir));
    db.applyProgramSettings();
    std::vector<std::string> names;
    const auto ours = [&] {
        rows.clear();
        bank.readLeaderboard([&](const tk::ResultRow &row) { rows.append(row); });
    };
    const auto [oursMs, floorMs] = bestOfPairs(s.runs, ours, [&] {
        names.clear();
        sqlite3_stmt *countStmt = db.prepare(tk::sql::countResults().toUtf8());
        sqlite3_int64 n = 0;
        if (sqlite3_step(countStmt) == SQLITE_ROW)
            n = sqlite3_column_int64(countStmt, 0);
        sqlite3_finalize(countStmt);
        sqlite3_stmt *stmt = db.prepare(tk::sql::leaderboard(n).toUtf8());
        while (names.size() < 10 && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 5; ++c) {
                std::string v(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                              size_t(sqlite3_column_bytes(stmt, c)));
                if (c == 0)
                    names.push_back(v);
            }
        }
        sqlite3_finalize(stmt);
    });
    check(rows.size() == qsizetype(names.size()) && !names.empty()
                  && rows.first().name.toStdString() == names.front(),
          QStringLiteral("leaderboard"));
    report(QStringLiteral("leaderboard load (2 statements)"),
           count(s.results) + QStringLiteral(" results"), oursMs, floorMs, 1.3);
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
    std::vector<std::string> ids;
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { editor.window.fillQuestionList(); },
            [&] {
                ids = floorIds(db, editorSubject);
                std::sort(ids.begin(), ids.end());
            },
            {}, [&] { ids = std::vector<std::string>(); });
    check(editor.listed() == int(ids.size()), QStringLiteral("question list"));
    report(QStringLiteral("fill the editor's question list"),
           count(s.editor) + QStringLiteral(" identifiers"), ours, floor, 1.5);
}

void benchExport(const Sizes &s, const QString &dir, const QString &root)
{
    Editor editor(dir, editorSubject);
    const QString ourFile = root + QStringLiteral("/export-ours.csv");
    const QString floorFile = root + QStringLiteral("/export-floor.csv");
    QAction *n2 = editor.exchangeCommand("N2", ourFile);
    // The export writes its file safely (beside the old one, synced, renamed
    // over it), so each run starts with nothing else waiting to be written.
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
    report(QStringLiteral("export a subject (GB18030 file)"),
           count(s.editor) + QStringLiteral(" questions"), ours, floor, 2.0);
}

void benchImport(const Sizes &s, const QString &root)
{
    // The exchange file, as an export writes it: header, then the lines.
    QStringList lines{ tk::exchange::headerLine(
            { tk::col::id, tk::col::text, tk::col::answer, tk::col::a,
              tk::col::b, tk::col::c, tk::col::d }) };
    std::vector<std::vector<QByteArray>> parsed; // the floor's fields, UTF-8
    for (int i = 1; i <= s.import; ++i) {
        const QStringList row = bench::questionRow(i);
        lines << tk::exchange::questionLine(row);
        std::vector<QByteArray> fields;
        for (const QString &v : row)
            fields.push_back(v.toUtf8());
        parsed.push_back(std::move(fields));
    }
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
    const QByteArray insertSql = boundInsert(importSubject);
    // Before each run the subject is emptied from outside, and each side's
    // connection is opened afresh with the programs' settings: the program's
    // bank lets go of the file for that and takes it up again before the
    // clock starts, and the floor does the same, so both start on an open
    // connection with nothing of the last run in its page cache.
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { n3->trigger(); },
            [&] {
                sqlite3_stmt *insert = db->prepare(insertSql);
                for (const std::vector<QByteArray> &fields : parsed) {
                    db->exec("BEGIN");
                    for (int c = 0; c < 7; ++c)
                        sqlite3_bind_text(insert, c + 1, fields[c].constData(),
                                          int(fields[c].size()), SQLITE_STATIC);
                    stepDone(db->handle(), insert);
                    db->exec("COMMIT");
                }
                sqlite3_finalize(insert);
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
            });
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
void floorResults(Db &db, std::vector<FloorResult> &rows)
{
    sqlite3_stmt *stmt = db.prepare(tk::sql::selectResults().toUtf8());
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
    sqlite3_finalize(stmt);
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
void floorExportResults(Db &db, std::vector<FloorResult> &rows, const QString &path)
{
    floorResults(db, rows);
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
    const QByteArray temp = QFile::encodeName(path + QStringLiteral(".floor-tmp"));
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, out.data(), out.size()) != ssize_t(out.size()) || ::fsync(fd) != 0
        || ::close(fd) != 0 || ::rename(temp.constData(), QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("the floor could not write %1").arg(path));
}

void benchResultsWindow(const Sizes &s, const QString &dir, const QString &root)
{
    tk::QuestionBank bank(dir);
    openBank(bank);
    ResultsWindow window(bank);
    window.show();
    Db db(dbPath(dir));
    db.applyProgramSettings();
    std::vector<FloorResult> rows;
    // Fill: every stored result read into the window's table and shown.
    {
        const auto [ours, floor] = bestOfPairs(
                s.runs,
                [&] {
                    window.reload();
                    QCoreApplication::processEvents(); // the table lays out the rows it shows
                },
                [&] { floorResults(db, rows); });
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
        const auto [ours, floor] = bestOfPairs(
                s.runs, [&] { exportButton->click(); }, [&] { floorExportResults(db, rows, floorFile); },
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
                         "                       results]\n");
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
