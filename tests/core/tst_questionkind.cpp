// The one rule that reads a question's kind and its right letters from the
// values of its columns: 单选 exactly as the practice client has always read
// the correct letter, 多选 as teachers type it, and the questions of two
// options (判断 and others).

#include "questionkind.h"
#include "textrules.h"

#include <QTest>

Q_DECLARE_METATYPE(tk::QuestionKind)

namespace {

// How the practice client read a correct letter before there were kinds:
// trimmed, upper-cased, one of A-D; nothing otherwise.
QString singleLetterAsBefore(const QString &answer)
{
    const QString letter = tk::trimmed(answer).toUpper();
    return QStringList{ "A", "B", "C", "D" }.contains(letter) ? letter : QString();
}

} // namespace

class TestQuestionKind : public QObject
{
    Q_OBJECT

private slots:
    void rightLetters_data();
    void rightLetters();
    void kinds_data();
    void kinds();
    void emptyOptions_data();
    void emptyOptions();
};

void TestQuestionKind::rightLetters_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("right");

    // One letter: every value the single-answer reading took, as it took it.
    QTest::newRow("A") << "A" << "A";
    QTest::newRow("D") << "D" << "D";
    QTest::newRow("lower case") << "c" << "C";
    QTest::newRow("blanks and line break around") << " \tB \r\n" << "B";
    QTest::newRow("control character around") << "\x01" "d\x1f" << "D";
    // ... and none where it found none.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks only") << " \t " << "";
    QTest::newRow("another letter") << "E" << "";
    QTest::newRow("a digit") << "1" << "";
    QTest::newRow("quoted") << "\"A\"" << "";
    QTest::newRow("full-width Ａ") << QStringLiteral("Ａ") << "";
    QTest::newRow("Cyrillic а") << QStringLiteral("\u0430") << "";
    QTest::newRow("ideographic blank is no blank") << QStringLiteral("\u3000B") << "";
    QTest::newRow("a letter and a comma") << "A," << "";
    QTest::newRow("a letter and 、") << QStringLiteral("、C") << "";

    // Several letters: 多选, as teachers type them.
    QTest::newRow("AC") << "AC" << "AC";
    QTest::newRow("any order") << "CA" << "AC";
    QTest::newRow("any case") << "bD" << "BD";
    QTest::newRow("all four") << "DCBA" << "ABCD";
    QTest::newRow("blanks between") << "A C  D" << "ACD";
    QTest::newRow("tab between") << "b\td" << "BD";
    QTest::newRow("commas") << "A,B" << "AB";
    QTest::newRow("comma and blank") << "A, C, D" << "ACD";
    QTest::newRow("、") << QStringLiteral("B、D、A") << "ABD";
    QTest::newRow("blanks around") << "  a c \r\n" << "AC";
    // ... and what is none of them.
    QTest::newRow("a letter twice") << "AA" << "";
    QTest::newRow("a letter twice among others") << "ACA" << "";
    QTest::newRow("a letter outside A-D") << "AE" << "";
    QTest::newRow("five letters") << "ABCDE" << "";
    QTest::newRow("comma at the end") << "A,C," << "";
    QTest::newRow("comma at the start") << ",AC" << "";
    QTest::newRow("、 at the end") << QStringLiteral("AC、") << "";
    QTest::newRow("semicolon") << "A;C" << "";
    QTest::newRow("full-width comma") << QStringLiteral("A，C") << "";
    QTest::newRow("ideographic blank between") << QStringLiteral("A\u3000C") << "";
    QTest::newRow("full-width letters") << QStringLiteral("ＡＣ") << "";
    QTest::newRow("a word") << "ACE" << "";
}

void TestQuestionKind::rightLetters()
{
    QFETCH(QString, answer);
    QFETCH(QString, right);
    QCOMPARE(tk::rightLetters(answer), right);
    // Every single letter reads as before, and nothing the single-answer
    // reading took became anything else.
    const QString before = singleLetterAsBefore(answer);
    if (!before.isEmpty() || right.size() <= 1)
        QCOMPARE(right, before);
    // Four filled options: the right letters are the question's.
    const tk::AnswerKey key = tk::answerKey(answer, u"甲", u"乙", u"丙", u"丁");
    QCOMPARE(key.right, right);
    QCOMPARE(key.hasAnswer(), !right.isEmpty());
    QCOMPARE(key.kind, right.size() > 1 ? tk::QuestionKind::Multiple : tk::QuestionKind::Single);
    QCOMPARE(key.optionCount, 4);
    QCOMPARE(key.emptyOptions, QString());
}

