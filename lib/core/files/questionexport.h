#pragma once

#include "files/exportissue.h"
#include "question.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A subject's questions written in one of Moodle's formats, with the list of
// what the format cannot carry known before anything goes to disk.
//
// What is written for each question:
// - The question by its kind and right letters as the one rule reads them
//   (tk::answerKey): "b", " C ", "c a" go out as B, C and AC, listed
//   because they come back so. A value that names no option (empty, "E",
//   "AA") gives no right option: such a question is listed and not
//   written, since Moodle refuses a choice without one. Aiken holds one
//   right answer: a 多选 question is listed and not written there. A 判断
//   question goes to Moodle XML and GIFT as a true/false question, which
//   has no texts of its own: other texts than A 对, B 错 are listed.
// - The options it shows in their order, empty ones too (listed: Moodle
//   drops an empty choice; our import keeps it); a question of two options
//   with A and B alone (blanks in its C and D listed).
// - The identifier where the format can name it (GIFT's title, Moodle XML's
//   <name> and <idnumber>). Only a whole number as the bank gives it back
//   comes back as the identifier; any other is listed, and the import
//   numbers the question on from the subject's largest. Aiken names nothing:
//   a file note says so.
// - Line breaks as CR LF: a lone CR or LF is listed and written as CR LF.
// - What the format cannot hold is listed and replaced: characters XML 1.0
//   forbids and NUL (which ends a text file's reading) become U+FFFD; Aiken's
//   line breaks become blanks; an Aiken text that would read as a blank line,
//   an option or the ANSWER: line is not written.
//
// After writing, the file is read back with the format's own reader and
// compared question by question: any difference not already listed is
// listed too ("导入后与原题不完全相同"), so the list is the whole truth of the
// round trip.
namespace tk::files {

enum class ExportFormat { MoodleXml, Gift, Aiken };

struct ExportResult
{
    QByteArray bytes; // the whole file, UTF-8; not yet on disk
    int written = 0;  // questions in it
    QList<ExportIssue> issues;
    QStringList fileNotes; // what concerns every question (Aiken has no identifiers)
};

// The questions in the format; category (the subject's name) is written as
// Moodle's category where the format has one (not in Aiken).
ExportResult exportQuestions(ExportFormat format, const QList<Question> &questions,
                             const QString &category = {});

// The usual extension of the format's files, without the dot: "xml", "txt".
QString fileSuffix(ExportFormat format);

} // namespace tk::files
