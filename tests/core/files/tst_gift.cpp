// GIFT read as Moodle's documentation describes it: its documented examples
// (tests/core/files/fixtures/gift-documented.txt) question by question, then
// our own cases of each rule (escapes, comments, titles, formats, weights,
// the kinds, the missing-word form, categories), broken blocks with their
// lines, and hostile files.

#include "files/formattexts.h"
#include "files/gift.h"
#include "outcometext.h"
#include "testbank.h"

#include <QTest>

namespace files = tk::files;
namespace texts = tk::files::texts;
using tk::files::FormatKind;

namespace {

// Feeds text that is already decoded through a sink and hands back what it collected, so the cases
// do not depend on the byte decoding that fileBytesDecoded() checks. The std::move is needed
// because a member of a local object would otherwise be copied on return.
files::ReadOutcome read(const QString &text)
{
    files::OutcomeSink sink;
    files::readGift(text, sink);
    return std::move(sink.outcome);
}

// Builds the line that tktest::leftOutTexts() is expected to give, such as line, kind, colon,
// reason. The kind and the reason go in through one arg() call, which replaces both places in a
// single pass, so a percent sign within a reason is not taken for a place marker.
QString leftOut(int line, FormatKind kind, const QString &why)
{
    return QStringLiteral("%1 %2: %3").arg(line).arg(texts::kindName(kind), why);
}

// The same form for a block that could not be parsed; it has no kind, so brokenPart() stands in
// its place.
QString broken(int line, const QString &why)
{
    return QStringLiteral("%1 %2: %3").arg(line).arg(texts::brokenPart(), why);
}

} // namespace

// Each case runs GIFT through files::readGift() and compares the outcome: questions taken over,
// blocks left out with line and reason, and notes on a question or the whole file. Expected
// reasons come from the functions in texts, so a changed wording needs no change here, while a
// changed rule does. The tables cover one block at a time; the other slots cover what depends on
// several blocks, on size or on the bytes.
class TestGift : public QObject
{
    Q_OBJECT

private slots:
    void documentedExamples();
    void oneBlock_data();
    void oneBlock();
    void brokenBlocks_data();
    void brokenBlocks();
    void brokenBlocksKeepTheRest();
    void categories();
    void hostileInput_data();
    void hostileInput();
    void fileBytesDecoded();
};

