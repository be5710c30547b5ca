#include "practice/draw.h"

#include "questionkind.h"

#include <QSet>

namespace tk {

namespace {

// After this many rejected draws in a row the drawn texts crowd the list;
// the rest of the draw is done over the texts not drawn yet.
constexpr int rejectionsBeforeSweep = 32;

} // namespace

QStringList getrandom(qint32 t, const Identifiers &st, QRandomGenerator &rng)
{
    QStringList result;
    const qsizetype count = st.size();
    if (t <= 0 || count == 0)
        return result;
    const qsizetype want = qMin<qsizetype>(t, count);
    result.reserve(want);
    // The texts drawn so far: numbers by value, other texts as texts. A
    // number's text never equals another kind of entry's text.
    QSet<qint64> drawnNumbers;
    QSet<QString> drawnTexts;
    drawnNumbers.reserve(want);
    // Marks entry i drawn; false when its text was drawn before.
    auto firstTime = [&](qsizetype i) {
        const auto insert = [](auto &set, const auto &value) {
            const qsizetype before = set.size();
            set.insert(value);
            return set.size() != before;
        };
        return st.isNumber(i) ? insert(drawnNumbers, st.number(i)) : insert(drawnTexts, st.text(i));
    };

    int rejections = 0;
    while (result.size() < want) {
        const auto i = static_cast<qsizetype>(rng.bounded(quint32(count)));
        if (!firstTime(i)) {
            if (++rejections < rejectionsBeforeSweep)
                continue;
            break;
        }
        rejections = 0;
        result.append(st.at(i));
    }
    if (result.size() == want)
        return result;

    // Sweep: collect the distinct texts not drawn yet, then finish with a
    // partial shuffle of them. For distinct entries this is the same
    // distribution as going on drawing and rejecting.
    std::vector<qsizetype> rest;
    for (qsizetype i = 0; i < count; ++i) {
        if (firstTime(i))
            rest.push_back(i);
    }
    const qsizetype restCount = qsizetype(rest.size());
    for (qsizetype i = 0; i < restCount && result.size() < want; ++i) {
        const qsizetype j = i + static_cast<qsizetype>(rng.bounded(quint32(restCount - i)));
        std::swap(rest[size_t(i)], rest[size_t(j)]);
        result.append(st.at(rest[size_t(i)]));
    }
    return result;
}

QStringList getrandom(qint32 t, const QStringList &st, QRandomGenerator &rng)
{
    return getrandom(t, Identifiers::fromTexts(st), rng);
}

QStringList optionColumns()
{
    return { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") };
}

QString answerSlot(const QStringList &optorder, const QString &storedLetter)
{
    static const QString slotLetters = QStringLiteral("ABCD");
    const QString right = rightLetters(storedLetter);
    QString found;
    for (qsizetype k = 0; k < optorder.size() && k < slotLetters.size(); ++k) {
        if (optorder.at(k).size() == 1 && right.contains(optorder.at(k).at(0)))
            found += slotLetters.at(k);
    }
    return found;
}

} // namespace tk
