/*
 * Runs one practice exercise over a subject's questions: draws the deck, lays each question out
 * with its options shuffled, marks choices by slot letter and keeps a record per question. Control
 * goes from opening a subject to a start, then for each question a layout, one or more choices and
 * a step on. Choices are judged against the answer slots left by the last layout, so a layout has
 * to follow each start and each step. A choice on the last question completes the exercise, which
 * opens the records to the review and to the outcomes for the mistake book.
 */
#include "practice/practicesession.h"

#include "store/questionbank.h"
#include "textrules.h"

#include <chrono>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

namespace tk {

namespace {

quint32 freshSeed()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits of the count, the part that differs between runs close in
    // time.
    return static_cast<quint32>(high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

quint32 PracticeSession::systemTick()
{
#ifdef Q_OS_WIN
    // Milliseconds since the system started, wrapping after 49.7 days.
    return quint32(GetTickCount());
#else
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    // Cut to 32 bits, so the value wraps as the Windows tick does.
    return static_cast<quint32>(ms);
#endif
}

PracticeSession::PracticeSession(QuestionBank &bank)
    : m_bank(bank), m_tick(&PracticeSession::systemTick), m_rng(freshSeed())
{
}

void PracticeSession::openSubject(const QString &subject, const QString &student)
{
    // Read into a local first: if the bank throws, the session keeps its former subject,
    // identifiers and deck.
    Identifiers ids = m_bank.questionIds(subject);
    m_subject = subject;
    m_student = student;
    m_ids = std::move(ids);
    m_deck.clear();
    m_optionOrder.clear();
    m_position = 0;
    m_right = 0;
    m_wrong = 0;
    m_chosen = false;
}

PracticeSession::Start PracticeSession::start()
{
    if (m_ids.isEmpty() || m_size < 1) {
        dropRefused();
        // An empty pool is reported ahead of a bad size when both hold.
        return m_ids.isEmpty() ? Start::NoQuestions : Start::SizeBelowOne;
    }
    // Identifiers that repeat in the subject bound the deck further.
    begin(getrandom(m_size, m_ids, m_rng), false);
    return Start::Started;
}

PracticeSession::Start PracticeSession::startFrom(const QStringList &ids)
{
    if (ids.isEmpty() || m_size < 1) {
        dropRefused();
        return ids.isEmpty() ? Start::NoQuestions : Start::SizeBelowOne;
    }
    begin(getrandom(m_size, ids, m_rng), true);
    return Start::Started;
}

// A refused start also ends the exercise before it: with m_complete false and the records gone,
// neither review() nor takeOutcomes() can give out its questions.
void PracticeSession::dropRefused()
{
    m_deck.clear();
    m_records.clear();
    m_handedOver.clear();
    m_complete = false;
    m_bookExercise = false;
}

void PracticeSession::begin(QStringList deck, bool fromBook)
{
    m_deck = std::move(deck);
    m_startTick = m_tick();
    m_startedAt = QDateTime::currentDateTime();
    m_position = 0;
    m_right = 0;
    m_wrong = 0;
    m_chosen = false;
    m_chosenSlots.clear();
    m_markedSlots.clear();
    m_records.clear();
    // Runs parallel to m_records by index, so both are emptied together.
    m_handedOver.clear();
    m_complete = false;
    m_bookExercise = fromBook;
}

PracticeSession::Layout PracticeSession::layOut()
{
    m_answer.clear();
    m_kind = QuestionKind::Single;
    m_optionCount = 4;
    m_chosenSlots.clear();
    m_markedSlots.clear();
    // The question is noted before it is read: a layout that fails still
    // leaves its place (no texts, no correct slot) for the choices made on it.
    while (m_records.size() <= m_position) {
        // Fills any gap up to the current position: at position 2 with no records yet, three are
        // appended, numbered 0 to 2.
        QuestionRecord placeholder;
        placeholder.position = qint32(m_records.size());
        m_records.append(placeholder);
    }
    // Laying out the same question again starts its record afresh; the choices and the peek noted
    // on it are lost.
    m_records[m_position] = QuestionRecord();
    m_records[m_position].position = m_position;
    m_shownTick = m_tick();

    // Removed meanwhile by the authoring tool: every text stays empty.
    std::optional<Question> found;
    try {
        found = m_bank.question(m_subject, m_deck.value(m_position));
    } catch (...) {
        // Four options in a fresh order, as for every question of one answer.
        m_optionOrder = getrandom(4, optionColumns(), m_rng);
        // m_answer is still empty here, so any choice made on this question is marked wrong; found
        // stays false, which keeps it out of takeOutcomes().
        throw;
    }
    const Question question = found.value_or(Question());
    const AnswerKey key = question.key();
    // The options shown in a fresh order: A and B alone for a question of
    // two options.
    m_optionOrder = key.optionCount == 2
            ? getrandom(2, QStringList{ QStringLiteral("A"), QStringLiteral("B") }, m_rng)
            : getrandom(4, optionColumns(), m_rng);
    m_kind = key.kind;
    m_optionCount = int(m_optionOrder.size());
    Layout layout;
    layout.text = question.text;
    for (std::size_t slot = 0; slot < layout.options.size(); ++slot) {
        // With two options, slots 2 and 3 lie past the order; value() then gives an empty string
        // and the slot stays blank.
        const QString column = m_optionOrder.value(qsizetype(slot));
        layout.options[slot] = column.isEmpty() ? QString() : question.option(column.at(0));
    }
    // From here on the answer is in slot letters, not columns: stored "A" with the order C, A, D,
    // B gives "B".
    m_answer = answerSlot(m_optionOrder, question.answer);
    layout.answer = m_answer;
    layout.kind = m_kind;
    layout.optionCount = m_optionCount;

    QuestionRecord &record = m_records[m_position];
    record.stored = found.value_or(Question());
    record.found = found.has_value();
    record.kind = m_kind;
    record.optionCount = m_optionCount;
    record.shown = layout.options;
    record.order = m_optionOrder;
    record.answer = m_answer;
    return layout;
}

// Each call counts, also a repeated one on the same question, so right and wrong together can
// exceed the deck size.
PracticeSession::Mark PracticeSession::mark(bool right, const QString &choice)
{
    Mark mark;
    mark.right = right;
    mark.last = isLastQuestion();
    if (mark.right)
        ++m_right;
    else
        ++m_wrong;
    m_chosen = true;
    if (m_position < m_records.size()) {
        QuestionRecord &record = m_records[m_position];
        record.choices.append(choice);
        // Overwritten by each choice, so it ends as the time from layout to the latest one.
        record.ms = elapsedSince(m_shownTick, m_tick());
    }
    if (mark.last)
        m_complete = true;
    return mark;
}

std::optional<PracticeSession::Mark> PracticeSession::markChoice(int slot)
{
    if (!hasQuestion() || m_kind == QuestionKind::Multiple || slot < 0 || slot >= m_optionCount)
        return std::nullopt;
    const QString letter(QChar(u'A' + slot));
    return mark(letter == m_answer, letter);
}

bool PracticeSession::setChosen(int slot, bool chosen)
{
    if (!hasQuestion() || m_kind != QuestionKind::Multiple || slot < 0 || slot >= m_optionCount)
        return false;
    // Rebuilt in slot order whatever the order of ticking, because markChosen() compares it as a
    // string with m_answer, which is in slot order too. With "AC" ticked, ticking slot 1 gives
    // "ABC".
    QString ticked;
    for (int s = 0; s < m_optionCount; ++s) {
        const QChar l(u'A' + s);
        if (s == slot ? chosen : m_chosenSlots.contains(l))
            ticked += l;
    }
    m_chosenSlots = ticked;
    return true;
}

std::optional<PracticeSession::Mark> PracticeSession::markChosen()
{
    if (!hasQuestion() || m_kind != QuestionKind::Multiple || m_chosenSlots.isEmpty())
        return std::nullopt;
    // Remembers what was marked, so that chosenUnmarked() turns true again once the ticks differ
    // from it.
    m_markedSlots = m_chosenSlots;
    return mark(m_chosenSlots == m_answer, m_chosenSlots);
}

bool PracticeSession::chosenUnmarked() const
{
    return hasQuestion() && m_kind == QuestionKind::Multiple && !m_chosenSlots.isEmpty()
            && m_markedSlots != m_chosenSlots;
}

// One marked choice is enough, right or wrong.
bool PracticeSession::nextAllowed() const
{
    return m_chosen && m_position + 1 < m_deck.size();
}

bool PracticeSession::next()
{
    if (!nextAllowed())
        return false;
    // The answer, kind and option count still belong to the question just left until layOut()
    // runs.
    ++m_position;
    m_chosen = false;
    m_chosenSlots.clear();
    m_markedSlots.clear();
    return true;
}

QString PracticeSession::peek()
{
    // Moves the start back 5000 ms, so each peek, repeated ones included, adds five seconds to the
    // exercise time.
    m_startTick -= 5000;
    if (hasQuestion() && m_position < m_records.size()) {
        QuestionRecord &record = m_records[m_position];
        // The first peek alone sets this: 0 means the answer was seen before any choice.
        if (!record.peeked)
            record.peekedAfter = int(record.choices.size());
        record.peeked = true;
    }
    return m_answer;
}

qint32 PracticeSession::elapsedMs() const
{
    return elapsedSince(m_startTick, m_tick());
}

QString PracticeSession::updateClock()
{
    m_clockText = tk::clockText(elapsedMs());
    return m_clockText;
}

ExerciseResult PracticeSession::result() const
{
    ExerciseResult result;
    result.name = trimmed(m_student);
    result.size = int(m_deck.size());
    result.right = m_right;
    result.wrong = m_wrong;
    // The time is that of the last updateClock(), not of this call.
    result.time = trimmed(m_clockText);
    return result;
}

// The records and m_complete stay, so a completed exercise can still be reviewed and handed over
// afterwards.
void PracticeSession::dropExercise()
{
    m_deck.clear();
    m_optionOrder.clear();
}

// One wrong choice is enough, even if a right one follows; a question with neither choice nor peek
// is not missed.
bool PracticeSession::QuestionRecord::missed() const
{
    if (peeked)
        return true;
    for (const QString &choice : choices) {
        if (choice != answer)
            return true;
    }
    return false;
}

QList<PracticeSession::QuestionRecord> PracticeSession::review() const
{
    QList<QuestionRecord> out;
    if (!m_complete)
        return out;
    for (const QuestionRecord &record : m_records) {
        if (record.missed())
            out.append(record);
    }
    return out;
}

QList<PracticeSession::Outcome> PracticeSession::takeOutcomes()
{
    QList<Outcome> out;
    if (!m_complete)
        return out;
    // Keeps the flags of earlier calls and adds unset ones for new records.
    m_handedOver.resize(m_records.size(), { false, false });
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        const QuestionRecord &record = m_records.at(i);
        // A question never chosen on tells nothing; one the bank no longer
        // held has no texts to keep.
        if (!record.found || record.choices.isEmpty())
            continue;
        auto &[handed, asMissed] = m_handedOver[i];
        const bool missed = record.missed();
        // A repeated call gives a question again only if its verdict changed: handed over as right
        // and peeked at afterwards, it comes out once more, as missed.
        if (handed && asMissed == missed)
            continue;
        handed = true;
        asMissed = missed;
        out.append(Outcome{ record.stored, missed });
    }
    return out;
}

} // namespace tk
