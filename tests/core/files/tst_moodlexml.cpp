// Moodle XML read as Moodle's documentation describes it: its documented
// examples (tests/core/files/fixtures/moodlexml-documented.xml), each text
// format, identifiers, categories, the right set, and hostile files: entity
// expansion, external entities, broken and mis-encoded files, and a million
// questions read as a stream.

#include "files/formattexts.h"
#include "files/moodlexml.h"
#include "outcometext.h"
#include "testbank.h"

#include <QBuffer>
#include <QTest>

namespace files = tk::files;
namespace texts = tk::files::texts;
using tk::files::FormatKind;

namespace {

// A quiz of the given questions' XML.
QByteArray quiz(const QString &questions)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<quiz>\n") + questions
            + QStringLiteral("\n</quiz>\n"))
            .toUtf8();
}

// A multichoice question: its text element (format attribute and raw XML
// content) and answers given as "fraction:raw content" pairs.
QString choice(const QString &textFormat, const QString &text, const QStringList &answers,
               const QString &more = {})
{
    // The text goes in unescaped, so callers escape markup themselves, wrap it in CDATA, or pass
    // real elements on purpose. An empty textFormat leaves the format attribute out altogether.
    // Both values are filled in by one arg() call, so a "%1" inside the first is not taken for a
    // place to fill.
    QString q = QStringLiteral("<question type=\"multichoice\"><questiontext%1><text>%2</text>"
                               "</questiontext>")
                        .arg(textFormat.isEmpty() ? QString() : " format=\"" + textFormat + "\"", text);
    for (const QString &a : answers) {
        // The split is at the first colon, so an answer's own text may contain more of them, and
        // "0:" gives an empty answer. An entry must have a colon: without one indexOf() returns
        // -1, which first() does not accept.
        const qsizetype colon = a.indexOf(u':');
        q += QStringLiteral("<answer fraction=\"%1\" format=\"plain_text\"><text>%2</text></answer>")
                     .arg(a.first(colon), a.mid(colon + 1));
    }
    // The extra elements come after the answers. A test that passes <single> or <idnumber> here
    // therefore also requires the reader to judge the answers only once the whole question is
    // read.
    return q + more + QStringLiteral("</question>");
}

// A true/false question with its answers ("100:true", "0:false").
QString trueFalse(const QStringList &answers)
{
    // The question text is fixed at "Q" and an empty list gives a question with no answer elements
    // at all, which the "no answers" row needs.
    QString q = QStringLiteral("<question type=\"truefalse\"><questiontext><text>Q</text></questiontext>");
    for (const QString &a : answers) {
        const qsizetype colon = a.indexOf(u':');
        q += QStringLiteral("<answer fraction=\"%1\" format=\"moodle_auto_format\"><text>%2</text></answer>")
                     .arg(a.first(colon), a.mid(colon + 1));
    }
    return q + QStringLiteral("</question>");
}

// Has the same "kind: reason" shape that rightSet() puts together from a left-out entry's what and
// why, so the two can be compared as one string.
QString why(FormatKind kind, const QString &type, const QString &reason)
{
    return texts::kindName(kind, type) + QStringLiteral(": ") + reason;
}

// Makes a quiz of as many small questions as asked, as it is read, and
// counts what it has made.
class QuizSource : public QIODevice
{
public:
    // At least one question must be asked for, because the closing tag is added in the same step
    // that makes the last question.
    explicit QuizSource(qint64 questions) : m_left(questions)
    {
        m_pending = QByteArrayLiteral("<?xml version=\"1.0\"?>\n<quiz>\n");
        // Opened here so that the device can be handed to the reader as soon as it is constructed.
        open(QIODevice::ReadOnly);
    }
    // Being sequential, the device offers no seeking back and no real size, so a reader has to
    // take the bytes in the order they come.
    bool isSequential() const override { return true; }
    qint64 produced() const { return m_produced; }

protected:
    // Makes questions only until the request can be met, then hands out the front of m_pending.
    // What is held between calls stays around the size of one request plus one question, however
    // many questions were asked for. Once all is handed out, n is 0 and atEnd() becomes true.
    qint64 readData(char *data, qint64 max) override
    {
        while (m_pending.size() < max && m_left > 0) {
            m_pending += QByteArrayLiteral(
                    "<question type=\"multichoice\"><questiontext format=\"plain_text\"><text>q</text>"
                    "</questiontext><answer fraction=\"100\"><text>a</text></answer>"
                    "<answer fraction=\"0\"><text>b</text></answer></question>\n");
            // Reaching zero both adds the closing tag, exactly once and right behind the last
            // question, and ends the loop.
            if (--m_left == 0)
                m_pending += QByteArrayLiteral("</quiz>\n");
        }
        // m_pending may run past the request by part of a question, or fall short of it at the end
        // of the file; the smaller size keeps the copy inside both buffers.
        const qint64 n = std::min<qint64>(max, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(n));
        // The rest of a question cut by the request stays in front for the next call, so no byte
        // is lost or repeated.
        m_pending.remove(0, n);
        // Counts bytes handed out, not bytes made, so anything the reader or QIODevice fetched
        // ahead is included in the figure.
        m_produced += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    // All three parts are needed. QIODevice may already have taken bytes into its own buffer, and
    // leaving that out would report the end while some of the quiz was still unread.
    bool atEnd() const override
    {
        return m_left == 0 && m_pending.isEmpty() && QIODevice::bytesAvailable() == 0;
    }
    // While questions remain, 1 << 20 is added, so the figure stays above zero even when m_pending
    // is empty. It tells that more will come and is no exact count of what is left.
    qint64 bytesAvailable() const override
    {
        return m_pending.size() + (m_left > 0 ? (1 << 20) : 0) + QIODevice::bytesAvailable();
    }

private:
    qint64 m_left;
    QByteArray m_pending;
    qint64 m_produced = 0;
};

// Counts questions instead of keeping them, so that a long run does not fill memory through the
// test itself. It holds a reference to the source, which must outlive it.
class CountingSink : public files::ReadSink
{
public:
    explicit CountingSink(const QuizSource &source) : m_source(source) {}
    void question(files::ReadQuestion &&) override
    {
        // The old value of the counter is tested, so this holds for the first question only. It
        // records how much of the file had been handed out when that question arrived.
        if (questions++ == 0)
            producedAtFirst = m_source.produced();
    }
    void leftOut(files::LeftOut &&) override { ++leftOuts; }
    // Notes are kept as text rather than counted, so a failed comparison shows what the reader had
    // to say.
    void fileNote(const QString &note) override { notes.append(note); }

