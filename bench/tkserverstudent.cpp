// tkserverstudent: one student of tkserverload's class, a process of its own
// on the data layer the practice client runs: the question bank on the class
// server with the student role, and the practice session. After its login it
// waits for the common start, then runs exercises back to back until the
// common end: draw a deck, lay out each question, answer it, store the result.
// It logs in again every few exercises, as a class does between lessons, so
// that later decks are drawn from what the teacher added meanwhile.
//
// The report file it writes at the end holds one line per stored result
// ("R", size, right, wrong, time) and one per layout ("L", nanoseconds).
// Any failure ends it with the message on stderr and exit code 1, before the
// report is written.
//
// Usage: tkserverstudent --target CONNINFO --subject S --name NAME --size N
//                        --start MS --end MS --report FILE [--seed N] [--relogin N]
//                        [--hold 0|1] [--think MS]
// (MS of --start and --end: milliseconds since the epoch.) With --hold 1 the
// session is held for the whole run, as before the practice client released
// it between its operations; --think pauses that long after each layout, the
// student reading the question and choosing.

#include "errors.h"
#include "practice/practicesession.h"
#include "server/serverstore.h"
#include "store/questionbank.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

[[noreturn]] void fail(const QString &name, const QString &message)
{
    std::fprintf(stderr, "tkserverstudent %s: %s\n", qPrintable(name), qPrintable(message));
    std::exit(1);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString target, subject, name, reportPath;
    int size = 10;
    int relogin = 10;
    bool hold = false;
    int think = 0;
    qint64 startMs = 0, endMs = 0;
    quint32 seed = 1;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &a = args.at(i);
        const QString &v = args.at(i + 1);
        if (a == QLatin1String("--target"))
            target = v;
        else if (a == QLatin1String("--subject"))
            subject = v;
        else if (a == QLatin1String("--name"))
            name = v;
        else if (a == QLatin1String("--size"))
            size = v.toInt();
        else if (a == QLatin1String("--start"))
            startMs = v.toLongLong();
        else if (a == QLatin1String("--end"))
            endMs = v.toLongLong();
        else if (a == QLatin1String("--report"))
            reportPath = v;
        else if (a == QLatin1String("--seed"))
            seed = v.toUInt();
        else if (a == QLatin1String("--relogin"))
            relogin = v.toInt();
        else if (a == QLatin1String("--hold"))
            hold = v == QLatin1String("1");
        else if (a == QLatin1String("--think"))
            think = v.toInt();
        else
            fail(name, QStringLiteral("unknown option ") + a);
    }
    if (target.isEmpty() || subject.isEmpty() || name.isEmpty() || reportPath.isEmpty() || size < 1
        || relogin < 1 || endMs <= startMs)
        fail(name, QStringLiteral("usage: --target --subject --name --size --start --end --report"));

    QByteArray report;
    try {
        auto store = std::make_unique<tk::ServerStore>(target, tk::ServerLogin::Student);
        // As the practice client's module makes it.
        store->releaseBetweenOperations(!hold);
        tk::QuestionBank bank(QDir::tempPath(), std::move(store));
        tk::PracticeSession session(bank);
        session.setRandomSeed(seed);
        const auto login = [&] {
            session.openSubject(subject, name);
            session.applyExerciseSize(size);
        };
        login();
        QRandomGenerator answers(seed ^ 0x5eedu);
        const qint64 wait = startMs - QDateTime::currentMSecsSinceEpoch();
        if (wait > 0)
            QThread::msleep(quint64(wait));

        int exercises = 0;
        QElapsedTimer timer;
        while (QDateTime::currentMSecsSinceEpoch() < endMs) {
            if (exercises > 0 && exercises % relogin == 0)
                login();
            if (session.start() != tk::PracticeSession::Start::Started)
                fail(name, QStringLiteral("no exercise could be started (%1 questions)")
                                   .arg(session.questionCount()));
            for (;;) {
                timer.start();
                const tk::PracticeSession::Layout layout = session.layOut();
                const qint64 ns = timer.nsecsElapsed();
                // Teachers only add questions here: every drawn one is there.
                if (layout.text.isEmpty() || layout.answer.isEmpty())
                    fail(name, QStringLiteral("question %1 was not found")
                                       .arg(session.deck().value(session.position())));
                report += "L\t" + QByteArray::number(ns) + '\n';
                if (think > 0)
                    QThread::msleep(quint64(think / 2 + int(answers.bounded(think + 1))));
                const std::optional<tk::PracticeSession::Mark> mark =
                        session.markChoice(int(answers.bounded(4)));
                if (!mark)
                    fail(name, QStringLiteral("a choice was not taken"));
                if (mark->last)
                    break;
                if (!session.next())
                    fail(name, QStringLiteral("the exercise did not move on"));
            }
            session.updateClock();
            const tk::ExerciseResult result = session.result();
            bank.storeResult(result);
            report += "R\t" + QByteArray::number(result.size) + '\t' + QByteArray::number(result.right)
                    + '\t' + QByteArray::number(result.wrong) + '\t' + result.time.toUtf8() + '\n';
            ++exercises;
        }
    } catch (const tk::Error &e) {
        fail(name, e.message());
    }

    QFile out(reportPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(report) != report.size() || !out.flush())
        fail(name, QStringLiteral("cannot write ") + reportPath);
    return 0;
}
