#pragma once

#include <QString>
#include <QStringView>

namespace tk {

// The kind of a question, read from the values of its seven columns (only
// the correct letter and the four options count). No column says it: the
// values decide, so that every bank reads as it always did and no format
// needs a column more.
enum class QuestionKind {
    Single,     // 单选: one right letter, four options; also every value that
                // names no right option (no choice is right then)
    Multiple,   // 多选: two to four right letters, chosen together
    TrueFalse,  // 判断: two options, 对/错 and the like
    TwoOptions, // two options of any other texts
};

// The rule every part of the programs reads a question by: the window, the
// review, the mistake book, every import and export.
struct AnswerKey
{
    QuestionKind kind = QuestionKind::Single;
    // The right option letters, upper case, in alphabetical order, each once:
    // "C" for one, "AC" for several; empty when the correct-letter value
    // names no option (empty, another letter, a letter twice, ...).
    QString right;
    // The options shown: A to D, or A and B alone (the kinds of two options,
    // and a 多选 question of A and B).
    int optionCount = 4;
    // The letters of the empty ones among the options shown, in order ("D",
    // "CD"); C and D of a question of two options are not shown.
    QString emptyOptions;

    bool isMultiple() const { return kind == QuestionKind::Multiple; }
    bool hasAnswer() const { return !right.isEmpty(); }
};

// The right letters a correct-letter value names, as AnswerKey::right:
// - one letter of A-D in either case, with characters U+0020 and below
//   around it ("c", " B\r\n"), as the practice client has always read it;
// - two to four different letters of A-D in any order and case, with
//   nothing, blanks (U+0020 and below), ',' or '、' between them and blanks
//   around them ("AC", "c a", "A, C", "B、D、A"): a 多选 value, stored as it
//   was typed;
// - anything else names none: empty, blanks only, another letter, a letter
//   twice ("AA"), a separator at either end ("A,C,"), the ideographic blank
//   U+3000, full-width letters or commas.
QString rightLetters(QStringView answer);

// An option shows as nothing: it holds only characters U+0020 and below.
bool isEmptyOption(QStringView option);

// The question's kind from its correct letter and its options A to D:
// - two or more right letters: Multiple;
// - A and B filled and C and D empty, and no right letter but A or B:
//   shown with two options, TrueFalse when the two are 对/错, 正确/错误,
//   √/×, T/F or True/False (either way round, blanks around them ignored,
//   Latin letters in either case), TwoOptions otherwise;
// - everything else: Single, with four options, as every question was.
// A question of two options whose value names C or D keeps its four options:
// the right one is never hidden.
AnswerKey answerKey(QStringView answer, QStringView a, QStringView b, QStringView c, QStringView d);
// The same with the four options A to D in a row.
AnswerKey answerKey(QStringView answer, const QStringView *options);

// Is the option the true one of a 判断 question's pair: 对, 正确, √, T or
// True (blanks around it ignored, Latin letters in either case)? The formats
// that know true/false questions write them by it.
bool isTrueOption(QStringView option);

// What the editor calls a kind: "单选", "多选", "判断", "二选一".
QString kindName(QuestionKind kind);

} // namespace tk
