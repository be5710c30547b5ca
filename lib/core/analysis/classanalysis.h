#pragma once

#include "practice/answerlog.h"
#include "questionkind.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace tk {

class QuestionBank;

// What a teacher reads from the answer log of a subject: each question's
// numbers (题目分析) and each student's (学生分析), with the class's
// distribution of exercise scores. The numbers follow Moodle's quiz
// statistics where it has one:
//
// - a question's score in an exercise is its first choice: 1 when the first
//   answer marked is the right one (for 多选 the right set) and the answer
//   was not peeked at before it, 0 otherwise;
// - facility: the share of its exercises in which it scored 1;
// - discrimination (Moodle's discrimination index): the correlation between
//   the question's score and the score of the rest of its exercise (the
//   exercise's first-choice score without this question), over the
//   exercises it was asked in; given from minAnswers exercises on, and only
//   when neither score is the same in all of them (no correlation then);
// - option shares: of its exercises, the share in which the first choice
//   named each of A to D (a 多选 set names each of its letters);
// - the best third of the students: the ceil(n/3) students with the highest
//   first-choice share over the subject (ties by name);
// - flags, from minAnswers exercises on: 太容易 when the facility is 90 % or
//   more, 太难 when it is 20 % or less, 可能答案有误 when the
//   discrimination is below 0, or when the best third's first choices named
//   one wrong option (for 多选 one wrong set) more often than the right one.
//
// A question is its identifier and the key of its texts: a question changed
// since it was asked is another row, its earlier texts apart.
namespace analysis {

constexpr int minAnswers = 10;

struct QuestionRow
{
    QString question; // the identifier
    qint64 textKey = 0;
    QuestionKind kind = QuestionKind::Single;
    QString right;    // the right letters when it was asked
    int asked = 0;    // exercises it was asked in
    int firstRight = 0;
    std::array<int, 4> firstChoices{}; // first choices naming A, B, C, D
    int peeked = 0;
    std::optional<double> medianSeconds; // none without an answer
    std::optional<double> discrimination;
    // The best third's first choices: of the right one, and of the wrong
    // one (letter or set) they chose most, with its letters.
    int bestThirdRight = 0;
    int bestThirdWrong = 0;
    QString bestThirdWrongChoice;
    QStringList flags; // 太容易, 太难, 可能答案有误, in that order

    double facility() const { return asked ? double(firstRight) / asked : 0; }
};

struct TrendPoint
{
    QDateTime started;
    int questions = 0;
    int firstRight = 0;
};

struct MissedQuestion
{
    QString question;
    int asked = 0;
    int missed = 0; // not right at the first choice
};

struct StudentRow
{
    QString student; // trimmed: the leaderboard's name
    int exercises = 0;
    int questions = 0;
    int firstRight = 0;
    QList<TrendPoint> trend;            // each exercise, oldest first
    QList<MissedQuestion> missedMost;   // at most missedShown, most missed first
};
constexpr int missedShown = 5;

struct Report
{
    QList<QuestionRow> questions;     // by identifier (numbers by value), then by first exercise
    QList<StudentRow> students;       // by name
    std::array<int, 10> histogram{};  // exercises by first-choice score: 0-9 %, ..., 90-100 %
    int exercises = 0;
    int answers = 0;
};

// Reads the selected exercises of the log and computes both analyses.
Report analyse(AnswerLog &log, const AnswerLog::Selection &selection);

// The analyses of exercises already read (the same numbers).
class Analysis
{
public:
    Analysis();
    ~Analysis();
    void add(const AnswerLog::Exercise &exercise);
    // The same from the log's row, nothing decoded that it does not need.
    void add(const AnswerLog::PackedExercise &exercise);
    Report finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

// The questions of these identifiers as the bank holds them now (the first
// row of each, as an exercise shows it), read in one walk over the subject:
// the window's texts for its rows, and their keys to tell a question changed
// since it was asked (AnswerLog::textKey). An identifier the bank no longer
// holds is missing from the map.
QHash<QString, Question> currentQuestions(QuestionBank &bank, const QString &subject, const QStringList &ids);

// A share as a whole percent, half a percent rounded up ("67%", "13%" for
// 1 of 8); "—" of nothing.
QString percentText(int part, int whole);
// A correlation with two decimals ("0.45", "-0.12"); "—" for none.
QString discriminationText(const std::optional<double> &value);
// Seconds with one decimal ("12.5"); "—" for none.
QString secondsText(const std::optional<double> &seconds);

} // namespace analysis
} // namespace tk
