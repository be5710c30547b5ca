#pragma once

#include <QString>

// The texts the paper reader gives the teacher: why a question could not be
// read whole, what a line left out is, and the notes on the whole paper.
namespace tk::files::papertexts {

// ---- why a question could not be read whole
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

// ---- what a line left out is, and why
QString preamble();
QString heading();
QString scoreNote();
QString pageMark();
QString explanation();
QString keyHeading();
QString keyProblem();
QString stray();
QString keyWithoutQuestion(int number, const QString &answer);
QString keyAmbiguous(int number);
QString keyCountWrong(const QString &range);
QString leftOutByTeacher();
QString notImportable(const QString &why);

// ---- a question's name in the report
QString questionName(int number);

// ---- the paper as a whole
QString cutAtLimit(int line);
QString endsAtNul(int line);

} // namespace tk::files::papertexts
