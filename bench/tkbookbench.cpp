// tkbookbench: times the mistake book at a large size against SQLite's C API
// doing the same reads and writes on the same files in the same run.
//
// One student's book for one subject holds --entries questions (100,000),
// all of them questions of a subject of as many questions in the bank:
// - open: the book opened and the student's entries read (what the window
//   reads before a book exercise);
// - draw: the entries checked against the bank in one walk over the subject
//   and a deck of --exercise questions (100) drawn from them;
// - update: the outcomes of a completed exercise of --exercise questions
//   written in one transaction: some enter, some start their run again, some
//   count one up and some leave.
// Every timing is the best of --runs; ours and the floor take turns. The
// update starts each run from a copy of the same book, untimed.
// Usage: tkbookbench [--quick] [--runs N] [--entries N] [--exercise N]

#include "benchsupport.h"
#include "errors.h"
#include "practice/mistakebook.h"
#include "practice/practicesession.h"
#include "store/questionbank.h"
#include "store/schema.h"
#include "store/sqlitestatements.h"
#include "textrules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QString subject = QStringLiteral("计算机基础");
const QString student = QStringLiteral("学生");

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tkbookbench: %s\n", qPrintable(message));
    std::exit(2);
}

// ------------------------------------------------------- sqlite3 C API

