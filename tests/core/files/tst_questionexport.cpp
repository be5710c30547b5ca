// Our exports in Moodle's formats read back by our own readers: every
// question comes back byte for byte, or what the format cannot carry is
// listed before the file is written (the correct letter, line breaks,
// identifiers, empty options, what Aiken or XML cannot hold). A subject
// through the bank, each format and the import is tst_questionimport's.

#include "files/aiken.h"
#include "files/formattexts.h"
#include "files/gift.h"
#include "files/moodlexml.h"
#include "files/questionexport.h"
#include "outcometext.h"
#include "questionkind.h"

#include <QFile>
#include <QTest>

namespace files = tk::files;
namespace texts = tk::files::texts;
using tk::Question;
using tk::files::ExportFormat;

// QTest passes column values through QVariant, so both types must be declared as metatypes, at
// global scope and ahead of the first addColumn or QFETCH that names them.
Q_DECLARE_METATYPE(tk::Question)
Q_DECLARE_METATYPE(tk::files::ExportFormat)

namespace {

// The options are given in the order A to D and always number four. A question that shows only two
// passes "" for the others, which is how the rows for two options are built.
Question question(const QString &id, const QString &text, const QString &answer, const QString &a,
                  const QString &b, const QString &c, const QString &d)
{
    Question q;
    q.id = id;
    q.text = text;
    q.answer = answer;
    q.options = {a, b, c, d};
    return q;
}

// Picks the reader that belongs to the format the bytes were exported in. The switch has no
// default, so a compiler that warns on unhandled enumerators points here when a format is added;
// the final return covers a value outside the enumeration with an empty outcome.
files::ReadOutcome readBack(ExportFormat format, const QByteArray &bytes)
{
    switch (format) {
    case ExportFormat::MoodleXml: return files::readMoodleXml(bytes);
    case ExportFormat::Gift: return files::readGift(bytes);
    case ExportFormat::Aiken: return files::readAiken(bytes);
    }
    return {};
}

// These strings are more than labels: roundTrip looks them up in its "exact" column. A spelling
// changed here but not in roundTrip_data would send a row into the branch that expects an issue.
// They are plain char pointers because QVERIFY2 takes its message that way.
const char *name(ExportFormat format)
{
    switch (format) {
    case ExportFormat::MoodleXml: return "Moodle XML";
    case ExportFormat::Gift: return "GIFT";
    case ExportFormat::Aiken: return "Aiken";
    }
    return "";
}

// roundTrip, issues_data and correctLetters loop over this array, so a new format is covered by
// them only once it is listed here.
constexpr ExportFormat allFormats[] = {ExportFormat::MoodleXml, ExportFormat::Gift, ExportFormat::Aiken};

// Keeps order and duplicates, so comparing the result with an expected list also checks the order
// in which issues are reported and that none is reported twice.
QStringList whys(const QList<files::ExportIssue> &issues)
{
    QStringList out;
    for (const files::ExportIssue &i : issues)
        out.append(i.why);
    return out;
}

} // namespace

// QTest runs the private slots in the order of declaration and calls the slot with the suffix
// _data first to fill the table for its namesake. A slot renamed without its partner loses its
// rows.
class TestQuestionExport : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void issues_data();
    void issues();
    void correctLetters_data();
    void correctLetters();
    void kindsInTheFormatsTerms_data();
    void kindsInTheFormatsTerms();
    void identifiersRepeated();
    void categoryWritten();
    void singleAnswersAsBefore_data();
    void singleAnswersAsBefore();
};

