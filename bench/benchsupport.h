#pragma once

// What every benchmark program needs around its measurements: its options,
// its clocks and the way it writes counts.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

// Instruction counts: under callgrind (scripts/bench.sh instructions) each
// side of a pair runs once with the count on and is dumped by name; the
// script adds the dumps up. Without valgrind's header every run is timed.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define TK_BENCH_CALLGRIND 1
#endif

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

inline double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The best of runs of work, in milliseconds; prepare runs untimed before each.
inline double bestOf(int runs, const std::function<void()> &work, const std::function<void()> &prepare = {})
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, elapsedMs(t));
    }
    return best;
}

// The operation being measured, named in the dumps of its instruction counts.
inline QString &operation()
{
    static QString name;
    return name;
}

// Is the program running under valgrind (callgrind counting)?
inline bool counting()
{
#ifdef TK_BENCH_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// Runs work once with callgrind's count on (valgrind started with
// --collect-atstart=no) and dumps it as "<operation()> <side>"; its wall
// time in milliseconds, which under valgrind means little.
inline double countedRun(const char *side, const std::function<void()> &work,
                         const std::function<void()> &prepare = {})
{
    if (prepare)
        prepare();
    QElapsedTimer t;
    t.start();
#ifdef TK_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
    work();
#ifdef TK_BENCH_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
    const QByteArray name = (operation() + QLatin1Char(' ') + QLatin1String(side)).toUtf8();
    CALLGRIND_DUMP_STATS_AT(name.constData());
#endif
    return elapsedMs(t);
}

struct Pair
{
    double ours = 1e300;
    double floor = 1e300;
};

// The best of runs of each, ours and the floor taking turns; each prepare
// runs untimed before its own side.
inline Pair bestOfPairs(int runs, const std::function<void()> &ours, const std::function<void()> &floor,
                        const std::function<void()> &prepareOurs = {},
                        const std::function<void()> &prepareFloor = {})
{
    Pair best;
    if (counting()) {
        // One counted run of each after one run uncounted (what only a first
        // run pays, such as a statement's first compilation, is left out, as
        // the best of the timed runs leaves it out): the instructions are the
        // measure here.
        for (const auto &[work, prepare] : { std::pair(&ours, &prepareOurs), std::pair(&floor, &prepareFloor) }) {
            if (*prepare)
                (*prepare)();
            (*work)();
        }
        best.ours = countedRun("ours", ours, prepareOurs);
        best.floor = countedRun("floor", floor, prepareFloor);
        return best;
    }
    for (int i = 0; i < runs; ++i) {
        best.ours = std::min(best.ours, bestOf(1, ours, prepareOurs));
        best.floor = std::min(best.floor, bestOf(1, floor, prepareFloor));
    }
    return best;
}

// The benchmarks' question number id: a question of realistic length in
// Chinese, its correct letter and four options, as the seven texts a subject
// table holds (identifier first).
inline QStringList questionRow(qint64 id)
{
    static const char16_t *const topics[] = { u"中央处理器", u"内存储器", u"操作系统", u"计算机网络",
                                              u"数据库",     u"二进制数", u"输入设备", u"应用软件" };
    const QString topic = QString::fromUtf16(topics[id % 8]);
    return { QString::number(id),
             QStringLiteral("第%1题：下列关于%2的说法中，哪一项是正确的？").arg(id).arg(topic),
             QString(QChar(char16_t(u'A' + id % 4))),
             QStringLiteral("%1由运算器和控制器组成").arg(topic),
             QStringLiteral("%1只能存放数据，不能存放程序").arg(topic),
             QStringLiteral("%1的速度与外存相同").arg(topic),
             QStringLiteral("以上说法都不对（%1）").arg(id % 97) };
}

} // namespace bench