    qint64 questions = 0;
    qint64 leftOuts = 0;
    qint64 producedAtFirst = 0;
    QStringList notes;

private:
    const QuizSource &m_source;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name without the ending then runs once for each row, fetching the columns by
// name. Renaming one of a pair, or a column, has to be done on both sides.
class TestMoodleXml : public QObject
{
    Q_OBJECT

private slots:
    void documentedExamples();
    void textFormats_data();
    void textFormats();
    void rightSet_data();
    void rightSet();
    void identifiers_data();
    void identifiers();
    void notesOfAQuestion();
    void categories();
    void refusedFiles_data();
    void refusedFiles();
    void brokenFileKeepsWhatCameBefore();
    void encodings();
    void hostileTexts();
    void millionQuestionsStream();
};

// The expected line numbers are those of the fixture, so adding or removing a line there shifts
// every number below it. Its ten questions are split here: four are read and six are left out.
void TestMoodleXml::documentedExamples()
{
    const files::ReadOutcome out = files::readMoodleXml(
            tktest::readFile(TK_SOURCE_DIR "/tests/core/files/fixtures/moodlexml-documented.xml"));
    // Each question is flattened to its text, the right letters and four option places, parted by
    // "|", with ⏎ for a line break. Places without an option stay empty: three options end in one
    // bare "|" and two options in two.
    QCOMPARE(tktest::questionTexts(out),
             (QStringList{"|What is the answer to this question?|A|The correct answer|A distractor|Another distractor|",
                          "|Now I can include any HTML that I⏎wish. Without the CDATA, the HTML tags would break "
                          "the XML!!|A|The correct answer|A distractor||",
                          "|What is the answer to this question?|A|对|错||",
                          "|Look at this image:|A|The correct answer|A distractor||"}));
    QCOMPARE(out.questions.at(0).place.name, QStringLiteral("Name of question"));
    QCOMPARE(out.questions.at(0).place.part, QStringLiteral("XXXX"));
    QCOMPARE(out.questions.at(0).place.line, 11);
    QCOMPARE(out.questions.at(0).notes, QStringList{texts::feedbackDropped()});
    QCOMPARE(out.questions.at(1).notes, QStringList{texts::tagsRemoved({"<strong>", "<i>"})});
    QCOMPARE(out.questions.at(2).place.name, QStringLiteral("True/false"));
    QCOMPARE(out.questions.at(2).place.line, 53);
    QCOMPARE(out.questions.at(2).notes, QStringList{texts::feedbackDropped()});
    QCOMPARE(out.questions.at(3).notes, QStringList{texts::filesNotCarried({"moodle.png"})});
    // Builds one expected entry as "line kind: reason". The reason follows from the kind alone, so
    // the list below only has to give the line, the kind and the type's name.
    const auto left = [](int line, FormatKind kind, const char *type) {
        return QStringLiteral("%1 %2: %3").arg(line).arg(texts::kindName(kind, type),
                                                        texts::notAChoice(kind));
    };
    QCOMPARE(tktest::leftOutTexts(out), (QStringList{left(69, FormatKind::ShortAnswer, "shortanswer"),
                                                     left(85, FormatKind::Matching, "matching"),
                                                     left(106, FormatKind::Essay, "essay"),
                                                     left(117, FormatKind::Numerical, "numerical"),
                                                     left(129, FormatKind::Description, "description"),
                                                     left(137, FormatKind::Cloze, "cloze")}));
    // Entries keep the order of the file, so index 5 is the cloze question, the last of the six.
    QCOMPARE(out.leftOut.at(5).place.name, QStringLiteral("Embedded answers"));
    QCOMPARE(out.fileNotes, QStringList());
}

// The xml column is raw content of the text element, so it is decoded by the XML parser first and
// by the text format afterwards. The text column uses ⏎ for line breaks.
void TestMoodleXml::textFormats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("notes");
    const QStringList none;
    // Two decodings are at work: "&amp;amp;" becomes "&amp;" in the XML parser and "&" as HTML.
    // The end of one paragraph and the start of the next give a single line break.
    QTest::newRow("html, escaped markup")
            << "html" << "&lt;p&gt;a&lt;/p&gt;&lt;p&gt;b &amp;amp; c&lt;/p&gt;" << "a⏎b & c" << none;
    // Inside CDATA the XML parser decodes nothing, so "&lt;z&gt;" is decoded once, as HTML. It
    // must come out as the characters <z> and not be dropped as a tag.
    QTest::newRow("html in CDATA") << "html" << "<![CDATA[<p>x<br>y</p><p>&lt;z&gt;</p>]]>" << "x⏎y⏎<z>"
                                   << none;
    // Here the markup reaches the reader as XML elements rather than as characters. <p> turns into
    // line breaks and goes unmentioned, while <b> is lost and must be noted.
    QTest::newRow("html written as elements") << "html" << "<p>a</p><p><b>b</b></p>" << "a⏎b"
                                              << QStringList{texts::tagsRemoved({"<b>"})};
    // Line breaks in HTML source are only white space: each run folds to one space and those at
    // both ends go.
    QTest::newRow("html folds source white space")
            << "html" << "\n   a \n  b   " << "a b" << none;
    // Unlike HTML, the two spaces in "a  b" and the blank line stay. A <br> still makes a line
    // break, with the spaces on both sides of it kept.
    QTest::newRow("auto-format keeps line breaks, trims the ends")
            << "moodle_auto_format" << "\n  a  b\n\nc &lt;br&gt; d\n  " << "a  b⏎⏎c ⏎ d" << none;
    QTest::newRow("no format: auto-format") << "" << "a\nb" << "a⏎b" << none;
    QTest::newRow("an unknown format: auto-format") << "wiki" << "a\nb" << "a⏎b" << none;
    // Only the XML decoding applies, so "&amp;amp;" ends as "&amp;" and <b> stays as characters.
    // The spaces at both ends are kept too; "\r\n" and a lone "\r" each become one line break.
    QTest::newRow("plain text exactly, but line breaks")
            << "plain_text" << "  &lt;b&gt; &amp;amp; \r\n x\r y  " << "  <b> &amp; ⏎ x⏎ y  " << none;
    // The asterisks stay in the text, and the note tells the user so.
    QTest::newRow("markdown as written") << "markdown" << "*a*\n**b**" << "*a*⏎**b**"
                                         << QStringList{texts::markdownAsWritten()};
    QTest::newRow("Chinese") << "html" << "<![CDATA[<p>中国的首都是？</p>]]>" << "中国的首都是？" << none;
}

// The answers are the same in each row, so only the question's text and its notes can differ. The
// left-out list is compared first: if the question was refused, the failure then shows the reason.
void TestMoodleXml::textFormats()
{
    QFETCH(QString, format);
    QFETCH(QString, xml);
    QFETCH(QString, text);
    QFETCH(QStringList, notes);
    const files::ReadOutcome out = files::readMoodleXml(quiz(choice(format, xml, {"100:x", "0:y"})));
    QCOMPARE(tktest::leftOutTexts(out), QStringList());
    QCOMPARE(tktest::questionTexts(out), QStringList{"|" + text + "|A|x|y||"});
    QCOMPARE(out.questions.first().notes, notes);
}

// A row fills either question or leftOut. An empty question column is what tells rightSet() to
// expect a refusal, and the notes column is compared only for questions that are read.
void TestMoodleXml::rightSet_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("leftOut");
    QTest::addColumn<QStringList>("notes");
    const QString mc = QStringLiteral("multichoice");
    const QString tf = QStringLiteral("truefalse");
    const QString several = QStringLiteral("<single>false</single>");
    const QStringList none;
    // 单选
    QTest::newRow("the right one anywhere") << choice("", "Q", {"0:a", "0:b", "100:c"}) << "|Q|C|a|b|c|"
                                            << QString() << none;
    // Written out by hand because choice() gives every answer a fraction attribute.
    QTest::newRow("no fraction: wrong") << "<question type=\"multichoice\"><questiontext><text>Q</text>"
                                           "</questiontext><answer><text>a</text></answer>"
                                           "<answer fraction=\"100\"><text>b</text></answer></question>"
                                        << "|Q|B|a|b||" << QString() << none;
    // 99.99999 must count as the full mark, as exports round their fractions. The negative
    // fraction of the wrong answer cannot be carried over, hence the note.
    QTest::newRow("fraction of thirds, a penalty") << choice("", "Q", {"99.99999:a", "-33.33333:b"}) << "|Q|A|a|b||"
                                                   << QString() << QStringList{texts::penaltiesDropped()};
    // Without a <single> element the question is taken as having one right answer, so two full
    // marks contradict each other and it is refused.
    QTest::newRow("several right") << choice("", "Q", {"100:a", "100:b"}) << QString()
                                   << why(FormatKind::Choice, mc, texts::severalRight(2)) << none;
    // The two halves would add up to 100, but nothing says several may be picked, so 50 is a
    // partial mark here. The same weights are accepted below once <single> is false.
    QTest::newRow("partial") << choice("", "Q", {"50:a", "50:b", "0:c"}) << QString()
                             << why(FormatKind::Choice, mc, texts::partialMarks(50)) << none;
    QTest::newRow("none right") << choice("", "Q", {"0:a", "0:b"}) << QString()
                                << why(FormatKind::Choice, mc, texts::noRightChoice()) << none;
    QTest::newRow("five answers") << choice("", "Q", {"100:a", "0:b", "0:c", "0:d", "0:e"}) << QString()
                                  << why(FormatKind::Choice, mc, texts::tooManyChoices(5)) << none;
    QTest::newRow("one answer") << choice("", "Q", {"100:a"}) << QString()
                                << why(FormatKind::Choice, mc, texts::tooFewChoices(1)) << none;
    QTest::newRow("single true") << choice("", "Q", {"100:a", "0:b"}, "<single>true</single>")
                                 << "|Q|A|a|b||" << QString() << none;
    // Dropping the empty first answer would move "b" to A. The empty places have to stay for the
    // right letter to remain B.
    QTest::newRow("an empty answer keeps its place")
            << choice("", "Q", {"0:", "100:b", "0:"}) << "|Q|B||b||" << QString() << none;
    // 多选: several answers picked together, the right ones those of a weight.
    QTest::newRow("多选 of halves") << choice("", "Q", {"50:a", "0:b", "50:c", "0:d"}, several)
                                    << "|Q|AC|a|b|c|d" << QString() << none;
    // Three times 33.33333 is 99.99999, which must pass for the full mark. The -100 on "b" only
    // marks it as wrong, and here no note about penalties is expected.
    QTest::newRow("多选 of thirds, penalties")
            << choice("", "Q", {"33.33333:a", "-100:b", "33.33333:c", "33.33333:d"}, several) << "|Q|ACD|a|b|c|d"
            << QString() << none;
    // Also shows that "0" is understood as false in <single>.
    QTest::newRow("多选 of all four") << choice("", "Q", {"25:a", "25:b", "25:c", "25:d"}, "<single>0</single>")
                                      << "|Q|ABCD|a|b|c|d" << QString() << none;
    // Nothing wrong is left to pick, yet the question is still accepted.
    QTest::newRow("多选 of two options") << choice("", "Q", {"50:a", "50:b"}, several) << "|Q|AB|a|b||"
                                         << QString() << none;
    // 60 + 40 makes the full mark, so the question is read, but the difference in weight is lost
    // and noted, with the weights in the order of the answers.
    QTest::newRow("多选 of unequal weights") << choice("", "Q", {"0:a", "60:b", "40:c"}, several) << "|Q|BC|a|b|c|"
                                             << QString() << QStringList{texts::unequalRightWeights({60, 40})};
    // One right answer with the full mark makes it an ordinary single-choice question; the note
    // records that the file allowed several picks.
    QTest::newRow("several may be picked, one right: 单选")
            << choice("", "Q", {"100:a", "0:b"}, several) << "|Q|A|a|b||" << QString()
            << QStringList{texts::oneRightOfSeveral()};
    // The right weights must add up to the full mark: 50 + 25 is 75, so the question is refused
    // and the reason lists both weights.
    QTest::newRow("多选 short of the full mark") << choice("", "Q", {"50:a", "25:b", "0:c"}, several) << QString()
                                                 << why(FormatKind::Choice, mc, texts::rightWeightsNotFull({50, 25}))
                                                 << none;
    QTest::newRow("多选 beyond the full mark") << choice("", "Q", {"100:a", "50:b"}, several) << QString()
                                               << why(FormatKind::Choice, mc, texts::rightWeightsNotFull({100, 50}))
                                               << none;
    QTest::newRow("多选 of one part") << choice("", "Q", {"50:a", "0:b"}, several) << QString()
                                      << why(FormatKind::Choice, mc, texts::rightWeightsNotFull({50})) << none;
    // A negative weight does not count as right, nor does zero, so the reason is the missing right
    // choice and not a wrong sum.
    QTest::newRow("多选, none right") << choice("", "Q", {"0:a", "-50:b"}, several) << QString()
                                      << why(FormatKind::Choice, mc, texts::noRightChoice()) << none;
    // The weights are in order, 50 + 50 being 100, so the number of answers alone causes the
    // refusal.
    QTest::newRow("多选 of five answers") << choice("", "Q", {"50:a", "50:b", "0:c", "0:d", "0:e"}, several)
                                          << QString() << why(FormatKind::Choice, mc, texts::tooManyChoices(5))
                                          << none;
    // 判断: A 对, B 错.
    QTest::newRow("true right") << trueFalse({"100:true", "0:false"}) << "|Q|A|对|错||" << QString() << none;
    QTest::newRow("false right") << trueFalse({"0:true", "100:false"}) << "|Q|B|对|错||" << QString() << none;
    // The options are matched by their texts, not by position: 对 stays option A even though the
    // false answer comes first in the file.
    QTest::newRow("false first, true right") << trueFalse({"0:false", "100:true"}) << "|Q|A|对|错||" << QString()
                                             << none;
    QTest::newRow("either case") << trueFalse({"0:FALSE", "100:True"}) << "|Q|A|对|错||" << QString() << none;
    // With texts that are neither "true" nor "false", position decides. The second answer has the
    // full mark here, so the result is B, and the options still read 对 and 错.
    QTest::newRow("other texts: the first is true") << trueFalse({"0:是", "100:否"}) << "|Q|B|对|错||"
                                                    << QString() << none;
    QTest::newRow("neither right") << trueFalse({"0:true", "0:false"}) << QString()
                                   << why(FormatKind::TrueFalse, tf, texts::noRightChoice()) << none;
    // An empty question of this type is refused for the same reason as one whose answers are both
    // wrong.
    QTest::newRow("no answers") << trueFalse({}) << QString()
                                << why(FormatKind::TrueFalse, tf, texts::noRightChoice()) << none;
    QTest::newRow("both right") << trueFalse({"100:true", "100:false"}) << QString()
                                << why(FormatKind::TrueFalse, tf, texts::severalRight(2)) << none;
    // The type's own name goes into the expected text, so that a user can see what was left out.
    QTest::newRow("a type this program does not know")
            << "<question type=\"ddwtos\"><questiontext><text>Q</text></questiontext></question>" << QString()
            << why(FormatKind::Other, "ddwtos", texts::notAChoice(FormatKind::Other)) << none;
}

