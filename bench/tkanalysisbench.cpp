// tkanalysisbench: the answer log and its analysis at a school's size.
//
// The log holds --exercises completed exercises (100,000) of --size
// questions (30): 3,000,000 answers, of --students students (2,000) in
// --subjects subjects (1: every answer in the subject analysed), each
// subject of --questions questions (500), written untimed through SQLite's C
// API into the log's own table, the answers packed by tk::AnswerLog::pack
// (the first exercise is stored by tk::AnswerLog itself, which makes the
// file). Then, each the best of --runs:
// - store: one more exercise of --size answers stored by tk::AnswerLog (the
//   file opened, checked, one transaction, synced, closed), as examrun does
//   at an exercise's end;
// - question analysis and student analysis: tk::analysis::analyse() over the
//   first subject, all time (the windows' one reading: it gives both), and
//   beside it the same rows read by the same statement through SQLite's C
//   API, every column taken and nothing decoded (the part of the time that
//   is the engine's);
// - the file's size, per million answers;
// - the exercise's end: what examrun does before the leaderboard shows (the
//   result stored in a bank of 1,000 results) and, after the board
//   closes, the log's store on top, against the same end without it.
// Usage: tkanalysisbench [--quick] [--runs N] [--exercises N] [--size N]
//                        [--students N] [--subjects N] [--questions N]

#include "analysis/classanalysis.h"
#include "benchsupport.h"
#include "errors.h"
#include "practice/answerlog.h"
#include "question.h"
#include "sqlite/connection.h"
#include "store/questionbank.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "tkanalysisbench: %s\n", qPrintable(message));
    std::exit(2);
}

void check(int rc, sqlite3 *db, const char *what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(db))));
}

QString subjectName(int s)
{
    return QStringLiteral("科目%1").arg(s + 1);
}

tk::AnswerLog::Exercise oneExercise(QRandomGenerator &random, int size, int questions, const QString &subject)
{
    tk::AnswerLog::Exercise e;
    e.subject = subject;
    e.student = QStringLiteral("学生%1").arg(random.bounded(1000));
    e.started = QDateTime(QDate(2026, 9, 1), QTime(8, 0));
    e.ended = e.started.addSecs(900);
    for (int k = 0; k < size; ++k) {
        tk::AnswerLog::Answer a;
        a.question = QString::number(1 + random.bounded(questions));
        a.textKey = qint64(random.generate64());
        a.right = QStringLiteral("B");
        a.shown = QStringLiteral("CADB");
        a.choices << QStringLiteral("A") << QStringLiteral("B");
        a.ms = int(random.bounded(60000));
        e.answers << a;
    }
    return e;
}