// Imported and left-out questions are two lists, each in the order of the file, and the index
// checks below rely on that order. Adding a line to the fixture shifts the line numbers, and
// adding a question shifts the indexes after it.
void TestGift::documentedExamples()
{
    const files::ReadOutcome out = files::readGift(
            tktest::readFile(TK_SOURCE_DIR "/tests/core/files/fixtures/gift-documented.txt"));
    // Each entry is identifier, text, right letters and options A to D, split by '|'; ⏎ stands for
    // a line break. In the row with BC the second and third options are right. True/false
    // questions become the two options 对 and 错.
    const QStringList imported{
            "|Who's buried in Grant's tomb?|C|Grant|Jefferson|no one|",
            "|Grant is _____ in Grant's tomb.|B|buried|entombed|living|",
            "|The American holiday of Thanksgiving is celebrated on the _____ Thursday of November.|C|second|third|fourth|",
            "|Japanese characters originally came from what country?|B|India|China|Korea|Egypt",
            "|Grant is buried in Grant's tomb.|B|对|错||",
            "|The sun rises in the east.|A|对|错||",
            "|The American holiday of Thanksgiving is⏎celebrated on the _____ Thursday of November.|C|second|third|fourth|",
            "|What's the answer to this multiple-choice question?|C|wrong answer|another wrong answer|right answer|",
            "|Grant is buried in Grant's tomb.|B|对|错||",
            "|What two people are entombed in Grant's tomb?|BC|No one|Grant|Grant's wife|Grant's father",
            "|Which answer equals 5?|B|= 2 + 2|= 2 + 3|= 2 + 4|",
            "|The *American holiday of Thanksgiving* is celebrated on the _____ Thursday of November.|C|second|third|fourth|",
            "|1+1=2|A|对|错||",
            "|What's between orange and green in the spectrum?|A|yellow|red|blue|",
    };
    QCOMPARE(tktest::questionTexts(out), imported);
    // The index counts from 0 over imported questions only, so 1 is the "Grant is _____" row,
    // where the answers stood inside the sentence and a blank took their place.
    QCOMPARE(out.questions.at(1).notes, QStringList{texts::missingWord()});
    QCOMPARE(out.questions.at(4).place.line, 30);
    QCOMPARE(out.questions.at(6).place.name, QStringLiteral("Thanksgiving Date"));
    QCOMPARE(out.questions.at(6).place.line, 61);
    QCOMPARE(out.questions.at(7).notes, QStringList{texts::feedbackDropped()});
    QCOMPARE(out.questions.at(8).notes, QStringList{texts::feedbackDropped()});
    QCOMPARE(out.questions.at(9).place.line, 91);
    QCOMPARE(out.questions.at(9).notes, QStringList());
    // Lists compare in order, so the missing-word note must come before the Markdown one.
    QCOMPARE(out.questions.at(11).notes, (QStringList{texts::missingWord(), texts::markdownAsWritten()}));
    QCOMPARE(out.questions.at(12).place.name, QStringLiteral("Q1"));
    QCOMPARE(out.questions.at(13).place.name, QStringLiteral("Q2"));
    // The category in force at a question becomes its part. It differs between the first and the
    // last question, which is why a file note is expected at the end.
    QCOMPARE(out.questions.at(13).place.part, QStringLiteral("GIFT 示例/符号表"));
    QCOMPARE(out.questions.at(0).place.part, QStringLiteral("GIFT 示例"));

    const QStringList left{
            leftOut(25, FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)),
            leftOut(27, FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)),
            leftOut(35, FormatKind::Matching, texts::notAChoice(FormatKind::Matching)),
            leftOut(43, FormatKind::Numerical, texts::notAChoice(FormatKind::Numerical)),
            leftOut(45, FormatKind::Numerical, texts::notAChoice(FormatKind::Numerical)),
            leftOut(47, FormatKind::Numerical, texts::notAChoice(FormatKind::Numerical)),
            leftOut(49, FormatKind::Numerical, texts::notAChoice(FormatKind::Numerical)),
            leftOut(55, FormatKind::Numerical, texts::notAChoice(FormatKind::Numerical)),
            leftOut(58, FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)),
            leftOut(70, FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)),
            leftOut(77, FormatKind::Choice, texts::partialMarks(50)),
            leftOut(79, FormatKind::Choice, texts::partialMarks(25)),
            leftOut(85, FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)),
            leftOut(103, FormatKind::Choice, texts::tooManyChoices(6)),
            leftOut(132, FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)),
            leftOut(135, FormatKind::Matching, texts::notAChoice(FormatKind::Matching)),
            leftOut(138, FormatKind::Numerical, texts::notAChoice(FormatKind::Numerical)),
            leftOut(141, FormatKind::Numerical, texts::notAChoice(FormatKind::Numerical)),
            leftOut(144, FormatKind::Essay, texts::notAChoice(FormatKind::Essay)),
            leftOut(147, FormatKind::Essay, texts::notAChoice(FormatKind::Essay)),
            leftOut(152, FormatKind::Description, texts::notAChoice(FormatKind::Description)),
    };
    QCOMPARE(tktest::leftOutTexts(out), left);
    QCOMPARE(out.leftOut.at(8).place.name, QStringLiteral("Kanji Origins"));
    // One note for the file names each category once, in order of appearance.
    QCOMPARE(out.fileNotes, QStringList{texts::severalCategories({"GIFT 示例", "GIFT 示例/符号表"})});
}

