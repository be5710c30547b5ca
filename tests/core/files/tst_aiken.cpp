// Aiken read as Moodle's documentation describes it: its two documented
// examples (tests/core/files/fixtures/aiken-documented.txt), our own cases of
// each rule, every malformed question listed with its line while reading
// goes on, and hostile files.

#include "files/aiken.h"
#include "files/formattexts.h"
#include "outcometext.h"
#include "testbank.h"

#include <QTest>

namespace files = tk::files;
namespace texts = tk::files::texts;
using tk::files::FormatKind;

namespace {

// Feeds text that is already a QString through a local sink, so the case tables skip the decoding
// of bytes that documentedExamples and hostileInput pass through.
files::ReadOutcome read(const QString &text)
{
    files::OutcomeSink sink;
    files::readAiken(text, sink);
    // The move has to be spelled out: the outcome is a member of the sink, not a local variable,
    // and returning it plainly would copy its lists.
    return std::move(sink.outcome);
}

// Builds the same form as tktest::leftOutText for entries labelled brokenPart. Passing the last
// two values in one arg call keeps a percent sign in the first from being taken for a placeholder
// of the second.
QString broken(int line, const QString &why)
{
    return QStringLiteral("%1 %2: %3").arg(line).arg(texts::brokenPart(), why);
}

} // namespace

// Qt Test calls the private slots as test functions and runs a slot once per row of the table
// filled by the slot of the same name ending in _data.
class TestAiken : public QObject
{
    Q_OBJECT

private slots:
    void documentedExamples();
    void lines_data();
    void lines();
    void questions_data();
    void questions();
    void malformed_data();
    void malformed();
    void hostileInput();
};

void TestAiken::documentedExamples()
{
    const files::ReadOutcome out = files::readAiken(
            tktest::readFile(TK_SOURCE_DIR "/tests/core/files/fixtures/aiken-documented.txt"));
    // The leading bar is the empty identifier; the answer is the letter D, not the text of that
    // option.
    QCOMPARE(tktest::questionTexts(out),
             QStringList{"|What is the correct answer to this question?|D|Is it this one?|Maybe this answer?|"
                         "Possibly this one?|Must be this one!"});
    QCOMPARE(out.questions.first().place.line, 1);
    QCOMPARE(tktest::leftOutTexts(out),
             QStringList{QStringLiteral("8 %1: %2").arg(texts::kindName(FormatKind::Choice),
                                                         texts::tooManyChoices(6))});
}

void TestAiken::lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("rest");
    // The kinds travel through the table as int, so the enum needs no metatype of its own; lines()
    // casts the result the same way before comparing.
    const int blank = int(files::AikenLineKind::Blank), option = int(files::AikenLineKind::Option),
              answer = int(files::AikenLineKind::Answer), text = int(files::AikenLineKind::Text);
    QTest::newRow("empty") << "" << blank << "" << "";
    QTest::newRow("blanks and a tab") << " \t " << blank << "" << "";
    QTest::newRow("full stop") << "A. x" << option << "A" << "x";
    QTest::newRow("bracket") << "C) x" << option << "C" << "x";
    QTest::newRow("later letters") << "F) Ilias" << option << "F" << "Ilias";
    // Just one blank belongs to the marker: of the three after "B." two stay in the rest, and so
    // does the trailing one.
    QTest::newRow("blanks after the marker's one are the text's") << "B.   x " << option << "B" << "  x ";
    QTest::newRow("empty option") << "D. " << option << "D" << "";
    // A marker at the very end of a line still counts as an option, while "A.x" below is text
    // because something other than a blank follows the marker.
    QTest::newRow("empty option, its blank lost") << "D." << option << "D" << "";
    QTest::newRow("indented option") << "  \tA. x" << option << "A" << "x";
    QTest::newRow("no blank after the marker") << "A.x" << text << "" << "";
    QTest::newRow("lower-case letter") << "a. x" << text << "" << "";
    QTest::newRow("two letters") << "AB. x" << text << "" << "";
    QTest::newRow("full-width marker") << "Ａ．x" << text << "" << "";
    QTest::newRow("answer") << "ANSWER: B" << answer << "B" << "";
    QTest::newRow("answer without its blank, trailing blanks") << "ANSWER:C  " << answer << "C" << "";
    // The answer letter is accepted in lower case and comes back as a capital, unlike an option
    // letter, where "a. x" is plain text.
    QTest::newRow("answer in lower case letter") << "ANSWER: d" << answer << "D" << "";
    // The line keeps its Answer kind but has no letter, so the question reader can report a bad
    // answer instead of taking the line for more text.
    QTest::newRow("answer of two letters") << "ANSWER: AB" << answer << "" << "";
    QTest::newRow("answer of nothing") << "ANSWER:" << answer << "" << "";
    QTest::newRow("answer word in lower case is text") << "Answer: A" << text << "" << "";
    QTest::newRow("text") << "What is 2+2?" << text << "" << "";
}

