// The analysis of a class against numbers worked out by hand: twelve
// students, one exercise each of five questions with known first choices
// (an easy one, a hard one, one whose stored answer the best students do not
// choose, a 多选 one, a middle one), stored in a real answer log and read
// back by period. Then the week after (a question changed since), a book
// exercise that the analysis leaves out, the rounding, and no answers.
//
// The hand computation of each discrimination index, with x the question's
// first-choice score and y the rest of the exercise's (totals T below):
//   r = (nΣxy − ΣxΣy) / √((nΣx² − (Σx)²)(nΣy² − (Σy)²)), n = 12
//   T = 4 4 3 3 3 3 2 2 1 1 1 1 (S01 ... S12)
//   Q2: Σx 2, Σy 26, Σxy 6,  Σx² 2, Σy² 66:  20 / √(20·116)  =  0.415
//   Q3: Σx 4, Σy 24, Σxy 6,  Σx² 4, Σy² 64: −24 / √(32·192)  = −0.306
//   Q4: Σx 6, Σy 22, Σxy 14, Σx² 6, Σy² 46:  36 / √(36·68)   =  0.728
//   Q5: Σx 4, Σy 24, Σxy 10, Σx² 4, Σy² 56:  24 / √(32·96)   =  0.433
//   Q1: every score 1, no correlation.

#include "analysis/classanalysis.h"
#include "practice/answerlog.h"
#include "testbank.h"

#include <QTest>

using Log = tk::AnswerLog;
namespace an = tk::analysis;

namespace {

const QString subject = QStringLiteral("物理");
const QDateTime week1(QDate(2026, 9, 7), QTime(9, 0));
const QDateTime week2 = week1.addDays(7);

Log::Answer answer(const QString &id, const QString &right, const QStringList &choices, qint32 ms,
                   int peekedAfter = -1, qint64 key = 1)
{
    Log::Answer a;
    a.question = id;
    a.textKey = key;
    a.kind = right.size() > 1 ? tk::QuestionKind::Multiple : tk::QuestionKind::Single;
    a.right = right;
    a.shown = QStringLiteral("ABCD");
    a.choices = choices;
    a.ms = ms;
    a.peekedAfter = peekedAfter;
    return a;
}

// Student i (1-12) of the first week.
Log::Exercise firstWeek(int i)
{
    Log::Exercise e;
    e.subject = subject;
    e.student = QStringLiteral("S%1").arg(i, 2, 10, QLatin1Char('0')) + (i == 12 ? " " : "");
    e.started = week1.addSecs(60 * i);
    e.ended = e.started.addSecs(300);
    // Q1 right for all, S12 peeking after it; 1 to 12 seconds.
    e.answers << answer("1", "A", { "A" }, 1000 * i, i == 12 ? 1 : -1);
    // Q2 right for S01 and S02; S03 peeks first, then chooses B.
    e.answers << answer("2", "B", { i <= 3 ? "B" : "C" }, 2000, i == 3 ? 0 : -1);
    // Q3 stored C: D by S01-S04, C by S05-S08, A by S09-S12.
    e.answers << answer("3", "C", { i <= 4 ? "D" : i <= 8 ? "C" : "A" }, i % 2 ? 10000 : 20000);
    // Q4 多选 AC: AC by S01-S06, A by S07-S09, C then AC by S10-S12.
    e.answers << answer("4", "AC", i <= 6 ? QStringList{ "AC" } : i <= 9 ? QStringList{ "A" } : QStringList{ "C", "AC" },
                        i == 12 ? 60000 : 3000);
    // Q5 right for S01-S04, A for the rest.
    e.answers << answer("5", "B", { i <= 4 ? "B" : "A" }, 1500);
    return e;
}

struct Class
{
    Class()
    {
        for (int i = 1; i <= 12; ++i)
            log.store(firstWeek(i));
        // The week after: S01 again, Q5 with texts changed since.
        Log::Exercise again;
        again.subject = subject;
        again.student = "S01";
        again.started = week2;
        again.ended = week2.addSecs(100);
        again.answers << answer("2", "B", { "C" }, 1000) << answer("3", "C", { "D" }, 1000)
                      << answer("5", "B", { "B" }, 1000, -1, 2);
        log.store(again);
        // A book exercise: never counted.
        Log::Exercise book = firstWeek(9);
        book.kind = Log::ExerciseKind::MistakeBook;
        book.started = week1.addDays(1);
        log.store(book);
    }

