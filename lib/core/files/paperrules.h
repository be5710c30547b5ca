#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// How one line of a test paper reads: every form of question number, option
// letter, answer, explanation, heading, score note, page mark and answer key
// that the paper reader knows is here, in tables at the head of
// paperrules.cpp. What the lines make together (which lines are one
// question, which answer of a key is whose) is the reader's
// (paperreader.cpp); this part looks at one line at a time and never
// changes a character, it only says where each piece stands.
//
// Lines are compared as folded: full-width ASCII forms as their half-width
// letters, digits and signs, every kind of blank as a blank. Folding maps
// one character to one, so a place in the folded line is the same place in
// the line itself.
namespace tk::files::paperrules {

// The character as the rules compare it: U+FF01..U+FF5E as their ASCII
// forms, U+3000 and the other blanks as ' ', the dashes as '-'. Inline for
// the characters nearly every line is made of (ASCII, Chinese characters).
char16_t foldOther(char16_t c);
inline char16_t fold(char16_t c)
{
    if (c < u'~' || (c >= 0x3400 && c < 0xF900))
        return c;
    if (c >= 0xFF01 && c < 0xFF5E)
        return char16_t(c - 0xFEE0);
    return foldOther(c);
}
// A folded character that is layout, not text: a blank, a tab, a control
// character, a zero-width blank.
inline bool isBlank(char16_t folded)
{
    return folded == u' ' || folded < 0x20 || folded == 0x7F;
}

// A piece of a line, [start, end) in its characters.
struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
    bool isEmpty() const { return end <= start; }
    qsizetype size() const { return end - start; }
};

// The line without the blanks at either end.
Span trimmedSpan(QStringView line, Span span);

// An option on the line: its letter (0 for A ... 7 for H) and its text
// after the letter (trimmed). marker is where the letter's mark starts.
struct Option
{
    int letter = 0;
    qsizetype marker = 0;
    Span text;
};

// One answer of a key: the question's number and its answer as kept.
struct KeyEntry
{
    int number = 0;
    QString answer;
};

enum class LineKind {
    Blank,
    Content,    // a question's number, text, options, answer or explanation
    Heading,    // 一、单项选择题（每题2分）, 第一部分, 判断题
    Notes,      // 注意事项：, 考生须知 (the numbered notes after it are no questions)
    ScoreNote,  // （每小题3分，共30分）, 得分  评卷人
    PageMark,   // 第 1 页 共 4 页, - 2 -
    KeyHeading, // 参考答案, 【答案与解析】
    Key,        // 1-5 BADCC, 1.B 2.A 3.D, 1．B 解析：……
};

// Word's number of a paragraph, which the text does not hold.
enum class LabelKind {
    None,
    Number,  // decimal, circled, full-width ...: a question's number
    Letter,  // A, B, C or a, b, c: an option's letter
    Heading, // 一、二、甲、乙: a part of the paper
};

struct LineReading
{
    LineKind kind = LineKind::Blank;
    Span line; // the line trimmed

    // Content. number > 0 when the line starts with a question's number
    // (written, or Word's); numberMark is the number as written.
    int number = 0;
    Span numberMark;
    // The text after the number (or the whole line), before the first
    // option, answer or explanation: trimmed, may be empty.
    Span text;
    QList<Option> options;
    // An answer's mark on the line (答案：, 【答案】 ...) and the answer read
    // after it, as kept: letters in upper case without what stands between
    // them, a true/false mark as written. Empty when what follows the mark
    // is no answer; answerText is what follows it then (up to an
    // explanation), for the teacher to see.
    bool answerMark = false;
    QString answer;
    Span answerText;
    // Where an explanation (解析：, 【解析】 ...) starts on the line; -1: none.
    qsizetype explanation = -1;

    // Key: the answers the line gives; keyProblem says why a key's piece
    // could not be read (the count of answers does not fit the range).
    QList<KeyEntry> entries;
    QString keyProblem;
};

// Reads a line. label is Word's number of the paragraph, if any, and
// labelValue its value (the number, or 1 for A).
LineReading readLine(QStringView line, LabelKind label = LabelKind::None, int labelValue = 0);

// Is the line a page's mark (第 1 页 共 4 页, - 2 -)?
bool isPageMark(QStringView line);

// The question numbers of a key in a table, a row of them: "题号 1 2 3 4 5"
// or "1 2 3 4 5" (at least two, rising), cells apart by tabs or blanks.
QList<int> keyTableNumbers(QStringView line);
// The row under it: "答案 B A D C C" or "B A D C C", one answer a cell, as
// many as numbers; an empty cell (between two tabs) is no answer. Nothing
// when the row is not one of answers.
std::optional<QStringList> keyTableAnswers(QStringView line, qsizetype count);

// An answer stated in an explanation ("……，故选B。"): the last one, or empty.
QString answerInExplanation(QStringView text);

// Is the answer a letter or letters (A-H), rather than a true/false mark?
bool isLetterAnswer(QStringView answer);

} // namespace tk::files::paperrules