// Each row is one question and the formats that must return it unchanged with no issue. A format
// not named is still exercised: roundTrip then demands that the export reports something.
void TestQuestionExport::roundTrip_data()
{
    QTest::addColumn<Question>("q");
    // The formats that carry it exactly, with nothing to list.
    QTest::addColumn<QStringList>("exact");
    const QStringList xmlGift{"Moodle XML", "GIFT"}, all{"Moodle XML", "GIFT", "Aiken"};
    const QString longText = QString(u'长').repeated(100000);

    QTest::newRow("plain") << question("1", "1+1=?", "B", "1", "2", "3", "4") << all;
    // The breaks are CR LF pairs on purpose: a lone LF or CR is not returned as it was and has
    // rows of its own in issues_data.
    QTest::newRow("line breaks") << question("2", "第一行\r\n第二行\r\n", "A", "a\r\nb", "c", "d", "e") << xmlGift;
    QTest::newRow("markup characters")
            << question("3", "a < b && c > d <b>x</b> &amp; &lt;", "C", "<i>", "&nbsp;", "]]>", "\"'")
            << all;
    // After C++ unescaping the text ends in a backslash and the letter n, two characters and no
    // line break. A writer that forgot to escape the backslash would get a real break back from
    // GIFT.
    QTest::newRow("GIFT's control characters")
            << question("4", "::t::{=x ~y}#z:w\\v\\n", "D", "~a", "=b", "#c {d}", "\\\\ \\n :e:")
            << all;
    QTest::newRow("blanks at both ends and inside")
            << question("5", "  two  blanks  ", "A", " a", "b ", "  c  d  ", "\te\t") << all;
    // XML 1.0 allows the tab but not U+0007 or U+001F, so Moodle XML is missing from the list
    // while the two text formats carry the characters.
    QTest::newRow("tab and controls in the middle")
            << question("6", "a\tb\u0007c", "B", "x\u001fy", "z", "w", "v") << QStringList{"GIFT", "Aiken"};
    // Unescaped in GIFT, "->" marks a matching pair, "%50%" a weight and "[html]" a text format,
    // so each option here would change its meaning or lose its start.
    QTest::newRow("an arrow, a weight and a format at an option's start")
            << question("7", "Q", "B", "a->b", "%50%c", "[html]<d>", "[plain]e") << all;
    QTest::newRow("a text GIFT would read as a format")
            << question("8", "[html]<p>x</p>", "A", "[markdown]*a*", "b", "c", "d") << all;
    QTest::newRow("HTML references in a text needing [html]")
            << question("9", " &#32; &amp; <br> ", "A", "x", "y", "z", "w") << all;
    QTest::newRow("texts of other formats' marks")
            << question("10", "$CATEGORY: x", "A", "// not a comment", "ANSWER: B", "A. c", "_____") << all;
    // With four options these stay ordinary texts. In GIFT a lone T or TRUE in braces is a
    // true/false answer and a leading # starts a numerical one.
    QTest::newRow("GIFT's kinds as options")
            << question("11", "Q", "A", "T", "TRUE", "#1822", "F") << all;
    // U+20000 takes two UTF-16 units, and U+3000 counts as white space to Qt, so a stray trimmed()
    // on the way would eat it from the ends.
    QTest::newRow("Chinese and beyond the BMP")
            << question("12", "中文？\u3000", "D", "\u3000全角空格\u3000", QString::fromUcs4(U"\U00020000"), "｛｝",
                        "～＝＃")
            << all;
    QTest::newRow("negative identifier") << question("-12", "Q", "A", "a", "b", "c", "d") << all;
    QTest::newRow("100,000 characters")
            << question("13", longText, "A", longText, "b", "c", "d") << all;
    // Aiken is absent because it leaves out a question without text; issues_data has the matching
    // row.
    QTest::newRow("empty text") << question("14", "", "A", "a", "b", "c", "d") << xmlGift;
    // First in a text file, U+FEFF reads as the byte-order mark.
    QTest::newRow("starting with U+FEFF, no identifier")
            << question("", "\ufeffQ", "A", "\ufeffa", "b", "c", "d") << QStringList{"Aiken"};
    // The kinds (tk::answerKey): Aiken has one right answer only.
    QTest::newRow("多选") << question("20", "Q", "AC", "a", "b", "c", "d") << xmlGift;
    QTest::newRow("多选 of all four") << question("21", "Q", "ABCD", "a", "b", "c", "d") << xmlGift;
    // Option A is wrong yet its own text starts with "%50%", so GIFT must keep the weight it
    // writes apart from the one that is part of the text.
    QTest::newRow("多选 of three, options starting with a weight")
            << question("22", "Q", "BCD", "%50%a", "[plain]b", "~c", "=d") << xmlGift;
    QTest::newRow("多选 of two options") << question("23", "Q", "AB", "a", "b", "", "") << xmlGift;
    QTest::newRow("判断, 对 right") << question("24", "Q", "A", "对", "错", "", "") << all;
    QTest::newRow("判断, 错 right") << question("25", "Q", "B", "对", "错", "", "") << all;
    QTest::newRow("two options") << question("26", "Q", "B", "甲", "乙", "", "") << all;
    // Moodle's true/false question has no texts: they come back as 对 and 错.
    QTest::newRow("判断 of 正确 and 错误") << question("27", "Q", "B", "正确", "错误", "", "")
                                           << QStringList{"Aiken"};
    // The answers come back with 对 first, so this order of options survives only in Aiken, which
    // writes the texts themselves.
    QTest::newRow("判断, 错 first") << question("28", "Q", "A", "错", "对", "", "") << QStringList{"Aiken"};
}

