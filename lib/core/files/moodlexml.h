#pragma once

#include "files/questionrules.h"
#include "files/readquestions.h"
#include "question.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

// Moodle XML: <quiz> holding <question type="..."> elements, read as a
// stream of tokens through the project's XML layer (tk::files::XmlPart, on
// Expat): a file of a million questions is never held whole when read into
// a ReadSink.
//
// Reading. <question type="category"> sets the category of the questions
// after it (the report's part); a file of several categories says so in a
// file note, and all of its questions go to the one subject the teacher
// picks. A question's <name><text> is its name; <idnumber>, or in a file
// without <idnumber> elements its name, becomes the identifier when it is a
// whole number as the bank writes identifiers. <questiontext> and each
// <answer> are read by their format attribute: html as HTML
// (tk::files::textFromHtml: paragraphs and <br> line breaks, references
// decoded, other tags removed and noted), moodle_auto_format (the default)
// as HTML whose own line breaks and blanks stay, plain_text exactly,
// markdown as written (noted). Line breaks become CR LF. Images and files
// (@@PLUGINFILE@@, embedded <file> elements), feedback and hints are not
// carried and are noted; <shuffleanswers> false is noted (practice always
// shuffles). <single>false</single> makes a question of several answers to
// pick together (sortOut makes a 多选 question of it), type truefalse a
// 判断 question.
//
// A document type definition (which may declare entities: billion laughs,
// external files) is refused before anything is read from it. A file that
// stops being well-formed keeps what was read before that point and says
// where it broke. A file of no byte-order mark that is neither valid UTF-8
// nor declares another encoding is read in the legacy encoding, as exchange
// files are; one that declares GB2312, GBK, GB18030 or code page 936 is read
// by the project's own conversion of it (the same on every platform); UTF-8,
// UTF-16, ISO-8859-1 and US-ASCII are the parser's own; any other declared
// encoding Qt knows is converted by Qt first.
namespace tk::files {

void readMoodleXml(QIODevice &device, ReadSink &sink);
ReadOutcome readMoodleXml(const QByteArray &bytes);

// Writing: a category entry naming the subject (when category is not
// empty), then every question by its kind (tk::answerKey): a 单选 question
// as a multichoice of the options it shows, single-answer; a 多选 question
// as a multichoice of several answers (choiceWeights); a 判断 question as a
// truefalse of the answers true and false. Texts in format plain_text so
// that every character is a character, <name> and <idnumber> both holding
// the identifier. UTF-8.
//
// The questions must already be fit to write (tk::files::exportQuestions
// prepares them): correct letters as the rule gives them ("B", "AC"), line
// breaks CR LF, no character XML 1.0 cannot hold.
QByteArray writeMoodleXml(const QList<Question> &questions, const QString &category);

// The text with every character XML 1.0 cannot hold (control characters
// but tab, CR and LF; unpaired surrogates; U+FFFE and U+FFFF) replaced by
// U+FFFD; replaced (when given) says whether there was one.
QString withXmlCharacters(QStringView text, bool *replaced = nullptr);

} // namespace tk::files
