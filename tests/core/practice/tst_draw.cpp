// The random draw of the exercise: distinct entries, bounded by what the list
// holds, uniform, repeatable with a seeded generator; and the slot under which
// the correct option ends up.

#include "practice/draw.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

class TestDraw : public QObject
{
    Q_OBJECT

private slots:
    void drawSize_data();
    void drawSize();
    void deckFromWholeSubject();
    void everyOrderEquallyLikely();
    void drawOfEverythingIsAPermutation();
    void crowdedDuplicatesStillFinish();
    void seedRepeatsTheDraw();
    void identifiersKeepTheirTexts_data();
    void identifiersKeepTheirTexts();
    void numbersAndTheirTextsAreOneIdentifier();
    void answerSlot_data();
    void answerSlot();
};

namespace {

QStringList numbered(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

void TestDraw::drawSize_data()
{
    QTest::addColumn<int>("t");
    QTest::addColumn<QStringList>("st");
    QTest::addColumn<int>("expected");

    QTest::newRow("some of many") << 30 << numbered(500) << 30;
    QTest::newRow("all") << 12 << numbered(12) << 12;
    QTest::newRow("more than there are") << 30 << numbered(12) << 12;
    QTest::newRow("zero") << 0 << numbered(12) << 0;
    QTest::newRow("negative") << -3 << numbered(12) << 0;
    QTest::newRow("empty list") << 5 << QStringList() << 0;
    QTest::newRow("repeated identifiers") << 30 << QStringList{ "1", "1", "2", "2", "2" } << 2;
    QTest::newRow("one identifier everywhere") << 4 << QStringList(100, "7") << 1;
    QTest::newRow("empty texts count as one") << 3 << QStringList{ "", "", "x" } << 2;
}

void TestDraw::drawSize()
{
    QFETCH(int, t);
    QFETCH(QStringList, st);
    QFETCH(int, expected);
    QRandomGenerator rng(42);
    for (int round = 0; round < 50; ++round) {
        const QStringList drawn = tk::getrandom(t, st, rng);
        QCOMPARE(drawn.size(), expected);
        const QSet<QString> unique(drawn.cbegin(), drawn.cend());
        QCOMPARE(unique.size(), drawn.size());
        for (const QString &s : drawn)
            QVERIFY(st.contains(s));
    }
}

void TestDraw::deckFromWholeSubject()
{
    // Decks of 30 from 500 questions reach every question.
    const QStringList ids = numbered(500);
    QRandomGenerator rng(7);
    QSet<QString> seen;
    for (int round = 0; round < 300; ++round) {
        const QStringList deck = tk::getrandom(30, ids, rng);
        QCOMPARE(QSet<QString>(deck.cbegin(), deck.cend()).size(), 30);
        seen.unite(QSet<QString>(deck.cbegin(), deck.cend()));
    }
    QCOMPARE(seen.size(), 500);
}

void TestDraw::everyOrderEquallyLikely()
{
    // The option order: 24 permutations of A-D, each about 1/24 of the time.
    const int rounds = 24000;
    QRandomGenerator rng(2024);
    QHash<QString, int> counts;
    for (int i = 0; i < rounds; ++i)
        ++counts[tk::getrandom(4, tk::optionColumns(), rng).join(QString())];
    QCOMPARE(counts.size(), 24);
    double chi2 = 0;
    const double expected = rounds / 24.0;
    for (int c : std::as_const(counts))
        chi2 += (c - expected) * (c - expected) / expected;
    // 23 degrees of freedom: 49.7 is the 0.1 % quantile.
    QVERIFY2(chi2 < 49.7, qPrintable(QString::number(chi2)));
}

void TestDraw::drawOfEverythingIsAPermutation()
{
    // Drawing every entry ends with the sweep; the result is still a
    // permutation, and every entry lands first about equally often.
    const QStringList ids = numbered(8);
    QRandomGenerator rng(99);
    QHash<QString, int> first;
    const int rounds = 16000;
    for (int i = 0; i < rounds; ++i) {
        const QStringList drawn = tk::getrandom(8, ids, rng);
        QStringList sorted = drawn;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted, ids);
        ++first[drawn.first()];
    }
    for (const QString &id : ids)
        QVERIFY2(qAbs(first.value(id) - rounds / 8) < 200, qPrintable(id));

    const QStringList big = numbered(200000);
    const QStringList all = tk::getrandom(200000, big, rng);
    QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 200000);
}