void TestAiken::lines()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(QString, letter);
    QFETCH(QString, rest);
    const files::AikenLine l = files::aikenLine(line);
    QCOMPARE(int(l.kind), kind);
    // A null QChar turned into a QString gives one character, U+0000, which would not equal the
    // empty string the table holds.
    QCOMPARE(l.letter.isNull() ? QString() : QString(l.letter), letter);
    QCOMPARE(l.rest.toString(), rest);
}

void TestAiken::questions_data()
{
    QTest::addColumn<QString>("aiken");
    QTest::addColumn<QStringList>("questions");
    // Unused options stay as empty fields, hence the two bars at the end after "False".
    QTest::newRow("two options: C and D empty")
            << "True or false?\nA. True\nB. False\nANSWER: B" << QStringList{"|True or false?|B|True|False||"};
    QTest::newRow("blanks kept in text and options")
            << "  Q  \nA.  a \nB. b\t\nANSWER: A" << QStringList{"|  Q  |A| a |b\t||"};
    // The answer line alone closes a question, so Q2 may follow directly. Both marker styles, full
    // stop and bracket, are covered here.
    QTest::newRow("questions without blank lines between")
            << "Q1\nA. a\nB. b\nANSWER: A\nQ2\nA) c\nB) d\nANSWER: B\n"
            << QStringList{"|Q1|A|a|b||", "|Q2|B|c|d||"};
    QTest::newRow("many blank lines, CR LF and CR")
            << "\r\n\r\nQ1\r\nA. a\r\nB. b\r\nANSWER: A\r\n\r\n\r\rQ2\rA. c\rB. d\rANSWER: B"
            << QStringList{"|Q1|A|a|b||", "|Q2|B|c|d||"};
    QTest::newRow("Chinese") << "中国的首都是？\nA. 上海\nB. 北京\nC. 广州\nD. 深圳\nANSWER: B"
                             << QStringList{"|中国的首都是？|B|上海|北京|广州|深圳"};
    QTest::newRow("a text that looks like markup")
            << "a < b & {c} ~ = # : \\\nA. <i>\nB. &amp;\nANSWER: B"
            << QStringList{"|a < b & {c} ~ = # : \\|B|<i>|&amp;||"};
}

void TestAiken::questions()
{
    QFETCH(QString, aiken);
    QFETCH(QStringList, questions);
    const files::ReadOutcome out = read(aiken);
    // Compared first so that a rejected question fails with its line and reason, not merely as a
    // missing entry in the second list.
    QCOMPARE(tktest::leftOutTexts(out), QStringList());
    QCOMPARE(tktest::questionTexts(out), questions);
}

