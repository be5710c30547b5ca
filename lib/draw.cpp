#include "draw.h"

#include "textrules.h"

#include <QSet>

namespace tk {

namespace {

// After this many rejected draws in a row the drawn texts crowd the list;
// the rest of the draw is done over the texts not drawn yet.
constexpr int rejectionsBeforeSweep = 32;

} // namespace

QStringList getrandom(qint32 t, const QStringList &st, QRandomGenerator &rng)
{
    QStringList result;
    const qsizetype count = st.size();
    if (t <= 0 || count == 0)
        return result;
    const qsizetype want = qMin<qsizetype>(t, count);
    result.reserve(want);
    QSet<QString> drawn;
    drawn.reserve(want);

    int rejections = 0;
    while (result.size() < want) {
        const QString &entry = st.at(static_cast<qsizetype>(rng.bounded(quint32(count))));
        if (drawn.contains(entry)) {
            if (++rejections < rejectionsBeforeSweep)
                continue;
            break;
        }
        rejections = 0;
        drawn.insert(entry);
        result.append(entry);
    }
    if (result.size() == want)
        return result;

    // Sweep: collect the distinct texts not drawn yet, then finish with a
    // partial shuffle of them. For distinct entries this is the same
    // distribution as going on drawing and rejecting.
    QStringList rest;
    for (const QString &entry : st) {
        if (!drawn.contains(entry)) {
            drawn.insert(entry);
            rest.append(entry);
        }
    }
    const qsizetype restCount = rest.size();
    for (qsizetype i = 0; i < restCount && result.size() < want; ++i) {
        const qsizetype j = i + static_cast<qsizetype>(rng.bounded(quint32(restCount - i)));
        rest.swapItemsAt(i, j);
        result.append(rest.at(i));
    }
    return result;
}

QStringList optionColumns()
{
    return { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") };
}

QString answerSlot(const QStringList &optorder, const QString &storedLetter)
{
    static const QString slotLetters = QStringLiteral("ABCD");
    const QString letter = trimmed(storedLetter).toUpper();
    for (qsizetype k = 0; k < optorder.size() && k < slotLetters.size(); ++k) {
        if (optorder.at(k) == letter)
            return slotLetters.at(k);
    }
    return QString();
}

} // namespace tk