// A refused question must leave exactly one entry and no question. Place and line are not compared
// here, only the kind and the reason.
void TestMoodleXml::rightSet()
{
    QFETCH(QString, xml);
    QFETCH(QString, question);
    QFETCH(QString, leftOut);
    QFETCH(QStringList, notes);
    const files::ReadOutcome out = files::readMoodleXml(quiz(xml));
    if (question.isEmpty()) {
        QCOMPARE(out.questions.size(), 0);
        QCOMPARE(out.leftOut.size(), 1);
        QCOMPARE(out.leftOut.first().what + ": " + out.leftOut.first().why, leftOut);
    } else {
        QCOMPARE(tktest::leftOutTexts(out), QStringList());
        QCOMPARE(tktest::questionTexts(out), QStringList{question});
        QCOMPARE(out.questions.first().notes, notes);
    }
}

// An idnumber element decides whenever it is present, even when empty; the name is used only
// without one, and only if it is a number. An empty identifier column means that the file gives no
// usable number.
void TestMoodleXml::identifiers_data()
{
    QTest::addColumn<QString>("elements");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("name");
    QTest::newRow("idnumber") << "<name><text>Q 7</text></name><idnumber>12</idnumber>" << "12" << "Q 7";
    QTest::newRow("idnumber wins over a number name")
            << "<name><text>7</text></name><idnumber>12</idnumber>" << "12" << "7";
    // The presence of the element matters, not its content: falling back to the name would give 7
    // here.
    QTest::newRow("an empty idnumber: renumbered, even with a number name")
            << "<name><text>7</text></name><idnumber></idnumber>" << "" << "7";
    // The spaces around the number are trimmed both for the identifier and for the name.
    QTest::newRow("no idnumber: a number name") << "<name><text> 7 </text></name>" << "7" << "7";
    QTest::newRow("a text name") << "<name><text>Capital</text></name>" << "" << "Capital";
    // Leading zeros would not survive being stored as a number and written back, so "007" is not
    // taken as 7.
    QTest::newRow("not as the bank writes numbers")
            << "<name><text>x</text></name><idnumber>007</idnumber>" << "" << "x";
    // More than a signed 64-bit integer can hold. It must give no identifier rather than a wrapped
    // or cut-off one. There is no name either, so that column is empty too.
    QTest::newRow("too large for the bank")
            << "<idnumber>99999999999999999999</idnumber>" << "" << "";
    QTest::newRow("negative") << "<idnumber>-5</idnumber>" << "-5" << "";
}