void TestAiken::malformed_data()
{
    QTest::addColumn<QString>("aiken");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QStringList>("questions");
    const QStringList ok{"|Q|A|a|b||"};
    // The first line break ends the last line of the broken part and the second makes a blank
    // line. Each row that appends this shows that a sound question after the fault is still read.
    const QString good = QStringLiteral("\n\nQ\nA. a\nB. b\nANSWER: A");
    // Three stray lines, two options and an answer, give a single entry at the first of them.
    QTest::newRow("option without question")
            << "A. a\nB. b\nANSWER: A" + good << QStringList{broken(1, texts::aikenOptionWithoutQuestion())} << ok;
    QTest::newRow("answer without question")
            << "ANSWER: A" + good << QStringList{broken(1, texts::aikenAnswerWithoutQuestion())} << ok;
    QTest::newRow("text on two lines")
            << "Q first\nline two\nA. a\nB. b\nANSWER: A" + good
            << QStringList{broken(1, texts::aikenSecondTextLine())} << ok;
    QTest::newRow("text after the options")
            << "Q\nA. a\nwhat?\nB. b\nANSWER: A" + good << QStringList{broken(1, texts::aikenLineAfterOptions())}
            << ok;
    // The arguments are the letter expected and the letter found: after A comes B, but the line
    // has C.
    QTest::newRow("letters out of order")
            << "Q\nA. a\nC. c\nANSWER: A" + good << QStringList{broken(1, texts::aikenWrongLetter('B', 'C'))}
            << ok;
    QTest::newRow("first letter not A")
            << "Q\nB. b\nANSWER: B" + good << QStringList{broken(1, texts::aikenWrongLetter('A', 'B'))} << ok;
    QTest::newRow("answer not an option")
            << "Q\nA. a\nB. b\nANSWER: C" + good << QStringList{broken(1, texts::aikenAnswerNotAnOption('C'))}
            << ok;
    // "AB" yields no letter, so the reason shows a question mark in its place.
    QTest::newRow("answer line broken")
            << "Q\nA. a\nB. b\nANSWER: AB" + good << QStringList{broken(1, texts::aikenAnswerNotAnOption('?'))}
            << ok;
    QTest::newRow("no answer line before a blank line")
            << "Q\nA. a\nB. b\n" + good << QStringList{broken(1, texts::aikenNoAnswerLine())} << ok;
    QTest::newRow("no options")
            << "Q\nANSWER: A" + good << QStringList{broken(1, texts::aikenNoOptions())} << ok;
    QTest::newRow("text then a blank line") << "Q\n" + good << QStringList{broken(1, texts::aikenNoOptions())} << ok;
    QTest::newRow("file ends before the answer line")
            << good.mid(2) + "\n\nQ2\nA. x" << QStringList{broken(6, texts::aikenNoAnswerLine())} << ok;
    QTest::newRow("file ends after the text") << good.mid(2) + "\n\nQ2" << QStringList{broken(6, texts::aikenNoOptions())}
                                              << ok;
    // The syntax is sound here and E is among the options, so the entry names the question kind
    // instead of a broken part: a question holds at most four options.
    QTest::newRow("five options")
            << "Q\nA. a\nB. b\nC. c\nD. d\nE. e\nANSWER: E" + good
            << QStringList{QStringLiteral("1 %1: %2").arg(texts::kindName(FormatKind::Choice),
                                                          texts::tooManyChoices(5))}
            << ok;
    QTest::newRow("one option") << "Q\nA. a\nANSWER: A" + good
                                << QStringList{QStringLiteral("1 %1: %2").arg(
                                           texts::kindName(FormatKind::Choice), texts::tooFewChoices(1))}
                                << ok;
    // With no blank line to stop at, skipping ends at the first answer line. The options passed
    // over add no entries of their own, and Q2 is read in full.
    QTest::newRow("a broken question skipped up to its answer line")
            << "Q1\nmore text\nA. a\nB. b\nANSWER: A\nQ2\nA. c\nB. d\nANSWER: A"
            << QStringList{broken(1, texts::aikenSecondTextLine())} << QStringList{"|Q2|A|c|d||"};
}

void TestAiken::malformed()
{
    QFETCH(QString, aiken);
    QFETCH(QStringList, leftOut);
    QFETCH(QStringList, questions);
    const files::ReadOutcome out = read(aiken);
    QCOMPARE(tktest::leftOutTexts(out), leftOut);
    QCOMPARE(tktest::questionTexts(out), questions);
}

void TestAiken::hostileInput()
{
    const int n = 100000;
    const QString longText = QString(u'长').repeated(n);
    files::ReadOutcome out = read(longText + "\nA. " + longText + "\nB. b\nANSWER: A");
    QCOMPARE(out.questions.size(), 1);
    // The full length shows that a very long option is not cut.
    QCOMPARE(out.questions.first().options[0].size(), n);

    // 100,000 options of one question, then 100,000 answer lines alone.
    QString many = QStringLiteral("Q\n");
    // Every option is lettered A, so the second one already breaks the question, where B is due.
    for (int i = 0; i < n; ++i)
        many += QStringLiteral("A. x\n");
    out = read(many + QStringLiteral("ANSWER: A\n").repeated(n));
    QCOMPARE(out.questions.size(), 0);
    // The first answer line ends the broken question, which gives one entry; the other 99,999 have
    // no question and give one each, 100,000 in all.
    QCOMPARE(out.leftOut.size(), n);

    // Invalid UTF-8 and UTF-16 are read as something, never crash.
    (void)files::readAiken(QByteArray("Q\xC3\x28\nA. \xFF\nB. b\nANSWER: \xFE"));
    (void)files::readAiken(QByteArray("\xFE\xFF\xD8\x00\x00Q\x00\n"));
}

// No application object is created, as none of these tests needs an event loop.
QTEST_APPLESS_MAIN(TestAiken)
#include "tst_aiken.moc"
