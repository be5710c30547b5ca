#pragma once

#include "question.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// A subject's questions out of the bank for other programs' files: the walk
// over its rows that the formats' writers (files/) are given, so that they
// never see the bank.
namespace tk {

class QuestionBank;

// Every question of the subject in the order the bank gives its rows, each
// value as stored (an identifier the bank holds as a whole number as its
// decimal digits): what tk::files::exportQuestions writes in Moodle's
// formats. Throws tk::Error on a failing statement.
QList<Question> subjectQuestions(QuestionBank &bank, const QString &subject);

struct SubjectWorkbook
{
    QByteArray bytes;
    int written = 0;
    // Identifiers of questions with a value longer than
    // tk::files::excelCellLimit: tell the teacher before the file is written.
    QStringList tooLong;
    bool stopped = false; // step() stopped the walk; bytes are then empty
};

// The subject's questions as a workbook (tk::files::XlsxWriter): the header
// row 标识, 题目, 标准答案, A, B, C, D, then one row per question in the order
// the engine returns them. An identifier the bank holds as a whole number of
// at most 15 digits is a number cell (so a spreadsheet sorts by it); every
// other value is a text cell. Our import gives every value back as the bank
// gave it. After each question, step(questions read) may stop the walk by
// returning false. Throws tk::Error on a failing statement.
SubjectWorkbook exportSubjectWorkbook(QuestionBank &bank, const QString &subject,
                                      const std::function<bool(int)> &step = {});

} // namespace tk
