/*
 * Turns bank questions into the bytes of a Moodle XML, GIFT or Aiken file and lists what changes
 * or drops out on the way. Each question first passes through prepare(), which works on a copy,
 * adjusts it to what the format can hold and records an issue for each adjustment. The prepared
 * copies are written together, then the bytes are read back by the same format's reader into a
 * Recorder. That reading is compared with the prepared copies, not the originals, so a change
 * already listed is not reported a second time.
 */
#include "files/questionexport.h"

#include "files/aiken.h"
#include "files/exchange.h"
#include "files/formattexts.h"
#include "files/gift.h"
#include "files/moodlexml.h"
#include "files/questionrules.h"
#include "questionkind.h"
#include "textrules.h"

#include <QBuffer>
#include <QSet>

#include <variant>

namespace tk::files {

namespace {

// Tells whether withCrLf() would change the text, so that the issue is listed only for a real
// change. "a\r\nb" gives false; "a\nb", "a\rb" and "a\n\rb" give true.
bool hasLoneBreak(QStringView text)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] == u'\r') {
            if (k + 1 >= text.size() || text[k + 1] != u'\n')
                return true;
            // Steps over the LF of a CR LF pair, which would otherwise be taken for a lone one on
            // the next turn.
            ++k;
        } else if (text[k] == u'\n') {
            return true;
        }
    }
    return false;
}

// Works in place and reports whether anything was replaced. Each NUL becomes one U+FFFD, so the
// length stays the same.
bool replaceNul(QString &text)
{
    if (!text.contains(QChar(u'\0')))
        return false;
    text.replace(QChar(u'\0'), QChar(QChar::ReplacementCharacter));
    return true;
}

// Pointers into q itself, so the loops over them rewrite the question in place; they must not
// outlive q.
std::array<QString *, 5> textsOf(Question &q)
{
    return {&q.text, &q.options[0], &q.options[1], &q.options[2], &q.options[3]};
}

// The identifier a question's GIFT title or Moodle XML idnumber gives back
// on import: the reader trims it and takes only a whole number.
QString identifierBack(const QString &id)
{
    const QString bare = trimmed(id);
    return isIdentifierNumber(bare) ? bare : QString();
}

// The question as it is to be written, its issues listed; nothing when it
// cannot be written at all.
std::optional<Question> prepare(ExportFormat format, const Question &original, int index,
                                QList<ExportIssue> &issues, QSet<QString> &identifiers)
{
    const auto add = [&](const QString &why, bool leftOut = false) {
        issues.append(ExportIssue{index, original.id, why, leftOut});
    };
    // The stored letter read as the practice client reads it (tk::answerKey):
    // its right letters are what is written, and what comes back.
    const AnswerKey key = original.key();
    // A question left out returns here before its identifier is recorded, so it cannot make a
    // later one count as repeated.
    if (!key.hasAnswer()) {
        add(texts::letterNotAD(original.answer), true);
        return std::nullopt;
    }
    if (key.isMultiple() && format == ExportFormat::Aiken) {
        add(texts::aikenSeveralRight(), true);
        return std::nullopt;
    }
    Question q = original;
    q.answer = key.right;
    if (q.answer != original.answer)
        add(texts::letterAs(original.answer, q.answer));
    // A question of two options goes out with A and B alone: C and D come
    // back empty.
    if (key.optionCount == 2 && (!q.options[2].isEmpty() || !q.options[3].isEmpty())) {
        q.options[2].clear();
        q.options[3].clear();
        add(texts::blankOptionsDropped());
    }
    // Moodle's true/false question has no texts of its own: it comes back
    // as A 对 and B 错.
    if (key.kind == QuestionKind::TrueFalse && format != ExportFormat::Aiken) {
        // Must be read before the texts below are overwritten, since it looks at the text of the
        // right option. With A 错, B 对 and B right, isTrue is true; the options are then turned
        // round to A 对, B 错 and the answer becomes A.
        const bool isTrue = trueIsRight(q, key);
        if (q.options[0] != u"对" || q.options[1] != u"错") {
            q.options[0] = QStringLiteral("对");
            q.options[1] = QStringLiteral("错");
            add(texts::trueFalseAs(isTrue));
        }
        q.answer = isTrue ? QStringLiteral("A") : QStringLiteral("B");
    }

    // Comes before the steps for each format: from here on every break is CR LF, which the Aiken
    // replacement below relies on.
    bool lone = false;
    for (QString *text : textsOf(q)) {
        if (hasLoneBreak(*text)) {
            lone = true;
            *text = withCrLf(*text);
        }
    }
    if (lone)
        add(texts::lineBreaksAsCrLf());

    if (format == ExportFormat::MoodleXml) {
        bool replaced = false;
        // Each text has its own flag, gathered into one, so a question with several bad texts gets
        // a single issue.
        for (QString *text : textsOf(q)) {
            bool here = false;
            *text = withXmlCharacters(*text, &here);
            replaced = replaced || here;
        }
        bool inId = false;
        q.id = withXmlCharacters(q.id, &inId);
        if (replaced || inId)
            add(texts::invalidXmlCharacters());
    } else {
        bool replaced = false;
        // The call stands left of ||, so it runs for every text; the other way round, the first
        // replacement would stop the rest from being treated.
        for (QString *text : textsOf(q))
            replaced = replaceNul(*text) || replaced;
        replaced = replaceNul(q.id) || replaced;
        if (replaced)
            add(texts::nulCharacters());
    }

    if (format == ExportFormat::Aiken) {
        bool breaks = false;
        for (QString *text : textsOf(q)) {
            if (text->contains(u'\n')) {
                breaks = true;
                // One blank for each pair, so "a\r\nb" becomes "a b" and the text fits on one
                // line.
                text->replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            }
        }
        if (breaks)
            add(texts::aikenLineBreaks());
        // Checked only after the breaks are gone, because the whole text is now the single line
        // the reader will classify. A text of line breaks alone is found blank here.
        const AikenLineKind kind = aikenLine(q.text).kind;
        if (kind == AikenLineKind::Blank) {
            add(texts::aikenEmptyText(), true);
            return std::nullopt;
        }
        if (kind != AikenLineKind::Text) {
            add(texts::aikenTextReadAsMarker(), true);
            return std::nullopt;
        }
    } else {
        // An identifier that does not come back is only listed, and the question is still written.
        // " 12 " comes back as "12" and is listed as changed; "Q7" comes back as nothing.
        const QString back = identifierBack(original.id);
        if (back.isEmpty())
            add(texts::identifierRenumbered(original.id));
        else if (back != original.id)
            add(texts::identifierAs(original.id, back));
        if (!back.isEmpty() && format == ExportFormat::MoodleXml && identifiers.contains(back))
            add(texts::identifierRepeated(back));
        identifiers.insert(back);
    }

    // The empty ones among the options it shows.
    for (const QChar letter : key.emptyOptions)
        add(texts::emptyOption(letter));
    return q;
}

