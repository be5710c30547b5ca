// tkserverbench: the class server's operations as the programs run them (the
// question bank on tk::ServerStore, the practice session, the exchange file's
// import and export) against a floor on the same server and the same tables
// in the same run: plain libpq doing the same reads and writes the minimal
// way (each statement prepared once on its connection), or `psql \copy` for
// the export. Ours and the floor take turns, best of a few runs each.
//
// It needs a server it may fill: the target (a libpq connection string,
// "service=tktest" by default: scripts/pgserver.sh's throw-away server, as
// scripts/bench.sh server starts it) must reach a superuser; the benchmark
// makes the database tk_bench afresh, the bank's schema and roles in it, and
// the logins tk_test_teacher and tk_test_student when missing.
//
// The answer log: --exercises exercises of 30 answers (100,000: 3,000,000
// answers) put into the server's table untimed; then one more exercise stored
// as examrun stores it (a session of its own, the student role, the
// server's function) against plain libpq doing the same call on a fresh
// connection, and the analysis of the subject as itemforge reads it against
// plain libpq reading the same rows in one statement (nothing decoded). Its
// targets are the issue's: 5 ms a store; the analysis 1 s for 题目分析 and
// 0.5 s for 学生分析, which is the same one reading, so 0.5 s.
//
// Usage: tkserverbench [--quick] [--runs N] [--questions N] [--import N]
//                      [--export N] [--exercises N] [--target CONNINFO] [--psql PATH]

#include "benchsupport.h"
#include "columns.h"
#include "errors.h"
#include "files/exchange.h"
#include "analysis/classanalysis.h"
#include "pglink.h"
#include "practice/answerlog.h"
#include "practice/practicesession.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "serverbank.h"
#include "store/questionbank.h"
#include "store/subjectfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

namespace col = tk::col;
using pglink::Link;

struct Sizes
{
    int questions = 1000000; // the subject the login walks
    int import = 100000;     // lines of the exchange file imported
    int exported = 100000;   // questions of the exported subject
    int layouts = 1000;      // layouts timed one by one per run
    int exercises = 100000;  // exercises of 30 answers in the answer log
    int runs = 5;
    QString target = QStringLiteral("service=tktest");
    QString psql = QStringLiteral("psql");
};

const QString database = QStringLiteral("tk_bench");
using pglink::studentLogin;
using pglink::teacherLogin;
const QString bigSubject = QStringLiteral("计算机基础");
const QString exportSubject = QStringLiteral("信息技术");
const QString importSubject = QStringLiteral("导入练习");
const QString student = QStringLiteral("学生");

[[noreturn]] void fail(const QString &message)
{
    pglink::die("tkserverbench", message);
}

void check(bool ok, const QString &what)
{
    if (!ok)
        fail(QStringLiteral("ours and the floor disagree: ") + what);
}

// ------------------------------------------------------------- the data

