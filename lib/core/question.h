#pragma once

#include <QString>

#include <array>

namespace tk {

// One question as a subject table holds it: the identifier, the question
// text, the stored letter of the correct option and the four option texts.
// Every value is text exactly as the bank gives it back (an integer
// identifier as its decimal digits, NULL as empty text).
struct Question
{
    QString id;       // 标识
    QString text;     // 题目
    QString answer;   // 标准答案, as stored (normally "A" to "D")
    std::array<QString, 4> options; // A, B, C, D

    // The option stored in the column of this letter ("A" to "D"); empty
    // text for any other letter.
    QString option(QChar letter) const
    {
        const int i = letter.unicode() - u'A';
        return i >= 0 && i < 4 ? options[std::size_t(i)] : QString();
    }

    friend bool operator==(const Question &a, const Question &b)
    {
        return a.id == b.id && a.text == b.text && a.answer == b.answer && a.options == b.options;
    }
    friend bool operator!=(const Question &a, const Question &b) { return !(a == b); }
};

// One finished exercise as the results table stores it.
struct ExerciseResult
{
    QString name;  // the student's name, trimmed
    int size = 0;  // questions in the exercise
    int right = 0; // choices marked right
    int wrong = 0; // choices marked wrong
    QString time;  // the elapsed-time text "hh:mm:ss", trimmed
};

// One stored result as the results window reads it. The three counts are
// whole numbers as examrun stores them; a value the engine holds as anything
// else (a text, a real number, NULL) keeps its text in the matching entry of
// countTexts, which is null otherwise.
struct StoredResult
{
    enum Count { Size, Right, Wrong };
    QString name;                   // 姓名
    std::array<qint64, 3> counts{}; // 完成数量, 对题, 错题
    std::array<QString, 3> countTexts;
    QString time;                   // 完成时间

    // A count as the bank gives it back as text.
    QString countText(Count which) const
    {
        const auto i = std::size_t(which);
        return countTexts[i].isNull() ? QString::number(counts[i]) : countTexts[i];
    }
};

} // namespace tk
