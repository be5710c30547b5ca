#pragma once

#include "files/readquestions.h"

#include <QList>
#include <QString>
#include <QStringList>

// What becomes a question of ours, decided in one place for every reader of
// Moodle's formats. A reader says what it found (the kind, every choice with
// its weight, the text and the notes); sortOut() decides whether that is a
// question the bank can hold (a single-answer choice of at most four options)
// or something left out, and why.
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

// The one rule: a Choice of two to four options, exactly one of them right,
// none earning part of the mark and not several to be picked, becomes a
// ReadQuestion (options in their order, the right one's letter as the
// correct letter, A to D); anything else goes to the sink as left out, with
// its kind and why.
void sortOut(ParsedQuestion &&parsed, ReadSink &sink);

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
