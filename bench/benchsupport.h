#pragma once

// What every benchmark program needs around its measurements: its options
// and the way it writes counts.

#include <QString>
#include <QStringList>

namespace bench {

// The number after the option at args[i] (i moves on to it); a missing,
// malformed or non-positive number goes to fail with the option named.
template<typename Fail>
int positiveNumber(const QStringList &args, int &i, Fail fail)
{
    bool ok = false;
    const int v = args.value(++i).toInt(&ok);
    if (!ok || v < 1)
        fail(QStringLiteral("%1 needs a positive number").arg(args.value(i - 1)));
    return v;
}

// A count with its thousands apart: 1,000,000.
inline QString count(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

} // namespace bench
