// The answer log on real files: an exercise through the real session as the
// log keeps it (columns, not slots; the peek's place; the time per
// question), read back by subject, period and kind; a log that cannot be
// used; the log in the bank's backups and restored with the bank.

#include "care/bankbackups.h"
#include "errors.h"
#include "practice/answerlog.h"
#include "practice/practicesession.h"
#include "sqlite/connection.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <functional>

#include <sqlite3.h>

using tktest::Row;
using tktest::TestBank;
using Log = tk::AnswerLog;

namespace {

const QString subject = QStringLiteral("数学");

// One answer as text: question, right, shown, choices, peek, ms.
QString describe(const Log::Answer &a)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
            .arg(a.question, a.right.isEmpty() ? QStringLiteral("-") : a.right, a.shown,
                 a.choices.join(QLatin1Char(',')))
            .arg(a.peekedAfter)
            .arg(a.ms);
}

QStringList describe(const Log::Exercise &e)
{
    QStringList out{ QStringLiteral("%1 %2 %3 %4 %5")
                             .arg(e.subject, e.student)
                             .arg(int(e.kind))
                             .arg(e.started.toSecsSinceEpoch())
                             .arg(e.ended.toSecsSinceEpoch()) };
    for (const Log::Answer &a : e.answers)
        out << describe(a);
    return out;
}

Log::Exercise exercise(const QString &student, Log::ExerciseKind kind, const QDateTime &started,
                       const QStringList &firstChoices)
{
    Log::Exercise e;
    e.subject = subject;
    e.student = student;
    e.kind = kind;
    e.started = started;
    e.ended = started.addSecs(60);
    for (int i = 0; i < firstChoices.size(); ++i) {
        Log::Answer a;
        a.question = QString::number(i + 1);
        a.right = QStringLiteral("B");
        a.shown = QStringLiteral("ABCD");
        a.choices = QStringList{ firstChoices.at(i) };
        a.ms = 1000 * (i + 1);
        e.answers << a;
    }
    return e;
}

const QDateTime monday(QDate(2026, 9, 7), QTime(8, 0));

QMap<QString, QByteArray> dataFiles(const TestBank &bank)
{
    QMap<QString, QByteArray> out;
    const QDir data(QDir(bank.programDir()).filePath(QStringLiteral("data")));
    for (const QString &name : data.entryList(QDir::Files))
        out.insert(name, tktest::readFile(data.filePath(name)));
    return out;
}

} // namespace

class TestAnswerLog : public QObject
{
    Q_OBJECT

private slots:
    void fromTheSession();
    void selection_data();
    void selection();
    void textKey();
    void packedCutShort();
    void clear();
    void unusableFile_data();
    void unusableFile();
    void inTheBackups();
};

