// Power cuts at random points of the writes both programs make: a subject
// created, a question saved, an exchange file imported, a result stored, an
// exercise kept in the answer log beside the bank.
//
// A session runs a program's work on a copy of one bank through a VFS that
// records every change to the bank and its journal
// (tests/support/core/powercutvfs.h), the way itemforge runs it: the note that
// the bank is open, the bank opened by the programs' own opening, the backup
// before the first write, then the writes, with the system writing its cache
// back now and then. Each cut takes a random point of the session's record
// (or a point after its last write, while the program idles) and makes the
// files what a disk could hold had the power gone there: a random part of
// what was not yet on the disk lost, one write torn. Then the next start as
// the programs make it, on those files, the cut run's note and the session's
// backup: the start-up inspection, the restore when it offers one, and the
// programs' own opening.
//
// Every cut must end in one of two ways: the bank is sound (integrity_check)
// and holds every question and result the backup holds (a question saved
// after the backup in either form), or the damage was found at the start
// and the restore brought back exactly the backup. A damaged bank that the
// start let through fails the case. The answer log, which no start checks,
// must be sound after every cut: its exercises are those it held, then
// those the session stored up to some point, each whole; after a restore,
// exactly the backup's.
//
// The cuts are seeded: TK_POWERCUT_SEED (default 20250317) and
// TK_POWERCUT_CASES (default 400 cuts, four of each session);
// TK_POWERCUT_CASE runs one cut alone. A failing cut prints its seed and
// number.

#include "bankcontent.h"
#include "care/bankstartup.h"
#include "errors.h"
#include "nothrow.h"
#include "powercutvfs.h"
#include "practice/answerlog.h"
#include "store/questionbank.h"
#include "store/subjectfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using tktest::BankContent;

