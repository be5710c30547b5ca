#include "analysis/classanalysis.h"

#include "textrules.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tk::analysis {

namespace {

// A choice's or answer's letters A-D as bits (A = 1, ..., D = 8).
int maskOf(QStringView letters)
{
    int mask = 0;
    for (const QChar c : letters) {
        const int i = c.unicode() - u'A';
        if (i >= 0 && i < 4)
            mask |= 1 << i;
    }
    return mask;
}

QString lettersOf(int mask)
{
    QString out;
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            out += QChar(u'A' + i);
    return out;
}

struct QuestionAcc
{
    QuestionRow row;
    int rightMask = 0;
    int firstSeen = 0;
    // Sums over its exercises of x (its score), y (the rest's score) and
    // their products, for the correlation.
    qint64 n = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    std::vector<qint32> ms;
};

struct StudentAcc
{
    StudentRow row;
    QHash<QString, std::pair<int, int>> byQuestion; // asked, missed
    QStringList order; // questions in the order first met
};

struct Scored
{
    int question = 0;
    int student = 0;
    int mask = 0; // the first choice's letters
};

// Identifiers that are whole numbers by value, before the others by text.
bool idLess(const QString &a, const QString &b)
{
    bool okA = false, okB = false;
    const qint64 na = a.toLongLong(&okA);
    const qint64 nb = b.toLongLong(&okB);
    if (okA != okB)
        return okA;
    if (okA && na != nb)
        return na < nb;
    return a < b;
}

std::optional<double> median(std::vector<qint32> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double ms = n % 2 ? values[n / 2] : (double(values[n / 2 - 1]) + values[n / 2]) / 2;
    return ms / 1000.0;
}

} // namespace

struct Analysis::State
{
    QHash<QString, int> questionIndex; // identifier + '\n' + key
    std::vector<QuestionAcc> questions;
    QHash<QString, int> studentIndex;
    std::vector<StudentAcc> students;
    std::vector<Scored> scored;
    std::array<int, 10> histogram{};
    int exercises = 0;
    int answers = 0;
};

Analysis::Analysis() : d(std::make_unique<State>()) { }
Analysis::~Analysis() = default;

void Analysis::add(const AnswerLog::Exercise &exercise)
{
    if (exercise.answers.isEmpty())
        return;
    const QString name = trimmed(exercise.student);
    auto s = d->studentIndex.constFind(name);
    if (s == d->studentIndex.cend()) {
        s = d->studentIndex.insert(name, int(d->students.size()));
        StudentAcc acc;
        acc.row.student = name;
        d->students.push_back(std::move(acc));
    }
    const int student = *s;
    StudentAcc &who = d->students[size_t(student)];

    // The scores first: the rest of the exercise needs the whole.
    struct Item
    {
        int question;
        int x;
        int mask;
    };
    std::vector<Item> items;
    items.reserve(size_t(exercise.answers.size()));
    int total = 0;
    for (const AnswerLog::Answer &a : exercise.answers) {
        const QString key = a.question + QLatin1Char('\n') + QString::number(a.textKey);
        auto q = d->questionIndex.constFind(key);
        if (q == d->questionIndex.cend()) {
            q = d->questionIndex.insert(key, int(d->questions.size()));
            QuestionAcc acc;
            acc.row.question = a.question;
            acc.row.textKey = a.textKey;
            acc.row.kind = a.kind;
            acc.row.right = a.right;
            acc.rightMask = maskOf(a.right);
            acc.firstSeen = int(d->questions.size());
            d->questions.push_back(std::move(acc));
        }
        QuestionAcc &acc = d->questions[size_t(*q)];
        const int mask = a.choices.isEmpty() ? 0 : maskOf(a.choices.first());
        const int x = !a.choices.isEmpty() && a.peekedAfter != 0 && acc.rightMask != 0
                        && mask == acc.rightMask
                ? 1
                : 0;
        items.push_back({ *q, x, mask });
        total += x;

        acc.row.asked += 1;
        acc.row.firstRight += x;
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i))
                acc.row.firstChoices[size_t(i)] += 1;
        if (a.peekedAfter >= 0)
            acc.row.peeked += 1;
        if (!a.choices.isEmpty())
            acc.ms.push_back(a.ms);

        auto &[asked, missed] = who.byQuestion[a.question];
        if (asked == 0 && missed == 0)
            who.order << a.question;
        asked += 1;
        missed += 1 - x;
    }
    for (const Item &item : items) {
        QuestionAcc &acc = d->questions[size_t(item.question)];
        const qint64 y = total - item.x;
        acc.n += 1;
        acc.sx += item.x;
        acc.sy += y;
        acc.sxx += item.x * item.x;
        acc.syy += y * y;
        acc.sxy += item.x * y;
        d->scored.push_back({ item.question, student, item.mask });
    }

    const int n = int(items.size());
    who.row.exercises += 1;
    who.row.questions += n;
    who.row.firstRight += total;
    who.row.trend.append({ exercise.started, n, total });
    d->histogram[size_t(std::min(9, 10 * total / n))] += 1;
    d->exercises += 1;
    d->answers += n;
}