// Exports the question alone in each format and reads the bytes back. Either the export has no
// issue and each field matches, or it has at least one specific issue; a silent difference fails
// in both branches.
void TestQuestionExport::roundTrip()
{
    QFETCH(Question, q);
    QFETCH(QStringList, exact);
    for (const ExportFormat format : allFormats) {
        const files::ExportResult out = files::exportQuestions(format, {q});
        const files::ReadOutcome back = readBack(format, out.bytes);
        if (exact.contains(name(format))) {
            QVERIFY2(out.issues.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(name(format), whys(out.issues).join("; "))));
            QCOMPARE(out.written, 1);
            QCOMPARE(tktest::leftOutTexts(back), QStringList());
            QCOMPARE(back.questions.size(), 1);
            const files::ReadQuestion &r = back.questions.first();
            // Aiken has no place for an identifier. The loss is a note on the whole file, checked
            // in identifiersRepeated, and not an issue of the question, so the list of issues can
            // be empty here all the same.
            QCOMPARE(r.identifier, format == ExportFormat::Aiken ? QString() : q.id);
            QCOMPARE(r.text, q.text);
            QCOMPARE(r.answer, q.answer);
            // All four slots are compared, also for a question of two options, whose C and D must
            // come back empty.
            for (std::size_t i = 0; i < 4; ++i)
                QCOMPARE(r.options[i], q.options[i]);
        } else {
            // Not carried: listed, and for a good reason, not the net's.
            QVERIFY2(!out.issues.isEmpty(), name(format));
            QVERIFY2(!whys(out.issues).contains(texts::notReadBackAsWritten()),
                     qPrintable(QStringLiteral("%1: %2").arg(name(format), whys(out.issues).join("; "))));
        }
    }
}

