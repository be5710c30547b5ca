/*
 * Turns the lines of a question paper into questions with their options and answers, and accounts
 * for the lines that became none. PaperLines keeps the lines in one buffer; Reader takes them in
 * order, has paperrules classify them, and groups them into at most one open block and one pending
 * text, deciding what a block is when it closes. When the lines are used up, numbering, the answer
 * key and the checks follow in that order, each building on the one before. readPaperFile() and
 * readPaperText() supply the lines, looksLikePaper() is a quick test on raw text, and
 * paperOutcome() turns a finished Paper and the teacher's choice into what the import takes.
 */
#include "files/paperreader.h"

#include "errors.h"
#include "files/exchange.h"
#include "files/paperrules.h"
#include "files/formattexts.h"
#include "files/texts.h"
#include "questionkind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtAlgorithms>

#include <algorithm>
#include <optional>
#include <utility>

namespace tk::files {

namespace rules = paperrules;
using rules::LineKind;
using rules::LineReading;
using rules::Span;

// ------------------------------------------------------------------ lines

PaperLines PaperLines::fromText(QString text)
{
    PaperLines lines;
    lines.m_text = std::move(text);
    const QChar *const begin = lines.m_text.constData();
    const qsizetype size = lines.m_text.size();
    qsizetype start = 0;
    const auto add = [&](qsizetype end) {
        // A line that would pass either limit is left out whole, not shortened. m_cutAtLine is the
        // number, from 1, of the first line not kept: with 3 lines kept it is 4. Its 0 means
        // nothing was cut.
        if (end > maxChars || lines.count() == maxLines) {
            lines.m_cutAtLine = lines.count() + 1;
            return false;
        }
        // A line is stored as an offset and a size, not as a view, so it stays right when m_text
        // is moved or grows. The -1 says it has no label or objects.
        lines.m_lines.append(Line{ start, end - start, -1 });
        return true;
    };
    for (qsizetype i = 0; i < size; ++i) {
        if (begin[i] != u'\r' && begin[i] != u'\n')
            continue;
        if (!add(i))
            break;
        // CR LF is one break, and a CR or LF alone is one too: "a\r\nb\rc" gives three lines.
        if (begin[i] == u'\r' && i + 1 < size && begin[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // The last line may lack a break. A text that ends in a break gets no extra empty line: "a\n"
    // is one line, and an empty text has none.
    if (lines.m_cutAtLine == 0 && start < size)
        add(size);
    if (lines.m_cutAtLine > 0) {
        // Only the lines kept stay in memory.
        lines.m_text.truncate(lines.m_lines.isEmpty() ? 0 : lines.m_lines.last().start + lines.m_lines.last().size);
        // truncate() alone keeps the buffer's capacity; squeeze() gives it back.
        lines.m_text.squeeze();
    }
    return lines;
}

bool PaperLines::append(QStringView text)
{
    // Once one line has been refused the later ones are too, even if they would fit, so the kept
    // lines have no gap.
    if (m_cutAtLine > 0)
        return false;
    if (m_text.size() + text.size() > maxChars || count() == maxLines) {
        m_cutAtLine = count() + 1;
        return false;
    }
    // The offset is the text's size before the new piece is added, so this must come before the
    // next statement. No line break is stored between lines.
    m_lines.append(Line{ m_text.size(), text.size(), -1 });
    m_text += text;
    return true;
}

// Labels and object counts sit in a list of their own, made when first needed, so an ordinary line
// costs one index. There must be a last line, which both callers check. The reference holds until
// another Extra is added.
PaperLines::Extra &PaperLines::extraOfLast()
{
    Line &line = m_lines.last();
    if (line.extra < 0) {
        line.extra = int(m_extras.size());
        m_extras.append(Extra{});
    }
    return m_extras[line.extra];
}

void PaperLines::setLabel(const PaperLabel &label)
{
    // The label goes to the line appended last, so it has to be set before the next append(); with
    // no lines it is ignored.
    if (!m_lines.isEmpty())
        extraOfLast().label = label;
}

void PaperLines::addObjects(int images, int formulas)
{
    if (m_lines.isEmpty() || (images == 0 && formulas == 0))
        return;
    Extra &extra = extraOfLast();
    extra.images += images;
    extra.formulas += formulas;
}

QStringView PaperLines::text(int index) const
{
    const Line &line = m_lines.at(index);
    // The view points into m_text and is good as long as the lines are not changed.
    return QStringView(m_text).sliced(line.start, line.size);
}

const PaperLabel &PaperLines::label(int index) const
{
    // One shared empty label lets the function return a reference for lines that have none.
    static const PaperLabel none;
    const int extra = m_lines.at(index).extra;
    return extra < 0 ? none : m_extras.at(extra).label;
}

int PaperLines::images(int index) const
{
    const int extra = m_lines.at(index).extra;
    return extra < 0 ? 0 : m_extras.at(extra).images;
}

int PaperLines::formulas(int index) const
{
    const int extra = m_lines.at(index).extra;
    return extra < 0 ? 0 : m_extras.at(extra).formulas;
}

QString PaperLines::shown(int index) const
{
    const PaperLabel &l = label(index);
    if (l.text.isEmpty())
        return text(index).toString();
    return l.text + QLatin1Char('\t') + text(index).toString();
}

// -------------------------------------------------------------- questions

bool PaperQuestion::has(PaperProblem problem) const
{
    return std::any_of(problems.cbegin(), problems.cend(),
                       [&](const PaperIssue &i) { return i.problem == problem; });
}

bool PaperQuestion::importable() const
{
    // Other problems are passed on as notes and do not stop an import. The answer depends on
    // Reader's checks having filled in the problems.
    return !has(PaperProblem::NoText) && !has(PaperProblem::MoreThanFourOptions);
}

namespace {

constexpr int letters = 8; // A to H: the letters an option may have

QString letterText(int letter)
{
    return QString(QChar(u'A' + letter));
}

rules::LabelKind ruleLabel(PaperLabel::Kind kind)
{
    switch (kind) {
    case PaperLabel::Kind::Number: return rules::LabelKind::Number;
    case PaperLabel::Kind::Letter: return rules::LabelKind::Letter;
    case PaperLabel::Kind::Heading: return rules::LabelKind::Heading;
    case PaperLabel::Kind::None: break;
    }
    return rules::LabelKind::None;
}

// Lines gathered into one text, apart by CR LF; blank lines between two
// of them are kept, before the first and after the last they are not.
class TextGatherer
{
public:
    void add(QStringView piece)
    {
        if (piece.isEmpty())
            return;
        // One break ends the previous piece and one more stands for each blank line between: "a",
        // a blank, "b" gives a, CR LF, CR LF, b.
        if (!m_text.isEmpty())
            for (int i = 0; i <= m_blanks; ++i)
                m_text += QLatin1String("\r\n");
        m_blanks = 0;
        m_text += piece;
    }
    void blank()
    {
        // Blank lines before the first piece are not counted, so the text cannot begin with
        // breaks.
        if (!m_text.isEmpty())
            ++m_blanks;
    }
    // Blank lines seen after the last piece count for nothing.
    void endParagraphs() { m_blanks = 0; }
    bool isEmpty() const { return m_text.isEmpty(); }
    QString take()
    {
        m_blanks = 0;
        // The text is handed over and the gatherer is left empty, ready for use again.
        return std::exchange(m_text, QString());
    }
    const QString &text() const { return m_text; }

private:
    QString m_text;
    int m_blanks = 0;
};

// What a block of lines may turn out to be, once it is whole: lines after
// a key's heading or after the notes to the candidates are numbered like
// questions; they are questions only when options show they are.
enum class Mode { Questions, Notes, Key };

// A question being read, with what the checks after the grouping need.
struct Block
{
    // The state is the part read last, and it decides where a line without a mark goes. It need
    // not move forward: options found after an answer set it back to Options.
    enum class State { Stem, Options, Answer, Explanation };
    State state = State::Stem;
    Mode mode = Mode::Questions;
    int number = 0;
    bool numbered = true;
    QString numberText;
    int firstLine = 0;
    int lastLine = 0;
    TextGatherer stem;
    QString options[letters];
    // In both masks bit 0 is A, bit 1 is B and so on, so A and C together are 5.
    unsigned filled = 0;   // the letters met
    unsigned repeated = 0; // the letters met twice
    QList<int> order;      // the letters in the order met
    int lastOption = -1;   // where a line without a mark goes on
    QString answer;
    int answerLine = 0;
    QString otherAnswer;      // a second answer after the question, not the same
    QString unreadableAnswer; // what followed an answer's mark that is no answer
    int explanationFirst = 0;
    int explanationLast = 0;
    QString explanation;
    int images = 0;
    int formulas = 0;
    qsizetype leftOutFrom = 0; // Paper::leftOut's size when it began
};

// A text not yet part of any question: the lines after a question's
// options or answer, after a blank line, or before the first question. It
// becomes a question's text when options follow; otherwise it is left out.
struct Pending
{
    int firstLine = 0;
    int lastLine = 0;
    TextGatherer text;
    int images = 0;
    int formulas = 0;
};

// One answer of a key.
struct KeyAnswer
{
    int number = 0;
    QString answer;
    int line = 0;
    int explanation = -1; // its explanation's index in Paper::leftOut
    QString explanationText;
    // Which rising sequence of the key's numbers this answer belongs to, counted from 0;
    // resolveKey() sets it.
    int run = 0;
};

// What the checks after the grouping need of a question.
struct QuestionFacts
{
    // The facts of question k are at index k of m_facts, so the two lists must grow together, as
    // closeBlock() makes them.
    unsigned filled = 0;
    unsigned repeated = 0;
    QList<int> order;
    QString otherAnswer;
    QString unreadableAnswer;
    QString explanation;
    int images = 0;
    int formulas = 0;
    int run = 0;
};

// Carries out one reading of one paper. It holds references to the paper and its lines, and takes
// views of their text, so the paper must outlive it and the lines must not change meanwhile.
// Within it i is a line's index from 0 and n its number from 1.
class Reader
{
public:
    explicit Reader(Paper &paper) : m_paper(paper), m_lines(paper.lines) {}

    void read()
    {
        // This must come first, because line() looks up the page headers for each line it is
        // given.
        findPageHeaders();
        const int count = m_lines.count();
        for (int i = 0; i < count; ++i) {
            const QStringView s = m_lines.text(i);
            const PaperLabel &label = m_lines.label(i);
            if (label.kind == PaperLabel::Kind::None) {
                // A key table spans two rows, so it is tried before the row of numbers can be read
                // as an ordinary line. On success i becomes the row of answers and the loop goes
                // on below it.
                if (const int answers = keyTable(i, count); answers >= 0) {
                    i = answers;
                    continue;
                }
            }
            const LineReading r = rules::readLine(s, ruleLabel(label.kind), label.value);
            line(i, r);
        }
        // The last block has no later line to end it. The order of the next three steps matters:
        // the key is matched by the numbers and runs that numbering() sets, and the checks look at
        // the answers the key may have supplied.
        closeBlock();
        numbering();
        resolveKey();
        checkQuestions();
    }

private:
    // ------------------------------------------------------ page headers

    // A page's header or footer beside a page's number, which a text
    // pasted from a PDF holds on every page: a line met twice or more next
    // to a page's mark (the nearest line that is not blank, above or below).
    void findPageHeaders()
    {
        const int count = m_lines.count();
        m_pageLines.fill(false, count);
        QList<int> marks;
        for (int i = 0; i < count; ++i) {
            if (m_lines.label(i).kind == PaperLabel::Kind::None && rules::isPageMark(m_lines.text(i))) {
                m_pageLines[i] = true;
                marks.append(i);
            }
        }
        // One page mark is no evidence: a header shows itself by standing beside two or more.
        if (marks.size() < 2)
            return;
        QHash<QStringView, int> beside;
        QList<int> neighbours;
        const auto nearest = [&](int i, int step) {
            for (int j = i + step; j >= 0 && j < count; j += step) {
                // The search stops at another page mark, so a page with no text between two marks
                // lends neither a neighbour.
                if (m_pageLines[j])
                    return -1;
                if (!rules::trimmedSpan(m_lines.text(j), { 0, m_lines.text(j).size() }).isEmpty())
                    return j;
            }
            return -1;
        };
        for (const int m : marks) {
            for (const int step : { -1, 1 }) {
                const int j = nearest(m, step);
                if (j < 0)
                    continue;
                neighbours.append(j);
                // Lines are compared without blanks at their ends, so a header indented
                // differently from page to page still counts as the same.
                ++beside[m_lines.text(j).trimmed()];
            }
        }
        // Marking waits until the counting is finished, because nearest() stops at marked lines
        // and would give other neighbours if some were marked on the way.
        for (const int j : neighbours)
            if (beside.value(m_lines.text(j).trimmed()) >= 2)
                m_pageLines[j] = true;
    }

    // ------------------------------------------------------------ key table

    // A key in a table: a row of numbers and, on the next line that is not
    // blank, a row of as many answers: the answers' row's index, or -1.
    int keyTable(int i, int count)
    {
        const QStringView s = m_lines.text(i);
        const Span t = rules::trimmedSpan(s, { 0, s.size() });
        if (t.isEmpty())
            return -1;
        // A quick look at the first character spares most lines the full parse of a table row.
        // Folding comes first, so the comparison is made on the folded form.
        const char16_t first = rules::fold(s[t.start].unicode());
        if (!(first >= u'0' && first <= u'9') && first != u'题')
            return -1;
        const QList<int> numbers = rules::keyTableNumbers(s);
        if (numbers.isEmpty())
            return -1;
        int j = i + 1;
        // Up to three blank lines may stand between the two rows, so the answers are at most four
        // lines below the numbers.
        while (j < count && j <= i + 3 && isBlankLine(j))
            ++j;
        if (j >= count || isBlankLine(j) || m_lines.label(j).kind != PaperLabel::Kind::None)
            return -1;
        const std::optional<QStringList> answers = rules::keyTableAnswers(m_lines.text(j), numbers.size());
        if (!answers)
            return -1;
        // Nothing is changed before this point, so a return of -1 leaves the line to be read in
        // the ordinary way. The table ends the question before it and the explanation of an
        // earlier key answer.
        closeBlock();
        m_keyOpen = -1;
        m_blank = false;
        // A number whose answer cell is empty is passed over, so its question can still get an
        // answer from elsewhere.
        for (qsizetype k = 0; k < numbers.size(); ++k)
            if (!answers->at(k).isEmpty())
                m_key.append({ numbers.at(k), answers->at(k), j + 1 });
        return j;
    }

    bool isBlankLine(int i) const
    {
        // A line with a label is not blank even if its text is: the label may be a question's
        // number standing alone.
        return m_lines.label(i).kind == PaperLabel::Kind::None
                && rules::trimmedSpan(m_lines.text(i), { 0, m_lines.text(i).size() }).isEmpty();
    }

    // --------------------------------------------------------------- lines

    void line(int i, const LineReading &r)
    {
        const int n = i + 1;
        // A page mark changes neither the open block nor the memory of a blank line, so a question
        // or an option's text goes on across a page break.
        if (m_pageLines[i] || r.kind == LineKind::PageMark) {
            leave(PaperLeftOut::Kind::PageMark, n);
            return;
        }
        switch (r.kind) {
        case LineKind::Blank:
            // A blank line closes nothing. It is remembered for the next content line, where it
            // decides whether a text still belongs to the option above.
            m_blank = true;
            if (m_block && m_block->state == Block::State::Stem)
                m_block->stem.blank();
            if (m_pending)
                m_pending->text.endParagraphs();
            return;
        case LineKind::ScoreNote:
            leave(PaperLeftOut::Kind::ScoreNote, n);
            return;
        case LineKind::Heading:
            closeBlock();
            m_keyOpen = -1;
            // The heading's words may be in the label, in the text or in both; with both, the
            // label is put in front.
            m_section = r.line.isEmpty() ? m_lines.label(i).text
                                         : m_lines.text(i).sliced(r.line.start, r.line.size()).toString();
            if (!m_lines.label(i).text.isEmpty() && !r.line.isEmpty())
                m_section = m_lines.label(i).text + m_section;
            // A heading ends the notes to the candidates but not a key, which may have headings
            // for its own sections.
            if (m_mode == Mode::Notes)
                m_mode = Mode::Questions;
            leave(PaperLeftOut::Kind::Heading, n);
            return;
        case LineKind::Notes:
            closeBlock();
            m_keyOpen = -1;
            m_mode = Mode::Notes;
            leave(PaperLeftOut::Kind::Preamble, n);
            return;
        case LineKind::KeyHeading:
            closeBlock();
            m_keyOpen = -1;
            m_mode = Mode::Key;
            leave(PaperLeftOut::Kind::KeyHeading, n);
            return;
        case LineKind::Key:
            closeBlock();
            m_keyOpen = -1;
            // A key line may have a problem and still give entries, so it is reported and what
            // could be read is used.
            if (!r.keyProblem.isEmpty())
                leave(PaperLeftOut::Kind::KeyProblem, n, -1, texts::paper::keyCountWrong(r.keyProblem));
            for (const rules::KeyEntry &e : r.entries)
                m_key.append({ e.number, e.answer, n });
            // A key's line of one answer (3．B) may have its explanation
            // after it, on the line and on the lines below.
            if (r.entries.size() == 1) {
                // An index is kept and not a pointer, because m_key may move as it grows. With
                // several answers on the line, nothing would tell whose explanation follows.
                m_keyOpen = int(m_key.size()) - 1;
                if (r.explanation >= 0)
                    keyExplanation(n, m_lines.text(i).sliced(r.explanation, r.line.end - r.explanation));
            }
            return;
        case LineKind::PageMark:
        case LineKind::Content:
            break;
        }
        content(i, r);
    }

    QStringView piece(int i, Span span) const
    {
        return m_lines.text(i).sliced(span.start, span.size());
    }

    void content(int i, const LineReading &r)
    {
        const int n = i + 1;
        // Taking the flag clears it as well, so a blank line affects just the content line that
        // comes next.
        const bool blankBefore = std::exchange(m_blank, false);
        // A number starts a new block whatever came before, which also ends an explanation that
        // would otherwise run on.
        if (r.number > 0) {
            closeBlock();
            m_keyOpen = -1;
            openBlock(n, r.number, true);
            const PaperLabel &label = m_lines.label(i);
            // The number is kept as the paper writes it: from the label where there is one, else
            // from the mark in the line.
            m_block->numberText = label.kind == PaperLabel::Kind::Number ? label.text
                                                                         : piece(i, r.numberMark).toString();
            addParts(i, r);
            return;
        }
        if (m_keyOpen >= 0) {
            // A key's explanation goes on to the next number, heading or key.
            keyExplanation(n, piece(i, r.line));
            return;
        }
        // These say what the line leads with. "A．x 答案：B" counts as options first, not as an
        // answer, since answerFirst asks that there be no options.
        const bool optionsFirst = !r.options.isEmpty() && r.text.isEmpty();
        const bool answerFirst = r.answerMark && r.text.isEmpty() && r.options.isEmpty();
        const bool explanationFirst = r.explanation == r.line.start;
        const bool textThenOptions = !r.options.isEmpty() && !r.text.isEmpty();

        if (!m_block) {
            if (!r.options.isEmpty()) {
                // Options under a text that has no number, or under none.
                startUnnumbered(n, m_pending ? m_pending->firstLine : n);
                addParts(i, r);
            } else if (answerFirst || explanationFirst) {
                // An answer or explanation without an open block has no question to go to, so it
                // is left out as a stray.
                leave(PaperLeftOut::Kind::Stray, n);
            } else {
                addPending(i, r, blankBefore);
            }
            return;
        }

        Block &b = *m_block;
        switch (b.state) {
        case Block::State::Stem:
            // In the stem, whatever does not begin with an explanation goes to addParts(), which
            // also takes options or an answer on the same line as the text.
            if (explanationFirst) {
                explanationFrom(i, r.explanation);
                return;
            }
            addParts(i, r);
            return;
        case Block::State::Options:
            if (optionsFirst || answerFirst) {
                // Options after a text that followed the options: that text
                // is the next question's, which has no number.
                if (optionsFirst && m_pending)
                    startUnnumbered(n, m_pending->firstLine);
                addParts(i, r);
                return;
            }
            if (explanationFirst) {
                explanationFrom(i, r.explanation);
                return;
            }
            // Text and options on one line after a complete set of options make a new question; a
            // pending text becomes the start of its stem.
            if (textThenOptions) {
                startUnnumbered(n, m_pending ? m_pending->firstLine : n);
                addParts(i, r);
                return;
            }
            // Three things must hold for a plain line to continue an option: no blank line before
            // it, no text already pending, and an option to continue. After a repeated letter
            // lastOption is -1, so the line becomes pending instead.
            if (!blankBefore && !m_pending && b.lastOption >= 0) {
                // The option's text goes on.
                QString &option = b.options[b.lastOption];
                if (!r.text.isEmpty()) {
                    if (!option.isEmpty())
                        option += QLatin1String("\r\n");
                    option += piece(i, r.text);
                }
                // This path does not go through addParts(), so the objects, the last line and an
                // answer at the end of the line are dealt with here.
                countObjects(i);
                b.lastLine = n;
                addAnswerAndExplanation(i, r);
                return;
            }
            addPending(i, r, blankBefore);
            return;
        case Block::State::Answer:
            if (optionsFirst) {
                // Options right after an answer belong to the same question, as where the answer
                // stands in the stem. With a text pending between them they belong to a new
                // question that has that text.
                if (m_pending)
                    startUnnumbered(n, m_pending->firstLine);
                addParts(i, r);
                return;
            }
            if (answerFirst) {
                addParts(i, r);
                return;
            }
            if (explanationFirst) {
                explanationFrom(i, r.explanation);
                return;
            }
            if (textThenOptions) {
                startUnnumbered(n, m_pending ? m_pending->firstLine : n);
                addParts(i, r);
                return;
            }
            addPending(i, r, blankBefore);
            return;
        case Block::State::Explanation:
            // Without a number, a line here is taken into the explanation even if it looks like an
            // option, because explanations often discuss options by letter.
            explanationLine(n, piece(i, r.line));
            return;
        }
    }

    // A text line that belongs to no question yet.
    void addPending(int i, const LineReading &r, bool blankBefore)
    {
        const int n = i + 1;
        // A blank line parts two pending texts. The older one is left out, so the stem of a
        // question without a number reaches back to the last blank line and no further.
        if (m_pending && blankBefore)
            flushPending();
        if (!m_pending) {
            m_pending.emplace();
            m_pending->firstLine = n;
        }
        m_pending->lastLine = n;
        m_pending->text.add(piece(i, r.line));
        m_pending->images += m_lines.images(i);
        m_pending->formulas += m_lines.formulas(i);
    }

    // The pending text left out: the notes before the first question, or
    // a text after one that belongs to none.
    void flushPending()
    {
        if (!m_pending)
            return;
        // Text before the first question is preamble; later on it is a stray. An open block counts
        // as a question here, although it is not in the list yet.
        const bool before = m_paper.questions.isEmpty() && !m_block;
        const PaperLeftOut::Kind kind = before ? PaperLeftOut::Kind::Preamble : PaperLeftOut::Kind::Stray;
        const int question = m_block ? -2 : -1; // -2: the block's, once it is one
        leaveRange(kind, m_pending->firstLine, m_pending->lastLine, question);
        m_pending.reset();
    }

    void openBlock(int n, int number, bool numbered)
    {
        m_block.emplace();
        m_block->mode = m_mode;
        m_block->number = number;
        m_block->numbered = numbered;
        m_block->firstLine = n;
        m_block->lastLine = n;
        // The size is noted so that ownLeftOut() need look just at the items added while this
        // block was open.
        m_block->leftOutFrom = m_paper.leftOut.size();
    }

    // A question without a number, its text the pending lines (if any).
    void startUnnumbered(int n, int firstLine)
    {
        // The pending text is taken out before closeBlock() runs, which would otherwise list it as
        // left out. The block may then start at the pending text's first line, above line n.
        std::optional<Pending> pending = std::exchange(m_pending, std::nullopt);
        closeBlock();
        m_keyOpen = -1;
        // The number 0 is a placeholder; numbering() puts in the one after the previous
        // question's.
        openBlock(firstLine, 0, false);
        if (pending) {
            m_block->stem = std::move(pending->text);
            m_block->images += pending->images;
            m_block->formulas += pending->formulas;
        }
        m_block->lastLine = n;
    }

    void countObjects(int i)
    {
        m_block->images += m_lines.images(i);
        m_block->formulas += m_lines.formulas(i);
    }

    // A line's pieces into the block: the text, the options, the answer,
    // the explanation.
    void addParts(int i, const LineReading &r)
    {
        Block &b = *m_block;
        const int n = i + 1;
        b.lastLine = n;
        // A line with an answer or explanation alone does not count, so pictures there are not
        // reported as the question's.
        if (!r.text.isEmpty() || !r.options.isEmpty())
            countObjects(i);
        if (!r.text.isEmpty()) {
            if (b.state == Block::State::Stem) {
                b.stem.add(piece(i, r.text));
            } else if (b.lastOption >= 0) {
                QString &option = b.options[b.lastOption];
                if (!option.isEmpty())
                    option += QLatin1String("\r\n");
                option += piece(i, r.text);
            }
        }
        for (const rules::Option &o : r.options) {
            const unsigned bit = 1u << o.letter;
            b.state = Block::State::Options;
            // A blank line between the stem and its options is not part of the stem.
            b.stem.endParagraphs();
            // The first text of a letter is kept, and a repeat is noted without its text. Setting
            // lastOption to -1 keeps the lines after the repeat from being joined to another
            // option.
            if (b.filled & bit) {
                b.repeated |= bit;
                b.lastOption = -1;
                continue;
            }
            b.filled |= bit;
            b.order.append(o.letter);
            b.options[o.letter] = piece(i, o.text).toString();
            b.lastOption = o.letter;
        }
        addAnswerAndExplanation(i, r);
    }

    void addAnswerAndExplanation(int i, const LineReading &r)
    {
        Block &b = *m_block;
        if (r.answerMark) {
            // A mark with nothing readable after it is remembered for the report, and just while
            // no answer has been found.
            if (r.answer.isEmpty()) {
                if (b.answer.isEmpty() && b.unreadableAnswer.isEmpty())
                    b.unreadableAnswer = piece(i, r.answerText).toString();
            } else if (b.answer.isEmpty()) {
                b.answer = r.answer;
                b.answerLine = i + 1;
            } else if (b.answer != r.answer && b.otherAnswer.isEmpty()) {
                b.otherAnswer = r.answer;
            }
            b.state = Block::State::Answer;
            // After an answer, a plain line must not be added to the option before it.
            b.lastOption = -1;
        }
        if (r.explanation >= 0)
            explanationFrom(i, r.explanation);
    }

    void explanationFrom(int i, qsizetype from)
    {
        const QStringView s = m_lines.text(i);
        // When nothing follows the mark, an empty text is passed on, so the line is still recorded
        // as part of the explanation.
        explanationLine(i + 1, rules::trimmedSpan(s, { from, s.size() }).isEmpty()
                                       ? QStringView()
                                       : s.sliced(from).trimmed());
    }

    void explanationLine(int n, QStringView text)
    {
        Block &b = *m_block;
        b.state = Block::State::Explanation;
        b.lastOption = -1;
        // Line numbers start at 1, so 0 can mean that there is no explanation yet.
        if (b.explanationFirst == 0)
            b.explanationFirst = n;
        b.explanationLast = n;
        b.lastLine = n;
        if (!b.explanation.isEmpty())
            b.explanation += QLatin1String("\r\n");
        b.explanation += text;
    }

    void keyExplanation(int n, QStringView text)
    {
        KeyAnswer &k = m_key[m_keyOpen];
        // The first line makes a left-out item and later lines lengthen it. Keeping its index
        // works because items are added to leftOut and not removed while the paper is read.
        if (k.explanation < 0) {
            k.explanation = int(m_paper.leftOut.size());
            m_paper.leftOut.append({ PaperLeftOut::Kind::Explanation, n, n, -1, {} });
        } else {
            m_paper.leftOut[k.explanation].lastLine = n;
        }
        if (!k.explanationText.isEmpty())
            k.explanationText += QLatin1String("\r\n");
        k.explanationText += text;
    }

    // The block made a question, a key's answer or a note, as it turned out.
    void closeBlock()
    {
        if (!m_block) {
            // With no block open, a pending text has nothing left to wait for.
            flushPending();
            return;
        }
        Block b = std::move(*m_block);
        m_block.reset();
        const int optionCount = int(qPopulationCount(b.filled));
        // A number with nothing but an answer under it ("3．", then
        // "【答案】B") is a key's answer, as "3．B" on one line is.
        const bool answerAlone = b.numbered && b.stem.isEmpty() && optionCount == 0 && !b.answer.isEmpty();
        // Under Questions a block is a question unless it is an answer alone. Under notes or a key
        // it must prove itself: two options or more, no explanation, and no answer stated in its
        // text. So "3．" with an explanation below it in a key stays a key answer, while a number
        // with a text and A to D becomes a question.
        const bool question = (b.mode == Mode::Questions && !answerAlone)
                || (optionCount >= 2 && b.explanationFirst == 0
                    && rules::answerInExplanation(b.stem.text()).isEmpty());
        if (!question) {
            closeTentative(b);
            return;
        }
        // A real question shows that the notes or the key are over, so the blocks after it are
        // read as questions again.
        if (b.mode != Mode::Questions)
            m_mode = Mode::Questions;

        const int index = int(m_paper.questions.size());
        PaperQuestion q;
        q.number = b.number;
        q.numbered = b.numbered;
        q.numberText = b.numberText;
        q.text = b.stem.take();
        // Four options are carried over. Letters from E on stay in facts.filled, from which
        // checkOptions() reports them, and the question is then not importable.
        for (int l = 0; l < 4; ++l)
            q.options[l] = b.options[l];
        q.answer = b.answer;
        q.answerFrom = b.answer.isEmpty() ? PaperQuestion::AnswerFrom::None : PaperQuestion::AnswerFrom::Question;
        q.firstLine = b.firstLine;
        q.lastLine = b.lastLine;
        q.section = m_section;

        QuestionFacts facts;
        facts.filled = b.filled;
        facts.repeated = b.repeated;
        facts.order = std::move(b.order);
        facts.otherAnswer = b.otherAnswer;
        facts.unreadableAnswer = b.unreadableAnswer;
        facts.explanation = std::move(b.explanation);
        facts.images = b.images;
        facts.formulas = b.formulas;
        if (b.explanationFirst > 0) {
            m_paper.leftOut.append(
                    { PaperLeftOut::Kind::Explanation, b.explanationFirst, b.explanationLast, index, {} });
        }
        // index was taken from the list's size, so the question must be appended before anything
        // else is; its facts follow at the same index.
        m_paper.questions.append(std::move(q));
        m_facts.append(std::move(facts));
        ownLeftOut(b, index);
        // A text still pending was not followed by options, so it is left out, and named after the
        // question it stands behind.
        if (m_pending) {
            leaveRange(PaperLeftOut::Kind::Stray, m_pending->firstLine, m_pending->lastLine, index);
            m_pending.reset();
        }
    }

    static bool optionsIn(const Block &b) { return b.filled != 0; }

    // A numbered block under the notes or a key, which had no options: a
    // note, or a key's answer with its explanation.
    void closeTentative(Block &b)
    {
        // The block became no question, so the items waiting for its index are given none.
        ownLeftOut(b, -1);
        if (b.mode == Mode::Notes) {
            leaveRange(PaperLeftOut::Kind::Preamble, b.firstLine, b.lastLine, -1);
            m_pending.reset();
            return;
        }
        KeyAnswer k;
        k.number = b.number;
        k.answer = b.answer;
        // The answer's own line is given when there is one, otherwise the line of the number.
        k.line = b.answerLine > 0 ? b.answerLine : b.firstLine;
        QString text = b.stem.take();
        if (!b.explanation.isEmpty())
            text += (text.isEmpty() ? QString() : QStringLiteral("\r\n")) + b.explanation;
        // "3．" with "【答案】B" alone leaves no explanation to list. Any other text, or an option,
        // makes the whole range an explanation.
        if (!text.isEmpty() || optionsIn(b)) {
            // Its lines, but for the answer alone, are the answer's explanation.
            k.explanation = int(m_paper.leftOut.size());
            m_paper.leftOut.append({ PaperLeftOut::Kind::Explanation, b.firstLine, b.lastLine, -1, {} });
        }
        k.explanationText = text;
        m_key.append(std::move(k));
        m_pending.reset();
    }

    // What was left out while the block was read (a text after its
    // options) is the question's it became.
    void ownLeftOut(const Block &b, int question)
    {
        // -2 was put in by flushPending() while the block's future index was unknown.
        for (qsizetype k = b.leftOutFrom; k < m_paper.leftOut.size(); ++k)
            if (m_paper.leftOut[k].question == -2)
                m_paper.leftOut[k].question = question;
    }

    void leave(PaperLeftOut::Kind kind, int n, int question = -1, const QString &why = {})
    {
        leaveRange(kind, n, n, question, why);
    }

    // A left-out item; one of the same kind just before it (blank lines
    // between aside) grows by it instead. Explanations and the key's
    // answers stay one an item.
    void leaveRange(PaperLeftOut::Kind kind, int first, int last, int question, const QString &why = {})
    {
        // An item with a reason of its own is kept apart, since the reason would otherwise seem to
        // cover the lines added to it.
        if (!m_paper.leftOut.isEmpty() && why.isEmpty() && kind != PaperLeftOut::Kind::Explanation) {
            PaperLeftOut &prev = m_paper.leftOut.last();
            if (prev.kind == kind && prev.question == question && prev.why.isEmpty() && prev.lastLine < first
                && onlyBlanksBetween(prev.lastLine, first)) {
                prev.lastLine = last;
                return;
            }
        }
        m_paper.leftOut.append({ kind, first, last, question, why });
    }

    // Are the lines between two line numbers blank (looked at up to a few)?
    bool onlyBlanksBetween(int after, int before) const
    {
        constexpr int most = 8;
        // The limit keeps the cost small for each item: two items with more than eight lines
        // between them stay apart, even if those lines are blank.
        if (before - after - 1 > most)
            return false;
        for (int n = after + 1; n < before; ++n)
            if (!isBlankLine(n - 1))
                return false;
        return true;
    }

    // ------------------------------------------------------------ numbering

    void numbering()
    {
        // For 1, 2, 4, 1, 3 the 4 reports that 3 is missing, the second 1 starts run 1 as a
        // restart, and the last 3 reports that 2 is missing. Within a run the numbers therefore
        // rise strictly.
        int previous = 0;
        int run = 0;
        for (qsizetype k = 0; k < m_paper.questions.size(); ++k) {
            PaperQuestion &q = m_paper.questions[k];
            if (!q.numbered) {
                q.number = previous + 1;
                problem(q, PaperProblem::NoNumber, texts::paper::noNumber());
            } else if (q.number > previous + 1) {
                problem(q, PaperProblem::NumberMissing, texts::paper::numberMissing(previous + 1, q.number - 1));
            } else if (q.number <= previous) {
                ++run;
                if (q.number == 1)
                    problem(q, PaperProblem::NumberingRestarts, texts::paper::numberingRestarts());
                else
                    problem(q, PaperProblem::NumberOutOfSequence, texts::paper::numberOutOfSequence(previous));
            }
            m_facts[k].run = run;
            previous = q.number;
        }
        // A paper without questions still has one run, so the list built from this count is not
        // empty.
        m_questionRuns = run + 1;
    }

    static void problem(PaperQuestion &q, PaperProblem p, const QString &text)
    {
        q.problems.append({ p, text });
    }

    // ------------------------------------------------------------------ key

    // Each answer of the key to the question it names. The key's numbers
    // run as the paper's do: where they start again (1-10, then 1-5), a new
    // run begins, and run k of the key goes to run k of the questions when
    // both have as many; otherwise each run of the key to the next run of
    // questions (of the next few) that holds half of its numbers. An answer
    // whose run has no question of its number goes to the one question of
    // its number in the paper, if there is exactly one.
    void resolveKey()
    {
        if (m_key.isEmpty())
            return;
        int run = 0;
        int previous = 0;
        for (KeyAnswer &k : m_key) {
            // An equal number starts a run too, so no number occurs twice in one. 1, 2, 3, 1, 2
            // gives the runs 0, 0, 0, 1, 1.
            if (k.number <= previous)
                ++run;
            k.run = run;
            previous = k.number;
        }
        const int keyRuns = run + 1;

        QList<QHash<int, int>> byRun(m_questionRuns);
        QHash<int, int> byNumber; // -2: more than one question has the number
        for (qsizetype i = 0; i < m_paper.questions.size(); ++i) {
            const int number = m_paper.questions.at(i).number;
            // Numbers rise strictly within a run, so this insert cannot replace another question.
            byRun[m_facts.at(i).run].insert(number, int(i));
            const auto it = byNumber.find(number);
            if (it == byNumber.end())
                byNumber.insert(number, int(i));
            else
                it.value() = -2;
        }

        constexpr int lookAhead = 4;
        int next = 0;
        qsizetype first = 0;
        while (first < m_key.size()) {
            // The answers of one run lie next to each other, so first up to but not including end
            // is the whole run.
            qsizetype end = first;
            while (end < m_key.size() && m_key.at(end).run == m_key.at(first).run)
                ++end;
            int target = -1;
            if (keyRuns == m_questionRuns) {
                // With as many runs on both sides, position decides, even if few of the numbers
                // match.
                target = m_key.at(first).run;
            } else {
                for (int r = next; r < m_questionRuns && r < next + lookAhead && target < 0; ++r) {
                    qsizetype held = 0;
                    for (qsizetype k = first; k < end; ++k)
                        held += byRun.at(r).contains(m_key.at(k).number);
                    // Half of the numbers is enough: of 5 answers, 3 found make 6 against 5 and
                    // the run is taken, while 2 found make 4 and it is not.
                    if (2 * held >= end - first)
                        target = r;
                }
                if (target >= 0)
                    next = target + 1;
            }
            for (qsizetype k = first; k < end; ++k) {
                const KeyAnswer &key = m_key.at(k);
                int question = target >= 0 ? byRun.at(target).value(key.number, -1) : -1;
                // The fallback looks at the whole paper. It may give -2 for a number that several
                // questions share, which giveAnswer() reports differently from a number not found.
                if (question < 0)
                    question = byNumber.value(key.number, -1);
                giveAnswer(key, question);
            }
            first = end;
        }
    }

    void giveAnswer(const KeyAnswer &key, int question)
    {
        if (question < 0) {
            const QString why = question == -2 ? texts::paper::keyAmbiguous(key.number)
                                               : texts::paper::keyWithoutQuestion(key.number, key.answer);
            // A key entry that holds an explanation but no answer has nothing to report as lost;
            // its explanation is listed already.
            if (!key.answer.isEmpty())
                m_paper.leftOut.append({ PaperLeftOut::Kind::KeyProblem, key.line, key.line, -1, why });
            return;
        }
        PaperQuestion &q = m_paper.questions[question];
        QuestionFacts &facts = m_facts[question];
        // The explanation is handed over even when the entry has no answer, because
        // checkQuestions() may find the answer in its words.
        if (key.explanation >= 0) {
            m_paper.leftOut[key.explanation].question = question;
            if (!facts.explanation.isEmpty())
                facts.explanation += QLatin1String("\r\n");
            facts.explanation += key.explanationText;
        }
        if (key.answer.isEmpty())
            return;
        // An answer given with the question wins over the key's. A key answer that differs is kept
        // as the other answer, and its line is recorded so that it can be shown.
        if (q.answer.isEmpty()) {
            q.answer = key.answer;
            q.answerFrom = PaperQuestion::AnswerFrom::Key;
            q.keyLine = key.line;
        } else if (q.answer != key.answer && facts.otherAnswer.isEmpty()) {
            facts.otherAnswer = key.answer;
            if (q.keyLine == 0)
                q.keyLine = key.line;
        }
    }

    // ------------------------------------------------------------- checks

    void checkQuestions()
    {
        for (qsizetype k = 0; k < m_paper.questions.size(); ++k) {
            PaperQuestion &q = m_paper.questions[k];
            const QuestionFacts &f = m_facts.at(k);
            // The explanation is the last source tried, after the question and the key. This comes
            // before checkAnswer(), which would otherwise report that there is no answer.
            if (q.answer.isEmpty()) {
                const QString chosen = rules::answerInExplanation(f.explanation);
                if (!chosen.isEmpty()) {
                    q.answer = chosen;
                    q.answerFrom = PaperQuestion::AnswerFrom::Explanation;
                }
            }
            // The question's own checks come before the numbering's.
            const QList<PaperIssue> numbering = std::exchange(q.problems, {});
            checkOptions(q, f);
            checkAnswer(q, f);
            q.problems += numbering;
            if (f.images > 0)
                problem(q, PaperProblem::Image, texts::paper::images(f.images));
            if (f.formulas > 0)
                problem(q, PaperProblem::Formula, texts::paper::formulas(f.formulas));
        }
    }

    static QString lettersOf(unsigned mask)
    {
        QString out;
        for (int l = 0; l < letters; ++l)
            if (mask & (1u << l))
                out += letterText(l);
        return out;
    }

    void checkOptions(PaperQuestion &q, const QuestionFacts &f)
    {
        if (q.text.isEmpty())
            problem(q, PaperProblem::NoText, texts::paper::noText());
        const int count = int(qPopulationCount(f.filled));
        if (count == 0)
            problem(q, PaperProblem::NoOptions, texts::paper::noOptions());
        else if (count == 1)
            problem(q, PaperProblem::OneOption, texts::paper::oneOption());
        // Bits 4 to 7 are E to H, so a value other than zero here means a letter beyond D.
        if (f.filled >> 4)
            problem(q, PaperProblem::MoreThanFourOptions, texts::paper::moreThanFourOptions(lettersOf(f.filled)));
        if (count > 0) {
            // For A, B and D the mask is 11: highest is 3, below is 7, and what is missing is 4,
            // the letter C. The mask must not be 0, which the count above ensures.
            const int highest = 31 - int(qCountLeadingZeroBits(f.filled));
            const unsigned below = (1u << highest) - 1;
            if (const unsigned missing = below & ~f.filled)
                problem(q, PaperProblem::OptionMissing, texts::paper::optionMissing(lettersOf(missing)));
        }
        if (f.repeated)
            problem(q, PaperProblem::OptionRepeated, texts::paper::optionRepeated(lettersOf(f.repeated)));
        // The order holds a letter once, as first met, so A C B D is reported and A B D is not;
        // the gap is reported above.
        if (!std::is_sorted(f.order.cbegin(), f.order.cend())) {
            QStringList order;
            for (const int l : f.order)
                order << letterText(l);
            problem(q, PaperProblem::OptionsOutOfOrder, texts::paper::optionsOutOfOrder(order.join(QLatin1Char(' '))));
        }
    }

    void checkAnswer(PaperQuestion &q, const QuestionFacts &f)
    {
        if (q.answer.isEmpty()) {
            if (f.unreadableAnswer.isEmpty())
                problem(q, PaperProblem::NoAnswer, texts::paper::noAnswer());
            else
                problem(q, PaperProblem::NoAnswer, texts::paper::answerUnreadable(f.unreadableAnswer));
            return;
        }
        if (!f.otherAnswer.isEmpty())
            problem(q, PaperProblem::AnswersDisagree, texts::paper::answersDisagree(q.answer, f.otherAnswer));
        if (f.filled == 0)
            return; // a true/false question's mark, or letters of options not read: said above
        bool fits = true;
        if (rules::isLetterAnswer(q.answer)) {
            for (const QChar c : q.answer) {
                const int l = c.unicode() - u'A';
                // A letter beyond D does not fit even if the paper has that option. One letter
                // that does not fit is enough to fail the whole answer.
                fits = fits && l < 4 && (f.filled & (1u << l));
            }
        } else {
            // A mark such as √ beside lettered options names none of them.
            fits = false;
        }
        if (!fits)
            problem(q, PaperProblem::AnswerNotAnOption, texts::paper::answerNotAnOption(q.answer));
    }

    Paper &m_paper;
    const PaperLines &m_lines;
    QList<bool> m_pageLines;
    // At most one block is open at a time. m_pending may exist beside it, for a text that follows
    // the block's options or answer.
    std::optional<Block> m_block;
    std::optional<Pending> m_pending;
    QList<KeyAnswer> m_key;
    QList<QuestionFacts> m_facts;
    // What new blocks are taken for. A block copies it when opened, so a later change does not
    // affect it.
    Mode m_mode = Mode::Questions;
    QString m_section;
    bool m_blank = false;
    // The index in m_key of the answer whose explanation is still going on, or -1.
    int m_keyOpen = -1;
    int m_questionRuns = 1;
};

} // namespace

Paper readPaper(PaperLines lines)
{
    Paper paper;
    // The lines are moved into the paper before Reader is made, because Reader refers to them
    // there.
    paper.lines = std::move(lines);
    Reader(paper).read();
    if (paper.lines.cutAtLine() > 0)
        paper.fileNotes << texts::paper::cutAtLimit(paper.lines.cutAtLine());
    return paper;
}

Paper readPaperText(const QString &text)
{
    return readPaper(PaperLines::fromText(text));
}

Paper readPaperFile(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir())
        throw Error(texts::fileIsFolder(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(texts::fileNotRead(shown, file.errorString()));
    // Two bytes a character at most read: a larger file is read to its last
    // line break within them.
    constexpr qint64 maxBytes = 2 * PaperLines::maxChars;
    // Asking for one byte more than the limit tells a file that just fits from one that is longer.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw Error(texts::fileNotRead(shown, file.errorString()));
    // The byte-order mark decides both how the end is cut and how a NUL is looked for below.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    bool cut = false;
    if (bytes.size() > maxBytes) {
        cut = true;
        bytes.truncate(maxBytes);
        qsizetype end = bytes.size();
        if (utf16) {
            const bool le = bytes.startsWith("\xFF\xFE");
            // An even size keeps the two bytes of a UTF-16 unit together. The search then steps
            // back unit by unit to a line feed, which is 0A 00 after the mark FF FE and 00 0A
            // after the other.
            end -= end % 2;
            while (end >= 4) {
                const char hi = bytes.at(end - (le ? 1 : 2));
                const char lo = bytes.at(end - (le ? 2 : 1));
                if (hi == 0 && lo == '\n')
                    break;
                end -= 2;
            }
        } else {
            // LF is the byte 0x0A in UTF-8 and GB18030 alone.
            end = bytes.lastIndexOf('\n') + 1;
        }
        bytes.truncate(std::max<qsizetype>(end, 0));
    }
    // A NUL ends the text (tk::exchange::decode).
    bool nul = false;
    if (utf16) {
        // In UTF-16 a NUL is two zero bytes at an even offset; a single zero byte is half of many
        // ordinary characters. The search starts at 2, after the byte-order mark.
        for (qsizetype i = 2; i + 1 < bytes.size() && !nul; i += 2)
            nul = bytes.at(i) == 0 && bytes.at(i + 1) == 0;
    } else {
        nul = bytes.contains('\0');
    }
    QString text = exchange::decode(bytes);
    // The raw bytes are let go before the lines are built, so a large file is not held in both
    // forms.
    bytes = QByteArray();
    int nulLine = 0;
    if (nul) {
        const qsizetype lines = exchange::lineCount(text);
        // If the text before the NUL is empty or ends in a break, the NUL stands on the line after
        // the last one counted.
        const bool broken = text.isEmpty() || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'));
        nulLine = int(lines) + (broken ? 1 : 0);
    }
    PaperLines lines = PaperLines::fromText(std::move(text));
    // The note on the byte limit is added here when that limit alone ended the text. If PaperLines
    // cut it, readPaper() has a note for that, and a NUL has its own.
    const int cutAt = cut && lines.cutAtLine() == 0 && !nul ? lines.count() + 1 : 0;
    Paper paper = readPaper(std::move(lines));
    if (cutAt > 0)
        paper.fileNotes << texts::paper::cutAtLimit(cutAt);
    if (nulLine > 0)
        paper.fileNotes << texts::endsAtNul(nulLine);
    return paper;
}

bool looksLikePaper(QStringView text)
{
    // Lines looked at, and how far below its number a question's options
    // may start.
    constexpr int mostLines = 2000;
    constexpr int optionsWithin = 8;
    int numbered = 0;
    int withOptions = 0;
    int sinceNumber = -1; // lines since the last number, while its options are awaited
    int looked = 0;
    for (const QStringView line : exchange::splitLineViews(text)) {
        if (++looked > mostLines)
            break;
        // The text is raw here, so the lines are read without labels.
        const LineReading r = rules::readLine(line);
        if (r.kind != LineKind::Content)
            continue;
        // Options on the number's own line count at once, with sinceNumber 0. Below it the eighth
        // content line is the last that may hold them: at the ninth the wait ends. Blank lines and
        // headings are not counted.
        if (r.number > 0) {
            ++numbered;
            sinceNumber = 0;
        } else if (sinceNumber >= 0 && ++sinceNumber > optionsWithin) {
            sinceNumber = -1;
        }
        if (sinceNumber >= 0 && !r.options.isEmpty()) {
            ++withOptions;
            // The wait ends with the first options, so a question with A to D on four lines counts
            // once.
            sinceNumber = -1;
        }
    }
    // Two numbered questions with options are asked for, since one could be chance in a longer
    // text; one is enough when it is the sole number found.
    return withOptions >= 2 || (withOptions == 1 && numbered == 1);
}

// ------------------------------------------------------------------ import

namespace {

SourcePlace placeOf(const PaperQuestion &q)
{
    SourcePlace place;
    place.line = q.firstLine;
    // The number is the one numbering() settled, so a question printed without a number has a name
    // too.
    place.name = texts::paper::questionName(q.number);
    return place;
}

} // namespace

// A true/false question's answer as a paper writes it (√, ×, 对, 错, T, F
// ...), with no options of its own: true or false; none for anything else.
std::optional<bool> trueFalseMark(QStringView answer)
{
    static constexpr std::u16string_view trueMarks[] = { u"正确", u"√", u"✓", u"✔", u"对", u"T" };
    static constexpr std::u16string_view falseMarks[] = { u"错误", u"×", u"✗", u"✘", u"╳", u"错", u"F" };
    const QStringView a = answer.trimmed();
    for (const std::u16string_view m : trueMarks) {
        // The whole answer must equal a mark, so a longer text that merely contains 对 does not
        // count. Case is ignored, which lets in t and f.
        if (a.compare(QStringView(m.data(), qsizetype(m.size())), Qt::CaseInsensitive) == 0)
            return true;
    }
    for (const std::u16string_view m : falseMarks) {
        if (a.compare(QStringView(m.data(), qsizetype(m.size())), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

ReadQuestion paperReadQuestion(const PaperQuestion &q, bool paperNumbers)
{
    ReadQuestion r;
    r.place = placeOf(q);
    // A number worked out by numbering() is not printed in the paper, so it is not used as an
    // identifier.
    if (paperNumbers && q.numbered)
        r.identifier = QString::number(q.number);
    r.text = q.text;
    r.answer = q.answer;
    for (int l = 0; l < 4; ++l)
        r.options[l] = q.options[l];
    for (const PaperIssue &i : q.problems)
        r.notes << i.text;
    // A true/false question written with a mark and no options goes in as
    // a 判断 question: A 对, B 错, the mark's letter right.
    const bool noOptions = std::all_of(std::begin(q.options), std::end(q.options),
                                       [](const QString &o) { return isEmptyOption(o); });
    // Both conditions are needed: a mark beside options of its own is left as written. √ gives the
    // answer A and × gives B, in step with the two options set here.
    if (const std::optional<bool> mark = trueFalseMark(q.answer); mark && noOptions) {
        r.options[0] = QStringLiteral("对");
        r.options[1] = QStringLiteral("错");
        r.answer = *mark ? QStringLiteral("A") : QStringLiteral("B");
    } else if (!q.answer.isEmpty() && rightLetters(q.answer).isEmpty()
               && !q.has(PaperProblem::AnswerNotAnOption)) {
        // Another answer that names no option goes in as written, and is
        // listed as the sheet import lists it; several letters are a 多选
        // question's answer.
        r.notes << texts::answerNotAtoD(q.answer);
    }
    if (q.answerFrom == PaperQuestion::AnswerFrom::Explanation)
        r.notes << texts::paper::answerFromExplanation(q.answer);
    return r;
}

QList<LeftOut> paperLinesLeftOut(const Paper &paper)
{
    QList<LeftOut> out;
    out.reserve(paper.leftOut.size());
    for (const PaperLeftOut &item : paper.leftOut) {
        SourcePlace place;
        place.line = item.firstLine;
        QString what;
        QString why = item.why;
        switch (item.kind) {
        case PaperLeftOut::Kind::Preamble: what = texts::paper::preamble(); break;
        case PaperLeftOut::Kind::Heading: what = texts::paper::heading(); break;
        case PaperLeftOut::Kind::ScoreNote: what = texts::paper::scoreNote(); break;
        case PaperLeftOut::Kind::PageMark: what = texts::paper::pageMark(); break;
        case PaperLeftOut::Kind::Explanation: what = texts::paper::explanation(); break;
        case PaperLeftOut::Kind::KeyHeading: what = texts::paper::keyHeading(); break;
        case PaperLeftOut::Kind::KeyProblem: what = texts::paper::keyProblem(); break;
        case PaperLeftOut::Kind::Stray: what = texts::paper::stray(); break;
        }
        // An item's own reason is kept; the general ones fill in by kind where there is none.
        if (why.isEmpty()) {
            why = item.kind == PaperLeftOut::Kind::Explanation ? texts::paper::explanationNotKept()
                    : item.kind == PaperLeftOut::Kind::Stray   ? texts::paper::strayWhy()
                                                               : texts::paper::notAQuestion();
        }
        // An item of no question has the index -1 and is listed by its line alone.
        if (item.question >= 0 && item.question < paper.questions.size())
            place.name = texts::paper::questionName(paper.questions.at(item.question).number);
        out.append({ place, what, why });
    }
    return out;
}

QString paperSourceLines(const PaperLines &lines, int firstLine, int lastLine, int keyLine)
{
    firstLine = std::max(firstLine, 1);
    lastLine = std::min(lastLine, lines.count());
    // The key's line is added when it lies outside the question's own lines, so it is not shown
    // twice.
    const bool withKey = keyLine > 0 && keyLine <= lines.count() && (keyLine < firstLine || keyLine > lastLine);
    const int width = int(QString::number(std::max(lastLine, withKey ? keyLine : 0)).size());
    QString out;
    const auto add = [&](int line) {
        if (!out.isEmpty())
            out += QLatin1Char('\n');
        out += QStringLiteral("%1  ").arg(line, width) + lines.shown(line - 1);
    };
    for (int line = firstLine; line <= lastLine; ++line)
        add(line);
    if (withKey) {
        out += QStringLiteral("\n%1").arg(QChar(0x22EE), width); // ⋮, the lines between left out
        add(keyLine);
    }
    return out;
}

ReadOutcome paperOutcome(const Paper &paper, const PaperChoice &choice)
{
    ReadOutcome out;
    out.questions.reserve(paper.questions.size());
    for (qsizetype k = 0; k < paper.questions.size(); ++k) {
        const PaperQuestion &q = paper.questions.at(k);
        // The list of choices may be shorter than the list of questions; those beyond its end are
        // taken in. The teacher's choice is looked at first, so a question left out by hand is not
        // also reported as unfit.
        if (k < choice.leaveOut.size() && choice.leaveOut.at(k)) {
            out.leftOut.append({ placeOf(q), QString(), texts::paper::leftOutByTeacher() });
            continue;
        }
        if (!q.importable()) {
            QStringList why;
            // Just the two problems that importable() tests are given as the reason; the
            // question's other issues did not stop it.
            for (const PaperIssue &i : q.problems)
                if (i.problem == PaperProblem::NoText || i.problem == PaperProblem::MoreThanFourOptions)
                    why << i.text;
            out.leftOut.append({ placeOf(q), QString(), texts::paper::notImportable(why.join(QStringLiteral("；"))) });
            continue;
        }
        out.questions.append(paperReadQuestion(q, choice.paperNumbers));
    }
    // The questions left out come first, then the lines that belonged to no question.
    out.leftOut << paperLinesLeftOut(paper);
    out.fileNotes = paper.fileNotes;
    return out;
}

} // namespace tk::files