void TestAnswerLog::fromTheSession()
{
    // Three questions through the real session, on a clock the test moves:
    // a single answer right after 4 s; a 多选 question marked wrong (one box),
    // then right; a true/false question peeked at first, then answered.
    TestBank testBank;
    testBank.addSubject(subject,
                        { Row{ "1", "单", "C", "甲", "乙", "丙", "丁" },
                          Row{ "2", "多", "ac", "甲", "乙", "丙", "丁" },
                          Row{ "3", "判", "B", "对", "错", "", "" } });
    tk::QuestionBank bank(testBank.programDir());
    bank.open();
    tk::PracticeSession session(bank);
    quint32 now = 1000;
    session.setClock([&] { return now; });
    session.setRandomSeed(11);
    session.openSubject(subject, QStringLiteral(" 小明 "));
    session.applyExerciseSize(3);
    QCOMPARE(session.start(), tk::PracticeSession::Start::Started);

    QMap<QString, QString> expected; // by identifier: the answer as describe() gives it
    for (int q = 0; q < 3; ++q) {
        session.layOut();
        const QString id = session.deck().at(q);
        const QString order = session.optionOrder().join(QString());
        const auto slotOfColumn = [&](QChar column) { return int(order.indexOf(column)); };
        if (id == "1") {
            now += 4000;
            session.markChoice(slotOfColumn(u'C'));
            expected[id] = QStringLiteral("1 C %1 C -1 4000").arg(order);
        } else if (id == "2") {
            now += 1500;
            session.setChosen(slotOfColumn(u'C'), true);
            session.markChosen();
            now += 2500;
            session.setChosen(slotOfColumn(u'A'), true);
            session.markChosen();
            expected[id] = QStringLiteral("2 AC %1 C,AC -1 4000").arg(order);
        } else {
            QCOMPARE(order.size(), 2);
            now += 700;
            session.peek();
            session.markChoice(slotOfColumn(u'A'));
            now += 300;
            session.markChoice(slotOfColumn(u'B'));
            expected[id] = QStringLiteral("3 B %1 A,B 0 1000").arg(order);
        }
        if (q < 2)
            QVERIFY(session.next());
    }
    QVERIFY(session.isComplete());

    const QDateTime ended = session.startedAt().addSecs(95);
    const Log::Exercise e = Log::fromSession(session, Log::ExerciseKind::Practice, ended);
    QCOMPARE(e.student, QStringLiteral(" 小明 ")); // as typed
    QCOMPARE(e.answers.size(), 3);
    for (int q = 0; q < 3; ++q)
        QCOMPARE(describe(e.answers.at(q)), expected.value(session.deck().at(q)));

    Log log(testBank.programDir());
    QVERIFY(!QFileInfo::exists(log.path()));
    QCOMPARE(log.exercises({ subject }).size(), 0); // no file: an empty log, none made
    QVERIFY(!QFileInfo::exists(log.path()));
    const qint64 id = log.store(e);
    QCOMPARE(QFileInfo(log.path()).fileName(), QStringLiteral("答题记录.db"));
    QCOMPARE(QFileInfo(log.path()).path(), QFileInfo(testBank.dbPath()).path());

    const QList<Log::Exercise> back = log.exercises({ subject });
    QCOMPARE(back.size(), 1);
    QCOMPARE(back.first().id, id);
    // Stored to the second.
    Log::Exercise inSeconds = e;
    inSeconds.started = QDateTime::fromSecsSinceEpoch(e.started.toSecsSinceEpoch());
    inSeconds.ended = QDateTime::fromSecsSinceEpoch(ended.toSecsSinceEpoch());
    QCOMPARE(describe(back.first()), describe(inSeconds));
    for (int q = 0; q < 3; ++q) {
        QCOMPARE(back.first().answers.at(q).kind, e.answers.at(q).kind);
        QCOMPARE(back.first().answers.at(q).textKey, e.answers.at(q).textKey);
    }
    QCOMPARE(log.subjects(), QStringList{ subject });
    // The bank is untouched: no table, no subject.
    QCOMPARE(bank.subjects(), QStringList{ subject });
}

void TestAnswerLog::selection_data()
{
    // Four exercises: Mon practice, Tue book, Wed practice, Thu practice of
    // another subject. Selected: their students in order.
    QTest::addColumn<QString>("subj");
    QTest::addColumn<int>("fromDay"); // days after Monday, -1: open
    QTest::addColumn<int>("toDay");
    QTest::addColumn<bool>("withBook");
    QTest::addColumn<QStringList>("students");

    QTest::newRow("all, practice and exam") << subject << -1 << -1 << false << QStringList{ "甲", "丙" };
    QTest::newRow("the book too") << subject << -1 << -1 << true << QStringList{ "甲", "乙", "丙" };
    QTest::newRow("from Tuesday") << subject << 1 << -1 << true << QStringList{ "乙", "丙" };
    QTest::newRow("until Wednesday, not included") << subject << -1 << 2 << true << QStringList{ "甲", "乙" };
    QTest::newRow("another subject") << "语文" << -1 << -1 << true << QStringList{ "丁" };
    QTest::newRow("no such subject") << "历史" << -1 << -1 << true << QStringList{};
}

void TestAnswerLog::selection()
{
    QFETCH(QString, subj);
    QFETCH(int, fromDay);
    QFETCH(int, toDay);
    QFETCH(bool, withBook);
    QFETCH(QStringList, students);

    TestBank bank;
    Log log(bank.programDir());
    log.store(exercise("甲", Log::ExerciseKind::Practice, monday, { "B", "A" }));
    log.store(exercise("乙", Log::ExerciseKind::MistakeBook, monday.addDays(1), { "B" }));
    log.store(exercise("丙", Log::ExerciseKind::Practice, monday.addDays(2), { "C", "B", "B" }));
    Log::Exercise other = exercise("丁", Log::ExerciseKind::Practice, monday.addDays(3), { "D" });
    other.subject = "语文";
    log.store(other);

    Log::Selection s;
    s.subject = subj;
    if (fromDay >= 0)
        s.from = monday.addDays(fromDay);
    if (toDay >= 0)
        s.to = monday.addDays(toDay);
    if (withBook)
        s.kinds << Log::ExerciseKind::MistakeBook;
    QStringList got;
    QList<int> sizes;
    for (const Log::Exercise &e : log.exercises(s)) {
        got << e.student;
        sizes << int(e.answers.size());
        QCOMPARE(e.subject, subj);
    }
    QCOMPARE(got, students);
    // Each exercise with its own answers only.
    const QMap<QString, int> size{ { "甲", 2 }, { "乙", 1 }, { "丙", 3 }, { "丁", 1 } };
    for (int i = 0; i < got.size(); ++i)
        QCOMPARE(sizes.at(i), size.value(got.at(i)));
}