// The "why" column is the full list of expected reasons in order. "leftOut" tells whether the
// question is missing from the file or written with a change.
void TestQuestionExport::issues_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<Question>("q");
    QTest::addColumn<QStringList>("why");
    QTest::addColumn<bool>("leftOut");
    const Question base = question("1", "Q", "A", "a", "b", "c", "d");
    // Copies the base question and applies one change to the copy, so rows don't affect each other
    // and each differs from a question without issues only in what its lambda sets.
    const auto with = [&](auto change) {
        Question q = base;
        change(q);
        return q;
    };
    for (const ExportFormat f : allFormats) {
        const QString n = QString::fromLatin1(name(f));
        // Both kinds of break, one in the text and one in option B, give a single reason. Aiken
        // adds a second one; for the other formats the empty string only fills its place and is
        // removed in issues().
        QTest::newRow(qPrintable(n + ": lone LF and CR"))
                << f << with([](Question &q) { q.text = "a\nb"; q.options[1] = "c\rd"; })
                << QStringList{texts::lineBreaksAsCrLf(),
                               f == ExportFormat::Aiken ? texts::aikenLineBreaks() : QString()}
                << false;
        // A is the right answer and empty, and the question is still written: an empty option is
        // listed but does not keep the question out.
        QTest::newRow(qPrintable(n + ": empty options"))
                << f << with([](Question &q) { q.options[0] = ""; q.options[3] = ""; })
                << QStringList{texts::emptyOption('A'), texts::emptyOption('D')} << false;
        QTest::newRow(qPrintable(n + ": letter not A-D"))
                << f << with([](Question &q) { q.answer = "AA"; }) << QStringList{texts::letterNotAD("AA")} << true;
        // Only the options a question shows count as empty.
        QTest::newRow(qPrintable(n + ": two options, C and D not shown"))
                << f << with([](Question &q) { q.options = {"甲", "乙", "", ""}; }) << QStringList() << false;
        // Blanks in C and D do not make them shown options. They are dropped with one reason for
        // both, where two empty options that count would give one each.
        QTest::newRow(qPrintable(n + ": two options, C and D of blanks"))
                << f << with([](Question &q) { q.options = {"甲", "乙", " ", "\t"}; })
                << QStringList{texts::blankOptionsDropped()} << false;
        // The right letter C makes the question one of four options, so the same empty C and D
        // that passed without a word two rows up are now listed.
        QTest::newRow(qPrintable(n + ": C right, C and D empty"))
                << f << with([](Question &q) { q.answer = "C"; q.options = {"甲", "乙", "", ""}; })
                << QStringList{texts::emptyOption('C'), texts::emptyOption('D')} << false;
        // In Aiken the several right letters already keep the question out, so its empty option C
        // is not reported as well.
        QTest::newRow(qPrintable(n + ": 多选 with an empty option"))
                << f << with([](Question &q) { q.answer = "BD"; q.options[2] = ""; })
                << (f == ExportFormat::Aiken ? QStringList{texts::aikenSeveralRight()}
                                             : QStringList{texts::emptyOption('C')})
                << (f == ExportFormat::Aiken);
    }
    for (const ExportFormat f : {ExportFormat::MoodleXml, ExportFormat::Gift}) {
        const QString n = QString::fromLatin1(name(f));
        // The texts are replaced by Moodle's own true and false. The argument is the right
        // answer's truth value: A is 正确, so true.
        QTest::newRow(qPrintable(n + ": 判断 of 正确 and 错误"))
                << f << with([](Question &q) { q.answer = "A"; q.options = {"正确", "错误", "", ""}; })
                << QStringList{texts::trueFalseAs(true)} << false;
        // The letter "a" selects the first option, ×, so the right answer is false. The letter's
        // normalisation is reported before the change of texts.
        QTest::newRow(qPrintable(n + ": 判断 of √ and ×, × first"))
                << f << with([](Question &q) { q.answer = "a"; q.options = {"×", "√", "", ""}; })
                << QStringList{texts::letterAs("a", "A"), texts::trueFalseAs(false)} << false;
    }
    const ExportFormat xml = ExportFormat::MoodleXml, gift = ExportFormat::Gift, aiken = ExportFormat::Aiken;
    // Three bad characters in two fields give one reason. The lone surrogate is appended as a
    // QChar because it is not a character a string literal can properly hold.
    QTest::newRow("XML: control characters, lone surrogate, U+FFFF")
            << xml << with([](Question &q) { q.text = QString("a\u0001b") + QChar(0xD800); q.options[2] = "\uffff"; })
            << QStringList{texts::invalidXmlCharacters()} << false;
    // The NUL is added as a QChar: a QString built from a char pointer would stop at it and the
    // row would test just "x".
    QTest::newRow("GIFT: NUL") << gift << with([](Question &q) { q.options[1] = QString("x") + QChar(0) + "y"; })
                               << QStringList{texts::nulCharacters()} << false;
    QTest::newRow("Aiken: NUL") << aiken << with([](Question &q) { q.text = QString(QChar(0)) + "y"; })
                                << QStringList{texts::nulCharacters()} << false;
    for (const ExportFormat f : {xml, gift}) {
        const QString n = QString::fromLatin1(name(f));
        // None of these is an integer in its plain form: leading zeros, letters, a fraction,
        // nothing at all, and twenty nines, which exceed even an unsigned 64-bit number (about
        // 1.8e19). The question is written under another number. Aiken is not in this loop since
        // it writes no identifiers.
        for (const char *id : {"", "007", "abc", "1.5", "99999999999999999999"}) {
            QTest::newRow(qPrintable(n + ": identifier '" + id + "'"))
                    << f << with([&](Question &q) { q.id = id; })
                    << QStringList{texts::identifierRenumbered(id)} << false;
        }
        // Blanks around an integer are merely trimmed, so the number itself is kept: both give 5,
        // with another reason than the renumbered ones.
        for (const char *id : {" 5", "5\t"}) {
            QTest::newRow(qPrintable(n + ": identifier '" + id + "'"))
                    << f << with([&](Question &q) { q.id = id; })
                    << QStringList{texts::identifierAs(id, "5")} << false;
        }
    }
    QTest::newRow("Aiken: line breaks") << aiken << with([](Question &q) { q.text = "a\r\nb"; q.options[0] = "c\r\n"; })
                                        << QStringList{texts::aikenLineBreaks()} << false;
    QTest::newRow("Aiken: empty text") << aiken << with([](Question &q) { q.text = ""; })
                                       << QStringList{texts::aikenEmptyText()} << true;
    QTest::newRow("Aiken: blank text") << aiken << with([](Question &q) { q.text = " \t"; })
                                       << QStringList{texts::aikenEmptyText()} << true;
    // Two reasons in this order: the break is dealt with first, and what remains counts as empty,
    // which leaves the question out.
    QTest::newRow("Aiken: a line break only") << aiken << with([](Question &q) { q.text = "\r\n"; })
                                              << QStringList{texts::aikenLineBreaks(), texts::aikenEmptyText()} << true;
    QTest::newRow("Aiken: text reads as an option") << aiken << with([](Question &q) { q.text = "B) x"; })
                                                    << QStringList{texts::aikenTextReadAsMarker()} << true;
    // Leading blanks do not keep a line from reading as a marker, so the check must look past
    // them.
    QTest::newRow("Aiken: text reads as the answer line")
            << aiken << with([](Question &q) { q.text = "  ANSWER: C"; })
            << QStringList{texts::aikenTextReadAsMarker()} << true;
    // The text's first line is empty and its second looks like option A. The marker is still
    // found, so testing only the start of the stored text would not be enough.
    QTest::newRow("Aiken: text on two lines reads as an option")
            << aiken << with([](Question &q) { q.text = "\r\nA. x"; })
            << QStringList{texts::aikenLineBreaks(), texts::aikenTextReadAsMarker()} << true;
}