namespace {

quint64 envNumber(const char *name, quint64 fallback)
{
    bool ok = false;
    const quint64 v = qEnvironmentVariable(name).toULongLong(&ok);
    return ok ? v : fallback;
}

// One step of a session.
struct Step
{
    enum Kind { CreateSubject, SaveQuestion, Import, StoreResult, StoreAnswers, Flush } kind = Flush;
    QString subject;
    tk::Question question;
    QByteArray importFile; // the exchange file's bytes
    tk::ExerciseResult result;
    tk::AnswerLog::Exercise exercise;
};

// An exercise of 30 answers for the log, its student's name telling it apart.
tk::AnswerLog::Exercise logExercise(QRandomGenerator &random, const QString &student)
{
    tk::AnswerLog::Exercise e;
    e.subject = QStringLiteral("语文");
    e.student = student;
    e.started = QDateTime(QDate(2025, 3, 17), QTime(8, 0));
    e.ended = e.started.addSecs(600);
    for (int i = 0; i < 30; ++i) {
        tk::AnswerLog::Answer a;
        a.question = QString::number(1 + random.bounded(150));
        a.textKey = qint64(random.generate64());
        a.right = QString(QChar(u'A' + random.bounded(4)));
        a.shown = QStringLiteral("DCBA");
        a.choices << QString(QChar(u'A' + random.bounded(4)));
        a.ms = int(random.bounded(60000));
        e.answers << a;
    }
    return e;
}

// The students of the log's exercises in order, each followed by "!" when
// the exercise is not whole; the reading's error when it fails.
QStringList logStudents(const QString &programDir)
{
    QStringList out;
    try {
        for (const tk::AnswerLog::Exercise &e : tk::AnswerLog(programDir).exercises({ QStringLiteral("语文") }))
            out << e.student + (e.answers.size() == 30 ? QString() : QStringLiteral("!"));
    } catch (const tk::Error &e) {
        out << QStringLiteral("error: ") + e.message();
    }
    return out;
}

QString randomText(QRandomGenerator &random, int length)
{
    static const QString pool = QStringLiteral("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第向道命此变条只没结解问意建月公无系军很情者最立代想已通并提直题党程展五果料象员革位入常文总次品式活设及管特件长求老头基资边流路级少图山统接知较将组见计别她手角期根论运农指几九区强放决西被干做必战先回则任取据处队南给色光门即保治北造百规热领七海口东导器压志世金增争济阶油思术极交受联什认六共权收证改清己美再采转更单风切打白教速花带安场身车例真务具万每目至达走积示议声报斗完类八离华名确才科张信马节话米整空元况今集温传土许步群广石记需段研界拉林律叫且究观越织装影算低持音众书布复容儿须际商非验连断深难近矿千周委素技备半办青省列习响约支般史感劳便团往酸历市克何除消构府称太准精值号率族维划选标写存候毛亲快效斯院查江型眼王按格养易置派层片始却专状育厂京识适属圆包火住调满县局照参红细引听该铁价严");
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += pool.at(int(random.bounded(int(pool.size()))));
    return text;
}

tk::Question randomQuestion(QRandomGenerator &random, const QString &id)
{
    tk::Question q;
    q.id = id;
    // Mostly short, sometimes longer than a page, so that rows move between
    // pages and onto overflow pages.
    const int length = random.bounded(10) == 0 ? 1500 + int(random.bounded(1500)) : 20 + int(random.bounded(300));
    q.text = randomText(random, length);
    q.answer = QString(QChar(u'A' + random.bounded(4)));
    for (QString &o : q.options)
        o = randomText(random, 1 + int(random.bounded(30)));
    return q;
}

// A session's steps: writes in a random order, with the system writing its
// cache back now and then between them.
QList<Step> makeSession(QRandomGenerator &random, const BankContent &start)
{
    QStringList subjects = start.subjects.keys();
    QMap<QString, qint64> nextId;
    for (auto it = start.subjects.cbegin(); it != start.subjects.cend(); ++it)
        nextId[it.key()] = it.value().size() + 1;
    QList<Step> steps;
    const int writes = 3 + int(random.bounded(6));
    for (int i = 0; i < writes; ++i) {
        if (random.bounded(4) == 0) {
            Step flush;
            flush.kind = Step::Flush;
            steps << flush;
        }
        Step s;
        const int pick = int(random.bounded(10));
        if (pick == 0) {
            s.kind = Step::CreateSubject;
            s.subject = QStringLiteral("新科目 %1").arg(i);
            subjects << s.subject;
            nextId[s.subject] = 1;
        } else if (pick <= 4) {
            s.kind = Step::SaveQuestion;
            s.subject = subjects.at(int(random.bounded(int(subjects.size()))));
            // An existing question corrected, or a new one.
            const qint64 last = nextId[s.subject] - 1;
            const qint64 id = last > 0 && random.bounded(2) ? 1 + qint64(random.bounded(quint32(last)))
                                                            : nextId[s.subject]++;
            s.question = randomQuestion(random, QString::number(id));
        } else if (pick <= 6) {
            s.kind = Step::StoreAnswers;
            s.exercise = logExercise(random, QStringLiteral("会话%1").arg(i));
        } else if (pick <= 7) {
            s.kind = Step::Import;
            s.subject = subjects.at(int(random.bounded(int(subjects.size()))));
            QString text = QStringLiteral("标识|题目|标准答案|A|B|C|D\r\n");
            const int lines = 5 + int(random.bounded(40));
            for (int l = 0; l < lines; ++l) {
                const tk::Question q = randomQuestion(random, QString::number(nextId[s.subject]++));
                text += QStringList{ q.id, q.text, q.answer, q.options[0], q.options[1], q.options[2],
                                     q.options[3] }
                                .join(QLatin1Char('|'))
                        + QStringLiteral("\r\n");
            }
            s.importFile = text.toUtf8();
        } else {
            s.kind = Step::StoreResult;
            s.result.name = randomText(random, 2 + int(random.bounded(3)));
            s.result.size = 30;
            s.result.right = int(random.bounded(31));
            s.result.wrong = 30 - s.result.right;
            s.result.time = QStringLiteral("00:%1:%2")
                                    .arg(random.bounded(60), 2, 10, QLatin1Char('0'))
                                    .arg(random.bounded(60), 2, 10, QLatin1Char('0'));
        }
        steps << s;
    }
    return steps;
}

// The identifiers a session saves (a saved question replaces every row of
// its identifier), by subject.
QMap<QString, QStringList> savedIds(const QList<Step> &steps)
{
    QMap<QString, QStringList> ids;
    for (const Step &s : steps)
        if (s.kind == Step::SaveQuestion)
            ids[s.subject] << s.question.id;
    return ids;
}

} // namespace

class TestPowerCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutsAtRandomPoints();

private:
    struct Session
    {
        QString backupPath;
        QString notePath;
    };
    // Runs the steps in programDir as itemforge runs them. The program's
    // objects are gone when it returns, its note left behind, as after a
    // process that did not end cleanly.
    Session runSession(const QString &programDir, const QList<Step> &steps, tktest::PowerCutVfs &vfs,
                       const QDateTime &now);
    QString prepareProgramDir(const QTemporaryDir &dir);

    BankContent m_start;
    QTemporaryDir m_templateDir;
    QString m_template;
    QString m_templateLog;
    QStringList m_logStart; // the students of the log's exercises before the session
};

void TestPowerCut::initTestCase()
{
    QVERIFY(m_templateDir.isValid());
    m_start.subjects.insert(QStringLiteral("语文"), BankContent::numberedQuestions(1, 150, 120));
    m_start.subjects.insert(QStringLiteral("数学"), BankContent::numberedQuestions(1, 60, 400));
    for (int i = 0; i < 40; ++i)
        m_start.results << QStringList{ QStringLiteral("学生%1").arg(i), QStringLiteral("30"),
                                        QString::number(i % 31), QString::number(30 - i % 31),
                                        QStringLiteral("00:10:%1").arg(i, 2, 10, QLatin1Char('0')) };
    m_template = QDir(m_templateDir.path()).filePath(QStringLiteral("tk.db"));
    m_start.writeTo(m_template);
    // The answer log of a few exercises before the session.
    QDir(m_templateDir.path()).mkdir(QStringLiteral("data"));
    QRandomGenerator random(7);
    tk::AnswerLog log(m_templateDir.path());
    for (int i = 0; i < 5; ++i) {
        const tk::AnswerLog::Exercise e = logExercise(random, QStringLiteral("之前%1").arg(i));
        log.store(e);
        m_logStart << e.student;
    }
    m_templateLog = log.path();
}

QString TestPowerCut::prepareProgramDir(const QTemporaryDir &dir)
{
    QDir(dir.path()).mkdir(QStringLiteral("data"));
    const QString bank = QDir(dir.path()).filePath(QStringLiteral("data/tk.db"));
    if (!QFile::copy(m_template, bank))
        qFatal("cannot copy the template bank");
    if (!QFile::copy(m_templateLog, tk::answerLogPath(bank)))
        qFatal("cannot copy the template log");
    return bank;
}

TestPowerCut::Session TestPowerCut::runSession(const QString &programDir, const QList<Step> &steps,
                                               tktest::PowerCutVfs &vfs, const QDateTime &now)
{
    Session session;
    tk::QuestionBank bank(programDir);
    tk::RunNote note(bank.databasePath(), QStringLiteral("itemforge"));
    if (!note.isLeft())
        qFatal("no run note: %s", qPrintable(note.failure()));
    session.notePath = note.path();
    bank.open();
    bank.subjects(); // the chooser's first read
    tk::FirstWriteBackup backup([&] { return bank.makeBackup(now); });
    for (const Step &step : steps) {
        if (step.kind == Step::Flush) {
            vfs.flushAll();
            continue;
        }
        if (const std::optional<QString> failure = backup.beforeWrite())
            qFatal("the backup failed: %s", qPrintable(*failure));
        switch (step.kind) {
        case Step::CreateSubject:
            bank.createSubject(step.subject);
            break;
        case Step::SaveQuestion:
            bank.saveQuestion(step.subject, step.question);
            break;
        case Step::Import: {
            const QString path = QDir(programDir).filePath(QStringLiteral("import.csv"));
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(step.importFile) != step.importFile.size())
                qFatal("cannot write the exchange file");
            f.close();
            const tk::exchange::ImportOutcome outcome = tk::importSubject(bank, step.subject, path);
            if (!outcome.skipped.isEmpty() || outcome.stoppedBy)
                qFatal("the import skipped lines");
            break;
        }
        case Step::StoreResult:
            bank.storeResult(step.result);
            break;
        case Step::StoreAnswers:
            tk::AnswerLog(programDir).store(step.exercise);
            break;
        case Step::Flush:
            break;
        }
    }
    if (backup.outcome() && backup.outcome()->made)
        session.backupPath = backup.outcome()->made->path;
    return session;
}

