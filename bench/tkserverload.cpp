// tkserverload: a whole class on the class server at once. Many student
// processes (tkserverstudent, beside this program) run exercises back to back
// through the practice client's data layer, each with a student login taking
// the student role, while the teacher, with a teacher login, imports an
// exchange file into the subject they practise. Then it checks:
// - no process failed, and the teacher's import took every line;
// - every result a student reports is stored exactly once (the results
//   table, name by name, holds exactly the reported rows);
// - the leaderboard the bank reads equals the one ranked here from every
//   stored row (the ranking rules applied to the rows in the order they
//   were stored).
// It reports results stored per second and the time to lay out a question
// (median and 99th percentile over every layout of every student).
//
// Not a test: run it with scripts/bench.sh serverload. The target (a libpq
// connection string, "service=tktest" by default) must reach a superuser;
// the database tk_load is made afresh.
//
// Usage: tkserverload [--students N] [--seconds N] [--import N] [--questions N]
//                     [--size N] [--target CONNINFO] [--hold] [--think MS]
//
// The students release their session between operations, as the practice
// client does; --hold makes them hold one each for the whole run, as before.
// --think pauses each student after each layout (MS/2 to 3·MS/2 at random),
// the time a student takes to read and choose; 0 (the default) runs back to
// back. It also reports the most sessions the students had at once (sampled
// every 50 ms) and the server's max_connections.

#include "benchsupport.h"
#include "columns.h"
#include "errors.h"
#include "files/exchange.h"
#include "pglink.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "serverbank.h"
#include "store/questionbank.h"
#include "store/subjectfile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <memory>
#include <vector>