// Each row is a file of a single block. It fills either the question or the leftOut column and
// leaves the other null; oneBlock() picks its branch by whether the question is empty.
void TestGift::oneBlock_data()
{
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QString>("question"); // empty when left out
    QTest::addColumn<QString>("leftOut");  // "what: why" when left out
    QTest::addColumn<QStringList>("notes");
    const QStringList none;
    // Joins kind and reason as oneBlock() does from the outcome. The line number is left out
    // because that slot checks it apart.
    const auto why = [](FormatKind kind, const QString &reason) {
        return texts::kindName(kind) + QStringLiteral(": ") + reason;
    };

    // Escapes
    QTest::newRow("every escape in text and answers")
            << "\\{a\\} \\~ \\= \\# \\: \\\\ \\n b{=x\\=y ~\\{z\\} ~w\\\\ ~v\\:\\#}"
            << "|{a} ~ = # : \\ ⏎ b|A|x=y|{z}|w\\|v:#" << QString() << none;
    // Only the listed characters can be escaped, so the backslashes before p, t and a stay. The
    // doubled one after b is a pair, which leaves the closing brace a real one: option B is b with
    // one backslash.
    QTest::newRow("a backslash before anything else is itself")
            << "C:\\path\\to {=\\a ~b\\\\}" << "|C:\\path\\to|A|\\a|b\\||" << QString() << none;
    // Escapes are read from left to right: the two backslashes pair up first, and the brace after
    // them opens the answers.
    QTest::newRow("an escaped backslash before a brace leaves the brace")
            << "a\\\\{=x ~y}" << "|a\\|A|x|y||" << QString() << none;
    // The first pair yields a backslash and leaves the n as a letter; the single backslash later
    // on joins its n into a line break. Replacing \n before the pairs would break the first half.
    QTest::newRow("\\\\n is a backslash and n, \\n a line break")
            << "a\\\\nb\\nc{=x ~y}" << "|a\\nb⏎c|A|x|y||" << QString() << none;
    // Comments and layout
    QTest::newRow("comment line inside a block")
            << "Q?{\n  // not part of it\n=a\n~b}" << "|Q?|A|a|b||" << QString() << none;
    // A comment needs // as the first thing on its line, blanks aside. Elsewhere it is kept, or
    // addresses would be cut off.
    QTest::newRow("// inside a line is text")
            << "See http://example.org/a {=a ~b//c}" << "|See http://example.org/a|A|a|b//c||"
            << QString() << none;
    // The white space round an answer, the CR included, is no part of it.
    QTest::newRow("answers over lines, indented, CR LF")
            << "Q?\r\n{\r\n    =a\r\n    ~b\r\n}" << "|Q?|A|a|b||" << QString() << none;
    QTest::newRow("text on two lines keeps its line break")
            << "line one\nline two{=a ~b}" << "|line one⏎line two|A|a|b||" << QString() << none;
    // Titles and identifiers
    QTest::newRow("a whole-number title is the identifier")
            << "::12::Q{=a ~b}" << "12|Q|A|a|b||" << QString() << none;
    QTest::newRow("a negative one too") << "::-3::Q{=a ~b}" << "-3|Q|A|a|b||" << QString() << none;
    // The leading zero keeps 012 from being an identifier though it has only digits, so the first
    // field stays empty.
    QTest::newRow("leading zero: a name, no identifier")
            << "::012::Q{=a ~b}" << "|Q|A|a|b||" << QString() << none;
    QTest::newRow("a text title: a name") << "::Q 1:: Q{=a ~b}" << "|Q|A|a|b||" << QString() << none;
    // The escaped colon neither ends the title nor leaves a whole number: the title is 1:2, so
    // there is no identifier.
    QTest::newRow("an escaped colon in the title")
            << "::1\\:2::Q{=a ~b}" << "|Q|A|a|b||" << QString() << none;
    // Formats
    QTest::newRow("[html] text and answers")
            << "[html]<p>a &amp; b</p><p>c&nbsp;</p>{=<b>x</b> ~y &lt; z}"
            << "|a & b⏎c\u00a0|A|x|y < z||" << QString() << QStringList{texts::tagsRemoved({"<b>"})};
    // GIFT escapes are undone before the HTML is read. The \n becomes white space and folds, while
    // &#32; survives as a blank at the end of the text. In the answer the # has to be escaped, or
    // it would start feedback; unescaped, &#32;x reads as a blank and x.
    QTest::newRow("[html] folds source white space, keeps references")
            << "[html]  a  \\n  b&#32; {=&\\#32;x ~y}" << "|a b |A| x|y||" << QString() << none;
    QTest::newRow("[plain] keeps markup as text")
            << "[plain]<b>x</b> &amp;{=<i>a</i> ~b}" << "|<b>x</b> &amp;|A|<i>a</i>|b||" << QString() << none;
    // Here a line break in the source counts like <br>, where [html] would fold it into a blank.
    QTest::newRow("[moodle] reads tags, keeps line breaks")
            << "[moodle]a<br>b\nc &lt; d{=a ~b}" << "|a⏎b⏎c < d|A|a|b||" << QString() << none;
    // An answer's own marker overrides the one of the question: the same kind of reference is
    // decoded in the first option and kept as written in the second and in the text.
    QTest::newRow("an answer's own format")
            << "[plain]Q &lt;{=[html]&lt;x&gt; ~[plain]&lt;y&gt;}" << "|Q &lt;|A|<x>|&lt;y&gt;||"
            << QString() << none;
    // The picture cannot come along, so the question is still taken and the note names the file
    // without its placeholder prefix.
    QTest::newRow("an image in [html] is named")
            << "[html]看图<img src=\"@@PLUGINFILE@@/a.png\">{=a ~b}" << "|看图|A|a|b||" << QString()
            << QStringList{texts::filesNotCarried({"a.png"})};
    // Weights and the right set
    QTest::newRow("=%100% and ~%100% are right")
            << "Q{=%100%a ~b ~%0%c}" << "|Q|A|a|b|c|" << QString() << none;
    // Without an answer of '=' the answers are picked together (Moodle's
    // rule): one right of the full mark is a 单选 question, noted.
    QTest::newRow("~%100% alone: several may be picked, one right")
            << "Q{~%100%a ~b ~%0%c}" << "|Q|A|a|b|c|" << QString() << QStringList{texts::oneRightOfSeveral()};
    // Negative weights sit on wrong options beside a right one marked '=', so dropping them leaves
    // the right set as it was. The note is for this single-answer form; the 多选 row with a penalty
    // below expects none.
    QTest::newRow("penalties are dropped and noted")
            << "Q{~%-33.333%a =b ~%-100%c}" << "|Q|B|a|b|c|" << QString()
            << QStringList{texts::penaltiesDropped()};
    // Weights are compared with a tolerance, since exported fractions are rounded.
    QTest::newRow("a weight of 99.99999 counts as right")
            << "Q{=%99.99999%a ~b}" << "|Q|A|a|b||" << QString() << none;
    // 多选: the answers of a weight are the right ones.
    QTest::newRow("多选 of halves, penalties")
            << "Q{~%50%a ~%-100%b ~%50%c}" << "|Q|AC|a|b|c|" << QString() << none;
    // Three times 33.33333 is 99.99999, which the tolerance takes as full. Letters follow the
    // place in the list: d stands third, so the right set is ABD.
    QTest::newRow("多选 of thirds")
            << "Q{~%33.33333%a ~%33.33333%b ~d ~%33.33333%c}" << "|Q|ABD|a|b|d|c" << QString() << none;
    // 70 and 30 add up to 100, so the question is taken, but the note tells that the difference
    // between the two is lost.
    QTest::newRow("多选 of unequal weights")
            << "Q{~%70%a ~%30%b ~c}" << "|Q|AB|a|b|c|" << QString()
            << QStringList{texts::unequalRightWeights({70, 30})};
    // 50 and 25 make 75. Picking all the weighted answers would not earn the full mark, so there
    // is no right set to import; the next row fails the other way with 150.
    QTest::newRow("多选 short of the full mark")
            << "Q{~%50%a ~%25%b ~c}" << QString() << why(FormatKind::Choice, texts::rightWeightsNotFull({50, 25}))
            << none;
    QTest::newRow("多选 beyond the full mark")
            << "Q{~%50%a ~%50%b ~%50%c ~d}" << QString()
            << why(FormatKind::Choice, texts::rightWeightsNotFull({50, 50, 50})) << none;
    // The weights are fine at 50 and 50, yet four options are the most a question can hold.
    QTest::newRow("多选 of five options")
            << "Q{~%50%a ~%50%b ~c ~d ~e}" << QString() << why(FormatKind::Choice, texts::tooManyChoices(5))
            << none;
    // The '=' makes this a question with one answer, so a positive weight on another option is a
    // part mark. Without the '=' it would count towards a set of right ones.
    QTest::newRow("partial marks: not single-answer")
            << "Q{=a ~%50%b}" << QString() << why(FormatKind::Choice, texts::partialMarks(50)) << none;
    // Two '=' answers beside a '~' are a choice with two right answers, not a 多选 question: that
    // needs weights.
    QTest::newRow("several right")
            << "Q{=a =b ~c}" << QString() << why(FormatKind::Choice, texts::severalRight(2)) << none;
    QTest::newRow("none right")
            << "Q{~a ~b}" << QString() << why(FormatKind::Choice, texts::noRightChoice()) << none;
    QTest::newRow("five options")
            << "Q{=a ~b ~c ~d ~e}" << QString() << why(FormatKind::Choice, texts::tooManyChoices(5))
            << none;
    QTest::newRow("two options: C and D empty") << "Q{~a =b}" << "|Q|B|a|b||" << QString() << none;
    // Dropping the empty B would move c and d up a letter, and the right letter could then point
    // at another option.
    QTest::newRow("an empty option keeps its place")
            << "Q{=a ~ ~c ~d}" << "|Q|A|a||c|d" << QString() << none;
    // Feedback
    QTest::newRow("feedback and general feedback dropped")
            << "Q{=a#yes ~b#no ####always}" << "|Q|A|a|b||" << QString()
            << QStringList{texts::feedbackDropped(), texts::generalFeedbackDropped()};
    // A # with nothing after it loses nothing, so no note is due.
    QTest::newRow("empty feedback says nothing") << "Q{=a# ~b#}" << "|Q|A|a|b||" << QString() << none;
    // Kinds
    // 判断: A 对, B 错, the one named right.
    for (const char *tf : {"T", "TRUE", "true", "t", " T "}) {
        // The word is accepted in the cases listed and with blanks round it, as the last entry
        // shows. qPrintable's text lives until the end of the statement, long enough for newRow to
        // take the name.
        QTest::newRow(qPrintable(QStringLiteral("true/false {%1}").arg(tf)))
                << QStringLiteral("Q{%1}").arg(tf) << "|Q|A|对|错||" << QString() << none;
    }
    for (const char *tf : {"F", "FALSE", "false"}) {
        QTest::newRow(qPrintable(QStringLiteral("true/false {%1}").arg(tf)))
                << QStringLiteral("Q{%1}").arg(tf) << "|Q|B|对|错||" << QString() << none;
    }
    // Both feedback texts go under a single note, and the answer word ends at the first #.
    QTest::newRow("true/false {FALSE#wrong#right}") << "Q{FALSE#wrong#right}" << "|Q|B|对|错||" << QString()
                                                    << QStringList{texts::feedbackDropped()};
    QTest::newRow("true/false, empty feedback") << "Q{T#}" << "|Q|A|对|错||" << QString() << none;
    // Text without a sign is accepted only when it is all there is; in brokenBlocks_data() the
    // same kind of text before an '=' makes the block broken.
    QTest::newRow("one answer without a sign: short answer")
            << "Q{eight}" << QString()
            << why(FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)) << none;
    // With no '~' beside it, an '=' answer is something to type in, not to pick.
    QTest::newRow("one = answer: short answer")
            << "Q{=a}" << QString()
            << why(FormatKind::ShortAnswer, texts::notAChoice(FormatKind::ShortAnswer)) << none;
    // An unescaped -> would turn the block into matching. Since > is not among the characters that
    // can be escaped, the backslash stays in the option.
    QTest::newRow("an escaped arrow is no matching")
            << "Q{=a-\\>b ~c}" << "|Q|A|a-\\>b|c||" << QString() << none;
    // No braces at all make a description, while the braces of the next row, holding only blanks,
    // make an essay.
    QTest::newRow("description") << "Just a text." << QString()
            << why(FormatKind::Description, texts::notAChoice(FormatKind::Description)) << none;
    QTest::newRow("essay with blanks only") << "Q{  \n }" << QString()
            << why(FormatKind::Essay, texts::notAChoice(FormatKind::Essay)) << none;
    // Chinese and full-width characters
    QTest::newRow("Chinese, full-width marks are text")
            << "中国的首都是哪里？{=北京 ~上海＝ ~广州～ ~深圳}" << "|中国的首都是哪里？|A|北京|上海＝|广州～|深圳"
            << QString() << none;
}