// Compares the reasons exactly, then reads the file back to see that the count reported as written
// is what a reader finds.
void TestQuestionExport::issues()
{
    QFETCH(ExportFormat, format);
    QFETCH(Question, q);
    QFETCH(QStringList, why);
    QFETCH(bool, leftOut);
    // Drops the placeholders that rows shared by several formats use for "no reason here".
    why.removeAll(QString());
    const files::ExportResult out = files::exportQuestions(format, {q});
    QCOMPARE(whys(out.issues), why);
    for (const files::ExportIssue &issue : out.issues) {
        // The index is the position in the exported list, here the only one. The identifier is the
        // stored one, even where the file gets a different number.
        QCOMPARE(issue.index, 0);
        QCOMPARE(issue.identifier, q.id);
    }
    // Where several reasons apply, the last one tells whether the question was left out. The guard
    // is needed because last() must not be called on an empty list.
    if (!out.issues.isEmpty())
        QCOMPARE(out.issues.last().leftOut, leftOut);
    QCOMPARE(out.written, leftOut ? 0 : 1);
    // What is written is read back whole: a question left out leaves no gap.
    const files::ReadOutcome back = readBack(format, out.bytes);
    QCOMPARE(back.questions.size(), out.written);
    // Questions and leftOut are checked apart, so a fragment of an unwritten question that the
    // reader stumbles over fails here.
    QCOMPARE(back.leftOut.size(), 0);
}