void TestMoodleXml::identifiers()
{
    QFETCH(QString, elements);
    QFETCH(QString, identifier);
    QFETCH(QString, name);
    // The row's elements end up behind the answers, so the identifier and the name have to be
    // found wherever they stand in the question.
    const files::ReadOutcome out = files::readMoodleXml(quiz(choice("", "Q", {"100:a", "0:b"}, elements)));
    QCOMPARE(out.questions.size(), 1);
    QCOMPARE(out.questions.first().identifier, identifier);
    QCOMPARE(out.questions.first().place.name, name);
}

// Puts everything that earns a note into one question and fixes the order of the notes. Lost tags
// and files are gathered over the question and its answers into one note each, in the order met.
void TestMoodleXml::notesOfAQuestion()
{
    const files::ReadOutcome out = files::readMoodleXml(quiz(QStringLiteral(
            "<question type=\"multichoice\"><questiontext format=\"html\"><text><![CDATA[<p>看<img "
            "src=\"@@PLUGINFILE@@/a.png\"><span>图</span></p>]]></text><file name=\"b.svg\" path=\"/\" "
            "encoding=\"base64\">PHN2Zz48L3N2Zz4=</file></questiontext>"
            "<generalfeedback format=\"html\"><text>总体</text></generalfeedback>"
            "<shuffleanswers>false</shuffleanswers>"
            "<answer fraction=\"100\" format=\"html\"><text>&lt;b&gt;对&lt;/b&gt;</text>"
            "<feedback format=\"html\"><text>好</text></feedback></answer>"
            "<answer fraction=\"-50\" format=\"html\"><text>错<![CDATA[<img src=\"c.png\">]]></text></answer>"
            "<hint format=\"html\"><text>想想</text></hint></question>")));
    // The last answer mixes plain characters with a CDATA section holding only an image. The image
    // leaves nothing behind, so the option is just 错.
    QCOMPARE(tktest::questionTexts(out), QStringList{"|看图|A|对|错||"});
    QCOMPARE(out.questions.first().notes,
             (QStringList{texts::tagsRemoved({"<span>", "<b>"}), texts::filesNotCarried({"a.png", "b.svg", "c.png"}),
                          texts::feedbackDropped(), texts::generalFeedbackDropped(), texts::hintsDropped(),
                          texts::fixedOrder(), texts::penaltiesDropped()}));
}

