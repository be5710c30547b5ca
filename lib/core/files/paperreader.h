#pragma once

#include "files/readquestions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// A test paper read as teachers write one: a numbered question, its options
// A–D on the same line or on the lines below, the answer after each
// question or in a key at the end, with section headings, score notes,
// page headers and explanations around them. The paper comes as lines: a
// text file's or a pasted text's lines, or a Word document's paragraphs and
// table rows (files/docxreader.h).
//
// Reading goes in three steps: each line is classified by the rules in
// files/paperrules.* (one line at a time), the lines are grouped into
// questions, and the answers of a key are given to the questions they name.
// Nothing in a text is changed but the question's number and the options'
// letters, which are taken off, and the blanks at either end of each line
// (layout). Every line that does not become part of a question is listed
// with what it is, and every question that could not be read whole says
// why, so that the teacher sees both before anything is stored.
namespace tk::files {

// ------------------------------------------------------------------ lines

// Word's number of a paragraph that its text does not hold (a numbered
// list), already made into the text Word shows ("1.", "（一）", "A．").
struct PaperLabel
{
    enum class Kind : quint8 {
        None,
        Number,  // a question's number: decimal, circled, full-width ...
        Letter,  // an option's letter: A, B, C or a, b, c
        Heading, // a part of the paper: 一、, 甲、, Ⅰ.
    };
    Kind kind = Kind::None;
    int value = 0; // the number counted: 3 for "3." and for "C."
    QString text;  // as Word shows it
};

// The lines of a paper, kept in one text.
class PaperLines
{
public:
    // The most characters a paper is read to: a paper of 1,000 questions
    // with their explanations has about 500,000. Lines beyond are not read,
    // and the paper says where it stopped.
    static constexpr qsizetype maxChars = 16 * 1024 * 1024;
    // And the most lines: a paper of 1,000 questions has about 10,000.
    static constexpr int maxLines = 1000000;

    PaperLines() = default;
    // A text's lines, cut where the exchange file's are (CR LF, CR, LF).
    static PaperLines fromText(QString text);

    // Adds a line (it must hold no line break); false, and nothing added,
    // once the paper holds maxChars or maxLines.
    bool append(QStringView text);
    // For the last line added: Word's number, and the objects in it that a
    // text cannot carry.
    void setLabel(const PaperLabel &label);
    void addObjects(int images, int formulas);

    int count() const { return int(m_lines.size()); }
    // The line's text, index from 0 (line number - 1).
    QStringView text(int index) const;
    const PaperLabel &label(int index) const;
    int images(int index) const;
    int formulas(int index) const;
    // The line as the paper shows it: Word's number, a tab, the text.
    QString shown(int index) const;
    // Lines were left out at the end (maxChars or maxLines reached): the
    // number of the first line not read; 0 when every line was read.
    int cutAtLine() const { return m_cutAtLine; }

private:
    struct Extra
    {
        PaperLabel label;
        int images = 0;
        int formulas = 0;
    };
    struct Line
    {
        qsizetype start = 0;
        qsizetype size = 0;
        int extra = -1;
    };
    Extra &extraOfLast();

    QString m_text;
    QList<Line> m_lines;
    QList<Extra> m_extras;
    int m_cutAtLine = 0;
};

// ------------------------------------------------------------- questions

// Why a question could not be read whole.
enum class PaperProblem : quint8 {
    NoText,              // a number and nothing after it (cannot be imported)
    NoOptions,
    OneOption,           // fewer than two
    MoreThanFourOptions, // E and beyond (cannot be imported: the bank holds four)
    OptionMissing,       // A, B, D: no C
    OptionRepeated,      // the later one is not read (its line is listed)
    OptionsOutOfOrder,   // A, C, B, D: each text is put under its own letter
    NoAnswer,
    AnswerNotAnOption,   // E with four options; D with three; √ with options
    AnswersDisagree,     // after the question one, in the key another (the first is kept)
    NoNumber,            // options under a text without a number
    NumberMissing,       // 1, 2, 4: before 4, 3 is missing
    NumberingRestarts,   // 1 … 10, then 1 again
    NumberOutOfSequence, // 1 … 10, then 5
    Image,               // an image in Word that a text cannot carry
    Formula,             // an equation object in Word
};

struct PaperIssue
{
    PaperProblem problem;
    QString text; // what the teacher is told (files/texts.h)
};

struct PaperQuestion
{
    // The paper's number. A question written without one has the number
    // where it stands (one after the question before it), numbered false.
    int number = 0;
    bool numbered = true;
    QString numberText; // the number as written ("3．", "（3）", Word's "3."); empty without one
    QString text;       // lines apart by CR LF
    QString options[4]; // A–D
    // The correct letter or letters as read ("B", "AC"), or a true/false
    // mark as written ("√", "对", "T"); empty when there is none.
    QString answer;
    enum class AnswerFrom : quint8 {
        None,
        Question,    // after the question: 答案：B, 【答案】B
        Key,         // a key: 1-5 BADCC, a table
        Explanation, // only in its explanation: ……，故选B
    };
    AnswerFrom answerFrom = AnswerFrom::None;
    // Line numbers (from 1) of the lines it came from: its number to its
    // last line (explanation included), and the key's line that gave its
    // answer (0 when the answer came from no key).
    int firstLine = 0;
    int lastLine = 0;
    int keyLine = 0;
    QString section;    // the heading it stands under ("一、单项选择题（每题2分）"); may be empty
    QList<PaperIssue> problems;

