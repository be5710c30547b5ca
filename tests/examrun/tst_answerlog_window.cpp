// The answer log kept by the real practice window: every completed exercise,
// from the subject or from the mistake book, with what was done on each
// question; an exercise left before its end is not kept; a log that cannot
// be used never stops an exercise and is told once a run.

#include "modal.h"
#include "practice/answerlog.h"
#include "practicedriver.h"
#include "testbank.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using tktest::BankPeer;
using tktest::BoxRecorder;
using tktest::PracticeDriver;
using tktest::Row;
using tktest::TestBank;
using Log = tk::AnswerLog;

namespace {

const QString subject = QStringLiteral("数学");

QList<Row> questions(int count)
{
    QList<Row> rows;
    const QString letters = QStringLiteral("ABCD");
    for (int i = 1; i <= count; ++i)
        rows << Row{ QString::number(i), QStringLiteral("题 %1").arg(i), letters.at(i % 4),
                     QStringLiteral("甲%1").arg(i), QStringLiteral("乙%1").arg(i),
                     QStringLiteral("丙%1").arg(i), QStringLiteral("丁%1").arg(i) };
    return rows;
}

void prepare(TestBank &bank, int size)
{
    bank.addSubject(subject, questions(3));
    tktest::writeFile(QDir(bank.programDir()).filePath("config.ini"),
                      QStringLiteral("[base]\nnum=%1\n").arg(size).toUtf8());
}

// Plays the questions from the start: per question r (right), w (wrong),
// p (peek); "下一题" between them. Returns the columns chosen per question,
// in the log's form ("C,B").
QStringList play(PracticeDriver &d, const QStringList &script)
{
    QStringList chosen;
    for (qsizetype q = 0; q < script.size(); ++q) {
        const QStringList order = d.session().optionOrder();
        const int right = d.rightSlot();
        QStringList columns;
        for (const QChar action : script.at(q)) {
            if (action == u'p') {
                d.peek();
                continue;
            }
            const int slot = action == u'r' ? right : (right + 1) % 4;
            d.choose(slot);
            columns << order.at(slot);
        }
        chosen << columns.join(QLatin1Char(','));
        if (q + 1 < script.size())
            d.next();
    }
    return chosen;
}

} // namespace

class TestAnswerLogWindow : public QObject
{
    Q_OBJECT

private slots:
    void keptForEveryExercise();
    void keptBeforeTheBooksSummary();
    void unusableLog_data();
    void unusableLog();
};

void TestAnswerLogWindow::keptForEveryExercise()
{
    TestBank bank;
    prepare(bank, 2);
    BoxRecorder boxes;
    Log log(bank.programDir());
    QStringList first, fromBook;
    QStringList deck;
    {
        PracticeDriver d(bank);
        QVERIFY(d.logIn(subject, QStringLiteral("小明 ")));
        // Left at its first question: not kept.
        d.start();
        d.chooseWrong();
        d.start();
        deck = d.session().deck();
        first = play(d, { "wr", "pr" });
        QVERIFY(!d.leaderboardsShown().isEmpty());
        // The book's exercise of the two questions missed.
        d.bookExercise();
        fromBook = play(d, { "r", "r" });
        d.closeWindow();
    }
    QCOMPARE(boxes.boxes.size(), 1); // the book's summary, nothing of the log

    Log::Selection all;
    all.subject = subject;
    all.kinds << Log::ExerciseKind::MistakeBook;
    const QList<Log::Exercise> kept = log.exercises(all);
    QCOMPARE(kept.size(), 2);
    QCOMPARE(kept.at(0).kind, Log::ExerciseKind::Practice);
    QCOMPARE(kept.at(1).kind, Log::ExerciseKind::MistakeBook);
    for (const Log::Exercise &e : kept) {
        QCOMPARE(e.student, QStringLiteral("小明 "));
        QVERIFY(e.started.isValid() && e.started <= e.ended);
        QCOMPARE(e.answers.size(), 2);
    }
    QStringList ids, choices;
    for (const Log::Answer &a : kept.at(0).answers) {
        ids << a.question;
        choices << a.choices.join(QLatin1Char(','));
        QCOMPARE(a.right, questions(3).at(a.question.toInt() - 1).at(2));
        QCOMPARE(a.shown.size(), 4);
    }
    QCOMPARE(ids, deck);
    QCOMPARE(choices, first);
    QCOMPARE(kept.at(0).answers.at(0).peekedAfter, -1);
    QCOMPARE(kept.at(0).answers.at(1).peekedAfter, 0);
    QStringList bookChoices;
    for (const Log::Answer &a : kept.at(1).answers)
        bookChoices << a.choices.join(QLatin1Char(','));
    QCOMPARE(bookChoices, fromBook);
}

void TestAnswerLogWindow::keptBeforeTheBooksSummary()
{
    // The book's exercise is in the log before the book's summary shows: a
    // student who ends the program at that box keeps the exercise.
    TestBank bank;
    prepare(bank, 2);
    Log log(bank.programDir());
    Log::Selection all;
    all.subject = subject;
    all.kinds << Log::ExerciseKind::MistakeBook;
    QList<qsizetype> keptAtBox; // the exercises in the log as each box shows
    tk::setBoxResponder([&](const tk::Box &) {
        try {
            keptAtBox << log.exercises(all).size();
        } catch (const tk::Error &) {
            keptAtBox << -1;
        }
        return true;
    });
    {
        PracticeDriver d(bank);
        QVERIFY(d.logIn(subject, QStringLiteral("小明")));
        d.start();
        play(d, { "wr", "wr" });
        d.bookExercise();
        play(d, { "r", "r" });
        d.closeWindow();
    }
    tk::setBoxResponder(nullptr);
    QCOMPARE(keptAtBox, (QList<qsizetype>{ 2 }));
}

void TestAnswerLogWindow::unusableLog_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("engine");
    QTest::newRow("junk") << "junk" << "file is not a database";
    QTest::newRow("locked by another process") << "locked" << "database is locked";
}

void TestAnswerLogWindow::unusableLog()
{
    QFETCH(QString, kind);
    QFETCH(QString, engine);

    TestBank bank;
    prepare(bank, 1);
    Log log(bank.programDir());
    std::unique_ptr<BankPeer> peer;
    if (kind == "junk") {
        tktest::writeFile(log.path(), QByteArray(3000, 'x'));
    } else {
        log.store(Log::Exercise{ 0, subject, "甲", Log::ExerciseKind::Practice, {}, {}, {} });
        peer = std::make_unique<BankPeer>(log.path());
        const QString reply = peer->command(QStringLiteral("read SELECT * FROM exercises"));
        QVERIFY2(reply.startsWith("ok 1 "), qPrintable(reply));
    }
    BoxRecorder boxes;
    {
        PracticeDriver d(bank);
        QVERIFY(d.logIn(subject, QStringLiteral("小明")));
        for (int round = 0; round < 2; ++round) {
            d.start();
            play(d, { "w" });
            QCOMPARE(d.leaderboardsShown().size(), round + 1);
        }
        QCOMPARE(boxes.texts(),
                 QStringList{ QStringLiteral("答题记录无法使用, 练习照常进行, 但本次练习不记入答题记录: %1.")
                                      .arg(engine) });
        QCOMPARE(boxes.boxes.first().kind, tk::Box::Error);
        d.releaseBank();
        QCOMPARE(bank.rows(QStringLiteral("SELECT * FROM list")).size(), 2);
    }
}

QTEST_MAIN(TestAnswerLogWindow)
#include "tst_answerlog_window.moc"
