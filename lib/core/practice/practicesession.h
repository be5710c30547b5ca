#pragma once

#include "practice/draw.h"
#include "question.h"
#include "questionkind.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>
#include <utility>

namespace tk {

class QuestionBank;

// The rules of the practice client's exercise, without a window: the subject
// and the student of the login, the exercise size, the deck, the option order
// of the question on screen, marking, "next", the answer peek, the clock and
// the result to store. The practice window only shows what the session gives,
// plays the sounds and opens the dialogs.
//
// There is one exercise at a time. Every start draws a fresh deck of
// exerciseSize() identifiers; the deck keeps that size until the next start,
// whatever the size is set to meanwhile.
class PracticeSession
{
public:
    // A 32-bit millisecond tick that wraps around.
    using Clock = std::function<quint32()>;
    // The system's tick: milliseconds of a steady clock, cut to 32 bits.
    static quint32 systemTick();

    // A session on the bank, on the system's tick, its draws seeded afresh.
    explicit PracticeSession(QuestionBank &bank);

    void setClock(Clock tick) { m_tick = std::move(tick); }
    // Makes the draws repeatable.
    void setRandomSeed(quint32 seed) { m_rng.seed(seed); }

    // ---- the login

    // Reads the identifiers of every question of the subject (in the order
    // the bank returns the rows) and takes subject and student exactly as
    // given; the exercise state is cleared. Throws tk::Error (for instance
    // "no such table: x"); nothing changes then.
    void openSubject(const QString &subject, const QString &student);
    const QString &subject() const { return m_subject; }
    const QString &studentName() const { return m_student; }
    const Identifiers &questionIds() const { return m_ids; }
    qint32 questionCount() const { return qint32(m_ids.size()); }

    // ---- the exercise size

    qint32 exerciseSize() const { return m_size; }
    // The size as given, also above the question count or below 1.
    void setExerciseSize(qint32 size) { m_size = size; }
    // The size lowered to the question count: what start-up and the settings
    // window put in force.
    void applyExerciseSize(qint32 size) { m_size = qMin(size, questionCount()); }

    // ---- the exercise

    enum class Start {
        Started,
        NoQuestions,  // the subject holds no question
        SizeBelowOne, // the exercise size is 0 or less
    };
    // Draws a new deck of exerciseSize() distinct identifiers (fewer when the
    // subject holds fewer distinct ones), starts the clock and puts the
    // first question on screen with both counts at 0. Refused without
    // questions or with a size below 1: the deck is dropped then, nothing
    // else changes.
    Start start();

    // The identifiers of the exercise in asking order.
    const QStringList &deck() const { return m_deck; }
    // Index into deck() of the question on screen.
    qint32 position() const { return m_position; }
    bool hasQuestion() const { return m_position >= 0 && m_position < m_deck.size(); }
    bool isLastQuestion() const { return m_position == m_deck.size() - 1; }

    // The question on screen as it is shown: its kind, the option texts in
    // slot order (slot 0 is "A") and the slot letters of the right options.
    // A question of two options shows slots A and B only: C and D stay
    // empty and cannot be chosen.
    struct Layout
    {
        QString text;
        std::array<QString, 4> options;
        // "A" to "D"; several letters, in slot order, for 多选; empty when no
        // slot holds a right option
        QString answer;
        QuestionKind kind = QuestionKind::Single;
        int optionCount = 4; // the slots shown: 4, or 2 (A and B)
    };
    // Reads the question at position() from the bank and draws a fresh
    // option order for the options it shows. A question deleted meanwhile
    // shows empty texts and no correct slot. Throws tk::Error on a database
    // error, with a new order of four options drawn and the correct slot
    // already cleared.
    Layout layOut();
    // The option columns of the question on screen, in slot order: four, or
    // A and B for a question of two options.
    const QStringList &optionOrder() const { return m_optionOrder; }
    // The slot letters of the right options on screen, "" when there is none.
    const QString &answer() const { return m_answer; }
    // The kind of the question on screen and the slots it shows.
    QuestionKind kind() const { return m_kind; }
    int optionCount() const { return m_optionCount; }

    struct Mark
    {
        bool right = false;
        bool last = false; // the question on screen is the deck's last: the exercise is complete
    };
    // Marks a choice of one of the slots shown on the question on screen and
    // counts it; every further choice on the same question is counted
    // again. Nothing without a question on screen, for a slot not shown or
    // on a 多选 question (its slots are chosen together, below).
    std::optional<Mark> markChoice(int slot);

    // A 多选 question: the slots are ticked and unticked one by one, then
    // the whole set is marked at once ("确定"), right only when it is the
    // set of right slots. Each marking counts once, as a choice does, and a
    // set may be changed and marked again.
    //
    // Ticks or unticks a slot shown; false (nothing changes) without a 多选
    // question on screen or for a slot not shown.
    bool setChosen(int slot, bool chosen);
    // The slots ticked, as slot letters in slot order ("AC"); empty when none.
    const QString &chosenSlots() const { return m_chosenSlots; }
    // Marks the slots ticked as one answer. Nothing without a 多选 question
    // on screen or with no slot ticked.
    std::optional<Mark> markChosen();
    // Slots are ticked that were not marked as they stand: the first marking
    // of the question, or the set changed since the last one. (Enter marks
    // them then; otherwise it goes on to the next question.)
    bool chosenUnmarked() const;
    qint32 rightCount() const { return m_right; }
    qint32 wrongCount() const { return m_wrong; }

