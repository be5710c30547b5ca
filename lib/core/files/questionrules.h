#pragma once

#include "files/readquestions.h"
#include "question.h"

#include <QList>
#include <QString>
#include <QStringList>

// What becomes a question of ours, decided in one place for every reader of
// Moodle's formats. A reader says what it found (the kind, every choice with
// its weight, the text and the notes); sortOut() decides whether that is a
// question the bank can hold (单选, 多选 or 判断, at most four options) or
// something left out, and why. What the question then is in the bank, its
// kind and right letters, is read by the one rule of tk::answerKey.
namespace tk::files {

// The kinds of question the formats know, whatever each format calls them.
enum class FormatKind {
    Choice,      // choices to pick from (Moodle's multichoice, GIFT's ~ and = answers, Aiken)
    TrueFalse,
    ShortAnswer, // typed answers, every one of them right
    Numerical,
    Matching,
    Essay,
    Cloze,       // embedded answers
    Description, // no answer at all
    Other,       // a type this program does not know (the format's name says which)
};

// One choice as the file gives it: the text as it is to be stored, and the
// share of the mark it earns in percent (100 right, 0 wrong, 50 half the
// mark, negative a penalty).
struct Choice
{
    QString text;
    double fraction = 0;
};

// A question as a reader found it, before it is sorted out.
struct ParsedQuestion
{
    SourcePlace place;
    QString identifier;  // as ReadQuestion::identifier
    FormatKind kind = FormatKind::Other;
    QString formatType;  // the format's own name for the kind ("multichoice"); may be empty
    bool multipleResponse = false; // the format says more than one choice may be picked
    QString text;
    QList<Choice> choices;
    QStringList notes;
};

// Where a reader's findings go as it reads, in file order; a large file is
// then never held whole.
class ReadSink
{
public:
    virtual ~ReadSink() = default;
    virtual void question(ReadQuestion &&question) = 0;
    virtual void leftOut(LeftOut &&leftOut) = 0;
    virtual void fileNote(const QString &note) = 0;
};

// The sink that keeps everything in one ReadOutcome.
class OutcomeSink : public ReadSink
{
public:
    void question(ReadQuestion &&question) override { outcome.questions.append(std::move(question)); }
    void leftOut(LeftOut &&leftOut) override { outcome.leftOut.append(std::move(leftOut)); }
    void fileNote(const QString &note) override { outcome.fileNotes.append(note); }

    ReadOutcome outcome;
};

// The positions of the choices that earn the full mark (100 % or more).
QList<int> rightChoices(const QList<Choice> &choices);

// The one rule of what comes in (every weight in percent of the mark):
// - a Choice of one answer to pick (not multipleResponse): two to four
//   options, exactly one earning the full mark and none a part of it, is a
//   单选 question, the right one's letter its correct letter; negative
//   weights on the others (penalties) are noted as not carried;
// - a Choice of several answers to pick (multipleResponse): two to four
//   options, those of a positive weight the right ones, their weights
//   together the full mark (50 and 50, thirds, 60 and 40) is a 多选
//   question, the right letters in order its correct letter ("AC"); the
//   penalties are what marking the whole set does here and no note; unequal
//   weights are noted, since practice marks the set, not each option. With
//   one right option of the full mark it is a 单选 question, noted;
// - a TrueFalse is a 判断 question: A "对" and B "错", C and D empty, A
//   right when the answer "true" earns the full mark, B when "false" does;
//   the answers are told apart by their texts "true" and "false" (either
//   case), or else by their order, true first;
// - everything else is left out with its kind and why: every other kind,
//   no right option, several right of one answer to pick, partial marks of
//   one answer to pick, right weights that are not together the full mark,
//   more than four options or fewer than two.
void sortOut(ParsedQuestion &&parsed, ReadSink &sink);

// ------------------------------------------------------- what goes out

// The weights a question of ours is written with, one per option it shows
// (AnswerKey::optionCount), as Moodle writes them: a 单选 question "100" for
// the right option, "0" for the others; a 多选 question the full mark shared
// among the right ones ("50", "33.33333", "25", as in Moodle's own list of
// weights) and "-100" for each wrong one, so that a wrong option ticked
// loses the mark, as it does in practice here. sortOut() reads them back as
// the same question.
QStringList choiceWeights(const AnswerKey &key);

// Is the right option of a 判断 question its true one (tk::isTrueOption)?
bool trueIsRight(const Question &question, const AnswerKey &key);

// Something of the file that is no question at all (a broken block, a line
// out of place): left out with what it is and why.
void leftOutBroken(const SourcePlace &place, const QString &why, ReadSink &sink);

// ------------------------------------------------------------ shared helpers

// The text with every line break (CR LF, a lone LF or a lone CR) as CR LF,
// the way the bank keeps them.
QString withCrLf(const QString &text);

// Is the text a whole number as the bank gives an identifier back: "0", or
// an optional "-" then digits not starting with 0, within 64 bits? Only such
// a name or title is taken as the question's identifier: anything else would
// not come back from the bank as written.
bool isIdentifierNumber(QStringView text);

// A Moodle category path as the teacher reads it: without the context in
// front ("$course$/", "$system$/" ...) and the "top/" level every context has.
QString categoryName(QStringView path);

} // namespace tk::files