// Pairs a stored answer with the letters the file must mean. Case, blanks, order and the
// separators comma and 、 are normalised; a repeated letter, a trailing comma or any full-width
// form makes the whole answer unusable.
void TestQuestionExport::correctLetters_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("exported"); // empty: not exported
    QTest::newRow("A") << "A" << "A";
    QTest::newRow("lower case") << "b" << "B";
    QTest::newRow("blanks around") << " C " << "C";
    QTest::newRow("tab and line break") << "\td\r\n" << "D";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << " " << "";
    QTest::newRow("E") << "E" << "";
    QTest::newRow("digit") << "1" << "";
    QTest::newRow("full-width A") << "Ａ" << "";
    // 多选, as the rule reads it; Aiken has one right answer only.
    QTest::newRow("several letters") << "AC" << "AC";
    QTest::newRow("several in another order and case") << "d b" << "BD";
    QTest::newRow("a blank inside") << "A B" << "AB";
    QTest::newRow("commas and 、") << "C、A, B" << "ABC";
    QTest::newRow("a letter twice") << "AA" << "";
    QTest::newRow("a comma at the end") << "A,C," << "";
    QTest::newRow("a full-width comma") << "A，C" << "";
}

void TestQuestionExport::correctLetters()
{
    QFETCH(QString, letter);
    QFETCH(QString, exported);
    // The one rule's reading of the stored letter decides (tk::rightLetters):
    // its right letters, or no right option at all.
    const Question q = question("1", "Q", letter, "a", "b", "c", "d");
    for (const ExportFormat format : allFormats) {
        const files::ExportResult out = files::exportQuestions(format, {q});
        const files::ReadOutcome back = readBack(format, out.bytes);
        // Two ways to be left out: no usable letter, in any format, or several letters in Aiken.
        // "d b" is thus exported as BD in XML and GIFT but refused in Aiken, with no remark on its
        // spelling.
        if (exported.isEmpty() || (exported.size() > 1 && format == ExportFormat::Aiken)) {
            QCOMPARE(whys(out.issues), QStringList{exported.isEmpty() ? texts::letterNotAD(letter)
                                                                      : texts::aikenSeveralRight()});
            QVERIFY(out.issues.first().leftOut);
            QCOMPARE(back.questions.size(), 0);
        } else {
            // A spelling that had to be normalised is reported with both forms: " C " goes out as
            // C with one reason, "A" with none.
            QCOMPARE(whys(out.issues), letter == exported ? QStringList()
                                                          : QStringList{texts::letterAs(letter, exported)});
            QCOMPARE(back.questions.size(), 1);
            QCOMPARE(back.questions.first().answer, exported);
        }
    }
}