QString columns()
{
    QStringList names;
    for (const QString &c : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        names << tk::quotedName(c);
    return names.join(QStringLiteral(", "));
}

void fillSubject(Link &admin, const QString &subject, int count)
{
    int id = 0;
    admin.copyIn(tk::server::table(subject), columns(), [&](QByteArray &line) {
        if (id >= count)
            return false;
        line = bench::questionRow(++id).join(QLatin1Char('\t')).toUtf8();
        return true;
    });
}

QString at(const QString &who)
{
    return QStringLiteral("dbname=%1 user=%2").arg(database, who);
}

// The database afresh, the bank's schema and roles, the two logins and the
// subjects filled.
void build(const Sizes &s)
{
    pglink::freshBank("tkserverbench", s.target, database, { bigSubject, exportSubject, importSubject });
    Link admin(pglink::target(s.target, QStringLiteral("dbname=") + database));
    fillSubject(admin, bigSubject, s.questions);
    fillSubject(admin, exportSubject, s.exported);
    admin.run(QStringLiteral("VACUUM ANALYZE"));
    admin.run(QStringLiteral("CHECKPOINT"));
}

// A program's bank on the server, connected, with the login's rights as the
// program takes them.
std::unique_ptr<tk::QuestionBank> openBank(const Sizes &s, const QString &programDir,
                                           const QString &login, tk::ServerLogin rights)
{
    auto bank = std::make_unique<tk::QuestionBank>(
            programDir,
            std::make_unique<tk::ServerStore>(pglink::target(s.target, at(login)), rights));
    try {
        bank->open();
    } catch (const tk::Error &e) {
        fail(QStringLiteral("cannot connect as %1: %2").arg(login, e.message()));
    }
    return bank;
}

// ------------------------------------------------------------------ timing

struct Line
{
    QString operation, size, ours, floor, ratio, target, verdict;
};
QList<Line> table;
bool allMet = true;

QString ms(double v)
{
    return QString::number(v, 'f', v < 1 ? 3 : v < 10 ? 2 : 0) + QStringLiteral(" ms");
}

using bench::bestOfPairs;
using bench::count;
using bench::elapsedMs;

void report(const QString &operation, const QString &size, double ours, double floor, double target)
{
    const double ratio = ours / floor;
    const bool met = ratio <= target;
    allMet = allMet && met;
    table.append({ operation, size, ms(ours), ms(floor), QString::number(ratio, 'f', 2),
                   QStringLiteral("≤ ") + QString::number(target, 'f', 1),
                   met ? QStringLiteral("met") : QStringLiteral("MISSED") });
    std::printf("  %s: ours %.3f ms, floor %.3f ms, ratio %.2f\n", qPrintable(operation), ours,
                floor, ratio);
    std::fflush(stdout);
}

// ------------------------------------------------------------- operations

// The login: the practice session opens the subject, reading every
// identifier. The floor reads the same column into numbers.
void benchLogin(const Sizes &s, const QString &dir)
{
    auto bank = openBank(s, dir, studentLogin, tk::ServerLogin::Student);
    std::optional<tk::PracticeSession> session;
    Link floorLink(pglink::target(s.target, at(studentLogin)));
    const QByteArray select = (QStringLiteral("SELECT ") + tk::quotedName(col::id)
                               + QStringLiteral(" FROM ") + tk::server::table(bigSubject))
                                      .toUtf8();
    floorLink.checked(PQprepare(floorLink.handle(), "ids", select.constData(), 0, nullptr), select);
    std::vector<long long> floorIds;
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { session->openSubject(bigSubject, student); },
            [&] {
                PGresult *r = floorLink.checked(
                        PQexecPrepared(floorLink.handle(), "ids", 0, nullptr, nullptr, nullptr, 0),
                        "ids");
                const int n = PQntuples(r);
                floorIds.reserve(std::size_t(n));
                for (int i = 0; i < n; ++i)
                    floorIds.push_back(std::strtoll(PQgetvalue(r, i, 0), nullptr, 10));
                PQclear(r);
            },
            [&] {
                session.reset();
                session.emplace(*bank);
            },
            [&] { floorIds = std::vector<long long>(); });
    check(session->questionIds().size() == qsizetype(floorIds.size())
                  && qsizetype(floorIds.size()) == s.questions,
          QStringLiteral("identifiers"));
    report(QStringLiteral("login → idle main window (subject query + identifier walk)"),
           count(s.questions) + QStringLiteral(" questions"), ours, floor, 1.5);
}

