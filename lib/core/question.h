#pragma once

#include "questionkind.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <vector>

namespace tk {

// One question as a subject table holds it: the identifier, the question
// text, the stored letter of the correct option and the four option texts.
// Every value is text exactly as the bank gives it back (an integer
// identifier as its decimal digits, NULL as empty text).
struct Question
{
    QString id;       // 标识
    QString text;     // 题目
    QString answer;   // 标准答案, as stored ("A" to "D", several letters for 多选)
    std::array<QString, 4> options; // A, B, C, D

    // The option stored in the column of this letter ("A" to "D"); empty
    // text for any other letter.
    QString option(QChar letter) const
    {
        const int i = letter.unicode() - u'A';
        return i >= 0 && i < 4 ? options[std::size_t(i)] : QString();
    }

    // Its kind, right letters and the options it shows (tk::answerKey).
    AnswerKey key() const { return answerKey(answer, options[0], options[1], options[2], options[3]); }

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

// One result as the leaderboard shows it: every field as the results table
// gives it back, read as text.
struct ResultRow
{
    QString name;
    QString size;
    QString time;
    QString right;
    QString wrong;
};

// Every stored result, as the results window holds them: one row per
// result, in the order the engine returned them. The rows point into texts
// for their name and time; a name or time that repeats from row to row (the
// same student, the same time) is mostly kept there once, so a million
// results of a few thousand students hold a few thousand texts. (A text may
// also stand there more than once.)
struct StoredResults
{
    enum Count { Size, Right, Wrong };
    struct Row
    {
        qint32 name = 0; // positions in texts
        qint32 time = 0;
        std::array<qint64, 3> counts{}; // 完成数量, 对题, 错题 as whole numbers
        // Which stored row it is, for deleteResult(): the file's rowid, or
        // the server's number of the result (its stored order).
        qint64 key = 0;
        // The login that stored it, a position in texts, -1 when unknown:
        // only the class server records it.
        qint32 storedBy = -1;
    };

    QList<QString> texts;
    std::vector<Row> rows;
    // The rows with a count the engine holds as anything but a whole number
    // (a text, a real number, NULL): its text, null for the counts that are
    // whole numbers. Such a count reads as 0 in Row::counts.
    QHash<qsizetype, std::array<QString, 3>> oddCounts;
    // Does the bank record who stored each result (the class server)?
    bool recordsStoredBy = false;

    qsizetype size() const { return qsizetype(rows.size()); }
    const QString &name(qsizetype row) const { return texts.at(rows[std::size_t(row)].name); }
    const QString &time(qsizetype row) const { return texts.at(rows[std::size_t(row)].time); }
    qint64 count(qsizetype row, Count which) const { return rows[std::size_t(row)].counts[which]; }
    qint64 key(qsizetype row) const { return rows[std::size_t(row)].key; }
    // The login that stored the row; empty when none was recorded.
    QString storedBy(qsizetype row) const
    {
        const qint32 at = rows[std::size_t(row)].storedBy;
        return at < 0 ? QString() : texts.at(at);
    }
    // Is the count a whole number as stored?
    bool isNumber(qsizetype row, Count which) const
    {
        const auto odd = oddCounts.constFind(row);
        return odd == oddCounts.cend() || odd->at(which).isNull();
    }
    // The count as the bank gives it back as text.
    QString countText(qsizetype row, Count which) const
    {
        const auto odd = oddCounts.constFind(row);
        if (odd != oddCounts.cend() && !odd->at(which).isNull())
            return odd->at(which);
        return QString::number(count(row, which));
    }
    // Empties the table; the room stays for the next reading.
    void clear()
    {
        texts.clear();
        rows.clear();
        oddCounts.clear();
        recordsStoredBy = false;
    }
};

} // namespace tk