void TestPowerCut::cutsAtRandomPoints()
{
    const quint64 seed = envNumber("TK_POWERCUT_SEED", 20250317);
    const int cases = int(envNumber("TK_POWERCUT_CASES", 400));
    const int only = int(envNumber("TK_POWERCUT_CASE", 0));
    constexpr int cutsPerSession = 4;
    tktest::PowerCutVfs vfs;
    int sound = 0, restored = 0, cutAtIdle = 0, logCuts = 0, lostExercises = 0;
    qint64 pendingWrites = 0, keptWrites = 0;

    for (int first = 1; first <= cases; first += cutsPerSession) {
        const int last = std::min(cases, first + cutsPerSession - 1);
        if (only && (only < first || only > last))
            continue;
        const int sessionNumber = (first - 1) / cutsPerSession + 1;
        QRandomGenerator sessionRandom(quint32(seed * 104729 + quint64(sessionNumber)));
        const QList<Step> steps = makeSession(sessionRandom, m_start);
        const QDateTime now = QDateTime(QDate(2025, 3, 17), QTime(8, 0)).addSecs(sessionNumber);

        QTemporaryDir sessionDir;
        const QString sessionBank = prepareProgramDir(sessionDir);
        vfs.watch(QStringList{ sessionBank, tk::answerLogPath(sessionBank) });
        Session session;
        TK_VERIFY_NO_THROW(session = runSession(sessionDir.path(), steps, vfs, now));
        vfs.unwatch();
        const int total = vfs.operations();
        QVERIFY(total > 0);
        QVERIFY(!session.backupPath.isEmpty());
        BankContent backedUp;
        QString error;
        QVERIFY2(backedUp.readFrom(session.backupPath, &error), qPrintable(error));
        QStringList stored; // the exercises the session stored in the log
        for (const Step &s : steps)
            if (s.kind == Step::StoreAnswers)
                stored << s.exercise.student;
        const QString backupLog = tk::Backup{ session.backupPath, {}, 1 }.answerLogFile();
        QVERIFY(QFileInfo::exists(backupLog));

        for (int c = first; c <= last; ++c) {
            if (only && c != only)
                continue;
            const QString where = QStringLiteral("TK_POWERCUT_SEED=%1 TK_POWERCUT_CASE=%2").arg(seed).arg(c);
            QRandomGenerator random(quint32(seed * 7919 + quint64(c)));
            const int cut = 1 + int(random.bounded(total + total / 8 + 1));
            if (cut > total)
                ++cutAtIdle;
            const tktest::PowerCutVfs::Disk disk = vfs.diskAtCut(cut, random);
            pendingWrites += disk.pendingWrites;
            keptWrites += disk.keptWrites;
            const QString report = QStringLiteral("%1: cut before operation %2 of %3; %4")
                                           .arg(where)
                                           .arg(cut)
                                           .arg(total)
                                           .arg(disk.notes.join(QStringLiteral("; ")));

            // The machine restarts: the bank and its journal as the disk
            // held them, the backup and the cut run's note as they were.
            QTemporaryDir dir;
            dir.setAutoRemove(qEnvironmentVariableIsEmpty("TK_POWERCUT_KEEP"));
            const QDir data(QDir(dir.path()).filePath(QStringLiteral("data")));
            QVERIFY(data.mkpath(QStringLiteral("backup")) && data.mkpath(QStringLiteral("running")));
            QVERIFY(QFile::copy(session.backupPath, data.filePath(QStringLiteral("backup/"))
                                                            + QFileInfo(session.backupPath).fileName()));
            QVERIFY(QFile::copy(session.notePath, data.filePath(QStringLiteral("running/"))
                                                          + QFileInfo(session.notePath).fileName()));
            QVERIFY(QFile::copy(backupLog, data.filePath(QStringLiteral("backup/")) + QFileInfo(backupLog).fileName()));
            tktest::PowerCutVfs::writeDisk(disk, data.path());
            const QString bankPath = data.filePath(QStringLiteral("tk.db"));
            const QString backupPath = data.filePath(QStringLiteral("backup/")) + QFileInfo(session.backupPath).fileName();

            // The next start.
            const tk::StartupFinding found = tk::inspectBankAtStart(bankPath);
            QVERIFY2(found.uncleanRuns.size() == 1, qPrintable(report + QStringLiteral(": the cut run's note")));
            QVERIFY2(found.report.outcome != tk::CheckReport::Outcome::NotChecked,
                     qPrintable(report + QStringLiteral(": not checked: ") + found.report.detail));
            if (found.damaged()) {
                QVERIFY2(found.offer && found.offer->path == backupPath,
                         qPrintable(report + QStringLiteral(": the backup offered")));
                tk::RestoreOutcome outcome;
                try {
                    outcome = tk::restoreAtStart(found, now.addSecs(3600));
                } catch (const tk::Error &e) {
                    QFAIL(qPrintable(report + QStringLiteral(": restore failed: ") + e.message()));
                }
                QVERIFY2(QFileInfo::exists(outcome.keptAside), qPrintable(report));
                QCOMPARE(tktest::integrityOf(bankPath), QStringLiteral("ok"));
                BankContent after;
                QVERIFY2(after.readFrom(bankPath, &error), qPrintable(report + QLatin1Char(' ') + error));
                QVERIFY2(after == backedUp, qPrintable(report + QStringLiteral(": the restored bank is the backup")));
                ++restored;
            } else {
                const QString integrity = tktest::integrityOf(bankPath);
                QVERIFY2(integrity == QStringLiteral("ok"),
                         qPrintable(report + QStringLiteral(": undetected damage: ") + integrity));
                BankContent after;
                QVERIFY2(after.readFrom(bankPath, &error), qPrintable(report + QLatin1Char(' ') + error));
                const QStringList missing = tktest::missingFrom(backedUp, after, savedIds(steps));
                QVERIFY2(missing.isEmpty(),
                         qPrintable(report + QStringLiteral(": lost since the backup: ")
                                    + missing.mid(0, 5).join(QStringLiteral(", "))));
                ++sound;
            }
            QVERIFY2(tk::RunNote::uncleanRuns(bankPath).isEmpty(), qPrintable(report + QStringLiteral(": notes cleared")));

            // The answer log: read as the programs read it (a journal left
            // is rolled back), then sound; the backup's after a restore,
            // else what it held and a part of what the session stored.
            const QStringList logged = logStudents(dir.path());
            QString logIntegrity = tktest::integrityOf(tk::answerLogPath(bankPath));
            QVERIFY2(logIntegrity == QStringLiteral("ok"),
                     qPrintable(report + QStringLiteral(": the answer log: ") + logIntegrity));
            if (found.damaged()) {
                QVERIFY2(logged == m_logStart, qPrintable(report + QStringLiteral(": the backup's log: ")
                                                           + logged.join(QLatin1Char(' '))));
            } else {
                bool prefix = logged.mid(0, m_logStart.size()) == m_logStart
                        && logged.size() <= m_logStart.size() + stored.size();
                for (qsizetype i = m_logStart.size(); prefix && i < logged.size(); ++i)
                    prefix = logged.at(i) == stored.at(i - m_logStart.size());
                QVERIFY2(prefix, qPrintable(report + QStringLiteral(": the log after the cut: ")
                                            + logged.join(QLatin1Char(' '))));
                ++logCuts;
                lostExercises += int(m_logStart.size() + stored.size() - logged.size());
            }

            // The programs open the bank as always and read it.
            tk::QuestionBank bank(dir.path());
            try {
                bank.open();
                for (const QString &subject : bank.subjects())
                    bank.questionIds(subject);
            } catch (const tk::Error &e) {
                QFAIL(qPrintable(report + QStringLiteral(": the bank after the start: ") + e.message()));
            }
        }
    }
    qInfo("%d cuts: %d sound after the cut, %d restored; %d cut while idle; %lld of %lld pending writes kept",
          sound + restored, sound, restored, cutAtIdle, keptWrites, pendingWrites);
    qInfo("the answer log: after %d cuts without a restore, %d exercises of their sessions not (yet) in it",
          logCuts, lostExercises);
}

QTEST_GUILESS_MAIN(TestPowerCut)
#include "tst_powercut.moc"