// One question's layout, the last question of the big subject: the session
// reads its row through the index; the floor reads the same row by its
// bound identifier. A layout takes a round trip to the server and little
// else, so on a shared machine a single timing is mostly the wait for the
// server's process to be scheduled: ours and the floor take turns layout by
// layout, s.layouts times per run, and the median of each is compared.
void benchLayout(const Sizes &s, const QString &dir)
{
    auto bank = openBank(s, dir, studentLogin, tk::ServerLogin::Student);
    tk::PracticeSession session(*bank);
    session.setRandomSeed(7);
    const QString id = QString::number(s.questions);
    session.openSubject(bigSubject, student);
    // A book exercise of that one question puts it on screen.
    session.setExerciseSize(1);
    if (session.startFrom({ id }) != tk::PracticeSession::Start::Started)
        fail(QStringLiteral("no exercise started on %1").arg(bigSubject));

    Link floorLink(pglink::target(s.target, at(studentLogin)));
    const QByteArray select = (QStringLiteral("SELECT ") + columns() + QStringLiteral(" FROM ")
                               + tk::server::table(bigSubject) + QStringLiteral(" WHERE ")
                               + tk::quotedName(col::id) + QStringLiteral(" = $1 LIMIT 1"))
                                      .toUtf8();
    floorLink.checked(PQprepare(floorLink.handle(), "one", select.constData(), 0, nullptr), select);
    const QByteArray floorId = id.toUtf8();
    std::string floorText;
    tk::PracticeSession::Layout q;
    std::vector<qint64> ours, floor;
    QElapsedTimer t;
    for (int i = 0; i < s.layouts * s.runs; ++i) {
        t.start();
        q = session.layOut();
        ours.push_back(t.nsecsElapsed());

        t.start();
        const char *v[] = { floorId.constData() };
        PGresult *r = floorLink.checked(
                PQexecPrepared(floorLink.handle(), "one", 1, v, nullptr, nullptr, 0), "one");
        if (PQntuples(r) > 0) {
            for (int c = 1; c < 7; ++c) {
                std::string value(PQgetvalue(r, 0, c), std::size_t(PQgetlength(r, 0, c)));
                if (c == 1)
                    floorText = std::move(value);
            }
        }
        PQclear(r);
        floor.push_back(t.nsecsElapsed());
    }
    check(!floorText.empty() && q.text.toStdString() == floorText && !q.answer.isEmpty(),
          QStringLiteral("question"));
    const auto median = [](std::vector<qint64> &v) {
        std::sort(v.begin(), v.end());
        return double(v[v.size() / 2]) / 1e6;
    };
    report(QStringLiteral("lay out a question (one question's row, by the index; median)"),
           QStringLiteral("1 of ") + count(s.questions) + QStringLiteral(" questions"), median(ours),
           median(floor), 1.5);
}

// The import: the exchange file read and every line stored in a
// transaction of its own, as the editor's import does. The floor stores the
// same fields, already split and in UTF-8, each in a transaction of its own.
void benchImport(const Sizes &s, const QString &dir, const QString &root)
{
    QStringList lines{ tk::exchange::headerLine(
            { col::id, col::text, col::answer, col::a, col::b, col::c, col::d }) };
    std::vector<std::vector<QByteArray>> parsed;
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

    auto bank = openBank(s, dir, teacherLogin, tk::ServerLogin::Own);
    Link floorLink(pglink::target(s.target, at(teacherLogin)));
    Link admin(pglink::target(s.target, QStringLiteral("dbname=") + database));
    const QByteArray insert = (QStringLiteral("INSERT INTO ") + tk::server::table(importSubject)
                               + QStringLiteral(" (") + columns()
                               + QStringLiteral(") VALUES ($1, $2, $3, $4, $5, $6, $7)"))
                                      .toUtf8();
    floorLink.checked(PQprepare(floorLink.handle(), "insert", insert.constData(), 7, nullptr), insert);
    const QString countSql = QStringLiteral("SELECT count(*) FROM ") + tk::server::table(importSubject);
    const auto empty = [&] {
        admin.run(QStringLiteral("TRUNCATE ") + tk::server::table(importSubject));
        admin.run(QStringLiteral("CHECKPOINT"));
    };
    tk::exchange::ImportOutcome outcome;
    const auto [ours, floor] = bestOfPairs(
            s.runs, [&] { outcome = tk::importSubject(*bank, importSubject, file); },
            [&] {
                for (const std::vector<QByteArray> &fields : parsed) {
                    PQclear(floorLink.checked(PQexec(floorLink.handle(), "BEGIN"), "BEGIN"));
                    const char *v[7];
                    for (int c = 0; c < 7; ++c)
                        v[c] = fields[std::size_t(c)].constData();
                    PQclear(floorLink.checked(
                            PQexecPrepared(floorLink.handle(), "insert", 7, v, nullptr, nullptr, 0),
                            "insert"));
                    PQclear(floorLink.checked(PQexec(floorLink.handle(), "COMMIT"), "COMMIT"));
                }
            },
            [&] {
                empty();
                outcome = {};
            },
            empty);
    if (outcome.imported != s.import || !outcome.skipped.isEmpty() || outcome.stoppedBy)
        fail(QStringLiteral("import: ") + tk::exchange::importReport(outcome));
    // The floor ran last: the table holds its lines.
    check(admin.value(countSql) == QString::number(s.import), QStringLiteral("the floor's import"));
    report(QStringLiteral("import an exchange file (a transaction per line)"),
           count(s.import) + QStringLiteral(" lines, GB18030"), ours, floor, 1.3);
}