    // "下一题" is allowed once a choice was made on the question on screen,
    // and never past the deck's last question.
    bool nextAllowed() const;
    // Moves on to the next question when allowed; lay it out then.
    bool next();

    // The slot letters of the right options on screen ("B", or "AC" for
    // 多选); every peek costs five seconds on the clock.
    QString peek();

    // ---- the clock

    quint32 startTick() const { return m_startTick; }
    // Milliseconds since the start (moved back by every peek), across the
    // wrap of the tick.
    qint32 elapsedMs() const;
    // The clock text "hh:mm:ss" as of now; it is remembered as the text shown.
    QString updateClock();
    // The clock text last given by updateClock(), empty before the first
    // one. A start does not clear it: it stands until the next update.
    const QString &clockText() const { return m_clockText; }
    // The date and time of the last start, as the computer's clock had it
    // (the answer log keeps it); invalid before the first start.
    const QDateTime &startedAt() const { return m_startedAt; }

    // ---- the result

    // What a finished exercise stores: the student's name and the clock text
    // last shown, both trimmed; the deck's size and both counts.
    ExerciseResult result() const;

    // Drops the deck and the option order (the window closes).
    void dropExercise();

    // ---- what the exercise noted of each question

    // One question of the exercise as the student met it.
    struct QuestionRecord
    {
        // The row as it was read for the layout; found is false when no row
        // had the identifier (deleted meanwhile).
        Question stored;
        bool found = false;
        qint32 position = 0;          // index into the deck
        QuestionKind kind = QuestionKind::Single;
        int optionCount = 4;          // the slots shown
        std::array<QString, 4> shown; // the option texts in slot order
        QStringList order;            // the option columns in slot order (optionOrder())
        QString answer;               // the slot letters of the right options, "" for none
        // Every answer marked, in order: a slot letter, or for 多选 the set
        // marked at once, its slot letters in slot order ("AC")
        QStringList choices;
        bool peeked = false;
        // The answers marked before the first peek: 0 for a peek before any
        // answer; -1 when the answer was never peeked at.
        int peekedAfter = -1;
        // Milliseconds from the question's layout to its last answer marked
        // (the time the student spent on it; peeks cost it nothing); 0
        // before the first answer.
        qint32 ms = 0;

        // A wrong answer was marked, or the answer was peeked at.
        bool missed() const;
    };
    // The questions laid out so far in this exercise, in asking order.
    const QList<QuestionRecord> &records() const { return m_records; }
    // The choice on the deck's last question has been made (and no start
    // since).
    bool isComplete() const { return m_complete; }
    // The review of a completed exercise: the questions on which a wrong
    // choice was made or the answer was peeked at, in asking order. Empty
    // while the exercise is not complete.
    QList<QuestionRecord> review() const;

    // ---- exercises from the mistake book

    // A start like start(), but the deck drawn from these identifiers only
    // (the smaller of the exercise size and their number). Refused without
    // identifiers (NoQuestions) or with a size below 1.
    Start startFrom(const QStringList &ids);
    // The exercise running was drawn by startFrom().
    bool isBookExercise() const { return m_bookExercise; }

    // One question of a completed exercise as the mistake book takes it:
    // the row as it was shown, and whether it was missed.
    struct Outcome
    {
        Question question;
        bool missed = false;
    };
    // The outcomes of a completed exercise not handed over yet: the first
    // call after a completion gives every question found in the bank; a
    // later one (the last question chosen on again) gives only what changed
    // since, a question now missed that was not before. Empty while the
    // exercise is not complete.
    QList<Outcome> takeOutcomes();

private:
    QuestionBank &m_bank;
    Clock m_tick;
    QRandomGenerator m_rng;

    QString m_subject;
    QString m_student;
    Identifiers m_ids;
    qint32 m_size = 0;

    QStringList m_deck;
    QStringList m_optionOrder;
    qint32 m_position = 0;
    qint32 m_right = 0;
    qint32 m_wrong = 0;
    bool m_chosen = false; // a choice was made on the question on screen
    quint32 m_startTick = 0;
    quint32 m_shownTick = 0; // the layout of the question on screen
    QDateTime m_startedAt;
    QString m_answer;
    QuestionKind m_kind = QuestionKind::Single;
    int m_optionCount = 4;
    QString m_chosenSlots;  // 多选: the slots ticked, in slot order
    QString m_markedSlots;  // 多选: the set last marked, empty before the first marking
    QString m_clockText;

    QList<QuestionRecord> m_records;
    // Per record: handed over to the book, and as missed.
    QList<std::pair<bool, bool>> m_handedOver;
    bool m_complete = false;
    bool m_bookExercise = false;

    // The common part of start() and startFrom(); the deck is drawn.
    void begin(QStringList deck, bool fromBook);
    // A refused start: no deck, nothing noted.
    void dropRefused();
    // Counts a marked answer and notes it for the question on screen.
    Mark mark(bool right, const QString &choice);
};

} // namespace tk
