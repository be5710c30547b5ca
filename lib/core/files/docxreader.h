#pragma once

#include "files/paperreader.h"
#include "files/zipcontainer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// A Word document (.docx: Word 2007 and later, WPS Writer, LibreOffice
// Writer) read as a test paper: its body (word/document.xml, through the
// zip container and the XML pull of files/xmlpart) becomes the paper's
// lines, which the paper reader reads as it reads a text.
//
// - A paragraph is a line; a line break inside it (Shift+Enter) starts a
//   new line; a tab stays a tab.
// - A table's row is a line, its cells apart by tabs, when every cell
//   holds one plain paragraph (a key: 题号 1 2 3 / 答案 B A D); otherwise
//   each paragraph of each cell, cell after cell, is a line of its own.
// - A numbered list's number, which Word makes and the text does not hold
//   (w:numPr, word/numbering.xml, also through a paragraph's style), is
//   counted and made as Word shows it, and handed to the reader as the
//   line's label: decimal, full-width and circled numbers are questions'
//   numbers, letters options' letters, Chinese numerals and 甲乙丙 parts of
//   the paper; bullets are no numbers.
// - A field is read as the result it shows; text boxes (w:txbxContent) as
//   lines after the paragraph they stand in; a tracked deletion, a field's
//   instruction and a phonetic guide (ruby) are not text.
// - Images (w:drawing, w:pict), embedded objects (w:object) and equations
//   (m:oMath, and MathType's objects) are counted on their line, for the
//   reader to say which question they belong to; their text is not read.
// - Page headers, footers and footnotes are parts of their own and not read.
namespace tk::files {

// The document's lines. notes gets what concerns the document as a whole
// (it broke off at a limit or a damaged spot, after the lines before it).
// Throws tk::Error when the bytes are no Word document (not a zip, an old
// .doc or an encrypted document, no main part) or nothing of it could be
// read.
PaperLines readDocxLines(const QByteArray &bytes, const QString &fileName, QStringList *notes = nullptr,
                         const ZipLimits &limits = {});

// The document read as a paper (its notes in the paper's fileNotes).
Paper readDocxPaper(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits = {});
// The same for a file; throws tk::Error also when it cannot be read.
Paper readDocxFile(const QString &path, const ZipLimits &limits = {});

// Word's number for a counter in one of its formats (w:numFmt: "decimal",
// "upperLetter", "chineseCounting", "decimalEnclosedCircle" ...), as it
// shows it; a format it does not know as decimal.
QString docxNumberText(int value, const QString &format);

} // namespace tk::files