void TestQuestionKind::kinds_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<tk::QuestionKind>("kind");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("optionCount");

    using K = tk::QuestionKind;
    const QStringList four{ "甲", "乙", "丙", "丁" };
    QTest::newRow("single") << "B" << four << K::Single << "B" << 4;
    QTest::newRow("multiple") << "A、C" << four << K::Multiple << "AC" << 4;

    // A and B filled, C and D empty.
    QTest::newRow("对 错") << "A" << QStringList{ "对", "错", "", "" } << K::TrueFalse << "A" << 2;
    QTest::newRow("错 对, either way round") << "B" << QStringList{ "错", "对", "", "" } << K::TrueFalse << "B" << 2;
    QTest::newRow("正确 错误") << "B" << QStringList{ "正确", "错误", "", "" } << K::TrueFalse << "B" << 2;
    QTest::newRow("√ ×") << "a" << QStringList{ "√", "×", "", "" } << K::TrueFalse << "A" << 2;
    QTest::newRow("T F") << "A" << QStringList{ "T", "F", "", "" } << K::TrueFalse << "A" << 2;
    QTest::newRow("t f, lower case") << "A" << QStringList{ "t", "f", "", "" } << K::TrueFalse << "A" << 2;
    QTest::newRow("True False") << "B" << QStringList{ "True", "False", "", "" } << K::TrueFalse << "B" << 2;
    QTest::newRow("FALSE true") << "B" << QStringList{ "FALSE", "true", "", "" } << K::TrueFalse << "B" << 2;
    QTest::newRow("blanks around the texts") << "A" << QStringList{ " 对 ", "错\t", "", "" } << K::TrueFalse << "A" << 2;
    QTest::newRow("C and D of blanks only") << "A" << QStringList{ "对", "错", " ", "\t\r\n" } << K::TrueFalse << "A" << 2;
    QTest::newRow("no answer: still two options") << "" << QStringList{ "对", "错", "", "" } << K::TrueFalse << "" << 2;
    QTest::newRow("another letter: still two options") << "E" << QStringList{ "对", "错", "", "" } << K::TrueFalse << "" << 2;
    QTest::newRow("是 否: two options") << "A" << QStringList{ "是", "否", "", "" } << K::TwoOptions << "A" << 2;
    QTest::newRow("对 错误 is no pair") << "A" << QStringList{ "对", "错误", "", "" } << K::TwoOptions << "A" << 2;
    QTest::newRow("对 对 is no pair") << "A" << QStringList{ "对", "对", "", "" } << K::TwoOptions << "A" << 2;
    QTest::newRow("Yes No") << "B" << QStringList{ "Yes", "No", "", "" } << K::TwoOptions << "B" << 2;
    QTest::newRow("both right: 多选 of two") << "AB" << QStringList{ "甲", "乙", "", "" } << K::Multiple << "AB" << 2;
    // What is not a question of two options keeps its four.
    QTest::newRow("the answer names C: four options") << "C" << QStringList{ "对", "错", "", "" } << K::Single << "C" << 4;
    QTest::newRow("the answer names D among others") << "AD" << QStringList{ "甲", "乙", "", "" } << K::Multiple << "AD" << 4;
    QTest::newRow("C filled") << "A" << QStringList{ "对", "错", "也许", "" } << K::Single << "A" << 4;
    QTest::newRow("D filled") << "A" << QStringList{ "对", "错", "", "也许" } << K::Single << "A" << 4;
    QTest::newRow("C is an ideographic blank") << "A" << QStringList{ "对", "错", "\u3000", "" } << K::Single << "A" << 4;
    QTest::newRow("B empty") << "A" << QStringList{ "对", "", "", "" } << K::Single << "A" << 4;
    QTest::newRow("A empty") << "B" << QStringList{ "", "错", "", "" } << K::Single << "B" << 4;
    QTest::newRow("every option empty") << "" << QStringList{ "", "", "", "" } << K::Single << "" << 4;
}

void TestQuestionKind::kinds()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, options);
    QFETCH(tk::QuestionKind, kind);
    QFETCH(QString, right);
    QFETCH(int, optionCount);

    const QStringView views[4] = { options.at(0), options.at(1), options.at(2), options.at(3) };
    const tk::AnswerKey key = tk::answerKey(answer, views);
    QCOMPARE(key.kind, kind);
    QCOMPARE(key.right, right);
    QCOMPARE(key.optionCount, optionCount);
    QCOMPARE(key.isMultiple(), kind == tk::QuestionKind::Multiple);
    // The right letters never depend on the options.
    QCOMPARE(key.right, tk::rightLetters(answer));
    // Never a right option that is not shown.
    for (const QChar letter : key.right)
        QVERIFY(letter.unicode() - u'A' < key.optionCount);
}

void TestQuestionKind::emptyOptions_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("empty");

    QTest::newRow("four options") << "A" << QStringList{ "a", "b", "c", "d" } << "";
    QTest::newRow("three options") << "A" << QStringList{ "a", "b", "c", "" } << "D";
    QTest::newRow("C empty") << "A" << QStringList{ "a", "b", "", "d" } << "C";
    QTest::newRow("blanks only") << "A" << QStringList{ " ", "b", "c", "\t\x01" } << "AD";
    QTest::newRow("ideographic blank is a text") << "A" << QStringList{ "\u3000", "b", "c", "d" } << "";
    // C and D of a question of two options are not shown, so not missing.
    QTest::newRow("true/false") << "A" << QStringList{ "对", "错", "", "" } << "";
    QTest::newRow("two options") << "B" << QStringList{ "是", "否", "", "" } << "";
    QTest::newRow("多选 of two") << "AB" << QStringList{ "a", "b", "", "" } << "";
    // The answer names C: all four are shown, and C and D are empty.
    QTest::newRow("two options, answer C") << "C" << QStringList{ "对", "错", "", "" } << "CD";
    QTest::newRow("B empty") << "A" << QStringList{ "a", "", "", "" } << "BCD";
    QTest::newRow("every option") << "A" << QStringList{ "", "", "", "" } << "ABCD";
}

void TestQuestionKind::emptyOptions()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, options);
    QFETCH(QString, empty);
    const tk::AnswerKey key = tk::answerKey(answer, options.at(0), options.at(1), options.at(2), options.at(3));
    QCOMPARE(key.emptyOptions, empty);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(tk::isEmptyOption(options.at(i)), key.emptyOptions.contains(QChar(u'A' + i)) || i >= key.optionCount);
}

QTEST_GUILESS_MAIN(TestQuestionKind)
#include "tst_questionkind.moc"
