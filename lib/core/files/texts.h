#pragma once

#include <QString>
#include <QStringList>

// Every text the file readers, the column mapping and the import give the
// teacher, in one place: errors that stop a file, notes on cells and rows,
// the reasons a row is skipped and the import's report; and the test
// paper's: why a question could not be read whole, what a line left out is.
namespace tk::files::texts {

// ---- a file that cannot be read (tk::Error)
QString notAZip(const QString &file);
QString notAWorkbook(const QString &file);
QString notASpreadsheet(const QString &file);
QString damagedFile(const QString &file, const QString &why);
QString damagedPart(const QString &file, const QString &part, const QString &why);
QString missingPart(const QString &file, const QString &part);
QString encrypted(const QString &file);
QString tooManyParts(const QString &file, qint64 parts, qint64 limit);
QString unpackLimit(const QString &file, qint64 limitBytes);
QString dtdRefused(const QString &file, const QString &part);
QString badXml(const QString &file, const QString &part, qint64 line, const QString &why);
QString cannotPack(const QString &why);
QString noSuchSheet(int sheet);
// libzip, which reads and writes every zip container, could not be loaded.
QString zipLibraryMissing(const QString &why);

// ---- notes on the whole file, said with the rows read
QString columnsBeyondLimit(int limit);
QString rowsBeyondLimit(int limit);
QString mergesBeyondLimit(int limit);
QString unclosedQuote(int line);
QString endsAtNul(int line);

// ---- notes on a cell (the column's letters come before them)
QString shownAsDateTime(const QString &shown);
QString errorValue(const QString &value);
QString missingSharedText(qint64 index);
QString objectsLeftOut();

// ---- a row that did not become a question
QString rowFillsNoColumn();
QString rowWithoutText();
QString moreThanFourOptions(const QString &columns);

// ---- notes on a question that went in
// "选项为空", the exchange import's words for it, then the letters.
QString emptyOptions(const QString &letters);
QString answerNotAtoD(const QString &answer);
QString cellNote(const QString &column, const QString &note);
QString numberedOn(const QString &identifier);
QString identifierInSubject(const QString &identifier);

// ---- where in the file (a sheet's name, a row or line, a question's name)
QString placeText(const QString &part, int line, const QString &name);

// ---- the report
QString reportSummary(int imported, int skipped, int noted);
QString reportStopped(const QString &where);
QString reportStoppedBy(const QString &why);
QString reportFileBroken(const QString &why);
QString listCut(int more);
QString notImportedHeading(int count);
QString notesHeading(int count);
QString leftOutHeading(int count);
QString existingSkipped();

// ---- test papers (files/paperreader.h)
namespace paper {

// -- why a question could not be read whole
QString noText();
QString noOptions();
QString oneOption();
QString moreThanFourOptions(const QString &letters);
QString optionMissing(const QString &letters);
QString optionRepeated(const QString &letters);
QString optionsOutOfOrder(const QString &order);
QString noAnswer();
QString answerUnreadable(const QString &written);
QString answerNotAnOption(const QString &answer);
QString answersDisagree(const QString &taken, const QString &other);
QString noNumber();
QString numberMissing(int first, int last);
QString numberingRestarts();
QString numberOutOfSequence(int before);
QString images(int count);
QString formulas(int count);
QString answerFromExplanation(const QString &answer);

// -- what a line left out is, and why
QString preamble();
QString heading();
QString scoreNote();
QString pageMark();
QString explanation();
QString keyHeading();
QString keyProblem();
QString stray();
QString notAQuestion();
QString explanationNotKept();
QString strayWhy();
QString keyWithoutQuestion(int number, const QString &answer);
QString keyAmbiguous(int number);
QString keyCountWrong(const QString &range);
QString leftOutByTeacher();
QString notImportable(const QString &why);

// -- a question's name in the report
QString questionName(int number);

// -- the paper as a whole (a NUL in it: texts::endsAtNul)
QString cutAtLimit(int line);

// -- a Word document that cannot be read (tk::Error), or was read in part
QString notADocument(const QString &file);
QString oldOrEncryptedDocument(const QString &file);
QString documentTypeRefused(const QString &file);
QString documentBrokenOff(const QString &why);

} // namespace paper

} // namespace tk::files::texts
