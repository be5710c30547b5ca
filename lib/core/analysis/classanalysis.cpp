#include "analysis/classanalysis.h"

#include "store/questionbank.h"
#include "textrules.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>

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
};

// One answer as the second pass needs it, in the order read.
struct Scored
{
    int question = 0;
    int student = 0;
    quint8 mask = 0; // the first choice's letters
    quint8 x = 0;    // its score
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
    const size_t n = values.size();
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(n / 2), values.end());
    double ms = values[n / 2];
    if (n % 2 == 0) // and the largest below it
        ms = (ms + *std::max_element(values.begin(), values.begin() + ptrdiff_t(n / 2))) / 2;
    return ms / 1000.0;
}

} // namespace

struct Analysis::State
{
    QHash<QByteArray, int> questionIndex; // identifier's UTF-8 and the key's 8 bytes
    std::vector<QuestionAcc> questions;
    std::vector<int> idOf;               // per question: its identifier's index
    QHash<QByteArray, int> idIndex;      // identifier's UTF-8
    QStringList ids;
    QHash<QByteArray, int> studentIndex; // the name's UTF-8 as typed
    QHash<QString, int> studentByName;   // trimmed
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
    const QByteArray student = exercise.student.toUtf8();
    const QByteArray answers = AnswerLog::pack(exercise.answers);
    AnswerLog::PackedExercise packed;
    packed.id = exercise.id;
    packed.student = student;
    packed.kind = exercise.kind;
    packed.started = exercise.started.isValid() ? exercise.started.toSecsSinceEpoch() : 0;
    packed.ended = exercise.ended.isValid() ? exercise.ended.toSecsSinceEpoch() : 0;
    packed.answers = answers;
    add(packed);
}

void Analysis::add(const AnswerLog::PackedExercise &exercise)
{
    // The scores first: the rest of the exercise needs the whole.
    struct Item
    {
        int question;
        int x;
        int mask;
    };
    thread_local std::vector<Item> items;
    items.clear();
    int total = 0;
    QByteArray key;
    AnswerLog::PackedReader reader(exercise.answers);
    AnswerLog::PackedAnswer a;
    while (reader.next(a)) {
        key.resize(a.question.size() + 8);
        std::memcpy(key.data(), a.question.data(), size_t(a.question.size()));
        std::memcpy(key.data() + a.question.size(), &a.textKey, 8);
        auto q = d->questionIndex.constFind(key);
        if (q == d->questionIndex.cend()) {
            const QByteArray idBytes(a.question.data(), a.question.size());
            auto id = d->idIndex.constFind(idBytes);
            if (id == d->idIndex.cend()) {
                id = d->idIndex.insert(idBytes, int(d->ids.size()));
                d->ids << QString::fromUtf8(a.question);
            }
            q = d->questionIndex.insert(key, int(d->questions.size()));
            QuestionAcc acc;
            acc.row.question = d->ids.at(*id);
            acc.row.textKey = a.textKey;
            acc.row.kind = a.kind;
            acc.row.right = lettersOf(a.rightMask);
            acc.rightMask = a.rightMask;
            acc.firstSeen = int(d->questions.size());
            d->questions.push_back(std::move(acc));
            d->idOf.push_back(*id);
        }
        QuestionAcc &acc = d->questions[size_t(*q)];
        const int mask = a.choiceCount ? a.firstChoice : 0;
        const int x = a.choiceCount && a.peekedAfter != 0 && acc.rightMask != 0 && mask == acc.rightMask ? 1 : 0;
        items.push_back({ *q, x, mask });
        total += x;

        acc.row.asked += 1;
        acc.row.firstRight += x;
        for (int i = 0; i < 4; ++i)
            if (mask & (1 << i))
                acc.row.firstChoices[size_t(i)] += 1;
        if (a.peekedAfter >= 0)
            acc.row.peeked += 1;
        if (a.choiceCount)
            acc.ms.push_back(a.ms);
    }
    if (items.empty())
        return;
    // The student: by the name as typed, then as the leaderboard trims it.
    const QByteArray raw = QByteArray::fromRawData(exercise.student.data(), exercise.student.size());
    auto s = d->studentIndex.constFind(raw);
    if (s == d->studentIndex.cend()) {
        const QString name = trimmed(QString::fromUtf8(exercise.student));
        auto byName = d->studentByName.constFind(name);
        if (byName == d->studentByName.cend()) {
            byName = d->studentByName.insert(name, int(d->students.size()));
            StudentAcc acc;
            acc.row.student = name;
            d->students.push_back(std::move(acc));
        }
        s = d->studentIndex.insert(QByteArray(exercise.student.data(), exercise.student.size()), *byName);
    }
    const int student = *s;

    StudentAcc &who = d->students[size_t(student)];
    for (const Item &item : items) {
        QuestionAcc &acc = d->questions[size_t(item.question)];
        const qint64 y = total - item.x;
        acc.n += 1;
        acc.sx += item.x;
        acc.sy += y;
        acc.sxx += item.x * item.x;
        acc.syy += y * y;
        acc.sxy += item.x * y;
        d->scored.push_back({ item.question, student, quint8(item.mask), quint8(item.x) });
    }

    const int n = int(items.size());
    who.row.exercises += 1;
    who.row.questions += n;
    who.row.firstRight += total;
    // In UTC: no time zone looked up a hundred thousand times; the window
    // shows it in local time.
    who.row.trend.append({ QDateTime::fromSecsSinceEpoch(exercise.started, Qt::UTC), n, total });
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

    // Each student's answers by identifier: the answers put in order of
    // student (keeping the order read), then counted per identifier in one
    // table used by every student in turn.
    std::vector<int> startOf(d->students.size() + 1, 0);
    for (const Scored &sc : d->scored)
        startOf[size_t(sc.student) + 1] += 1;
    for (size_t i = 1; i < startOf.size(); ++i)
        startOf[i] += startOf[i - 1];
    std::vector<int> byStudent(d->scored.size());
    {
        std::vector<int> next(startOf.begin(), startOf.end() - 1);
        for (size_t i = 0; i < d->scored.size(); ++i)
            byStudent[size_t(next[size_t(d->scored[i].student)]++)] = int(i);
    }
    // The identifiers' order, once: numbers by value, then the others.
    std::vector<int> idRank(size_t(d->ids.size()));
    {
        std::vector<int> byId(idRank.size());
        for (size_t i = 0; i < byId.size(); ++i)
            byId[i] = int(i);
        std::sort(byId.begin(), byId.end(), [&](int a, int b) { return idLess(d->ids.at(a), d->ids.at(b)); });
        for (size_t k = 0; k < byId.size(); ++k)
            idRank[size_t(byId[k])] = int(k);
    }
    std::vector<std::pair<int, int>> counts(idRank.size(), { 0, 0 }); // asked, missed
    std::vector<QList<MissedQuestion>> missedBy(d->students.size());
    struct Miss
    {
        int id, asked, missed;
    };
    std::vector<int> met;
    std::vector<Miss> misses;
    for (size_t st = 0; st < d->students.size(); ++st) {
        met.clear();
        for (int k = startOf[st]; k < startOf[st + 1]; ++k) {
            const Scored &sc = d->scored[size_t(byStudent[size_t(k)])];
            const int id = d->idOf[size_t(sc.question)];
            auto &[asked, missed] = counts[size_t(id)];
            if (asked == 0)
                met.push_back(id);
            asked += 1;
            missed += 1 - sc.x;
        }
        misses.clear();
        for (const int id : met) {
            auto &[asked, missed] = counts[size_t(id)];
            if (missed > 0)
                misses.push_back({ id, asked, missed });
            asked = missed = 0;
        }
        // The most missed first, then by identifier: only those shown sorted.
        const auto shownFirst = [&](const Miss &a, const Miss &b) {
            return a.missed != b.missed ? a.missed > b.missed : idRank[size_t(a.id)] < idRank[size_t(b.id)];
        };
        const size_t shown = std::min(misses.size(), size_t(missedShown));
        std::partial_sort(misses.begin(), misses.begin() + ptrdiff_t(shown), misses.end(), shownFirst);
        for (size_t k = 0; k < shown; ++k)
            missedBy[st].append({ d->ids.at(misses[k].id), misses[k].asked, misses[k].missed });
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
        row.missedMost = std::move(missedBy[size_t(acc - d->students.data())]);
        report.students.append(std::move(row));
    }
    d = std::make_unique<State>();
    return report;
}