void TestAnswerLog::textKey()
{
    // The same texts, the same key; any text changed, another.
    tk::Question q;
    q.id = "7";
    q.text = "题";
    q.answer = "A";
    q.options = { "甲", "乙", "丙", "丁" };
    const qint64 key = Log::textKey(q);
    tk::Question renumbered = q;
    renumbered.id = "8";
    QCOMPARE(Log::textKey(renumbered), key);
    for (int field = 0; field < 6; ++field) {
        tk::Question changed = q;
        QString &text = field == 0 ? changed.text : field == 1 ? changed.answer : changed.options[std::size_t(field - 2)];
        text += QLatin1Char(' ');
        QVERIFY2(Log::textKey(changed) != key, qPrintable(QString::number(field)));
    }
    // Texts moved from one field to the next are another question.
    tk::Question moved = q;
    moved.text = "题甲";
    moved.options[0] = "";
    QVERIFY(Log::textKey(moved) != key);
}

void TestAnswerLog::packedCutShort()
{
    // The packed answers cut at every byte: the answers wholly there are
    // read as they were, and the reading stops at the cut (a damaged or
    // foreign row never reads past its end).
    Log::Exercise e = exercise("甲", Log::ExerciseKind::Practice, monday, { "B", "AC", "D" });
    e.answers[1].question = QStringLiteral("第二题");
    e.answers[1].choices << "C" << "AC";
    e.answers[2].peekedAfter = 0;
    e.answers[2].ms = 300000;
    const QByteArray bytes = Log::pack(e.answers);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        Log::PackedReader reader(QByteArrayView(bytes).first(cut), true);
        Log::PackedAnswer a;
        int n = 0;
        while (reader.next(a)) {
            const Log::Answer &was = e.answers.at(n);
            QCOMPARE(QString::fromUtf8(a.question), was.question);
            QCOMPARE(a.peekedAfter, was.peekedAfter);
            QCOMPARE(a.ms, was.ms);
            QCOMPARE(int(reader.choices().size()), int(was.choices.size()));
            ++n;
        }
        QVERIFY(n <= 3);
        if (cut == bytes.size())
            QCOMPARE(n, 3);
    }
}

void TestAnswerLog::clear()
{
    TestBank bank;
    Log log(bank.programDir());
    log.store(exercise("甲", Log::ExerciseKind::Practice, monday, { "B" }));
    Log::Exercise other = exercise("丁", Log::ExerciseKind::Practice, monday, { "D" });
    other.subject = "语文";
    log.store(other);
    QCOMPARE(log.clear(subject), 1);
    QCOMPARE(log.exercises({ subject }).size(), 0);
    QCOMPARE(log.exercises({ "语文" }).size(), 1);
    QCOMPARE(log.clear(), 1);
    QCOMPARE(log.subjects(), QStringList{});
    tktest::TestBank fresh;
    QCOMPARE(Log(fresh.programDir()).clear(), 0); // no file: nothing, none made
    QVERIFY(!QFileInfo::exists(Log(fresh.programDir()).path()));
}

void TestAnswerLog::unusableFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // "%1": the log's path

    QTest::newRow("no data folder") << "nofolder" << "unable to open database file";
    QTest::newRow("junk") << "junk" << "file is not a database";
    QTest::newRow("another program's database") << "foreign" << "答题记录文件不是答题记录: %1";
    QTest::newRow("a newer log") << "newer" << "答题记录文件是较新版本 (2) 的程序写的, 本程序无法使用: %1";
}