    an::Report read(const QDateTime &to = QDateTime())
    {
        Log::Selection s;
        s.subject = subject;
        s.to = to;
        return an::analyse(log, s);
    }

    tktest::TestBank bank;
    Log log{ bank.programDir() };
};

// A question's row as the window shows it: facility, A-D, peek rate,
// median seconds, discrimination, flags.
QString shown(const an::QuestionRow &q)
{
    QStringList parts{ q.question, QString::number(q.asked), an::percentText(q.firstRight, q.asked) };
    for (int i = 0; i < 4; ++i)
        parts << an::percentText(q.firstChoices[size_t(i)], q.asked);
    parts << an::percentText(q.peeked, q.asked) << an::secondsText(q.medianSeconds)
          << an::discriminationText(q.discrimination) << q.flags.join(QLatin1Char('/'));
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestClassAnalysis : public QObject
{
    Q_OBJECT

private slots:
    void questionsOfTheFirstWeek();
    void studentsOfTheFirstWeek();
    void bothWeeks();
    void fewerThanTenAnswers();
    void rounding_data();
    void rounding();
    void noAnswers();
};

void TestClassAnalysis::questionsOfTheFirstWeek()
{
    Class c;
    const an::Report r = c.read(week2);
    QCOMPARE(r.exercises, 12);
    QCOMPARE(r.answers, 60);
    QStringList rows;
    for (const an::QuestionRow &q : r.questions)
        rows << shown(q);
    // id asked facility A B C D peek median discrimination flags
    QCOMPARE(rows, (QStringList{
                           "1 12 100% 100% 0% 0% 0% 8% 6.5 — 太容易",
                           "2 12 17% 0% 25% 75% 0% 8% 2.0 0.42 太难",
                           "3 12 33% 33% 0% 33% 33% 0% 15.0 -0.31 可能答案有误",
                           "4 12 50% 75% 0% 75% 0% 0% 3.0 0.73 ",
                           "5 12 33% 67% 33% 0% 0% 0% 1.5 0.43 ",
                   }));
    // The best third (S01-S04): on Q3 none chose C, four chose D.
    const an::QuestionRow &q3 = r.questions.at(2);
    QCOMPARE(q3.bestThirdRight, 0);
    QCOMPARE(q3.bestThirdWrong, 4);
    QCOMPARE(q3.bestThirdWrongChoice, QStringLiteral("D"));
    QCOMPARE(r.questions.at(3).bestThirdRight, 4);
    QCOMPARE(r.questions.at(3).kind, tk::QuestionKind::Multiple);
    QCOMPARE(r.questions.at(3).right, QStringLiteral("AC"));
    QVERIFY(qAbs(*r.questions.at(1).discrimination - 0.415227) < 1e-5);
    QVERIFY(qAbs(*r.questions.at(2).discrimination + 0.306186) < 1e-5);
}

void TestClassAnalysis::studentsOfTheFirstWeek()
{
    Class c;
    const an::Report r = c.read(week2);
    QCOMPARE(r.students.size(), 12);
    QStringList rows;
    for (const an::StudentRow &s : r.students)
        rows << QStringLiteral("%1 %2 %3 %4").arg(s.student).arg(s.exercises).arg(s.questions)
                        .arg(an::percentText(s.firstRight, s.questions));
    QCOMPARE(rows.first(), QStringLiteral("S01 1 5 80%"));
    QCOMPARE(rows.at(4), QStringLiteral("S05 1 5 60%"));
    QCOMPARE(rows.last(), QStringLiteral("S12 1 5 20%")); // the name trimmed
    // Scores 80 % (2), 60 % (4), 40 % (2), 20 % (4).
    QCOMPARE(r.histogram, (std::array<int, 10>{ 0, 0, 4, 0, 2, 0, 4, 0, 2, 0 }));
    // S12 missed Q2, Q3, Q4 and Q5 once each: in the order of the identifiers.
    QStringList missed;
    for (const an::MissedQuestion &m : r.students.last().missedMost)
        missed << m.question + ":" + QString::number(m.missed) + "/" + QString::number(m.asked);
    QCOMPARE(missed, (QStringList{ "2:1/1", "3:1/1", "4:1/1", "5:1/1" }));
}

void TestClassAnalysis::bothWeeks()
{
    Class c;
    const an::Report r = c.read();
    QCOMPARE(r.exercises, 13);
    // Q5 changed in the second week: its own row, after the first.
    QStringList ids;
    for (const an::QuestionRow &q : r.questions)
        ids << q.question + ":" + QString::number(q.asked);
    QCOMPARE(ids, (QStringList{ "1:12", "2:13", "3:13", "4:12", "5:12", "5:1" }));
    QCOMPARE(r.questions.at(4).textKey, 1);
    QCOMPARE(r.questions.at(5).textKey, 2);
    // S01: 4 of 5, then 1 of 3: 5 of 8 is 62.5 %, shown 63 %.
    const an::StudentRow &s = r.students.first();
    QCOMPARE(s.exercises, 2);
    QCOMPARE(an::percentText(s.firstRight, s.questions), QStringLiteral("63%"));
    QCOMPARE(s.trend.size(), 2);
    QCOMPARE(s.trend.at(0).started, week1.addSecs(60));
    QCOMPARE(s.trend.at(1).firstRight, 1);
    QCOMPARE(s.trend.at(1).questions, 3);
    QStringList missed;
    for (const an::MissedQuestion &m : s.missedMost)
        missed << m.question + ":" + QString::number(m.missed) + "/" + QString::number(m.asked);
    QCOMPARE(missed, (QStringList{ "3:2/2", "2:1/2" }));
    QCOMPARE(r.histogram[3], 1); // 1 of 3
}

void TestClassAnalysis::fewerThanTenAnswers()
{
    // Nine students only: no discrimination is given and no flag raised,
    // however easy or hard.
    tktest::TestBank bank;
    Log log(bank.programDir());
    for (int i = 1; i <= 9; ++i)
        log.store(firstWeek(i));
    Log::Selection s;
    s.subject = subject;
    const an::Report r = an::analyse(log, s);
    for (const an::QuestionRow &q : r.questions) {
        QVERIFY2(!q.discrimination, qPrintable(q.question));
        QVERIFY2(q.flags.isEmpty(), qPrintable(q.question + q.flags.join(',')));
    }
    QCOMPARE(an::percentText(r.questions.at(0).firstRight, r.questions.at(0).asked), QStringLiteral("100%"));
}

void TestClassAnalysis::rounding_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("whole");
    QTest::addColumn<QString>("text");
    QTest::newRow("half up: 1 of 8") << 1 << 8 << "13%";
    QTest::newRow("half up: 5 of 8") << 5 << 8 << "63%";
    QTest::newRow("below half: 1 of 3") << 1 << 3 << "33%";
    QTest::newRow("above half: 2 of 3") << 2 << 3 << "67%";
    QTest::newRow("all") << 7 << 7 << "100%";
    QTest::newRow("none of some") << 0 << 5 << "0%";
    QTest::newRow("of nothing") << 0 << 0 << "—";
    QTest::newRow("just under 90: 899 of 1000") << 899 << 1000 << "90%";
}

void TestClassAnalysis::rounding()
{
    QFETCH(int, part);
    QFETCH(int, whole);
    QFETCH(QString, text);
    QCOMPARE(an::percentText(part, whole), text);
    QCOMPARE(an::discriminationText(std::nullopt), QStringLiteral("—"));
    QCOMPARE(an::discriminationText(-0.004), QStringLiteral("0.00"));
    QCOMPARE(an::discriminationText(0.125), QStringLiteral("0.13"));
    QCOMPARE(an::secondsText(2.25), QStringLiteral("2.3"));
}

void TestClassAnalysis::noAnswers()
{
    // No log file, a subject without exercises, a period without any.
    tktest::TestBank bank;
    Log log(bank.programDir());
    Log::Selection s;
    s.subject = subject;
    an::Report r = an::analyse(log, s);
    QCOMPARE(r.exercises, 0);
    QVERIFY(r.questions.isEmpty() && r.students.isEmpty());
    QCOMPARE(r.histogram, (std::array<int, 10>{}));
    log.store(firstWeek(1));
    s.from = week2;
    r = an::analyse(log, s);
    QCOMPARE(r.exercises, 0);
    s.from = QDateTime();
    s.subject = "化学";
    QVERIFY(an::analyse(log, s).questions.isEmpty());
}

QTEST_GUILESS_MAIN(TestClassAnalysis)
#include "tst_classanalysis.moc"