void TestGift::oneBlock()
{
    QFETCH(QString, gift);
    QFETCH(QString, question);
    QFETCH(QString, leftOut);
    QFETCH(QStringList, notes);
    const files::ReadOutcome out = read(gift);
    if (question.isEmpty()) {
        QCOMPARE(out.questions.size(), 0);
        // QCOMPARE leaves the function on a mismatch, so first() below is reached only when there
        // is an entry.
        QCOMPARE(out.leftOut.size(), 1);
        QCOMPARE(out.leftOut.first().what + QStringLiteral(": ") + out.leftOut.first().why, leftOut);
        QCOMPARE(out.leftOut.first().place.line, 1);
    } else {
        // Checked before the questions, so that a question wrongly left out fails with its reason
        // on show.
        QCOMPARE(tktest::leftOutTexts(out), QStringList());
        QCOMPARE(tktest::questionTexts(out), QStringList{question});
        QCOMPARE(out.questions.first().notes, notes);
        QCOMPARE(out.questions.first().place.line, 1);
    }
}

void TestGift::brokenBlocks_data()
{
    QTest::addColumn<QString>("gift");
    QTest::addColumn<QString>("why");
    QTest::newRow("unterminated brace") << "Q{=a ~b" << texts::giftBraceOpen();
    // The closing brace comes before any opening one, and that first fault is what gets reported,
    // though a well-formed pair follows.
    QTest::newRow("closing brace first") << "Q}=a{~b}" << texts::giftBraceUnopened();
    QTest::newRow("closing brace alone") << "Q =a}" << texts::giftBraceUnopened();
    QTest::newRow("brace inside the answers") << "Q{=a {~b}" << texts::giftNestedBrace();
    // Only a blank line ends a block, so R and its answers still belong to Q.
    QTest::newRow("two answer blocks (no blank line between)")
            << "Q{=a ~b}\nR{=c ~d}" << texts::giftSecondAnswers();
    QTest::newRow("title without its end") << "::title Q{=a ~b}" << texts::giftTitleOpen();
    QTest::newRow("title alone") << "::title::" << texts::giftNoText();
    // Text with answers after it has no reading, unlike {eight}, which is a short answer.
    QTest::newRow("text before the first answer") << "Q{x =a ~b}" << texts::giftTextBeforeAnswers();
    QTest::newRow("weight not a number") << "Q{=a ~%half%b}" << texts::giftBadWeight("half");
    // Without a closing percent sign everything up to the end of the answer is taken as the
    // weight, hence 50b in the reason.
    QTest::newRow("weight not closed") << "Q{=a ~%50b}" << texts::giftBadWeight("50b");
}