Report analyse(AnswerLog &log, const AnswerLog::Selection &selection)
{
    Analysis analysis;
    log.walkPacked(selection, [&](const AnswerLog::PackedExercise &e) { analysis.add(e); });
    return analysis.finish();
}

QHash<QString, Question> currentQuestions(QuestionBank &bank, const QString &subject, const QStringList &ids)
{
    QHash<QString, Question> out;
    QSet<qint64> numbers;
    QSet<QString> texts;
    for (const QString &id : ids) {
        bool ok = false;
        const qint64 n = id.toLongLong(&ok);
        if (ok && QString::number(n) == id)
            numbers.insert(n);
        else
            texts.insert(id);
    }
    qsizetype left = numbers.size() + texts.size();
    if (left == 0)
        return out;
    bank.walkQuestionKeys(
            subject,
            [&](const QuestionBank::RowId &id) {
                return id.number ? numbers.contains(*id.number) : texts.contains(id.text);
            },
            [&](const QuestionBank::RowId &id, const QByteArray &key) {
                // The first row of an identifier is the one an exercise shows.
                if (id.number)
                    numbers.remove(*id.number);
                else
                    texts.remove(id.text);
                Question q;
                q.id = id.number ? QString::number(*id.number) : id.text;
                // The key: each text's UTF-8 after its length (4 bytes).
                QString *const fields[6] = { &q.text, &q.answer, &q.options[0], &q.options[1], &q.options[2],
                                             &q.options[3] };
                qsizetype at = 0;
                for (QString *field : fields) {
                    quint32 n = 0;
                    if (at + qsizetype(sizeof n) > key.size())
                        break;
                    std::memcpy(&n, key.constData() + at, sizeof n);
                    at += qsizetype(sizeof n);
                    *field = QString::fromUtf8(key.constData() + at, qMin(qsizetype(n), key.size() - at));
                    at += qsizetype(n);
                }
                out.insert(q.id, q);
                return --left > 0;
            });
    return out;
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