// A category entry is not a question itself: it sets the part for all that follows until the next
// one. Leading "$course$/top/" or "$module$/top/" is cut from the path.
void TestMoodleXml::categories()
{
    const QString q = choice("", "Q", {"100:a", "0:b"});
    const auto category = [](const QString &path) {
        return QStringLiteral("<question type=\"category\"><category><text>%1</text></category>"
                              "<info format=\"html\"><text>说明</text></info></question>")
                .arg(path);
    };
    // A Moodle export starts with the path's levels, one category each.
    const files::ReadOutcome one = files::readMoodleXml(
            quiz(category("$course$/top") + category("$course$/top/数学") + q + q));
    // The first category, "$course$/top", has no questions of its own, so the file still counts as
    // having one category and needs no note.
    QCOMPARE(one.questions.at(1).place.part, QStringLiteral("数学"));
    QCOMPARE(one.fileNotes, QStringList());

    // One question stands before any category, and the true/false question has no answers, so it
    // is left out. Left-out questions must carry their category as well.
    const files::ReadOutcome several = files::readMoodleXml(
            quiz(q + category("$course$/top/数学") + q + category("$module$/top/数学/代数")
                 + "<question type=\"truefalse\"><questiontext><text>T</text></questiontext></question>"
                 + category("语文") + q));
    QCOMPARE(several.questions.at(0).place.part, QString());
    QCOMPARE(several.questions.at(1).place.part, QStringLiteral("数学"));
    QCOMPARE(several.leftOut.at(0).place.part, QStringLiteral("数学/代数"));
    QCOMPARE(several.questions.at(2).place.part, QStringLiteral("语文"));
    // 数学/代数 is listed although its only question was left out, and the question without a category
    // adds no entry.
    QCOMPARE(several.fileNotes, QStringList{texts::severalCategories({"数学", "数学/代数", "语文"})});
}