void TestGift::brokenBlocks()
{
    QFETCH(QString, gift);
    QFETCH(QString, why);
    const files::ReadOutcome out = read(gift);
    // Exactly one entry: the reader stops at the first fault of a block and does not add further
    // ones.
    QCOMPARE(tktest::leftOutTexts(out), QStringList{broken(1, why)});
    QCOMPARE(out.questions.size(), 0);
}

// Recovery works by blank lines, so an open brace in Q1 must not swallow Q2. A line of blanks and
// a tab counts as blank too.
void TestGift::brokenBlocksKeepTheRest()
{
    // A broken block ends at its blank line; the next question reads.
    const files::ReadOutcome out = read(QStringLiteral("// head\n\nQ1{=a ~b\n~c\n\n\n::2::Q2{=x ~y}\n"
                                                       "\nQ3}{\n\n  \t\nQ4{~p =q}"));
    QCOMPARE(tktest::questionTexts(out), (QStringList{"2|Q2|A|x|y||", "|Q4|B|p|q||"}));
    QCOMPARE(tktest::leftOutTexts(out),
             (QStringList{broken(3, texts::giftBraceOpen()), broken(9, texts::giftBraceUnopened())}));
    QCOMPARE(out.questions.at(0).place.line, 7);
    QCOMPARE(out.questions.at(1).place.line, 12);
}