// The rest of the log, straight into its table in one transaction, each
// exercise's answers packed by the log's own pack().
void fillLog(const QString &path, int exercises, int size, int students, int subjects, int questions)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous = OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt *ex = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO exercises (subject, student, kind, started, ended, questions, answers)"
                                 " VALUES (?, ?, 0, ?, ?, ?, ?)",
                             -1, &ex, nullptr), db, "prepare");
    QRandomGenerator random(20260901);
    std::vector<double> ability(static_cast<size_t>(students));
    for (double &a : ability)
        a = random.generateDouble() * 4 - 2;
    std::vector<std::vector<double>> difficulty(static_cast<size_t>(subjects),
                                                std::vector<double>(static_cast<size_t>(questions)));
    for (auto &subject : difficulty)
        for (double &d : subject)
            d = random.generateDouble() * 4 - 2;
    const qint64 start = QDateTime(QDate(2026, 9, 1), QTime(8, 0)).toSecsSinceEpoch();
    const QString letters = QStringLiteral("ABCD");
    QList<tk::AnswerLog::Answer> answers(size);
    for (int e = 0; e < exercises; ++e) {
        const int subject = e % subjects;
        const int student = int(random.bounded(students));
        const QByteArray subjectText = subjectName(subject).toUtf8();
        const QByteArray studentText = QStringLiteral("学生%1").arg(student).toUtf8();
        for (int k = 0; k < size; ++k) {
            const int q = int(random.bounded(questions));
            const int right = q % 4;
            const double chance = 1 / (1 + std::exp(difficulty[size_t(subject)][size_t(q)] - ability[size_t(student)]));
            const int first = random.generateDouble() < chance ? right : int(random.bounded(4));
            tk::AnswerLog::Answer &a = answers[k];
            a.question = QString::number(q + 1);
            a.textKey = qint64(subject) * 100000 + q;
            a.right = letters.at(right);
            a.shown = QStringLiteral("CADB");
            a.choices = first == right ? QStringList{ a.right } : QStringList{ letters.at(first), a.right };
            a.peekedAfter = random.bounded(20) == 0 ? 1 : -1;
            a.ms = 3000 + int(random.bounded(40000));
        }
        const QByteArray packed = tk::AnswerLog::pack(answers);
        const qint64 t = start + qint64(e) * 600;
        sqlite3_bind_text(ex, 1, subjectText.constData(), int(subjectText.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(ex, 2, studentText.constData(), int(studentText.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(ex, 3, t);
        sqlite3_bind_int64(ex, 4, t + 900);
        sqlite3_bind_int(ex, 5, size);
        sqlite3_bind_blob(ex, 6, packed.constData(), int(packed.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(ex), db, "exercise");
        sqlite3_reset(ex);
    }
    sqlite3_finalize(ex);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// The floor: the analysis's statement stepped through, every column read.
qint64 rawScan(const QString &path, const QString &subject)
{
    sqlite3 *db = nullptr;
    check(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt *s = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT id, student, kind, started, ended, answers FROM exercises WHERE subject = ?"
                             " AND kind IN (0,2) ORDER BY started, id",
                             -1, &s, nullptr),
          db, "prepare");
    const QByteArray text = subject.toUtf8();
    sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    qint64 sum = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
        for (int c = 0; c < 6; ++c) {
            if (sqlite3_column_type(s, c) == SQLITE_TEXT || sqlite3_column_type(s, c) == SQLITE_BLOB)
                sum += sqlite3_column_bytes(s, c) + *static_cast<const char *>(sqlite3_column_blob(s, c));
            else
                sum += sqlite3_column_int64(s, c);
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return sum;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int runs = 5, exercises = 100000, size = 30, students = 2000, subjects = 1, questions = 500;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--quick")) {
            exercises = 10000;
            runs = 3;
        } else if (a == QLatin1String("--runs")) {
            runs = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--exercises")) {
            exercises = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--size")) {
            size = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--students")) {
            students = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--subjects")) {
            subjects = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--questions")) {
            questions = bench::positiveNumber(args, i, fail);
        } else {
            fail(QStringLiteral("usage: tkanalysisbench [--quick] [--runs N] [--exercises N] [--size N]"
                                " [--students N] [--subjects N] [--questions N]"));
        }
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkdir(QStringLiteral("data")))
        fail(QStringLiteral("no temporary folder"));
    tk::AnswerLog log(dir.path());
    QRandomGenerator random(7);
    try {
        log.store(oneExercise(random, size, questions, subjectName(0)));
    } catch (const tk::Error &e) {
        fail(e.message());
    }
    QElapsedTimer filling;
    filling.start();
    fillLog(log.path(), exercises - 1, size, students, subjects, questions);
    const qint64 answers = qint64(exercises) * size;
    std::printf("answer log: %s exercises of %d questions, %s answers, %d students, %d subject(s) of %d questions"
                " (written in %.1f s)\n",
                qPrintable(bench::count(exercises)), size, qPrintable(bench::count(answers)), students, subjects,
                questions, bench::elapsedMs(filling) / 1000);

    const double megabytes = double(QFileInfo(log.path()).size()) / 1e6;
    std::printf("  file: %.1f MB, %.1f MB per million answers\n", megabytes, megabytes / (double(answers) / 1e6));

    const tk::AnswerLog::Exercise next = oneExercise(random, size, questions, subjectName(0));
    // Untimed, the first store's sync puts the whole file written above on
    // the disk.
    log.store(next);
    const double store = bench::bestOf(runs * 4, [&] { log.store(next); }); // a sync each: noisy
    std::printf("  store one exercise of %d answers (open, one transaction, synced, close): %.2f ms\n", size, store);

    tk::AnswerLog::Selection selection;
    selection.subject = subjectName(0);
    tk::analysis::Report report;
    const double ours = bench::bestOf(runs, [&] { report = tk::analysis::analyse(log, selection); });
    volatile qint64 sink = 0;
    const double floor = bench::bestOf(runs, [&] { sink = sink + rawScan(log.path(), selection.subject); });
    std::printf("  analysis of %s (%s answers, %s exercises): %.0f ms; the statement alone (C API): %.0f ms;"
                " ratio %.2f\n",
                qPrintable(selection.subject), qPrintable(bench::count(report.answers)),
                qPrintable(bench::count(report.exercises)), ours, floor, ours / floor);
    std::printf("    it gives both windows: %d question rows, %d student rows\n", int(report.questions.size()),
                int(report.students.size()));

    // The exercise's end, in a bank with results in it: today's end (the
    // result stored), and the same end with the log's store after it, in
    // turns.
    {
        const QString bankPath = QDir(dir.path()).filePath(QStringLiteral("data/tk.db"));
        {
            tk::Connection c;
            c.setDatabase(bankPath);
            c.open();
            tk::schema::create(c);
        }
        tk::QuestionBank bank(dir.path());
        bank.open();
        tk::ExerciseResult result{ QStringLiteral("学生1"), size, size - 3, 3, QStringLiteral("00:12:34") };
        for (int i = 0; i < 1000; ++i)
            bank.storeResult(result);
        double without = 1e300, with = 1e300;
        for (int r = 0; r < runs * 4; ++r) {
            without = std::min(without, bench::bestOf(1, [&] { bank.storeResult(result); }));
            with = std::min(with, bench::bestOf(1, [&] {
                bank.storeResult(result);
                log.store(next);
            }));
        }
        std::printf("  the exercise's end: the result stored %.2f ms (the leaderboard shows then, as before);"
                    " with the log stored after the board closes %.2f ms\n",
                    without, with);
    }
    return 0;
}