// What reading the file back gave, in file order.
class Recorder : public ReadSink
{
public:
    // Questions and left-out entries share one list, so an entry the reader refuses still takes up
    // its place and the ones after it stay aligned with what was written.
    void question(ReadQuestion &&question) override { events.emplace_back(std::move(question)); }
    void leftOut(LeftOut &&leftOut) override { events.emplace_back(std::move(leftOut)); }
    void fileNote(const QString &) override {}

    std::vector<std::variant<ReadQuestion, LeftOut>> events;
};

// Compares identifier, text, answer and all four options exactly. The reader's notes and the place
// in the file are not compared. Aiken is expected to give an empty identifier.
bool readsBackAs(const ReadQuestion &read, const Question &written, ExportFormat format)
{
    const QString id = format == ExportFormat::Aiken ? QString() : identifierBack(written.id);
    if (read.identifier != id || read.text != written.text || read.answer != written.answer)
        return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (read.options[i] != written.options[i])
            return false;
    }
    return true;
}

} // namespace

ExportResult exportQuestions(ExportFormat format, const QList<Question> &questions,
                             const QString &category)
{
    ExportResult result;
    QList<Question> written;
    // The place in the caller's list of each question written. If question 1 of 0, 1, 2 is left
    // out, this holds 0 and 2, and an issue found at written position 1 is reported for question
    // 2.
    QList<int> writtenIndex;
    QSet<QString> identifiers;
    written.reserve(questions.size());
    for (int i = 0; i < questions.size(); ++i) {
        if (std::optional<Question> q = prepare(format, questions.at(i), i, result.issues, identifiers)) {
            written.append(std::move(*q));
            writtenIndex.append(i);
        }
    }
    Recorder back;
    switch (format) {
    case ExportFormat::MoodleXml:
        result.bytes = writeMoodleXml(written, category);
        {
            // Reads straight from result.bytes, which must not change while the buffer is open.
            QBuffer buffer(&result.bytes);
            buffer.open(QIODevice::ReadOnly);
            readMoodleXml(buffer, back);
        }
        break;
    case ExportFormat::Gift:
        result.bytes = writeGift(written, category);
        readGift(exchange::decode(result.bytes), back);
        break;
    case ExportFormat::Aiken:
        result.bytes = writeAiken(written);
        readAiken(exchange::decode(result.bytes), back);
        result.fileNotes.append(texts::aikenNoIdentifiers());
        break;
    }
    result.written = int(written.size());

    // Whatever the list does not already account for.
    for (qsizetype k = 0; k < written.size(); ++k) {
        const ReadQuestion *read = k < qsizetype(back.events.size())
                                           ? std::get_if<ReadQuestion>(&back.events[std::size_t(k)])
                                           : nullptr;
        // A missing entry, a left-out one and a differing question all count as not read back.
        // Matching is by position, so an extra entry would shift all that follow.
        if (!read || !readsBackAs(*read, written.at(k), format)) {
            const int index = writtenIndex.at(k);
            result.issues.append(
                    ExportIssue{index, questions.at(index).id, texts::notReadBackAsWritten(), false});
        }
    }
    // The read-back issues were added after all the others; sorting by index brings them to their
    // question, and a stable sort keeps the order within each question.
    std::stable_sort(result.issues.begin(), result.issues.end(),
                     [](const ExportIssue &a, const ExportIssue &b) { return a.index < b.index; });
    return result;
}

QString fileSuffix(ExportFormat format)
{
    return format == ExportFormat::MoodleXml ? QStringLiteral("xml") : QStringLiteral("txt");
}

} // namespace tk::files