Report Analysis::finish()
{
    Report report;
    report.exercises = d->exercises;
    report.answers = d->answers;
    report.histogram = d->histogram;

    // The best third of the students by their first-choice share (ties by
    // name).
    std::vector<int> ranked(d->students.size());
    for (size_t i = 0; i < ranked.size(); ++i)
        ranked[i] = int(i);
    std::sort(ranked.begin(), ranked.end(), [&](int a, int b) {
        const StudentRow &ra = d->students[size_t(a)].row;
        const StudentRow &rb = d->students[size_t(b)].row;
        // ra.firstRight / ra.questions > rb.firstRight / rb.questions
        const qint64 l = qint64(ra.firstRight) * rb.questions;
        const qint64 r = qint64(rb.firstRight) * ra.questions;
        return l != r ? l > r : ra.student < rb.student;
    });
    std::vector<bool> best(d->students.size(), false);
    const size_t third = (ranked.size() + 2) / 3;
    for (size_t i = 0; i < third; ++i)
        best[size_t(ranked[i])] = true;
    std::vector<std::array<int, 16>> bestChoices(d->questions.size());
    for (const Scored &s : d->scored)
        if (best[size_t(s.student)])
            bestChoices[size_t(s.question)][size_t(s.mask)] += 1;

    std::vector<QuestionAcc *> order;
    order.reserve(d->questions.size());
    for (QuestionAcc &acc : d->questions)
        order.push_back(&acc);
    std::stable_sort(order.begin(), order.end(), [](const QuestionAcc *a, const QuestionAcc *b) {
        if (a->row.question != b->row.question)
            return idLess(a->row.question, b->row.question);
        return a->firstSeen < b->firstSeen;
    });
    for (QuestionAcc *acc : order) {
        QuestionRow row = acc->row;
        row.medianSeconds = median(std::move(acc->ms));
        if (acc->n >= minAnswers) {
            const long double n = acc->n;
            const long double vx = n * acc->sxx - (long double)acc->sx * acc->sx;
            const long double vy = n * acc->syy - (long double)acc->sy * acc->sy;
            if (vx > 0 && vy > 0)
                row.discrimination = double((n * acc->sxy - (long double)acc->sx * acc->sy)
                                            / std::sqrt(vx * vy));
        }
        const std::array<int, 16> &choices = bestChoices[size_t(acc - d->questions.data())];
        row.bestThirdRight = acc->rightMask ? choices[size_t(acc->rightMask)] : 0;
        for (int mask = 1; mask < 16; ++mask) {
            if (mask != acc->rightMask && choices[size_t(mask)] > row.bestThirdWrong) {
                row.bestThirdWrong = choices[size_t(mask)];
                row.bestThirdWrongChoice = lettersOf(mask);
            }
        }
        if (row.asked >= minAnswers) {
            if (qint64(row.firstRight) * 10 >= qint64(row.asked) * 9)
                row.flags << QStringLiteral("太容易");
            if (qint64(row.firstRight) * 5 <= row.asked)
                row.flags << QStringLiteral("太难");
            if ((row.discrimination && *row.discrimination < 0)
                || row.bestThirdWrong > row.bestThirdRight)
                row.flags << QStringLiteral("可能答案有误");
        }
        report.questions.append(std::move(row));
    }

    std::vector<StudentAcc *> students;
    for (StudentAcc &acc : d->students)
        students.push_back(&acc);
    std::sort(students.begin(), students.end(),
              [](const StudentAcc *a, const StudentAcc *b) { return a->row.student < b->row.student; });
    for (StudentAcc *acc : students) {
        StudentRow row = acc->row;
        std::stable_sort(row.trend.begin(), row.trend.end(),
                         [](const TrendPoint &a, const TrendPoint &b) { return a.started < b.started; });
        QList<MissedQuestion> missed;
        for (const QString &id : std::as_const(acc->order)) {
            const auto [asked, misses] = acc->byQuestion.value(id);
            if (misses > 0)
                missed.append({ id, asked, misses });
        }
        std::stable_sort(missed.begin(), missed.end(), [](const MissedQuestion &a, const MissedQuestion &b) {
            if (a.missed != b.missed)
                return a.missed > b.missed;
            return idLess(a.question, b.question);
        });
        row.missedMost = missed.mid(0, missedShown);
        report.students.append(std::move(row));
    }
    d = std::make_unique<State>();
    return report;
}

Report analyse(AnswerLog &log, const AnswerLog::Selection &selection)
{
    Analysis analysis;
    log.walk(selection, [&](const AnswerLog::Exercise &e) { analysis.add(e); });
    return analysis.finish();
}

QString percentText(int part, int whole)
{
    if (whole <= 0)
        return QStringLiteral("—");
    // Half a percent up, in whole numbers: no binary fraction in the way.
    const qint64 rounded = (qint64(200) * part + whole) / (qint64(2) * whole);
    return QStringLiteral("%1%").arg(rounded);
}

QString discriminationText(const std::optional<double> &value)
{
    if (!value)
        return QStringLiteral("—");
    const double r = std::round(*value * 100) / 100;
    return QString::number(r == 0 ? 0.0 : r, 'f', 2);
}

QString secondsText(const std::optional<double> &seconds)
{
    if (!seconds)
        return QStringLiteral("—");
    return QString::number(std::round(*seconds * 10) / 10, 'f', 1);
}

} // namespace tk::analysis