// The kinds go out as the formats' own: Moodle's true/false question and
// its multichoice of several answers, GIFT's {T} and weights.
void TestQuestionExport::kindsInTheFormatsTerms_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<Question>("q");
    QTest::addColumn<QStringList>("written"); // each in the file, in order
    const ExportFormat xml = ExportFormat::MoodleXml, gift = ExportFormat::Gift, aiken = ExportFormat::Aiken;
    // These are the cases the rows below share. All have texts and letters that need no change, as
    // kindsInTheFormatsTerms also requires an empty list of issues.
    const Question single = question("1", "Q", "B", "a", "b", "c", "d");
    const Question multiple = question("1", "Q", "AC", "a", "b", "c", "d");
    const Question thirds = question("1", "Q", "ABD", "a", "b", "c", "d");
    const Question trueRight = question("1", "Q", "A", "对", "错", "", "");
    const Question falseRight = question("1", "Q", "B", "对", "错", "", "");
    const Question two = question("1", "Q", "A", "甲", "乙", "", "");
    QTest::newRow("XML 单选") << xml << single
                              << QStringList{"<single>true</single>", "fraction=\"0\"", "fraction=\"100\""};
    // The right options share 100 equally, so A and C get 50 each, and a wrong one takes off the
    // full 100.
    QTest::newRow("XML 多选")
            << xml << multiple
            << QStringList{"type=\"multichoice\"", "<single>false</single>", "fraction=\"50\"", "fraction=\"-100\"",
                           "fraction=\"50\"", "fraction=\"-100\""};
    // Three right options get 100 / 3 with five decimals, and the wrong C sits between the second
    // and the third of them.
    QTest::newRow("XML 多选 of thirds")
            << xml << thirds
            << QStringList{"fraction=\"33.33333\"", "fraction=\"33.33333\"", "fraction=\"-100\"",
                           "fraction=\"33.33333\""};
    QTest::newRow("XML 判断, true right")
            << xml << trueRight
            << QStringList{"type=\"truefalse\"", "fraction=\"100\"", "<text>true</text>", "fraction=\"0\"",
                           "<text>false</text>"};
    // The answer "true" comes first whichever is right; only the fractions change places compared
    // with the row above.
    QTest::newRow("XML 判断, false right")
            << xml << falseRight
            << QStringList{"type=\"truefalse\"", "fraction=\"0\"", "<text>true</text>", "fraction=\"100\"",
                           "<text>false</text>"};
    QTest::newRow("XML two options") << xml << two
                                     << QStringList{"type=\"multichoice\"", "<text>甲</text>", "<text>乙</text>",
                                                    "</question>"};
    // The whole block is one string, so this also fixes the CR LF breaks and that nothing stands
    // between the options.
    QTest::newRow("GIFT 单选") << gift << single << QStringList{"{\r\n~a\r\n=b\r\n~c\r\n~d\r\n}"};
    QTest::newRow("GIFT 多选") << gift << multiple
                               << QStringList{"{\r\n~%50%a\r\n~%-100%b\r\n~%50%c\r\n~%-100%d\r\n}"};
    QTest::newRow("GIFT 判断, true right") << gift << trueRight << QStringList{"[plain]Q{T}\r\n"};
    QTest::newRow("GIFT 判断, false right") << gift << falseRight << QStringList{"[plain]Q{F}\r\n"};
    QTest::newRow("GIFT two options") << gift << two << QStringList{"{\r\n=甲\r\n~乙\r\n}"};
    QTest::newRow("Aiken 判断") << aiken << falseRight << QStringList{"Q\r\nA. 对\r\nB. 错\r\nANSWER: B\r\n"};
}

void TestQuestionExport::kindsInTheFormatsTerms()
{
    QFETCH(ExportFormat, format);
    QFETCH(Question, q);
    QFETCH(QStringList, written);
    const files::ExportResult out = files::exportQuestions(format, {q});
    QCOMPARE(whys(out.issues), QStringList());
    const QString file = QString::fromUtf8(out.bytes);
    // Each search starts behind the previous match, so a part listed twice must occur twice: the
    // second fraction="50" cannot be met by the first one again.
    qsizetype at = 0;
    for (const QString &part : std::as_const(written)) {
        at = file.indexOf(part, at);
        QVERIFY2(at >= 0, qPrintable(part + QStringLiteral(" in order in:\n") + file));
        at += part.size();
    }
    // Two options are two answers, not four with two empty.
    if (q.key().optionCount == 2 && format == ExportFormat::MoodleXml)
        QCOMPARE(file.count(QStringLiteral("<answer ")), 2);
}