    // Read whole: no problem at all.
    bool whole() const { return problems.isEmpty(); }
    // Can it go into the bank at all? Not without a text, nor with more
    // than four options (one would be lost).
    bool importable() const;
    bool has(PaperProblem problem) const;
};

// A line or lines that did not become part of a question.
struct PaperLeftOut
{
    enum class Kind : quint8 {
        Preamble,    // the title and notes before the first question
        Heading,     // 一、单项选择题（每题2分）
        ScoreNote,   // （每小题3分，共30分）, 得分 评卷人
        PageMark,    // 第 1 页 共 4 页, and the page header beside it
        Explanation, // 解析：……, of the question named
        KeyHeading,  // 参考答案
        KeyProblem,  // a key's answers that went to no question, or could not be read
        Stray,       // a text after a question that belongs to none
    };
    Kind kind = Kind::Stray;
    int firstLine = 0; // line numbers, from 1
    int lastLine = 0;
    int question = -1; // the index in Paper::questions it belongs to; -1: none
    QString why;       // for a key's answers: which and why (files/texts.h)
};

struct Paper
{
    PaperLines lines;
    QList<PaperQuestion> questions;
    QList<PaperLeftOut> leftOut;
    QStringList fileNotes; // the paper cut at the limit, a NUL, a document's limits
};

// Reads the lines as a paper.
Paper readPaper(PaperLines lines);
// A text, pasted or decoded: its lines as PaperLines::fromText cuts them.
Paper readPaperText(const QString &text);
// A plain text file: UTF-8 (with or without a mark), UTF-16 with a mark, or
// GB18030 (the exchange file's decoding, tk::exchange::decode), read up to
// its first NUL; a file too large for PaperLines::maxChars is read to it.
// Throws tk::Error when the file cannot be read.
Paper readPaperFile(const QString &path);

// Is the text laid out as a test paper: numbered questions with options
// under them or on their line (two at least, or one that is the text's only
// numbered line)? Only its first lines are looked at. For telling a paper
// from a delimited text (tk::files::detectFormat); a pasted text is read as
// a paper whatever it holds.
bool looksLikePaper(QStringView text);

// ------------------------------------------------------------ the import

// What the teacher chose in the preview: the questions left out (by index
// in Paper::questions; a list shorter than the paper's leaves the rest in),
// and whether the paper's numbers become the identifiers. Without them, the
// import numbers on from the subject's largest identifier; with them, a
// question written without a number is numbered on too.
struct PaperChoice
{
    QList<bool> leaveOut;
    bool paperNumbers = false;
};

// The questions to import, in the form every reader gives (one place: the
// line of the question's number, its name "第 3 题"), each with the
// problems it still has as notes; the lines that became no question, the
// questions left out and those that cannot be imported as left out.
ReadOutcome paperOutcome(const Paper &paper, const PaperChoice &choice = {});

// The pieces of it, which the preview shows before the teacher chooses:
// one question as the import gets it (its place, its identifier where the
// paper's numbers are taken, its problems and the answer's notes), also
// when it cannot be imported; and what of the paper became no question.
ReadQuestion paperReadQuestion(const PaperQuestion &question, bool paperNumbers);
QList<LeftOut> paperLinesLeftOut(const Paper &paper);

// Lines of the paper as the preview shows them beside a question: each led
// by its number (from 1) and shown as the paper shows it (Word's number, a
// tab, the text), firstLine to lastLine; a keyLine outside them (the key's
// line that gave the answer, 0 for none) follows after a ⋮.
QString paperSourceLines(const PaperLines &lines, int firstLine, int lastLine, int keyLine = 0);

} // namespace tk::files