namespace {

namespace col = tk::col;
using pglink::Link;

struct Options
{
    int students = 60;
    int seconds = 60;
    int import = 10000;
    int questions = 2000; // in the subject before the import
    int size = 10;        // the exercise size
    bool hold = false;
    int think = 0;
    QString target = QStringLiteral("service=tktest");
};

const QString database = QStringLiteral("tk_load");
using pglink::studentLogin;
using pglink::teacherLogin;
const QString subject = QStringLiteral("计算机基础");

[[noreturn]] void fail(const QString &message)
{
    pglink::die("tkserverload", message);
}

QStringList questionRow(qint64 id)
{
    return { QString::number(id), QStringLiteral("第%1题：下列哪一项是输入设备？").arg(id),
             QString(QChar(char16_t(u'A' + id % 4))), QStringLiteral("键盘（%1）").arg(id),
             QStringLiteral("显示器"), QStringLiteral("打印机"), QStringLiteral("音箱") };
}

QString at(const Options &o, const QString &who)
{
    return pglink::target(o.target, QStringLiteral("dbname=%1 user=%2").arg(database, who));
}

void build(const Options &o)
{
    pglink::freshBank("tkserverload", o.target, database, { subject });
    Link admin(pglink::target(o.target, QStringLiteral("dbname=") + database));
    QStringList names;
    for (const QString &c : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        names << tk::quotedName(c);
    int id = 0;
    admin.copyIn(tk::server::table(subject), names.join(QStringLiteral(", ")), [&](QByteArray &line) {
        if (id >= o.questions)
            return false;
        line = questionRow(++id).join(QLatin1Char('\t')).toUtf8();
        return true;
    });
    admin.run(QStringLiteral("VACUUM ANALYZE"));
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

// A stored result as the results table holds it, as texts.
struct Stored
{
    QString name, size, right, wrong, time;
    bool operator==(const Stored &o) const
    {
        return name == o.name && size == o.size && right == o.right && wrong == o.wrong && time == o.time;
    }
};

// The leaderboard ranked from every stored row, read in the order they were
// stored: with more than nine results the largest exercises first, then
// the fewest wrong, then the shortest time; with fewer, the fewest wrong, then
// the shortest time; the order stored breaks the last ties. At most ten.
std::vector<Stored> rankedHere(const std::vector<Stored> &kept)
{
    std::vector<Stored> rows = kept;
    const bool many = rows.size() > 9;
    std::stable_sort(rows.begin(), rows.end(), [many](const Stored &a, const Stored &b) {
        if (many && a.size.toLongLong() != b.size.toLongLong())
            return a.size.toLongLong() > b.size.toLongLong();
        if (a.wrong.toLongLong() != b.wrong.toLongLong())
            return a.wrong.toLongLong() < b.wrong.toLongLong();
        return a.time.toUtf8() < b.time.toUtf8();
    });
    if (rows.size() > 10)
        rows.resize(10);
    return rows;
}

double percentile(std::vector<qint64> &sorted, double p)
{
    if (sorted.empty())
        return 0;
    const std::size_t i = std::min(sorted.size() - 1, std::size_t(p * double(sorted.size() - 1) + 0.5));
    return double(sorted[i]) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--students"))
            o.students = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--seconds"))
            o.seconds = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--import"))
            o.import = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--questions"))
            o.questions = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--size"))
            o.size = bench::positiveNumber(args, i, fail);
        else if (a == QLatin1String("--target") && i + 1 < args.size())
            o.target = args.at(++i);
        else if (a == QLatin1String("--hold"))
            o.hold = true;
        else if (a == QLatin1String("--think"))
            o.think = bench::positiveNumber(args, i, fail);
        else {
            std::fprintf(stderr, "usage: tkserverload [--students N] [--seconds N] [--import N]\n"
                                 "                    [--questions N] [--size N] [--target CONNINFO]\n"
                                 "                    [--hold] [--think MS]\n");
            return a == QLatin1String("--help") ? 0 : 2;
        }
    }
    const QString studentProgram =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tkserverstudent"));
    if (!QFile::exists(studentProgram))
        fail(QStringLiteral("%1 is missing").arg(studentProgram));
    QTemporaryDir root;
    if (!root.isValid())
        fail(QStringLiteral("no temporary folder"));

    std::printf("Building the bank (%d questions) ...\n", o.questions);
    std::fflush(stdout);
    build(o);
    QStringList lines{ tk::exchange::headerLine(
            { col::id, col::text, col::answer, col::a, col::b, col::c, col::d }) };
    for (int i = 1; i <= o.import; ++i)
        lines << tk::exchange::questionLine(questionRow(o.questions + i));
    const QString importFile = root.filePath(QStringLiteral("import.csv"));
    tk::exchange::writeFile(importFile, tk::exchange::encode(lines));

    // Every student logs in before the common start; the start leaves time
    // for all of them to be running.
    const qint64 startMs = QDateTime::currentMSecsSinceEpoch() + 3000 + 50 * o.students;
    const qint64 endMs = startMs + 1000LL * o.seconds;
    std::vector<std::unique_ptr<QProcess>> students;
    QStringList names, reports;
    for (int i = 0; i < o.students; ++i) {
        names << QStringLiteral("学生%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        reports << root.filePath(QStringLiteral("student-%1.txt").arg(i + 1));
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        p->start(studentProgram,
                 { QStringLiteral("--target"), at(o, studentLogin), QStringLiteral("--subject"), subject,
                   QStringLiteral("--name"), names.last(), QStringLiteral("--size"),
                   QString::number(o.size), QStringLiteral("--start"), QString::number(startMs),
                   QStringLiteral("--end"), QString::number(endMs), QStringLiteral("--report"),
                   reports.last(), QStringLiteral("--seed"), QString::number(1000 + i),
                   QStringLiteral("--hold"), o.hold ? QStringLiteral("1") : QStringLiteral("0"),
                   QStringLiteral("--think"), QString::number(o.think) });
        if (!p->waitForStarted(-1))
            fail(QStringLiteral("cannot start %1").arg(studentProgram));
        students.push_back(std::move(p));
    }
    std::printf("%d students running from the start for %d s; load average %s\n", o.students,
                o.seconds, qPrintable(loadAverage()));
    std::fflush(stdout);

    // The students' sessions at once, sampled while they run.
    std::atomic<bool> sampling{ true };
    std::atomic<int> mostSessions{ 0 };
    std::thread sampler([&] {
        Link watch(pglink::target(o.target, QStringLiteral("dbname=") + database));
        while (sampling) {
            const int n = watch.value(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE usename = $1"),
                                      { studentLogin.toUtf8() })
                                  .toInt();
            if (n > mostSessions)
                mostSessions = n;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    // The teacher imports while they practise.
    tk::QuestionBank teacher(root.path(), std::make_unique<tk::ServerStore>(at(o, teacherLogin)));
    const qint64 wait = startMs - QDateTime::currentMSecsSinceEpoch();
    if (wait > 0)
        QThread::msleep(quint64(wait));
    QElapsedTimer importTimer;
    importTimer.start();
    tk::exchange::ImportOutcome outcome;
    try {
        outcome = tk::importSubject(teacher, subject, importFile);
    } catch (const tk::Error &e) {
        fail(QStringLiteral("the teacher's import failed: ") + e.message());
    }
    const double importSeconds = double(importTimer.nsecsElapsed()) / 1e9;
    const QString loadDuring = loadAverage();

    int failed = 0;
    for (std::size_t i = 0; i < students.size(); ++i) {
        students[i]->waitForFinished(-1);
        if (students[i]->exitStatus() != QProcess::NormalExit || students[i]->exitCode() != 0) {
            ++failed;
            std::fprintf(stderr, "tkserverload: %s failed (exit code %d)\n", qPrintable(names.at(int(i))),
                         students[i]->exitCode());
        }
    }
    const double wallSeconds = double(QDateTime::currentMSecsSinceEpoch() - startMs) / 1000;
    sampling = false;
    sampler.join();
    bool ok = failed == 0;

    // What each student says it stored, and every layout's time.
    QMap<QString, QList<QStringList>> reported;
    std::vector<qint64> layouts;
    qint64 reportedCount = 0;
    for (int i = 0; i < o.students; ++i) {
        QFile f(reports.at(i));
        if (!f.open(QIODevice::ReadOnly))
            continue; // that student failed, said above
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split('\t');
            if (fields.value(0) == "L") {
                layouts.push_back(fields.value(1).toLongLong());
            } else if (fields.value(0) == "R" && fields.size() == 5) {
                reported[names.at(i)].append({ QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2]),
                                               QString::fromUtf8(fields[3]), QString::fromUtf8(fields[4]) });
                ++reportedCount;
            }
        }
    }

    // What the server holds, in the order it was stored (the server's number
    // of each result; where a row lies on disk is another order when
    // students store at the same moment).
    Link admin(pglink::target(o.target, QStringLiteral("dbname=") + database));
    std::vector<Stored> kept;
    QMap<QString, QList<QStringList>> stored;
    {
        const QString sql = QStringLiteral("SELECT %1, %2, %3, %4, %5 FROM %6 ORDER BY %7")
                                    .arg(tk::quotedName(col::name), tk::quotedName(col::size),
                                         tk::quotedName(col::right), tk::quotedName(col::wrong),
                                         tk::quotedName(col::time), tk::server::table(QStringLiteral("list")),
                                         tk::quotedName(tk::server::resultOrderColumn));
        PGresult *r = admin.query(sql);
        for (int i = 0; i < PQntuples(r); ++i) {
            Stored s{ QString::fromUtf8(PQgetvalue(r, i, 0)), QString::fromUtf8(PQgetvalue(r, i, 1)),
                      QString::fromUtf8(PQgetvalue(r, i, 2)), QString::fromUtf8(PQgetvalue(r, i, 3)),
                      QString::fromUtf8(PQgetvalue(r, i, 4)) };
            stored[s.name].append({ s.size, s.right, s.wrong, s.time });
            kept.push_back(std::move(s));
        }
        PQclear(r);
    }
    for (auto *m : { &reported, &stored })
        for (QList<QStringList> &rows : *m)
            std::sort(rows.begin(), rows.end());
    if (reported != stored) {
        ok = false;
        int shown = 0;
        for (const QString &name : names) {
            if (reported.value(name) != stored.value(name) && shown++ < 5)
                std::fprintf(stderr, "tkserverload: %s reported %lld results, the server holds %lld\n",
                             qPrintable(name), qint64(reported.value(name).size()),
                             qint64(stored.value(name).size()));
        }
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (!names.contains(it.key()))
                std::fprintf(stderr, "tkserverload: results of nobody here: %s\n", qPrintable(it.key()));
    }

    // The leaderboard as the bank reads it, against the one ranked here.
    std::vector<Stored> board;
    try {
        tk::QuestionBank bank(root.path(), std::make_unique<tk::ServerStore>(at(o, studentLogin),
                                                                              tk::ServerLogin::Student));
        bank.readLeaderboard([&](const tk::ResultRow &row) {
            board.push_back({ row.name, row.size, row.right, row.wrong, row.time });
        });
    } catch (const tk::Error &e) {
        fail(QStringLiteral("reading the leaderboard: ") + e.message());
    }
    const std::vector<Stored> expected = rankedHere(kept);
    const bool boardOk = board == expected && !board.empty();
    if (!boardOk) {
        ok = false;
        std::fprintf(stderr, "tkserverload: the leaderboard differs from the stored results\n");
        for (std::size_t i = 0; i < std::max(board.size(), expected.size()); ++i) {
            const Stored a = i < board.size() ? board[i] : Stored{};
            const Stored b = i < expected.size() ? expected[i] : Stored{};
            std::fprintf(stderr, "  %zu: bank %s %s %s %s | here %s %s %s %s\n", i + 1,
                         qPrintable(a.name), qPrintable(a.size), qPrintable(a.wrong), qPrintable(a.time),
                         qPrintable(b.name), qPrintable(b.size), qPrintable(b.wrong), qPrintable(b.time));
        }
    }

    const bool importOk = outcome.imported == o.import && outcome.skipped.isEmpty() && !outcome.stoppedBy
            && admin.value(QStringLiteral("SELECT count(*) FROM ") + tk::server::table(subject))
                    == QString::number(o.questions + o.import);
    if (!importOk) {
        ok = false;
        std::fprintf(stderr, "tkserverload: the import: %s\n",
                     qPrintable(tk::exchange::importReport(outcome)));
    }

    std::sort(layouts.begin(), layouts.end());
    std::printf("\n%d students, %d s (%.1f s until the last ended), exercises of %d questions\n",
                o.students, o.seconds, wallSeconds, o.size);
    std::printf("sessions %s, think time %d ms; the students' sessions at once: at most %d"
                " (max_connections %s, the student login's limit %s)\n",
                o.hold ? "held for the whole run" : "released between operations", o.think, int(mostSessions),
                qPrintable(admin.value(QStringLiteral("SHOW max_connections"))),
                qPrintable(admin.value(QStringLiteral("SELECT rolconnlimit FROM pg_roles WHERE rolname = $1"),
                                       { studentLogin.toUtf8() })));
    std::printf("results stored: %lld (%lld reported), %.1f per second\n", qint64(kept.size()),
                reportedCount, double(kept.size()) / o.seconds);
    std::printf("layouts: %zu, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", layouts.size(),
                percentile(layouts, 0.50), percentile(layouts, 0.99),
                layouts.empty() ? 0.0 : double(layouts.back()) / 1e6);
    std::printf("teacher's import: %d of %d lines in %.1f s (%.0f lines per second)\n",
                outcome.imported, o.import, importSeconds, outcome.imported / importSeconds);
    std::printf("load average during the run: %s, at its end: %s\n", qPrintable(loadDuring),
                qPrintable(loadAverage()));
    std::printf("checks: processes %s, every result stored exactly once %s, leaderboard %s, import %s\n",
                failed == 0 ? "ok" : "FAILED", reported == stored ? "ok" : "FAILED",
                boardOk ? "ok" : "FAILED", importOk ? "ok" : "FAILED");
    std::printf("%s\n", ok ? "Every check passed." : "Some check FAILED.");
    return ok ? 0 : 1;
}