// Every file here must be refused as a whole. The first four carry a DOCTYPE and expect the same
// note, whatever stands inside it.
void TestMoodleXml::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("note");
    // The text refers to the entity "a", so expanding it would show up in a question's text.
    const QString question = choice("", "&a;", {"100:a", "0:b"});
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [\n<!ENTITY a \"lol\">\n";
    // Defines b to j, each as ten references to the letter before it. Expanded in full, j would be
    // 10^9 times "lol", three billion characters, from a file of well under a kilobyte or so of
    // definitions.
    for (int i = 1; i < 10; ++i) {
        laughs += QStringLiteral("<!ENTITY %1 \"").arg(QChar(u'a' + i)).toUtf8();
        for (int k = 0; k < 10; ++k)
            laughs += "&" + QByteArray(1, char('a' + i - 1)) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<quiz>" + choice("", "&j;", {"100:&j;", "0:b"}).toUtf8() + "</quiz>\n";
    QTest::newRow("billion laughs") << laughs << texts::doctypeRefused();
    QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY a SYSTEM \"file:///etc/passwd\">]>\n"
                          "<quiz>" + question.toUtf8() + "</quiz>")
            << texts::doctypeRefused();
    QTest::newRow("external DTD")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz SYSTEM \"http://example.org/quiz.dtd\">\n"
                          "<quiz>" + question.toUtf8() + "</quiz>")
            << texts::doctypeRefused();
    // A parameter entity takes effect inside the DOCTYPE itself, so this case needs no reference
    // in the body and the quiz can be empty.
    QTest::newRow("parameter entity")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE quiz [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>"
                          "<quiz/>")
            << texts::doctypeRefused();
    // Well-formed XML with another root element; the note names the root that was found.
    QTest::newRow("not a quiz") << QByteArray("<?xml version=\"1.0\"?><questions><question/></questions>")
                                << texts::notMoodleXml("questions");
}