void TestGift::categories()
{
    // The leading $course$/top is Moodle's own frame and is cut off, leaving 数学. One category for
    // the whole file calls for no note.
    const files::ReadOutcome one = read(QStringLiteral("$CATEGORY: $course$/top/数学\n\nQ{=a ~b}\n\nR{=a ~b}"));
    QCOMPARE(one.questions.at(1).place.part, QStringLiteral("数学"));
    QCOMPARE(one.fileNotes, QStringList());

    // A category holds until the next one, and its question may follow on the very next line, as
    // Q1 does. Q0 stands before any category and has an empty part, which is not counted in the
    // note.
    const files::ReadOutcome several = read(QStringLiteral(
            "Q0{=a ~b}\n\n$CATEGORY: 数学\nQ1{=a ~b}\n\n$CATEGORY: $system$/语文\n\nQ2{T}\n\n"
            "$CATEGORY: $course$/top\n"));
    QCOMPARE(several.questions.at(0).place.part, QString());
    QCOMPARE(several.questions.at(1).place.part, QStringLiteral("数学"));
    QCOMPARE(several.questions.at(2).place.part, QStringLiteral("语文"));
    // A category with no question after it is none of the file's.
    QCOMPARE(several.fileNotes, QStringList{texts::severalCategories({"数学", "语文"})});
}

