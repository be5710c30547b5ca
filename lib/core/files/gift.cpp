/*
 * Reads GIFT text into questions and writes questions as GIFT. Reading gathers lines into blocks
 * parted by blank lines, cuts each block at its unescaped marks into title, text and answers, and
 * only then unescapes the parts and turns them into plain text; sortOut gets the parsed question.
 * Writing chooses [plain] or [html] for each text by what the reading half would give back. The
 * halves must change together: appendEscaped mirrors unescaped, and plainCarries and htmlFor rest
 * on how partText trims and folds.
 */
#include "files/gift.h"

#include "files/exchange.h"
#include "files/formattexts.h"
#include "files/htmltext.h"
#include "files/questionrules.h"
#include "questionkind.h"
#include "textrules.h"

namespace tk::files {

namespace {

// The formats a text can name in brackets at its start. Moodle is also what a question gets when
// it names none.
enum class TextFormat { Moodle, Html, Plain, Markdown };

// Control characters count as blanks too, but U+00A0 and the ideographic space U+3000 do not.
// plainCarries and htmlFor use the same test to find characters at risk.
bool isSpace(QChar c)
{
    return c.unicode() <= 0x20;
}

// Gives a view into s, valid only as long as the text behind it; blanks alone give an empty view.
QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

QStringView leftTrimmed(QStringView s)
{
    qsizetype b = 0;
    while (b < s.size() && isSpace(s[b]))
        ++b;
    return s.sliced(b);
}

// The first place of needle at or after from that no backslash escapes.
qsizetype findUnescaped(QStringView s, QStringView needle, qsizetype from = 0)
{
    for (qsizetype k = from; k < s.size(); ++k) {
        // The backslash takes the next character with it, whatever that is. In a\=b=c a search for
        // = passes index 2 and finds index 4, while after two backslashes a mark is found, since
        // they escape each other.
        if (s[k] == u'\\') {
            ++k;
            continue;
        }
        if (s.sliced(k).startsWith(needle))
            return k;
    }
    return -1;
}

qsizetype findUnescaped(QStringView s, QChar c, qsizetype from = 0)
{
    for (qsizetype k = from; k < s.size(); ++k) {
        if (s[k] == u'\\')
            ++k;
        else if (s[k] == c)
            return k;
    }
    return -1;
}

// The marks that take a backslash, shared by unescaped and appendEscaped so that both know the
// same set. The backslash itself is not in it; both test for it separately.
bool isControl(QChar c)
{
    return c == u'~' || c == u'=' || c == u'#' || c == u'{' || c == u'}' || c == u':';
}

// One pass from left to right, so a character produced here is never read as an escape again: two
// backslashes and an n give one backslash and the letter n. A backslash before any other
// character, or at the very end, is kept as written.
QString unescaped(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype k = 0; k < s.size(); ++k) {
        const QChar c = s[k];
        if (c == u'\\' && k + 1 < s.size()) {
            const QChar next = s[k + 1];
            if (isControl(next) || next == u'\\') {
                out += next;
                ++k;
                continue;
            }
            // The escape \n becomes CR LF, the same break that joins a block's lines.
            if (next == u'n') {
                out += QStringLiteral("\r\n");
                ++k;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A format named at the start of the text: the text after it goes to rest.
std::optional<TextFormat> leadingFormat(QStringView s, QStringView &rest)
{
    static const std::pair<const char16_t *, TextFormat> names[] = {
        {u"[html]", TextFormat::Html},
        {u"[moodle]", TextFormat::Moodle},
        {u"[plain]", TextFormat::Plain},
        {u"[markdown]", TextFormat::Markdown},
    };
    // Matches only at the very first character and in lower case, so callers trim the left side
    // first. rest is set whether or not a format is found.
    for (const auto &[name, format] : names) {
        const QStringView tag(name);
        if (s.startsWith(tag)) {
            rest = s.sliced(tag.size());
            return format;
        }
    }
    rest = s;
    return std::nullopt;
}

void addOnce(QStringList &list, const QStringList &items)
{
    for (const QString &item : items) {
        if (!list.contains(item))
            list.append(item);
    }
}

// Notes gathered over a question's parts, each said once.
struct Notes
{
    QStringList tags;
    QStringList files;
    bool feedback = false;
    bool generalFeedback = false;
    bool markdown = false;
    bool missingWord = false;

    // The order is fixed here and does not follow the order in which the parts were read; with
    // nothing noted the list is empty.
    QStringList list() const
    {
        QStringList out;
        if (missingWord)
            out.append(texts::missingWord());
        if (!tags.isEmpty())
            out.append(texts::tagsRemoved(tags));
        if (!files.isEmpty())
            out.append(texts::filesNotCarried(files));
        if (markdown)
            out.append(texts::markdownAsWritten());
        if (feedback)
            out.append(texts::feedbackDropped());
        if (generalFeedback)
            out.append(texts::generalFeedbackDropped());
        return out;
    }
};

// A part of the question (still escaped) as the text it stands for.
QString partText(QStringView raw, TextFormat format, Notes &notes)
{
    // Unescaping must come before the HTML is read: an attribute written as src\="a.png" is proper
    // markup only once its backslash is gone.
    const QString text = unescaped(raw);
    switch (format) {
    case TextFormat::Plain:
        return trimmed(text);
    case TextFormat::Markdown:
        // Markdown is not converted, so its signs stay in the text and the note tells the teacher
        // why.
        notes.markdown = true;
        return trimmed(text);
    case TextFormat::Html:
    case TextFormat::Moodle: {
        HtmlText html = textFromHtml(text, format == TextFormat::Html ? HtmlMode::Html
                                                                      : HtmlMode::AutoFormat);
        addOnce(notes.tags, html.removedTags);
        addOnce(notes.files, html.files);
        // HTML has folded the blanks written at the ends already; those
        // written as references stay.
        return format == TextFormat::Html ? html.text : trimmed(html.text);
    }
    }
    return text;
}

// A null text means that no block is open. run and finish both go by that, so assigning a fresh
// Block closes the current one.
struct Block
{
    int line = 0;
    QString text; // its lines joined by CR LF, comment lines left out
};

// Reads one text from start to end. The current category carries over from question to question,
// so each text needs a Reader of its own, and the sink must outlive it.
class Reader
{
public:
    explicit Reader(ReadSink &sink) : m_sink(sink) {}

    void run(QStringView text)
    {
        const QList<QStringView> lines = exchange::splitLineViews(text);
        Block block;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringView line = lines.at(i);
            const QStringView bare = trimmedView(line);
            // A blank line ends the question even inside its braces. The part before it is then
            // reported for its missing }, and the part after it is read as a block of its own.
            if (bare.isEmpty()) {
                finish(block);
                continue;
            }
            // Comment lines are skipped without closing the block, so one may stand between two
            // answers.
            if (bare.startsWith(u"//"))
                continue;
            // Counts only while no block is open; the same words further down in a question are
            // part of its text. Ten is the length of "$CATEGORY:".
            if (block.text.isNull() && bare.startsWith(u"$CATEGORY:")) {
                m_category = categoryName(bare.sliced(10));
                continue;
            }
            if (block.text.isNull()) {
                // Lines are counted from 1 over the whole file, skipped ones included, so the
                // number matches what an editor shows.
                block.line = int(i + 1);
                block.text = line.toString();
            } else {
                block.text += QStringLiteral("\r\n");
                block.text += line;
            }
        }
        // The last question needs no blank line after it.
        finish(block);
        if (m_categories.size() > 1)
            m_sink.fileNote(texts::severalCategories(m_categories));
    }

private:
    // Harmless when no block is open, so several blank lines in a row do nothing.
    void finish(Block &block)
    {
        if (!block.text.isNull())
            question(block);
        block = Block();
    }

    void broken(const SourcePlace &place, const QString &why) { leftOutBroken(place, why, m_sink); }

    // Splits the block while it is still escaped, since after unescaping a literal brace could not
    // be told from a mark. Every way out either reports the block as broken or passes it to
    // sortOut, once.
    void question(const Block &block)
    {
        SourcePlace place;
        place.part = m_category;
        place.line = block.line;
        // A category is listed when a question stands in it, broken ones included; a category line
        // with no question after it does not count towards the note.
        if (!m_category.isEmpty() && !m_categories.contains(m_category))
            m_categories.append(m_category);

        QStringView rest = leftTrimmed(block.text);
        QString title;
        if (rest.startsWith(u"::")) {
            // The search starts behind the opening mark. In "::Q1::Text" it finds index 4, and the
            // title is the two characters from index 2.
            const qsizetype close = findUnescaped(rest, u"::", 2);
            if (close < 0)
                return broken(place, texts::giftTitleOpen());
            title = trimmed(unescaped(rest.sliced(2, close - 2)));
            rest = leftTrimmed(rest.sliced(close + 2));
        }
        place.name = title;

        const qsizetype open = findUnescaped(rest, u'{');
        const qsizetype firstClose = findUnescaped(rest, u'}');
        Notes notes;
        QStringView textRaw;
        const std::optional<TextFormat> named = leadingFormat(rest, textRaw);
        const TextFormat format = named.value_or(TextFormat::Moodle);

        ParsedQuestion parsed;
        parsed.place = place;
        // Any other title remains only as the name in place, which is how reports point to the
        // question.
        if (isIdentifierNumber(title))
            parsed.identifier = title;

        // Text without braces has nothing to answer and is a description, unless a stray } or an
        // empty text shows that it is broken.
        if (open < 0) {
            if (firstClose >= 0)
                return broken(place, texts::giftBraceUnopened());
            if (trimmedView(rest).isEmpty())
                return broken(place, texts::giftNoText());
            parsed.kind = FormatKind::Description;
            parsed.text = partText(textRaw, format, notes);
            return sortOut(std::move(parsed), m_sink);
        }
        if (firstClose >= 0 && firstClose < open)
            return broken(place, texts::giftBraceUnopened());
        const qsizetype close = findUnescaped(rest, u'}', open + 1);
        if (close < 0)
            return broken(place, texts::giftBraceOpen());
        QStringView answers = rest.sliced(open + 1, close - open - 1);
        // close is the first } after the opening brace, so a { found before it was never closed on
        // its own.
        if (findUnescaped(answers, u'{') >= 0)
            return broken(place, texts::giftNestedBrace());
        const QStringView after = rest.sliced(close + 1);
        if (findUnescaped(after, u'{') >= 0 || findUnescaped(after, u'}') >= 0)
            return broken(place, texts::giftSecondAnswers());

        // The text before the braces (the format named in front of it) and,
        // in the missing-word form, the text after them.
        const qsizetype formatLength = rest.size() - textRaw.size();
        const QStringView before = rest.sliced(formatLength, open - formatLength);
        if (trimmedView(after).isEmpty()) {
            parsed.text = partText(before, format, notes);
        } else {
            notes.missingWord = true;
            // Both sides are joined before conversion, so a tag opened before the gap and closed
            // after it is read as one piece of HTML.
            parsed.text = partText(before.toString() + QStringLiteral("_____") + after.toString(),
                                   format, notes);
        }

        // General feedback must go before the kind is judged. "{####Well done}" is left empty and
        // becomes an essay; uncut, its leading # would make it numerical.
        const qsizetype general = findUnescaped(answers, u"####");
        if (general >= 0) {
            notes.generalFeedback = !trimmedView(answers.sliced(general + 4)).isEmpty();
            answers = answers.first(general);
        }
        answers = trimmedView(answers);
        // On false the question has been reported already, so nothing more may go to the sink.
        if (!readAnswers(answers, format, parsed, notes, place))
            return;
        // The list is made last because the text and each answer may add to the notes.
        parsed.notes = notes.list();
        sortOut(std::move(parsed), m_sink);
    }

    // The kind and the answers; false when the answers are broken (and so
    // reported).
    bool readAnswers(QStringView answers, TextFormat format, ParsedQuestion &parsed, Notes &notes,
                     const SourcePlace &place)
    {
        // The kinds are tested in a fixed order, each test relying on those before it having
        // failed. Essay, numerical and matching answers get only their kind; their contents are
        // not taken over.
        if (answers.isEmpty()) {
            parsed.kind = FormatKind::Essay;
            return true;
        }
        if (answers.startsWith(u'#')) {
            parsed.kind = FormatKind::Numerical;
            return true;
        }
        // Feedback is cut off first, so that "{T#Right}" is compared as "T" and the part after the
        // # only sets the note.
        const qsizetype hash = findUnescaped(answers, u'#');
        const QStringView head = trimmedView(hash < 0 ? answers : answers.first(hash));
        for (const char16_t *word : {u"T", u"F", u"TRUE", u"FALSE"}) {
            if (head.compare(QStringView(word), Qt::CaseInsensitive) == 0) {
                // The answers as Moodle XML gives them: "true" and "false",
                // the one named right.
                parsed.kind = FormatKind::TrueFalse;
                const bool isTrue = head.front().toUpper() == u'T';
                parsed.choices = {Choice{QStringLiteral("true"), isTrue ? 100.0 : 0.0},
                                  Choice{QStringLiteral("false"), isTrue ? 0.0 : 100.0}};
                notes.feedback = hash >= 0 && !trimmedView(answers.sliced(hash + 1)).isEmpty();
                return true;
            }
        }
        // Comes before the search for marks, as matching answers start with = as well and would
        // otherwise pass for short answers.
        if (findUnescaped(answers, u"->") >= 0) {
            parsed.kind = FormatKind::Matching;
            return true;
        }

        QList<qsizetype> marks;
        bool wrongAnswers = false;
        int rightAnswers = 0;
        for (qsizetype k = 0; k < answers.size(); ++k) {
            if (answers[k] == u'\\') {
                ++k;
            } else if (answers[k] == u'~' || answers[k] == u'=') {
                marks.append(k);
                wrongAnswers = wrongAnswers || answers[k] == u'~';
                rightAnswers += answers[k] == u'=' ? 1 : 0;
            }
        }
        if (marks.isEmpty()) {
            parsed.kind = FormatKind::ShortAnswer;
            return true;
        }
        // Text before the first mark belongs to no answer, as in "{yes =no}", so the whole
        // question is refused.
        if (marks.first() != 0) {
            leftOutBroken(place, texts::giftTextBeforeAnswers(), m_sink);
            return false;
        }
        // One ~ is enough for a choice question; answers marked = alone are different spellings of
        // what may be typed.
        parsed.kind = wrongAnswers ? FormatKind::Choice : FormatKind::ShortAnswer;
        // Moodle's rule: without an answer of '=' (none right alone) the
        // answers are picked together, by their weights.
        parsed.multipleResponse = rightAnswers == 0;
        for (qsizetype m = 0; m < marks.size(); ++m) {
            const qsizetype start = marks.at(m) + 1;
            const qsizetype end = m + 1 < marks.size() ? marks.at(m + 1) : answers.size();
            Choice choice;
            // The mark gives the starting value and a written weight replaces it: "=half" has 100,
            // "=%50%half" has 50, and "~%-50%wrong" has -50.
            choice.fraction = answers[marks.at(m)] == u'=' ? 100 : 0;
            QStringView body = leftTrimmed(answers.sliced(start, end - start));
            if (body.startsWith(u'%')) {
                // With no second % the rest of the answer is taken as the weight, just to show it
                // in the report.
                const qsizetype close = body.indexOf(u'%', 1);
                const QStringView weight = close < 0 ? body.sliced(1) : body.sliced(1, close - 1);
                bool ok = false;
                const double fraction = weight.toDouble(&ok);
                if (close < 0 || !ok) {
                    leftOutBroken(place, texts::giftBadWeight(weight.toString()), m_sink);
                    return false;
                }
                choice.fraction = fraction;
                body = body.sliced(close + 1);
            }
            // The weight is off by now, so the first unescaped # starts this answer's feedback.
            const qsizetype feedback = findUnescaped(body, u'#');
            if (feedback >= 0) {
                notes.feedback = notes.feedback || !trimmedView(body.sliced(feedback + 1)).isEmpty();
                body = body.first(feedback);
            }
            QStringView answerRaw;
            // An answer may name its own format; otherwise it takes that of the question's text.
            // writeGift relies on this when it leaves the name out.
            const std::optional<TextFormat> own = leadingFormat(leftTrimmed(body), answerRaw);
            choice.text = partText(own ? answerRaw : body, own.value_or(format), notes);
            parsed.choices.append(std::move(choice));
        }
        return true;
    }

    ReadSink &m_sink;
    // Empty until the first category line, then valid for every question up to the next one.
    QString m_category;
    QStringList m_categories;
};

// ------------------------------------------------------------------ writing

void appendEscaped(QString &out, QStringView text)
{
    // A CR LF becomes the two characters \n, which keeps the text on one line; a raw empty line
    // would end the question on reading. A lone CR or LF would pass through unchanged, so callers
    // keep those out: plainCarries refuses them and htmlFor writes references.
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') {
            out += QStringLiteral("\\n");
            ++k;
        } else {
            if (isControl(c) || c == u'\\')
                out += u'\\';
            out += c;
        }
    }
}

// Can the text go as [plain] and come back exactly? Reading drops blanks at
// both ends, and "->" in an answer makes a matching question.
bool plainCarries(QStringView text, bool answer)
{
    if (text.isEmpty())
        return true;
    if (isSpace(text.front()) || isSpace(text.back()))
        return false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        // Only the pair CR LF has an escape in GIFT, so a lone CR or LF sends the text to HTML.
        if (c == u'\r') {
            if (k + 1 >= text.size() || text[k + 1] != u'\n')
                return false;
            ++k;
        } else if (c == u'\n') {
            return false;
        }
    }
    // Arrows matter only inside the braces, so the question's own text may hold one. In an answer,
    // htmlFor turns the > into a reference and the arrow is gone.
    return !(answer && text.contains(u"->"));
}

// The text as HTML that reads back exactly: the markup characters as
// references, CR LF as <br>, and every character HTML folds away (a blank
// not standing alone between two other characters, tabs, control
// characters, line breaks before or after all else) as a reference.
QString htmlFor(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    qsizetype lead = 0, trail = 0;
    // lead and trail measure the line breaks at the two ends in characters. trail may not reach
    // into lead, so a text of breaks alone counts them once.
    while (lead + 1 < text.size() && text[lead] == u'\r' && text[lead + 1] == u'\n')
        lead += 2;
    while (trail + 2 <= text.size() - lead && text[text.size() - trail - 2] == u'\r'
           && text[text.size() - trail - 1] == u'\n')
        trail += 2;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n') {
            // Of the breaks in CR LF A CR LF B, the first stands at the edge and goes out as
            // references, the second as <br>.
            out += k < lead || k >= text.size() - trail ? QStringLiteral("&#13;&#10;") : QStringLiteral("<br>");
            ++k;
        } else if (c == u' ' && k > 0 && k + 1 < text.size() && !isSpace(text[k - 1])
                   && !isSpace(text[k + 1])) {
            out += c;
        } else if (isSpace(c)) {
            out += QStringLiteral("&#%1;").arg(c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

// text is only viewed, so the caller's string must live until the call returns.
void readGift(QStringView text, ReadSink &sink)
{
    Reader(sink).run(text);
}

ReadOutcome readGift(const QByteArray &bytes)
{
    OutcomeSink sink;
    readGift(exchange::decode(bytes), sink);
    return std::move(sink.outcome);
}

// Each question is one block closed by an empty line, in the order of the list. The category line
// comes first because it holds only for what follows it.
QByteArray writeGift(const QList<Question> &questions, const QString &category)
{
    QString out;
    if (!category.isEmpty()) {
        QString name = category;
        // A line break in the name would end the category line early and leave the rest to be read
        // as a question.
        name.replace(u'\r', u' ').replace(u'\n', u' ');
        out += QStringLiteral("$CATEGORY: $course$/top/") + name + QStringLiteral("\r\n\r\n");
    }
    for (const Question &q : questions) {
        if (!q.id.isEmpty()) {
            // Only a whole number comes back as the identifier; any other is
            // the question's name in Moodle, on one line.
            QString title = q.id;
            for (QChar &c : title) {
                if (c.unicode() < 0x20)
                    c = u' ';
            }
            out += QStringLiteral("::");
            appendEscaped(out, title);
            out += QStringLiteral("::");
        }
        // The format is always named. It also keeps a text that begins with "//" or "$CATEGORY:"
        // from standing at the start of a line, where it would be read as a comment or a category.
        const bool plain = plainCarries(q.text, false);
        if (plain) {
            out += QStringLiteral("[plain]");
            appendEscaped(out, q.text);
        } else {
            out += QStringLiteral("[html]");
            appendEscaped(out, htmlFor(q.text));
        }
        const AnswerKey key = q.key();
        // Only the right side is written; the options' own wording is not, so reading gives the
        // standard pair of true and false.
        if (key.kind == QuestionKind::TrueFalse) {
            out += trueIsRight(q, key) ? QStringLiteral("{T}\r\n\r\n") : QStringLiteral("{F}\r\n\r\n");
            continue;
        }
        out += QStringLiteral("{\r\n");
        // The number of weights decides how many options are written, and weight i belongs to
        // option i, so there must not be more weights than options.
        const QStringList weights = choiceWeights(key);
        for (int i = 0; i < weights.size(); ++i) {
            const QString &option = q.options[std::size_t(i)];
            // A 多选 question's answers are all '~' with their weights: no
            // answer of '=' makes Moodle (and our reader) pick them together.
            if (key.isMultiple())
                out += QStringLiteral("~%") + weights.at(i) + u'%';
            else
                out += weights.at(i) == u"100" ? u'=' : u'~';
            const bool optionPlain = plainCarries(option, true);
            // A format of its own where the option's differs from the
            // text's, or where the option would read as a weight or a format.
            const bool ownFormat = optionPlain != plain || option.startsWith(u'%')
                                   || option.startsWith(u'[');
            if (ownFormat)
                out += optionPlain ? QStringLiteral("[plain]") : QStringLiteral("[html]");
            // The string from htmlFor lives until the end of this statement, so the view on it
            // stays valid during the call.
            appendEscaped(out, optionPlain ? QStringView(option) : QStringView(htmlFor(option)));
            out += QStringLiteral("\r\n");
        }
        // The empty line after the brace is what separates this question from the next.
        out += QStringLiteral("}\r\n\r\n");
    }
    return out.toUtf8();
}

} // namespace tk::files