// One note and two empty lists: a refused file must not leave a part of its questions behind.
void TestMoodleXml::refusedFiles()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, note);
    const files::ReadOutcome out = files::readMoodleXml(xml);
    QCOMPARE(out.fileNotes, QStringList{note});
    QCOMPARE(out.questions.size(), 0);
    QCOMPARE(out.leftOut.size(), 0);
}

void TestMoodleXml::brokenFileKeepsWhatCameBefore()
{
    const QString q = choice("", "Q", {"100:a", "0:b"});
    // Cut in the middle of the third question, as a download cut short.
    QByteArray xml = quiz(q + "\n" + q + "\n" + q);
    // The last "<answer" is the second answer of the third question, so the first two questions
    // stay whole and the third ends halfway.
    xml.truncate(xml.lastIndexOf("<answer"));
    files::ReadOutcome out = files::readMoodleXml(xml);
    QCOMPARE(out.questions.size(), 2);
    QCOMPARE(out.fileNotes.size(), 1);
    QVERIFY2(out.fileNotes.first().startsWith(QStringLiteral("第 5 行 XML 有错")),
             qPrintable(out.fileNotes.first()));

    // An entity XML does not know (HTML's &nbsp; outside CDATA).
    out = files::readMoodleXml(quiz(q + "\n" + choice("html", "a&nbsp;b", {"100:a", "0:b"})));
    QCOMPARE(out.questions.size(), 1);
    QCOMPARE(out.fileNotes.size(), 1);
    QVERIFY2(out.fileNotes.first().startsWith(QStringLiteral("第 4 行 XML 有错")),
             qPrintable(out.fileNotes.first()));
}

