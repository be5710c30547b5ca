#pragma once

#include "files/questionrules.h"
#include "files/readquestions.h"

#include <QByteArray>
#include <QString>

// Which kind of question file a file is, by its name's extension and its
// first bytes, so that the import can hand it to the right reader.
namespace tk::files {

enum class FileFormat {
    Unknown,
    Exchange,      // our own '|' file: its first line is the exchange header (标识|题目|标准答案|…)
    DelimitedText, // any other text: comma, semicolon, tab or '|' separated values
    Xlsx,
    Ods,
    MoodleXml,
    Gift,
    Aiken,
    Docx,      // a Word document, read as a test paper (files/docxreader.h)
    PaperText, // a text laid out as a test paper (files/paperreader.h)
};

// How many first bytes detectFormat looks at.
constexpr qsizetype detectionBytes = 64 * 1024;

// The format of a file of this name whose first bytes are head (at most
// detectionBytes of them; a character cut at the end is no harm).
//
// - A zip container is a workbook: .ods or its mimetype entry says
//   OpenDocument, otherwise Excel's .xlsx; a zip of neither kind is Unknown.
//   A file named .xlsx or .ods is taken for one whatever it holds: its
//   reader then says what is wrong with it.
// - .xml, or a text starting with "<?xml" or "<quiz", is Moodle XML.
// - A text whose first line is the exchange header is an exchange file
//   (tk::files::isExchangeFile, the import's own rule).
// - .gift is GIFT. Otherwise a text is GIFT where it has GIFT's answers
//   ({=…}, {~…}, {#…}, {T}, {…->…}), a "::title::" or "$CATEGORY:" line, and
//   Aiken where it has an "ANSWER: X" line right after an option line; the
//   one with more of its marks wins, GIFT on a tie.
// - A zip that holds word/ (or named .docx) is a Word document; a file named
//   .docx or .doc is taken for one whatever it holds (its reader says what
//   is wrong with it: an old .doc is to be saved as .docx).
// - A text laid out as a test paper (numbered questions with options:
//   tk::files::looksLikePaper) is PaperText.
// - Any other text is DelimitedText; a file holding NUL bytes early on and
//   no zip is Unknown.
FileFormat detectFormat(const QString &fileName, const QByteArray &head);

// The same for a file on disk; throws tk::Error when it cannot be read.
FileFormat detectFileFormat(const QString &path);

// The format's name as the teacher knows it ("Moodle XML", "GIFT" ...).
QString formatName(FileFormat format);

// Reads a file of Moodle's formats (Gift, Aiken, MoodleXml) into the sink,
// question by question in file order; Moodle XML is read from the file as a
// stream, never held whole. Throws tk::Error when the file cannot be read
// (also after some questions went to the sink, when it breaks off), or for
// a format that is not one of them.
void readMoodleFormat(FileFormat format, const QString &path, ReadSink &sink);
// The same whole into one outcome (for the preview).
ReadOutcome readMoodleFormat(FileFormat format, const QString &path);

} // namespace tk::files