void TestDraw::crowdedDuplicatesStillFinish()
{
    // One rare identifier among a thousand copies of another: the draw ends
    // with both, never looping on the copies.
    QStringList st(1000, QStringLiteral("x"));
    st << QStringLiteral("y");
    QRandomGenerator rng(5);
    for (int round = 0; round < 20; ++round) {
        QStringList drawn = tk::getrandom(5, st, rng);
        std::sort(drawn.begin(), drawn.end());
        QCOMPARE(drawn, (QStringList{ "x", "y" }));
    }
}

void TestDraw::seedRepeatsTheDraw()
{
    const QStringList ids = numbered(100);
    QRandomGenerator a(1234), b(1234), c(4321);
    const QStringList first = tk::getrandom(10, ids, a);
    QCOMPARE(tk::getrandom(10, ids, b), first);
    QVERIFY(tk::getrandom(10, ids, c) != first);
}

void TestDraw::identifiersKeepTheirTexts_data()
{
    // Texts that are a whole number's own decimal text are kept as numbers;
    // everything else as text. Either way each reads back as it came, and a
    // draw of everything gives each distinct text once.
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("numbers") << QStringList{ "1", "0", "-1", "42", "10" };
    QTest::newRow("the 64-bit range and beyond")
            << QStringList{ "9223372036854775807", "-9223372036854775808", "9223372036854775808",
                            "-9223372036854775809" };
    QTest::newRow("numbers in other spellings stay texts")
            << QStringList{ "007", "+5", "-0", " 5", "5 ", "1e3", "0x10", "5", "1.5" };
    QTest::newRow("texts") << QStringList{ "", "a", "中文", "it's" };
    QTest::newRow("repeats of both kinds") << QStringList{ "3", "x", "3", "x", "03", "3" };
}

void TestDraw::identifiersKeepTheirTexts()
{
    QFETCH(QStringList, texts);
    const tk::Identifiers ids = tk::Identifiers::fromTexts(texts);
    QCOMPARE(ids.size(), texts.size());
    QCOMPARE(ids.toStringList(), texts);
    for (qsizetype i = 0; i < texts.size(); ++i)
        QCOMPARE(ids.at(i), texts.at(i));

    QRandomGenerator rng(11);
    QStringList drawn = tk::getrandom(qint32(texts.size()) + 5, ids, rng);
    QStringList distinct(QSet<QString>(texts.cbegin(), texts.cend()).values());
    std::sort(drawn.begin(), drawn.end());
    std::sort(distinct.begin(), distinct.end());
    QCOMPARE(drawn, distinct);
}

void TestDraw::numbersAndTheirTextsAreOneIdentifier()
{
    // A number read as a number and the same number read as text (a subject
    // whose identifier column holds both) are one identifier to the draw.
    tk::Identifiers ids;
    ids.append(qint64(12));
    ids.append(QStringLiteral("12"));
    ids.append(qint64(-4));
    ids.append(QStringLiteral("-4"));
    ids.append(QStringLiteral("12 "));
    QRandomGenerator rng(3);
    for (int round = 0; round < 20; ++round) {
        QStringList drawn = tk::getrandom(5, ids, rng);
        std::sort(drawn.begin(), drawn.end());
        QCOMPARE(drawn, (QStringList{ "-4", "12", "12 " }));
    }
}

void TestDraw::answerSlot_data()
{
    QTest::addColumn<QStringList>("optorder");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("slot");

    const QStringList order{ "C", "A", "D", "B" };
    QTest::newRow("A shown in B") << order << "A" << "B";
    QTest::newRow("C shown in A") << order << "C" << "A";
    QTest::newRow("B shown in D") << order << "B" << "D";
    QTest::newRow("lower case") << order << "d" << "C";
    QTest::newRow("blanks and line break") << order << " B \r\n" << "D";
    QTest::newRow("another letter") << order << "E" << "";
    QTest::newRow("empty") << order << "" << "";
    // 多选: every slot showing a right column, in slot order.
    QTest::newRow("two letters") << order << "AB" << "BD";
    QTest::newRow("three letters, as typed") << order << "d, c、a" << "ABC";
    QTest::newRow("a letter twice") << order << "AA" << "";
    QTest::newRow("ideographic blank is no letter") << order << QString::fromUtf8("A\u3000") << "";
    QTest::newRow("identity order") << tk::optionColumns() << "D" << "D";
    // Two options shown: a right C or D has no slot.
    QTest::newRow("two options") << QStringList{ "B", "A" } << "A" << "B";
    QTest::newRow("two options, C") << QStringList{ "B", "A" } << "C" << "";
}

void TestDraw::answerSlot()
{
    QFETCH(QStringList, optorder);
    QFETCH(QString, stored);
    QFETCH(QString, slot);
    QCOMPARE(tk::answerSlot(optorder, stored), slot);
}

QTEST_GUILESS_MAIN(TestDraw)
#include "tst_draw.moc"