void TestMoodleXml::encodings()
{
    const QString q = choice("", "中文", {"100:是", "0:否"});
    const QStringList expected{"|中文|A|是|否||"};
    // UTF-8, with or without a byte-order mark.
    QCOMPARE(tktest::questionTexts(files::readMoodleXml(quiz(q))), expected);
    // The mark stands in front of the XML declaration and must not end up as text or as an error.
    QCOMPARE(tktest::questionTexts(files::readMoodleXml("\xEF\xBB\xBF" + quiz(q))), expected);
    // UTF-16 with its byte-order mark.
    const QString whole = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><quiz>") + q
                          + QStringLiteral("</quiz>");
    QByteArray utf16("\xFF\xFE");
    // Writes each 16-bit unit low byte first, matching the mark FF FE above.
    for (const QChar c : whole)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    QCOMPARE(tktest::questionTexts(files::readMoodleXml(utf16)), expected);
    // GB18030 as its declaration says.
    const QByteArray gbDeclared = "<?xml version=\"1.0\" encoding=\"GB18030\"?><quiz>"
                                  "<question type=\"multichoice\"><questiontext><text>"
                                  + QByteArray::fromHex("d6d0cec4")
                                  + "</text></questiontext><answer fraction=\"100\"><text>a</text></answer>"
                                    "<answer><text>b</text></answer></question></quiz>";
    QCOMPARE(tktest::questionTexts(files::readMoodleXml(gbDeclared)), QStringList{"|中文|A|a|b||"});
    // Its other names, read by the project's own conversion everywhere (a
    // Qt without ICU, as on Windows, knows none of them).
    for (const char *name : {"GBK", "gb2312", "cp936"}) {
        // Only the name in the declaration changes and the bytes of the text stay the same, so
        // each name has to lead to the same characters.
        QByteArray other = gbDeclared;
        other.replace("GB18030", name);
        QCOMPARE(tktest::questionTexts(files::readMoodleXml(other)), QStringList{"|中文|A|a|b||"});
    }
    // Not UTF-8 and no other encoding declared: the legacy one, said so.
    QByteArray gbUndeclared = gbDeclared;
    // Without a declared encoding XML means UTF-8, which these bytes are not. The reader then
    // falls back and must say so in a note, as the choice is its own and not the file's.
    gbUndeclared.replace(" encoding=\"GB18030\"", "");
    files::ReadOutcome out = files::readMoodleXml(gbUndeclared);
    QCOMPARE(tktest::questionTexts(out), QStringList{"|中文|A|a|b||"});
    QCOMPARE(out.fileNotes, QStringList{texts::readAsLegacy()});
    // Latin-1 as its declaration says (the parser's own); an encoding
    // nothing here knows: a note, no guess.
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><quiz>"
                              "<question type=\"multichoice\"><questiontext><text>caf\xE9</text></questiontext>"
                              "<answer fraction=\"100\"><text>a</text></answer><answer><text>b</text></answer>"
                              "</question></quiz>";
    QCOMPARE(tktest::questionTexts(files::readMoodleXml(latin1)), QStringList{"|caf\u00e9|A|a|b||"});
    QByteArray unknown = latin1;
    // The same bytes as before under an unknown name. They must not be read as Latin-1 or as the
    // legacy encoding, so no question comes out.
    unknown.replace("ISO-8859-1", "x-no-such-encoding");
    out = files::readMoodleXml(unknown);
    QCOMPARE(out.questions.size(), 0);
    QCOMPARE(out.fileNotes.size(), 1);
    QVERIFY2(out.fileNotes.first().startsWith(QStringLiteral("第 1 行 XML 有错")), qPrintable(out.fileNotes.first()));
    // Broken UTF-16: the parser's error, no crash.
    out = files::readMoodleXml(QByteArray("\xFF\xFE<\x00q\x00\x00\xD8", 8));
    // The length 8 is given because the data contains zero bytes, at which a plain C string would
    // end. The last unit is D800, the first half of a surrogate pair with no second half.
    QCOMPARE(out.questions.size(), 0);
    QCOMPARE(out.fileNotes.size(), 1);
}

void TestMoodleXml::hostileTexts()
{
    // Large enough that a reader calling itself once per nesting level would risk running out of
    // stack.
    const int n = 100000;
    const QString longText = QString(u'长').repeated(n);
    files::ReadOutcome out = files::readMoodleXml(quiz(choice("plain_text", longText, {"100:" + longText, "0:b"})));
    QCOMPARE(out.questions.size(), 1);
    // The text has to arrive whole, with nothing cut off or shortened.
    QCOMPARE(out.questions.first().text, longText);

    // Deeply nested markup inside a text, as elements and in CDATA.
    out = files::readMoodleXml(quiz(choice("html", QString("<div>").repeated(n) + "x" + QString("</div>").repeated(n),
                                           {"100:a", "0:b"})
                                    + choice("html", "<![CDATA[" + QString("<span>").repeated(n) + "y]]>",
                                             {"100:a", "0:b"})));
    // The <div> elements pass through the XML parser as real nesting. The <span> tags are only
    // characters to it, so leaving them unclosed is no XML error, and "y" must still be found.
    QCOMPARE(tktest::questionTexts(out), (QStringList{"|x|A|a|b||", "|y|A|a|b||"}));

    // Deeply nested elements of the question itself.
    out = files::readMoodleXml(quiz("<question type=\"multichoice\">" + QString("<x>").repeated(n)
                                    + QString("</x>").repeated(n) + "</question>"));
    // The file is well-formed and the unknown elements are passed over, but no text or answers
    // remain. The question is therefore left out on its own instead of the file being called
    // broken.
    QCOMPARE(out.questions.size(), 0);
    QCOMPARE(out.leftOut.size(), 1);
}

void TestMoodleXml::millionQuestionsStream()
{
    const qint64 n = 1000000;
    QuizSource source(n);
    CountingSink sink(source);
    // This overload returns nothing to look at: each result goes to the sink while the source is
    // still being read, which is what makes the check below possible.
    files::readMoodleXml(source, sink);
    // With all questions alike and valid, any loss or doubling where one read ends and the next
    // begins would change this count or add a left-out entry or a note.
    QCOMPARE(sink.questions, n);
    QCOMPARE(sink.leftOuts, 0);
    QCOMPARE(sink.notes, QStringList());
    // The first question went to the sink before a thousandth of the file
    // was made: read as a stream, never held whole.
    QVERIFY2(sink.producedAtFirst < source.produced() / 1000,
             qPrintable(QStringLiteral("%1 of %2").arg(sink.producedAtFirst).arg(source.produced())));
}

// Runs the tests without creating an application object, so nothing in this class may rely on one
// or on an event loop.
QTEST_APPLESS_MAIN(TestMoodleXml)
#include "tst_moodlexml.moc"