// Inputs of extreme size or shape, for which only the number of questions and left-out blocks is
// stated. A reader that went back over the text at each sign, or recursed per level, would run out
// of time or stack here.
void TestGift::hostileInput_data()
{
    QTest::addColumn<QString>("gift");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("leftOut");
    const int n = 100000;
    const QString longText = QString(u'长').repeated(n);
    QTest::newRow("100,000-character text and option")
            << longText + "{=" + longText + " ~b}" << 1 << 0;
    QTest::newRow("100,000 unterminated braces in one block") << QString("{").repeated(n) << 0 << 1;
    // The line breaks are not blank lines, so all of it is one block and gives one entry, not one
    // per line.
    QTest::newRow("one brace never closed over 100,000 lines")
            << "Q{" + QString("=a\n").repeated(n) << 0 << 1;
    // The count must stay even: 100,000 backslashes pair into 50,000 and leave the brace
    // unescaped. One more would escape it, and the expected question would be gone.
    QTest::newRow("100,000 backslashes") << QString("\\").repeated(n) + "{=a ~b}" << 1 << 0;
    QTest::newRow("100,000 answers") << "Q{=a" + QString(" ~b").repeated(n) + "}" << 0 << 1;
    // Each pair of braces is a block of its own, so here the left-out list grows to n entries.
    QTest::newRow("100,000 empty questions") << QString("{}\n\n").repeated(n) << 0 << n;
    QTest::newRow("100,000 title colons") << "::" + QString(":").repeated(n) << 0 << 1;
    QTest::newRow("deeply nested [html]")
            << "[html]" + QString("<div>").repeated(n) + "x{=a ~b}" << 1 << 0;
}

void TestGift::hostileInput()
{
    QFETCH(QString, gift);
    QFETCH(int, questions);
    QFETCH(int, leftOut);
    const files::ReadOutcome out = read(gift);
    // Counts are enough here; a failed comparison of the texts would print strings of 100,000
    // characters.
    QCOMPARE(out.questions.size(), questions);
    QCOMPARE(out.leftOut.size(), leftOut);
}

void TestGift::fileBytesDecoded()
{
    const QString gift = QStringLiteral("::1::中文？{=对 ~错}");
    // The exchange file's rule: a byte-order mark, else UTF-8, else GB18030.
    QCOMPARE(tktest::questionTexts(files::readGift(gift.toUtf8())), QStringList{"1|中文？|A|对|错||"});
    // The mark has to go before parsing: left in the text, it would stand in front of the title's
    // colons and the identifier 1 would be lost.
    QCOMPARE(tktest::questionTexts(files::readGift("\xEF\xBB\xBF" + gift.toUtf8())),
             QStringList{"1|中文？|A|对|错||"});
    QByteArray utf16("\xFF\xFE");
    // Writes each code unit low byte first, as the FF FE mark announces: 中 is 4E2D and becomes 2D
    // 4E.
    for (const QChar c : gift)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    QCOMPARE(tktest::questionTexts(files::readGift(utf16)), QStringList{"1|中文？|A|对|错||"});
    // 中文 in GB18030: not valid UTF-8.
    const QByteArray gb = "::1::" + QByteArray::fromHex("d6d0cec4") + "{=a ~b}";
    // D6 opens a two-byte UTF-8 sequence, but D0 cannot continue it, so the UTF-8 reading fails
    // and GB18030 is used.
    QCOMPARE(tktest::questionTexts(files::readGift(gb)), QStringList{"1|中文|A|a|b||"});
    // Invalid UTF-8 and UTF-16 read as something, never crash.
    (void)files::readGift(QByteArray("\xC3\x28{=\xFF ~\xFE}\xF0\x9F"));
    (void)files::readGift(QByteArray("\xFF\xFE\x00\xD8{\x00=\x00"));
}

QTEST_APPLESS_MAIN(TestGift)
#include "tst_gift.moc"
