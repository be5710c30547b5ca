#pragma once

#include "files/questionrules.h"
#include "files/readquestions.h"
#include "question.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// Aiken, Moodle's plainest format: multiple-choice questions only, each of
// one line of text, then its options on lines of their own ("A. text" or
// "A) text": one capital letter, a full stop or a bracket, a blank), then the
// line "ANSWER: X". The letters run A, B, C ... in order. Blank lines may
// stand between questions. Anything else (a second line of text, an option
// out of order, a missing or wrong ANSWER: line) is left out with its line
// number; reading goes on after the next blank line or ANSWER: line.
//
// Texts are taken as they stand on their lines (blanks included), an option
// as what follows its marker's one blank. Aiken has no names: the import
// numbers every question on from the subject's largest identifier.
namespace tk::files {

enum class AikenLineKind { Blank, Option, Answer, Text };

struct AikenLine
{
    AikenLineKind kind = AikenLineKind::Text;
    QChar letter;      // an option's letter or the answer's (upper case); null for a broken ANSWER: line
    QStringView rest;  // an option's text
};

// What a line of an Aiken file is. Blanks and tabs before a marker are
// allowed; "ANSWER:" must be written in capitals.
AikenLine aikenLine(QStringView line);

void readAiken(QStringView text, ReadSink &sink);
// The file's bytes decoded as exchange files are.
ReadOutcome readAiken(const QByteArray &bytes);

// Writing: the text's line, the options it shows "A. " to "D. " (A and B
// alone for a question of two options), "ANSWER: X", a blank line. UTF-8,
// CR LF. The questions must already be fit to write
// (tk::files::exportQuestions prepares them): no line breaks, a text that is
// no blank line, no option or answer line, one correct letter of A to D.
QByteArray writeAiken(const QList<Question> &questions);

} // namespace tk::files