// The export: every question of a subject read and written to the file, as
// the editor's export does (the file written safely: beside, synced, renamed
// over). The floor is psql's \copy of the same table to a file.
void benchExport(const Sizes &s, const QString &dir, const QString &root)
{
    auto bank = openBank(s, dir, teacherLogin, tk::ServerLogin::Own);
    const QString ourFile = root + QStringLiteral("/export-ours.csv");
    const QString floorFile = root + QStringLiteral("/export-floor.csv");
    QString said;
    const QString copy = QStringLiteral("\\copy ") + tk::server::table(exportSubject)
            + QStringLiteral(" TO '") + floorFile + QStringLiteral("' WITH (DELIMITER '|')");
    const auto [ours, floor] = bestOfPairs(
            s.runs,
            [&] {
                const tk::SubjectExport read = tk::exportSubject(*bank, exportSubject);
                tk::exchange::writeFile(ourFile, read.bytes);
                said = tk::exchange::exportReport(read.written, read.unfaithful);
            },
            [&] {
                QProcess psql;
                psql.start(s.psql, { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-d"),
                                     pglink::target(s.target, at(teacherLogin)),
                                     QStringLiteral("-c"), copy });
                if (!psql.waitForFinished(-1) || psql.exitCode() != 0)
                    fail(QStringLiteral("psql failed: ")
                         + QString::fromLocal8Bit(psql.readAllStandardError()));
            },
            [] { ::sync(); }, [] { ::sync(); });
    if (said != QStringLiteral("导出成功"))
        fail(QStringLiteral("export said: ") + said);
    QFile a(ourFile), b(floorFile);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        fail(QStringLiteral("an export file is missing"));
    check(a.readAll().count('\n') == b.readAll().count('\n') + 1 && b.size() > 0,
          QStringLiteral("export lines"));
    report(QStringLiteral("export a subject (GB18030 file) against psql \\copy"),
           count(s.exported) + QStringLiteral(" questions"), ours, floor, 2.0);
}

// ------------------------------------------------------------- answer log

// An absolute target (the issue's), the floor beside it for reading.
void reportWithin(const QString &operation, const QString &size, double ours, double floor, double limitMs)
{
    const bool met = ours <= limitMs;
    allMet = allMet && met;
    table.append({ operation, size, ms(ours), ms(floor), QString::number(ours / floor, 'f', 2),
                   QStringLiteral("≤ ") + ms(limitMs), met ? QStringLiteral("met") : QStringLiteral("MISSED") });
    std::printf("  %s: ours %.3f ms, floor %.3f ms, limit %.0f ms\n", qPrintable(operation), ours, floor,
                limitMs);
    std::fflush(stdout);
}

tk::AnswerLog::Exercise loggedExercise(int n)
{
    QRandomGenerator random(quint32(n) + 1);
    tk::AnswerLog::Exercise e;
    e.subject = bigSubject;
    e.student = student + QString::number(n % 2000);
    e.started = QDateTime::fromSecsSinceEpoch(1767225600 + qint64(n) * 60);
    e.ended = e.started.addSecs(600);
    for (int i = 0; i < 30; ++i) {
        tk::AnswerLog::Answer a;
        a.question = QString::number(1 + random.bounded(500));
        a.textKey = qint64(random.generate64());
        a.right = QStringLiteral("A");
        a.shown = QStringLiteral("BDAC");
        a.choices << QString(QChar(u'A' + random.bounded(4)));
        if (a.choices.first() != a.right)
            a.choices << a.right;
        a.ms = 2000 + int(random.bounded(30000));
        e.answers << a;
    }
    return e;
}