// The same identifier on the first and third question: only Moodle XML reports it, on the later of
// the two, and still writes it unchanged.
void TestQuestionExport::identifiersRepeated()
{
    const QList<Question> qs{question("5", "Q1", "A", "a", "b", "c", "d"), question("6", "Q2", "A", "a", "b", "c", "d"),
                             question("5", "Q3", "B", "a", "b", "c", "d")};
    const files::ExportResult xml = files::exportQuestions(ExportFormat::MoodleXml, qs);
    // The fields are index, identifier, reason and leftOut. The extra parentheses keep the
    // preprocessor from splitting the macro's argument at the commas inside the braces.
    QCOMPARE(xml.issues, (QList<files::ExportIssue>{{2, "5", texts::identifierRepeated("5"), false}}));
    QCOMPARE(files::readMoodleXml(xml.bytes).questions.at(2).identifier, QStringLiteral("5"));
    // GIFT's titles need not be unique.
    QCOMPARE(files::exportQuestions(ExportFormat::Gift, qs).issues.size(), 0);
    // What Aiken loses for every question is said once for the file, so the list of issues stays
    // free for single questions.
    const files::ExportResult aiken = files::exportQuestions(ExportFormat::Aiken, qs);
    QCOMPARE(aiken.issues.size(), 0);
    QCOMPARE(aiken.fileNotes, QStringList{texts::aikenNoIdentifiers()});
}

// A line break in the category's name comes back as one blank in both formats. In GIFT the name
// stands on a $CATEGORY line and could not run over its end.
void TestQuestionExport::categoryWritten()
{
    const QList<Question> qs{question("1", "Q", "A", "a", "b", "c", "d")};
    for (const ExportFormat format : {ExportFormat::MoodleXml, ExportFormat::Gift}) {
        const files::ReadOutcome back = readBack(format, files::exportQuestions(format, qs, "计算机\n基础").bytes);
        QCOMPARE(back.questions.size(), 1);
        QCOMPARE(back.questions.first().place.part, QStringLiteral("计算机 基础"));
    }
}

// A subject of single answers only, as the bank has always held them,
// goes out byte for byte as it did before the kinds: the fixtures are this
// export's files as written by the commit before them (b83508c), from these
// questions.
void TestQuestionExport::singleAnswersAsBefore_data()
{
    QTest::addColumn<ExportFormat>("format");
    QTest::addColumn<QString>("file");
    QTest::newRow("Moodle XML") << ExportFormat::MoodleXml << "single-answers.xml";
    QTest::newRow("GIFT") << ExportFormat::Gift << "single-answers-gift.txt";
    QTest::newRow("Aiken") << ExportFormat::Aiken << "single-answers-aiken.txt";
}

void TestQuestionExport::singleAnswersAsBefore()
{
    QFETCH(ExportFormat, format);
    QFETCH(QString, file);
    // The fixtures depend on these questions, their order and the category name below, so a change
    // to any of them needs new files. The set includes answers to normalise, empty options, an
    // identifier to renumber and one question without a right answer. The one starting 对, 错 has
    // four options and so is not a true/false question.
    const QList<Question> qs{
            question("1", "集合$M\\cap N$表示什么?", "A", "交集", "并集", "补集", "差集"),
            question("2", "竖线|逗号,和\"引号\" <b>&amp;</b>", "B", "a|b", "c,d", "{=~#:}", "\\n\\"),
            question("3", "第一行\r\n第二行", "c", "  前后空格  ", "%50%", "[html]", "$CATEGORY:"),
            question("4", "三个选项", " D ", "甲", "乙", "丙", ""),
            question("5", "A 为空", "B", "", "乙", "丙", "丁"),
            question("007", "标识不是整数", "A", "T", "F", "TRUE", "FALSE"),
            question("8", "没有正确答案", "E", "a", "b", "c", "d"),
            question("9", "对还是错，四个选项都有", "A", "对", "错", "不知道", "都不是"),
    };
    // TK_SOURCE_DIR has to be a string literal supplied by the build, as it is joined to the path
    // at compile time.
    QFile before(QStringLiteral(TK_SOURCE_DIR "/tests/core/files/fixtures/") + file);
    // Opened without QIODevice::Text, which would turn CR LF into LF and spoil the comparison of
    // bytes.
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(files::exportQuestions(format, qs, QStringLiteral("单选学科")).bytes, before.readAll());
}

// Creates no application object, so tests added here must not rely on an event loop or on anything
// else that needs QCoreApplication.
QTEST_APPLESS_MAIN(TestQuestionExport)
#include "tst_questionexport.moc"
