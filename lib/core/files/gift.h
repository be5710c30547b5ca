#pragma once

#include "files/questionrules.h"
#include "files/readquestions.h"
#include "question.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// GIFT, Moodle's text format for questions, as its documentation describes
// it.
//
// Reading. Questions are separated by blank lines; a line whose first
// characters other than blanks are "//" is a comment and is dropped (it does
// not separate questions). A block may start with "$CATEGORY: path" (the
// category of the blocks after it) and "::title::". The text may start with
// a format, [html], [moodle] (the default), [plain] or [markdown]; each
// answer may name its own. The answers stand in one pair of braces:
// {} an essay; {T} {F} {TRUE} {FALSE} true/false; {#...} numerical; answers
// with "->" matching; "~" and "=" answers a multiple choice (a "=" answer is
// right, "%n%" after the sign gives a weight; without any "=" answer, the
// answers are picked together, by their weights); "=" answers alone, or one
// answer without a sign, short answer; a block without braces is a
// description. "#" ends an answer and starts its feedback, "####" the
// general feedback: both are left out and noted. A backslash makes
// ~ = # { } : and itself plain characters; "\n" is a line break. Any other
// backslash is itself.
//
// Answers in the middle of the text (the "missing word" form): the question
// keeps its text on both sides of the braces, with "_____" where they stood,
// and says so in a note. Line breaks in a text (written or "\n") are CR LF.
// Texts and answers lose their blanks at both ends, as in Moodle.
//
// The title becomes the identifier when it is a whole number as the bank
// writes identifiers (isIdentifierNumber); otherwise it is the question's
// name in the report and the import numbers the question on.
namespace tk::files {

void readGift(QStringView text, ReadSink &sink);
// The file's bytes decoded as exchange files are (byte-order mark, else
// UTF-8 when valid, else the legacy encoding).
ReadOutcome readGift(const QByteArray &bytes);

// Writing: each question as "::identifier::" (when it has one), the text,
// then the options it shows (tk::AnswerKey::optionCount) on lines of their
// own, the right one with "=", the others with "~"; a 多选 question's all
// with "~" and their weights (choiceWeights); a 判断 question's answer {T}
// or {F}. A "$CATEGORY:" line first when category is not empty.
// Texts are written [plain] with GIFT's escapes and "\n" for CR LF; a text
// that [plain] cannot give back exactly (blanks at either end, "->" in an
// option, a line break other than CR LF) is written [html], with
// references for the characters HTML would fold away. UTF-8, CR LF.
//
// The questions must already be fit to write (tk::files::exportQuestions
// prepares them): correct letters as the rule gives them ("B", "AC"), line
// breaks CR LF.
QByteArray writeGift(const QList<Question> &questions, const QString &category);

} // namespace tk::files