void benchAnswerLog(const Sizes &s, const QString &dir)
{
    Link admin(pglink::target(s.target, QStringLiteral("dbname=") + database));
    const QByteArray packed = tk::AnswerLog::pack(loggedExercise(0).answers);
    admin.run(QStringLiteral("INSERT INTO ") + tk::server::table(tk::server::logTable)
              + QStringLiteral(" (subject, student, kind, started, ended, questions, answers)"
                               " SELECT '%1', '%2' || (g %% 2000), 0, 1767225600 + g * 60, 1767225600 + g * 60 + 600,"
                               " 30, decode('%3', 'hex') FROM generate_series(1, %4) g")
                      .arg(bigSubject, student, QString::fromLatin1(packed.toHex()))
                      .arg(s.exercises)
                      .replace(QStringLiteral("%%"), QStringLiteral("%")));
    admin.run(QStringLiteral("VACUUM ANALYZE"));

    // examrun's store: a session of its own for the call.
    auto pupilStore = std::make_unique<tk::ServerStore>(pglink::target(s.target, at(studentLogin)),
                                                        tk::ServerLogin::Student);
    pupilStore->releaseBetweenOperations();
    tk::QuestionBank pupilBank(dir, std::move(pupilStore));
    tk::AnswerLog pupilLog(pupilBank);
    int n = s.exercises;
    const tk::AnswerLog::Exercise next = loggedExercise(n);
    const QByteArray nextPacked = QByteArray("\\x") + tk::AnswerLog::pack(next.answers).toHex();
    const QByteArray call = (QStringLiteral("SELECT ") + tk::server::table(tk::server::storeExerciseFunction)
                             + QStringLiteral("($1, $2, 0, $3, $4, 30, $5)"))
                                    .toUtf8();
    const auto stored = bestOfPairs(
            s.runs * 4, [&] { pupilLog.store(next); },
            [&] {
                Link l(pglink::target(s.target, at(studentLogin)));
                l.run(QStringLiteral("SET ROLE ") + tk::quotedName(tk::server::studentRole));
                PQclear(l.query(QString::fromUtf8(call),
                                { bigSubject.toUtf8(), next.student.toUtf8(),
                                  QByteArray::number(next.started.toSecsSinceEpoch()),
                                  QByteArray::number(next.ended.toSecsSinceEpoch()), nextPacked }));
            });
    report(QStringLiteral("answer log: store one exercise as examrun does (a session of its own for it) against"
                          " a fresh libpq connection making the same call"),
           QStringLiteral("30 answers into ") + count(qint64(s.exercises) * 30), stored.ours, stored.floor, 1.5);

    // The store itself, on a session kept: what the 5 ms are for.
    auto keptStore = std::make_unique<tk::ServerStore>(pglink::target(s.target, at(studentLogin)),
                                                       tk::ServerLogin::Student);
    tk::QuestionBank keptBank(dir, std::move(keptStore));
    tk::AnswerLog keptLog(keptBank);
    keptLog.store(next); // the session made and the call prepared
    Link floorStore(pglink::target(s.target, at(studentLogin)));
    floorStore.run(QStringLiteral("SET ROLE ") + tk::quotedName(tk::server::studentRole));
    floorStore.checked(PQprepare(floorStore.handle(), "store", call.constData(), 0, nullptr), call);
    const QByteArray subjectBytes = bigSubject.toUtf8();
    const QByteArray studentBytes = next.student.toUtf8();
    const QByteArray startedBytes = QByteArray::number(next.started.toSecsSinceEpoch());
    const QByteArray endedBytes = QByteArray::number(next.ended.toSecsSinceEpoch());
    const auto kept = bestOfPairs(
            s.runs * 4, [&] { keptLog.store(next); },
            [&] {
                const char *v[] = { subjectBytes.constData(), studentBytes.constData(), startedBytes.constData(),
                                    endedBytes.constData(), nextPacked.constData() };
                PQclear(floorStore.checked(PQexecPrepared(floorStore.handle(), "store", 5, v, nullptr, nullptr, 0),
                                           "store"));
            });
    reportWithin(QStringLiteral("answer log: store one exercise on a session kept (the call prepared once)"),
                 QStringLiteral("30 answers into ") + count(qint64(s.exercises) * 30), kept.ours, kept.floor, 5);

    // itemforge's analysis of the subject, every exercise.
    auto teacherBank = openBank(s, dir, teacherLogin, tk::ServerLogin::Own);
    tk::AnswerLog log(*teacherBank);
    tk::AnswerLog::Selection all;
    all.subject = bigSubject;
    Link floorLink(pglink::target(s.target, at(teacherLogin)));
    const QString read = QStringLiteral("SELECT id, student, kind, started, ended, answers FROM ")
            + tk::server::table(tk::server::logTable)
            + QStringLiteral(" WHERE subject = $1 ORDER BY subject, started, id");
    int analysed = 0;
    int floorRows = 0;
    const auto analysis = bestOfPairs(
            s.runs, [&] { analysed = tk::analysis::analyse(log, all).exercises; },
            [&] {
                PGresult *r = floorLink.query(read, { bigSubject.toUtf8() });
                floorRows = PQntuples(r);
                qint64 bytes = 0;
                for (int i = 0; i < floorRows; ++i)
                    for (int c = 0; c < 6; ++c)
                        bytes += PQgetlength(r, i, c);
                PQclear(r);
                check(bytes > 0, QStringLiteral("the log's rows"));
            });
    check(analysed == floorRows && analysed >= s.exercises, QStringLiteral("the exercises analysed"));
    reportWithin(QStringLiteral("answer log: the question and the student analysis of one subject"),
                 count(qint64(analysed) * 30) + QStringLiteral(" answers, ") + count(analysed)
                         + QStringLiteral(" exercises"),
                 analysis.ours, analysis.floor, 500);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Sizes s;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--quick")) {
            s.questions = 20000;
            s.import = 2000;
            s.exported = 5000;
            s.layouts = 200;
            s.exercises = 5000;
            s.runs = 3;
        } else if (a == QLatin1String("--runs")) {
            s.runs = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--questions")) {
            s.questions = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--import")) {
            s.import = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--export")) {
            s.exported = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--exercises")) {
            s.exercises = bench::positiveNumber(args, i, fail);
        } else if (a == QLatin1String("--target") && i + 1 < args.size()) {
            s.target = args.at(++i);
        } else if (a == QLatin1String("--psql") && i + 1 < args.size()) {
            s.psql = args.at(++i);
        } else {
            std::fprintf(stderr, "usage: tkserverbench [--quick] [--runs N] [--questions N] [--import N]\n"
                                 "                     [--export N] [--exercises N] [--target CONNINFO] [--psql PATH]\n");
            return a == QLatin1String("--help") ? 0 : 2;
        }
    }

    QTemporaryDir root;
    if (!root.isValid())
        fail(QStringLiteral("no temporary folder"));
    std::printf("Building the bank on the server (%s questions, %s to export) ...\n",
                qPrintable(count(s.questions)), qPrintable(count(s.exported)));
    std::fflush(stdout);
    build(s);
    std::printf("Timing (best of %d):\n", s.runs);
    std::fflush(stdout);
    try {
        benchLogin(s, root.path());
        benchLayout(s, root.path());
        benchImport(s, root.path(), root.path());
        benchExport(s, root.path(), root.path());
        benchAnswerLog(s, root.path());
    } catch (const tk::Error &e) {
        fail(e.message());
    }

    std::printf("\n| Operation | Size | Ours | Floor | Ratio | Target | |\n|---|---|---|---|---|---|---|\n");
    for (const Line &l : table)
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", qPrintable(l.operation),
                    qPrintable(l.size), qPrintable(l.ours), qPrintable(l.floor),
                    qPrintable(l.ratio), qPrintable(l.target), qPrintable(l.verdict));
    std::printf("\n%s\n", allMet ? "Every target met." : "Some target MISSED.");
    return allMet ? 0 : 1;
}