class Db
{
public:
    explicit Db(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr)
            != SQLITE_OK)
            fail(QStringLiteral("cannot open %1").arg(path));
    }
    ~Db()
    {
        for (sqlite3_stmt *s : m_kept)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    // The settings the programs' connection applies on opening.
    void applyProgramSettings()
    {
        for (const char *s : { "PRAGMA cache_size = 10000", "PRAGMA locking_mode = EXCLUSIVE",
                               "PRAGMA synchronous = OFF", "PRAGMA journal_mode = DELETE",
                               "PRAGMA foreign_keys = ON" })
            exec(s);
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
    // A statement compiled once for the life of the connection.
    sqlite3_stmt *kept(const char *sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            fail(QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_kept.push_back(stmt);
        return stmt;
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_kept;
};

void bindText(sqlite3_stmt *s, int i, const std::string &v)
{
    sqlite3_bind_text(s, i, v.data(), int(v.size()), SQLITE_STATIC);
}

std::string columnText(sqlite3_stmt *s, int i)
{
    return std::string(reinterpret_cast<const char *>(sqlite3_column_text(s, i)),
                       size_t(sqlite3_column_bytes(s, i)));
}

void stepDone(Db &db, sqlite3_stmt *s)
{
    if (sqlite3_step(s) != SQLITE_DONE)
        fail(QString::fromUtf8(sqlite3_errmsg(db.handle())));
    sqlite3_reset(s);
}

// ------------------------------------------------------------- the data

tk::Question questionOf(qint64 id)
{
    const QStringList r = bench::questionRow(id);
    tk::Question q;
    q.id = r.at(0);
    q.text = r.at(1);
    q.answer = r.at(2);
    for (int i = 0; i < 4; ++i)
        q.options[std::size_t(i)] = r.at(3 + i);
    return q;
}

// A program folder with data/tk.db holding the subject of count questions.
QString makeBank(const QString &root, int count)
{
    const QString dir = QDir(root).filePath(QStringLiteral("program"));
    if (!QDir().mkpath(dir + QStringLiteral("/data")))
        fail(QStringLiteral("cannot make %1").arg(dir));
    Db db(dir + QStringLiteral("/data/tk.db"));
    db.exec(tk::schema::text().toUtf8());
    db.exec(tk::sql::createSubject(subject).toUtf8());
    db.exec("BEGIN");
    sqlite3_stmt *insert = db.kept(
            (QStringLiteral("insert into ") + tk::quoted(subject)
             + QStringLiteral(" (标识,题目,标准答案,A,B,C,D) values(?,?,?,?,?,?,?)"))
                    .toUtf8()
                    .constData());
    for (int i = 1; i <= count; ++i) {
        const QStringList row = bench::questionRow(i);
        sqlite3_bind_int64(insert, 1, i);
        for (int c = 1; c < 7; ++c) {
            const QByteArray v = row.at(c).toUtf8();
            sqlite3_bind_text(insert, c + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        stepDone(db, insert);
    }
    db.exec("COMMIT");
    return dir;
}

// ------------------------------------------------------------------ timing

bool allMet = true;
QStringList tableRows;

using bench::count;
using bench::elapsedMs;
using bench::Pair;

// The best of runs of each, ours and the floor taking turns, the same
// preparation before each side.
Pair bestOfPairs(int runs, const std::function<void()> &ours, const std::function<void()> &floor,
                 const std::function<void()> &prepare = {})
{
    return bench::bestOfPairs(runs, ours, floor, prepare, prepare);
}

QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 0) + QStringLiteral(" ms");
}

void report(const QString &operation, const QString &size, Pair p, double target)
{
    const double ratio = p.ours / p.floor;
    const bool met = ratio <= target;
    allMet = allMet && met;
    tableRows << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | ≤ %6 | %7 |")
                         .arg(operation, size, ms(p.ours), ms(p.floor),
                              QString::number(ratio, 'f', 2), QString::number(target, 'f', 1),
                              met ? QStringLiteral("met") : QStringLiteral("MISSED"));
    std::printf("  %s: ours %.2f ms, floor %.2f ms, ratio %.2f\n", qPrintable(operation), p.ours,
                p.floor, ratio);
    std::fflush(stdout);
}

void check(bool ok, const QString &what)
{
    if (!ok)
        fail(QStringLiteral("ours and the floor disagree: ") + what);
}

// ------------------------------------------------------------ the floor

// The book's file opened as the programs open a file, checked for its
// version, and the student's entries read, every column as text.
struct FloorEntry
{
    std::string id, text, answer, a, b, c, d;
    int run = 0;
};

std::vector<FloorEntry> floorEntries(const QString &path, const QString &who = student)
{
    Db db(path);
    db.applyProgramSettings();
    sqlite3_stmt *version = db.kept("PRAGMA user_version");
    if (sqlite3_step(version) != SQLITE_ROW || sqlite3_column_int(version, 0) != 1)
        fail(QStringLiteral("the book's version"));
    sqlite3_stmt *s = db.kept("SELECT id, question, answer, a, b, c, d, run FROM mistakes"
                              " WHERE subject = ? AND student = ? ORDER BY id");
    const std::string subj = subject.toStdString(), name = who.toStdString();
    bindText(s, 1, subj);
    bindText(s, 2, name);
    std::vector<FloorEntry> out;
    while (sqlite3_step(s) == SQLITE_ROW)
        out.push_back({ columnText(s, 0), columnText(s, 1), columnText(s, 2), columnText(s, 3),
                        columnText(s, 4), columnText(s, 5), columnText(s, 6),
                        sqlite3_column_int(s, 7) });
    return out;
}

// The entries checked against the bank's rows in one walk, then size drawn.
// walk is the subject's walk on the bank, compiled once (Db::kept).
std::vector<std::string> floorDraw(const QString &bookPath, sqlite3_stmt *walk, int size, std::mt19937 &rng)
{
    const std::vector<FloorEntry> entries = floorEntries(bookPath);
    // An entry whose identifier is a whole number's own text is found by the
    // number when the bank holds a whole number, the rest by their texts.
    std::unordered_map<sqlite3_int64, const FloorEntry *> byNumber;
    std::unordered_map<std::string, const FloorEntry *> byText;
    byNumber.reserve(entries.size());
    for (const FloorEntry &e : entries) {
        sqlite3_int64 n = 0;
        const auto [end, ec] = std::from_chars(e.id.data(), e.id.data() + e.id.size(), n);
        if (ec == std::errc() && end == e.id.data() + e.id.size() && std::to_string(n) == e.id)
            byNumber.emplace(n, &e);
        else
            byText.emplace(e.id, &e);
    }
    std::vector<std::string> pool;
    pool.reserve(entries.size());
    while (sqlite3_step(walk) == SQLITE_ROW) {
        const FloorEntry **found = nullptr;
        if (sqlite3_column_type(walk, 0) == SQLITE_INTEGER) {
            const auto it = byNumber.find(sqlite3_column_int64(walk, 0));
            if (it != byNumber.end())
                found = &it->second;
        } else {
            const auto it = byText.find(columnText(walk, 0));
            if (it != byText.end())
                found = &it->second;
        }
        if (!found || !*found)
            continue;
        auto it = found;
        const FloorEntry &e = **found;
        if (e.text == columnText(walk, 1) && e.answer == columnText(walk, 2)
            && e.a == columnText(walk, 3) && e.b == columnText(walk, 4)
            && e.c == columnText(walk, 5) && e.d == columnText(walk, 6))
            pool.push_back(e.id);
        *it = nullptr; // the first row with the identifier decides
    }
    sqlite3_reset(walk);
    const size_t want = std::min(pool.size(), size_t(size));
    for (size_t i = 0; i < want; ++i)
        std::swap(pool[i], pool[i + std::uniform_int_distribution<size_t>(0, pool.size() - i - 1)(rng)]);
    pool.resize(want);
    return pool;
}

// The same changes as MistakeBook::record, with statements compiled once.
void floorUpdate(const QString &path, const QList<tk::PracticeSession::Outcome> &outcomes)
{
    Db db(path);
    db.applyProgramSettings();
    db.exec("BEGIN");
    sqlite3_stmt *version = db.kept("PRAGMA user_version");
    if (sqlite3_step(version) != SQLITE_ROW || sqlite3_column_int(version, 0) != 1)
        fail(QStringLiteral("the book's version"));
    sqlite3_stmt *find = db.kept("SELECT id, question, answer, a, b, c, d, run FROM mistakes"
                                 " WHERE subject = ? AND student = ? AND id = ?");
    sqlite3_stmt *insert = db.kept(
            "INSERT INTO mistakes (subject, student, id, question, answer, a, b, c, d, run)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
    sqlite3_stmt *restart = db.kept(
            "UPDATE mistakes SET question = ?, answer = ?, a = ?, b = ?, c = ?, d = ?, run = 0"
            " WHERE subject = ? AND student = ? AND id = ?");
    sqlite3_stmt *countUp = db.kept(
            "UPDATE mistakes SET run = ? WHERE subject = ? AND student = ? AND id = ?");
    sqlite3_stmt *remove = db.kept("DELETE FROM mistakes WHERE subject = ? AND student = ? AND id = ?");
    const std::string subj = subject.toStdString(), who = student.toStdString();
    for (const tk::PracticeSession::Outcome &o : outcomes) {
        const std::string id = o.question.id.toStdString();
        const std::string texts[6] = { o.question.text.toStdString(), o.question.answer.toStdString(),
                                       o.question.options[0].toStdString(),
                                       o.question.options[1].toStdString(),
                                       o.question.options[2].toStdString(),
                                       o.question.options[3].toStdString() };
        bindText(find, 1, subj);
        bindText(find, 2, who);
        bindText(find, 3, id);
        const bool stored = sqlite3_step(find) == SQLITE_ROW;
        bool same = false;
        int run = 0;
        if (stored) {
            same = true;
            for (int i = 0; i < 6; ++i)
                same = same && columnText(find, i + 1) == texts[i];
            run = sqlite3_column_int(find, 7);
        }
        sqlite3_reset(find);
        if (o.missed && stored) {
            for (int i = 0; i < 6; ++i)
                bindText(restart, i + 1, texts[i]);
            bindText(restart, 7, subj);
            bindText(restart, 8, who);
            bindText(restart, 9, id);
            stepDone(db, restart);
        } else if (o.missed) {
            bindText(insert, 1, subj);
            bindText(insert, 2, who);
            bindText(insert, 3, id);
            for (int i = 0; i < 6; ++i)
                bindText(insert, i + 4, texts[i]);
            stepDone(db, insert);
        } else if (stored && (!same || run + 1 >= 2)) {
            bindText(remove, 1, subj);
            bindText(remove, 2, who);
            bindText(remove, 3, id);
            stepDone(db, remove);
        } else if (stored) {
            sqlite3_bind_int(countUp, 1, run + 1);
            bindText(countUp, 2, subj);
            bindText(countUp, 3, who);
            bindText(countUp, 4, id);
            stepDone(db, countUp);
        }
    }
    db.exec("COMMIT");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int entries = 100000;
    int exercise = 100;
    int runs = 5;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--quick")) {
            entries = 10000;
        } else if (a == QLatin1String("--runs")) {
            runs = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--entries")) {
            entries = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--exercise")) {
            exercise = bench::positiveNumber(args, i, fail);
        } else {
            std::fprintf(stderr, "usage: tkbookbench [--quick] [--runs N] [--entries N] [--exercise N]\n");
            return a == QLatin1String("--help") ? 0 : 2;
        }
    }
    exercise = std::min(exercise, entries);

    QTemporaryDir root;
    if (!root.isValid())
        fail(QStringLiteral("no temporary folder"));
    std::printf("Building a bank and a book of %d entries in %s ...\n", entries, qPrintable(root.path()));
    std::fflush(stdout);
    // The bank holds the subject's questions; the book holds every one of
    // them as missed once, and the first fifth of them right once since.
    const QString program = makeBank(root.path(), entries);
    tk::MistakeBook book(program);
    {
        QList<tk::PracticeSession::Outcome> all;
        all.reserve(entries);
        for (int i = 1; i <= entries; ++i)
            all.append({ questionOf(i), true });
        book.record(subject, student, all);
        all.resize(entries / 5);
        for (tk::PracticeSession::Outcome &o : all)
            o.missed = false;
        book.record(subject, student, all);
    }
    const QString pristine = root.filePath(QStringLiteral("pristine.db"));
    if (!QFile::copy(book.path(), pristine))
        fail(QStringLiteral("cannot copy the book"));
#ifdef Q_OS_UNIX
    ::sync();
#endif
    std::printf("Timing (best of %d):\n", runs);
    const QString size = count(entries) + QStringLiteral(" entries");

    // Open: what every operation pays before its own work: the file opened
    // with the programs' settings, its version checked, and the student's
    // entries looked up (a student with none: the book's size is in the
    // draw below).
    {
        qsizetype ours = -1;
        size_t floor = 1;
        const QString nobody = QStringLiteral("新同学");
        bench::operation() = QStringLiteral("book-open");
        const Pair p = bestOfPairs(
                runs, [&] { ours = book.entries(subject, nobody).size(); },
                [&] { floor = floorEntries(book.path(), nobody).size(); });
        check(ours == 0 && floor == 0, QStringLiteral("entries of a student without any"));
        report(QStringLiteral("mistake book: open (file, settings, version, a student's lookup)"), size, p,
               1.5);
    }
    // The student's entries read as texts (what the tests read; the windows
    // read them as keys, inside the draw): reported, no target.
    {
        qsizetype ours = 0;
        size_t floor = 0;
        bench::operation() = QStringLiteral("book-entries");
        const Pair p = bestOfPairs(runs, [&] { ours = book.entries(subject, student).size(); },
                                   [&] { floor = floorEntries(book.path(), student).size(); });
        check(ours == entries && floor == size_t(entries), QStringLiteral("entries read"));
        tableRows << QStringLiteral("| mistake book: read a student's entries as texts (tests only) | %1 | %2 | %3 | %4 | report | |")
                             .arg(size, ms(p.ours), ms(p.floor), QString::number(p.ours / p.floor, 'f', 2));
        std::printf("  entries as texts: ours %.2f ms, floor %.2f ms, ratio %.2f\n", p.ours, p.floor,
                    p.ours / p.floor);
    }

    // Draw: checked against the bank, a deck drawn.
    {
        tk::QuestionBank bank(program);
        bank.open();
        tk::PracticeSession session(bank);
        session.setRandomSeed(7);
        session.openSubject(subject, student);
        session.setExerciseSize(exercise);
        Db floorBank(program + QStringLiteral("/data/tk.db"));
        floorBank.applyProgramSettings();
        std::mt19937 rng(7);
        sqlite3_stmt *walk = floorBank.kept(tk::sql::selectAll(subject).toUtf8().constData());
        std::vector<std::string> floorDeck;
        bench::operation() = QStringLiteral("book-draw");
        const Pair p = bestOfPairs(
                runs,
                [&] {
                    const QStringList pool = book.questionsToPractise(bank, subject, student);
                    if (session.startFrom(pool) != tk::PracticeSession::Start::Started)
                        fail(QStringLiteral("no book exercise started"));
                },
                [&] { floorDeck = floorDraw(book.path(), walk, exercise, rng); });
        check(session.deck().size() == exercise && floorDeck.size() == size_t(exercise),
              QStringLiteral("deck"));
        report(QStringLiteral("mistake book: draw an exercise (entries checked against the bank)"),
               size + QStringLiteral(", ") + count(exercise) + QStringLiteral(" drawn"), p, 1.5);
    }

    // Update: the outcomes of an exercise of `exercise` questions.
    {
        QList<tk::PracticeSession::Outcome> outcomes;
        const int fifth = std::max(1, exercise / 5);
        for (int k = 0; k < exercise; ++k) {
            // Spread over the book: leave (run 1, right), count (run 0,
            // right), start again (missed), and new questions missed.
            const int kind = k / fifth;
            qint64 id = 0;
            bool missed = true;
            if (kind == 0) {
                id = 1 + k;
                missed = false;
            } else if (kind == 1) {
                id = entries / 5 + 1 + k;
                missed = false;
            } else if (kind < 4) {
                id = entries / 2 + k;
            } else {
                id = entries + 1 + k;
            }
            outcomes.append({ questionOf(id), missed });
        }
        const auto restore = [&] {
            QFile::remove(book.path());
            if (!QFile::copy(pristine, book.path()))
                fail(QStringLiteral("cannot restore the book"));
        };
        tk::MistakeBook::Change change;
        bench::operation() = QStringLiteral("book-update");
        const Pair p = bestOfPairs(
                runs, [&] { change = book.record(subject, student, outcomes); },
                [&] { floorUpdate(book.path(), outcomes); }, restore);
        const qsizetype after = book.entries(subject, student).size();
        restore();
        book.record(subject, student, outcomes);
        check(book.entries(subject, student).size() == after && change.left == fifth,
              QStringLiteral("update"));
        report(QStringLiteral("mistake book: update after an exercise (one transaction)"),
               size + QStringLiteral(", ") + count(exercise) + QStringLiteral(" answered"), p, 1.5);
    }

    std::printf("\n| Operation | Size | Ours | Floor | Ratio | Target | |\n|---|---|---|---|---|---|---|\n");
    for (const QString &row : tableRows)
        std::printf("%s\n", qPrintable(row));
    std::printf("\n%s\n", allMet ? "Every target met." : "Some target MISSED.");
    return allMet ? 0 : 1;
}