void TestAnswerLog::unusableFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    TestBank bank(kind != "nofolder");
    Log log(bank.programDir());
    if (message.contains(QLatin1String("%1")))
        message = message.arg(QDir::toNativeSeparators(log.path()));
    if (kind == "junk") {
        tktest::writeFile(log.path(), QByteArray(3000, 'x') + QByteArray("SQLite format 3") + QByteArray(200, '\0'));
    } else if (kind == "foreign" || kind == "newer") {
        sqlite3 *db = nullptr;
        sqlite3_open(tk::engineFileName(log.path()).constData(), &db);
        sqlite3_exec(db, kind == "foreign" ? "CREATE TABLE notes (x)" : "PRAGMA user_version = 2",
                     nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    const auto before = dataFiles(bank);
    const auto fails = [&](const char *what, const std::function<void()> &operation) {
        try {
            operation();
            QFAIL(qPrintable(QStringLiteral("%1 went through").arg(QLatin1String(what))));
        } catch (const tk::Error &e) {
            QCOMPARE(e.message(), message);
        }
    };
    fails("storing", [&] { log.store(exercise("甲", Log::ExerciseKind::Practice, monday, { "B" })); });
    if (kind != "nofolder") {
        fails("reading", [&] { log.exercises({ subject }); });
        fails("clearing", [&] { log.clear(); });
    }
    QCOMPARE(dataFiles(bank), before);
}

void TestAnswerLog::inTheBackups()
{
    // A backup holds the log of its moment; a restore puts it back with the
    // bank and keeps the log that was there aside; a backup made before
    // there was a log leaves none; the rotation takes a backup's log with it.
    TestBank testBank;
    testBank.addSubject(subject, { Row{ "1", "题", "B", "甲", "乙", "丙", "丁" } });
    const QString programDir = testBank.programDir();
    tk::BankBackups backups(testBank.dbPath());
    Log log(programDir);
    const QDateTime t0(QDate(2026, 9, 1), QTime(7, 0));

    tk::Backup before;
    {
        tk::QuestionBank bank(programDir);
        bank.open();
        const tk::BackupOutcome none = bank.makeBackup(t0);
        QVERIFY(none.made);
        before = *none.made;
        QVERIFY(!QFileInfo::exists(before.answerLogFile()));

        log.store(exercise("甲", Log::ExerciseKind::Practice, monday, { "B" }));
        const tk::BackupOutcome one = bank.makeBackup(t0.addSecs(60));
        QVERIFY(one.made);
        QCOMPARE(one.answerLogFailure, QString());
        QCOMPARE(QFileInfo(one.made->answerLogFile()).fileName(),
                 QStringLiteral("tk-20260901-070100.答题记录.db"));
        QVERIFY(QFileInfo::exists(one.made->answerLogFile()));
        // Not a backup of its own.
        QCOMPARE(backups.list().size(), 2);
        log.store(exercise("乙", Log::ExerciseKind::Practice, monday.addDays(1), { "A" }));
    }
    const tk::Backup withLog = backups.list().first();

    const tk::RestoreOutcome restored = tk::restoreBackup(testBank.dbPath(), withLog, t0.addSecs(120));
    QStringList students;
    for (const Log::Exercise &e : log.exercises({ subject }))
        students << e.student;
    QCOMPARE(students, QStringList{ "甲" });
    QVERIFY(QFileInfo::exists(restored.answerLogKeptAside));
    QCOMPARE(Log(programDir).exercises({ subject }).size(), 1);
    {
        // The log kept aside is the one that was there.
        QTemporaryDir other;
        QDir(other.path()).mkdir("data");
        QVERIFY(QFile::copy(restored.answerLogKeptAside, QDir(other.path()).filePath("data/答题记录.db")));
        QCOMPARE(Log(other.path()).exercises({ subject }).size(), 2);
    }

    tk::restoreBackup(testBank.dbPath(), before, t0.addSecs(180));
    QVERIFY(!QFileInfo::exists(log.path()));
    QCOMPARE(log.exercises({ subject }).size(), 0);

    // The rotation: eleven backups later the two first are out of the set,
    // and the log of one with them; a log copy whose backup is gone goes a
    // day later.
    const QString orphan = QDir(backups.folder()).filePath("tk-20200101-000000.答题记录.db");
    tktest::writeFile(orphan, "x");
    QStringList removed;
    {
        tk::QuestionBank bank(programDir);
        bank.open();
        for (int i = 0; i < 11; ++i)
            removed += bank.makeBackup(t0.addDays(2).addSecs(60 * i)).removed;
    }
    QVERIFY(removed.contains(withLog.path));
    QVERIFY(!QFileInfo::exists(withLog.answerLogFile()));
    QVERIFY(removed.contains(orphan));
    QCOMPARE(backups.list().size(), 10);
}

QTEST_GUILESS_MAIN(TestAnswerLog)
#include "tst_answerlog.moc"
