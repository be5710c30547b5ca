#pragma once

#include "files/formatdetect.h"
#include "files/questionrules.h"

#include <QList>
#include <QString>
#include <QStringList>

// Every text the readers and writers of Moodle's formats put in a report
// (why something was left out, the notes on a question or a file, what an
// export cannot carry), in one place so that their wording stays one voice.
namespace tk::files::texts {

// ---- kinds (LeftOut::what)

// The kind as the teacher knows it, with the format's own name after it
// when there is one: "判断题（truefalse）".
QString kindName(FormatKind kind, const QString &formatType = {});
// A part of the file that could not be read as a question.
QString brokenPart();

// ---- why a question was left out

QString notAChoice(FormatKind kind);
QString severalRight(int count);
QString partialMarks(double fraction);
QString rightWeightsNotFull(const QList<double> &weights);
QString noRightChoice();
QString tooManyChoices(int count);
QString tooFewChoices(int count);

// ---- broken parts of a GIFT file
QString giftTitleOpen();
QString giftBraceOpen();
QString giftBraceUnopened();
QString giftNestedBrace();
QString giftSecondAnswers();
QString giftTextBeforeAnswers();
QString giftBadWeight(const QString &weight);
QString giftNoText();

// ---- broken parts of an Aiken file
QString aikenOptionWithoutQuestion();
QString aikenAnswerWithoutQuestion();
QString aikenSecondTextLine();
QString aikenLineAfterOptions();
QString aikenNoAnswerLine();
QString aikenWrongLetter(QChar expected, QChar found);
QString aikenAnswerNotAnOption(QChar letter);
QString aikenNoOptions();

// ---- notes on a question that went in
QString feedbackDropped();
QString generalFeedbackDropped();
QString hintsDropped();
QString penaltiesDropped();
QString oneRightOfSeveral();
QString unequalRightWeights(const QList<double> &weights);
QString missingWord();
QString markdownAsWritten();
QString tagsRemoved(const QStringList &tags);
QString filesNotCarried(const QStringList &files);
QString fixedOrder();

// ---- notes on a file
QString severalCategories(const QStringList &categories);
QString doctypeRefused();
QString xmlBroken(qint64 line, const QString &parserMessage);
QString notMoodleXml(const QString &rootName);
QString readAsLegacy();

// ---- files
// A format's name as the teacher knows it ("Moodle XML", "GIFT" ...).
QString formatName(FileFormat format);
// A file that cannot be read, in the exchange file's wording.
QString fileIsFolder(const QString &shownPath);
QString fileNotRead(const QString &shownPath, const QString &reason);
QString notAMoodleFormat(const QString &formatName);

// ---- what an export cannot carry
QString letterNotAD(const QString &letter);
QString letterAs(const QString &letter, const QString &as);
QString aikenSeveralRight();
QString blankOptionsDropped();
QString trueFalseAs(bool trueIsRight);
QString lineBreaksAsCrLf();
QString emptyOption(QChar letter);
QString identifierRenumbered(const QString &identifier);
QString identifierAs(const QString &identifier, const QString &as);
QString identifierRepeated(const QString &identifier);
QString aikenLineBreaks();
QString aikenEmptyText();
QString aikenTextReadAsMarker();
QString aikenNoIdentifiers();
QString invalidXmlCharacters();
QString nulCharacters();
QString notReadBackAsWritten();

} // namespace tk::files::texts
