// Test papers read as teachers write them: every form of question number,
// option letter, answer and key the reader knows, whole papers laid out as
// Chinese teachers lay them out (full-width and half-width mixed, blanks as
// they come, options on one line and one per line, answers after each
// question and in a key, headings, score notes, page headers pasted from a
// PDF), the problems each question is marked with, the lines each came from,
// what the import is handed, files in every encoding, and hostile papers,
// which are read to their end (or to the limit) and never crash or hang.

#include "errors.h"
#include "files/paperreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tk::files;

namespace {

// Decodes a literal from the source's UTF-8, so full-width marks and Chinese text reach the reader
// as the QString they stand for. A `const char *` ends at its first NUL, so a paper holding one
// can't be built through this helper; `files_data()` puts that row together from bytes with an
// explicit length.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A question as one line: its number ("?" after it when the paper wrote
// none), text, options A-D and answer, apart by '|'; CR LF shown as "⏎".
QString row(const PaperQuestion &q)
{
    // Reads the number from the question and not from its text, since the reader takes the written
    // number off. A question without one still has a number from the reader: the `2?` expected in
    // `papers_data()` is a question given number 2 because it stands between 1 and 3.
    QStringList parts{ QString::number(q.number) + (q.numbered ? QString() : QStringLiteral("?")), q.text };
    // All the option slots are written, empty ones too, so a column keeps its meaning. A
    // true-or-false question with four empty slots therefore shows five bars between text and
    // answer, as in `6|…|||||√`.
    for (const QString &o : q.options)
        parts << o;
    parts << q.answer;
    // The replacement runs over the joined row, so a line break inside an option shows as well as
    // one in the text. Only the CR LF pair is replaced: a lone LF would stay in the row and fail
    // the comparison. A `|` in a text isn't escaped, which is why `textsAsWritten()` compares the
    // fields one by one.
    return parts.join(QLatin1Char('|')).replace(QLatin1String("\r\n"), QStringLiteral("⏎"));
}

QStringList rows(const Paper &paper)
{
    QStringList out;
    for (const PaperQuestion &q : paper.questions)
        out << row(q);
    return out;
}

// Gives the short names the expected lists use, some of them cut from the enumerator's name, such
// as `MoreThanFour` and `Restarts`. The switch has no default, so a compiler that warns about
// unhandled enumerators can point here when a problem is added; until then the new one shows as
// `?`.
QString problemName(PaperProblem p)
{
    switch (p) {
    case PaperProblem::NoText: return QStringLiteral("NoText");
    case PaperProblem::NoOptions: return QStringLiteral("NoOptions");
    case PaperProblem::OneOption: return QStringLiteral("OneOption");
    case PaperProblem::MoreThanFourOptions: return QStringLiteral("MoreThanFour");
    case PaperProblem::OptionMissing: return QStringLiteral("OptionMissing");
    case PaperProblem::OptionRepeated: return QStringLiteral("OptionRepeated");
    case PaperProblem::OptionsOutOfOrder: return QStringLiteral("OutOfOrder");
    case PaperProblem::NoAnswer: return QStringLiteral("NoAnswer");
    case PaperProblem::AnswerNotAnOption: return QStringLiteral("NotAnOption");
    case PaperProblem::AnswersDisagree: return QStringLiteral("Disagree");
    case PaperProblem::NoNumber: return QStringLiteral("NoNumber");
    case PaperProblem::NumberMissing: return QStringLiteral("NumberMissing");
    case PaperProblem::NumberingRestarts: return QStringLiteral("Restarts");
    case PaperProblem::NumberOutOfSequence: return QStringLiteral("OutOfSequence");
    case PaperProblem::Image: return QStringLiteral("Image");
    case PaperProblem::Formula: return QStringLiteral("Formula");
    }
    return QStringLiteral("?");
}

// Each question that has problems: "3: NoAnswer, NumberMissing".
QStringList problemRows(const Paper &paper)
{
    QStringList out;
    for (const PaperQuestion &q : paper.questions) {
        // Questions without problems leave no row, so an empty list in a test's data says that no
        // question of the paper has a problem.
        if (q.problems.isEmpty())
            continue;
        QStringList names;
        for (const PaperIssue &i : q.problems) {
            names << problemName(i.problem);
            // The check sits here so that each test listing problems also proves that they have
            // words to show the teacher. QVERIFY returns without a value and can't stand in a
            // function that returns a list, so this ends the whole run with qFatal.
            if (i.text.isEmpty())
                qFatal("a problem without its text");
        }
        // The names keep the order in which the reader stored the problems, so the expected
        // strings depend on it: `1: NoOptions, Restarts` would fail if the two were found the
        // other way round.
        out << QString::number(q.number) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    return out;
}

// The names must hold no blank: `lineKinds()` cuts a row at its blanks and takes the first piece
// as the kind.
QString kindName(PaperLeftOut::Kind k)
{
    switch (k) {
    case PaperLeftOut::Kind::Preamble: return QStringLiteral("preamble");
    case PaperLeftOut::Kind::Heading: return QStringLiteral("heading");
    case PaperLeftOut::Kind::ScoreNote: return QStringLiteral("score");
    case PaperLeftOut::Kind::PageMark: return QStringLiteral("page");
    case PaperLeftOut::Kind::Explanation: return QStringLiteral("explanation");
    case PaperLeftOut::Kind::KeyHeading: return QStringLiteral("keyheading");
    case PaperLeftOut::Kind::KeyProblem: return QStringLiteral("key");
    case PaperLeftOut::Kind::Stray: return QStringLiteral("stray");
    }
    return QStringLiteral("?");
}

// What was left out: "heading 8", "explanation 20-21 of 3" (the question's
// number), in the order the reader listed them.
QStringList leftOutRows(const Paper &paper)
{
    QStringList out;
    for (const PaperLeftOut &l : paper.leftOut) {
        // Lines are counted from 1 here, as in the comments beside the papers below. A block of
        // several lines gets a range, so `page 8-9` is one entry, not two.
        QString r = kindName(l.kind) + QLatin1Char(' ') + QString::number(l.firstLine);
        if (l.lastLine != l.firstLine)
            r += QLatin1Char('-') + QString::number(l.lastLine);
        // `question` is an index into `paper.questions`, negative when the line belongs to no
        // question. The row shows that question's number, which differs from the index: index 2 in
        // a paper numbered from 1 gives `of 3`. Where numbering restarts, two questions can show
        // the same number here.
        if (l.question >= 0)
            r += QStringLiteral(" of ") + QString::number(paper.questions.at(l.question).number);
        out << r;
    }
    return out;
}

// A question's lines: "3: 14-20 key 37" (key only where the key gave the answer).
QStringList lineRows(const Paper &paper)
{
    QStringList out;
    for (const PaperQuestion &q : paper.questions) {
        QString r = QStringLiteral("%1: %2-%3").arg(q.number).arg(q.firstLine).arg(q.lastLine);
        // Lines count from 1, so 0 is free to mean that no key line gave the answer. An answer
        // taken from an explanation has none either: in the paper with 故选, question 3 is expected
        // as `3: 7-8`, while 1 and 2 carry `key 11` and `key 13`.
        if (q.keyLine > 0)
            r += QStringLiteral(" key %1").arg(q.keyLine);
        out << r;
    }
    return out;
}

// Writes the bytes as they are, with no text mode, so CR LF and byte order marks reach the reader
// unchanged on every platform. The QFile is closed when the function returns, so the contents are
// on their way to disk before the caller opens the path. The directory belongs to the caller and
// must outlive the use of the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QByteArray utf16(const QString &s, bool littleEndian)
{
    // The byte order mark comes first, FF FE for little-endian and FE FF for big-endian.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    // Goes by UTF-16 code units, so a character outside the basic plane comes out as its two
    // surrogates in order. For 中, U+4E2D, the bytes are 2D 4E in little-endian and 4E 2D in
    // big-endian.
    for (const QChar c : s) {
        const char lo = char(c.unicode() & 0xFF);
        const char hi = char(c.unicode() >> 8);
        // The explicit length of 1 keeps zero bytes. The high byte of an ASCII character is zero,
        // and without a length it would be read as the end of a string and dropped.
        out += littleEndian ? QByteArray{ &lo, 1 } + QByteArray{ &hi, 1 } : QByteArray{ &hi, 1 } + QByteArray{ &lo, 1 };
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot named `x_data()` to fill
// the table for `x()`, once for each row of it. The pairs are matched by name alone, so a renamed
// test needs its data slot renamed too. The class has no fields: each test builds its own paper,
// and none depends on another having run.
class TestPaperReader : public QObject
{
    Q_OBJECT

private slots:
    void questionNumbers_data();
    void questionNumbers();
    void lineKinds_data();
    void lineKinds();
    void optionForms_data();
    void optionForms();
    void answerForms_data();
    void answerForms();
    void keyForms_data();
    void keyForms();
    void papers_data();
    void papers();
    void problems_data();
    void problems();
    void textsAsWritten();
    void wordLabelsAndObjects();
    void outcome();
    void files_data();
    void files();
    void hostile_data();
    void hostile();
    void hundredMegabytes();
    void tooManyLines();
};

// ---------------------------------------------------------------- the forms

void TestPaperReader::questionNumbers_data()
{
    // The column names must be those QFETCH uses, with the same types, and each row streams its
    // values in the order the columns are added. A mismatch shows up only when the test runs.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number"); // 0: not a question's number
    QTest::addColumn<QString>("stem");

    QTest::newRow("1.") << text("1.下列说法正确的是") << 1 << text("下列说法正确的是");
    QTest::newRow("1. with a blank") << text("12. 下列说法正确的是") << 12 << text("下列说法正确的是");
    QTest::newRow("1、") << text("3、下列说法正确的是") << 3 << text("下列说法正确的是");
    QTest::newRow("1．") << text("4．下列说法正确的是") << 4 << text("下列说法正确的是");
    // Full-width digits are converted to a value, so １５ gives 15, and the Chinese numeral 十一 in a
    // later row gives 11.
    QTest::newRow("full-width digits") << text("１５．下列说法正确的是") << 15 << text("下列说法正确的是");
    QTest::newRow("blanks before the mark") << text("6 ． 下列说法正确的是") << 6 << text("下列说法正确的是");
    QTest::newRow("(1)") << text("(7)下列说法正确的是") << 7 << text("下列说法正确的是");
    QTest::newRow("（1）") << text("（ 8 ）　下列说法正确的是") << 8 << text("下列说法正确的是");
    QTest::newRow("第1题") << text("第9题 下列说法正确的是") << 9 << text("下列说法正确的是");
    QTest::newRow("第 1 题：") << text("第 10 题：下列说法正确的是") << 10 << text("下列说法正确的是");
    QTest::newRow("第一题") << text("第十一题　下列说法正确的是") << 11 << text("下列说法正确的是");
    // Six digits are the most that count as a question's number: 123456 is taken, while the seven
    // digits of the last row stay in the text, mark and all.
    QTest::newRow("six digits") << text("123456．下列说法正确的是") << 123456 << text("下列说法正确的是");
    QTest::newRow("indented") << text("　　2．下列说法正确的是") << 2 << text("下列说法正确的是");
    // Not numbers: a decimal point, a year, a number without its mark.
    QTest::newRow("3.5 is a decimal") << text("3.5 克的水中含有") << 0 << text("3.5 克的水中含有");
    // For the rows with number 0 the expected stem is the whole line: what isn't a number must not
    // be cut from the text either.
    QTest::newRow("a year") << text("2019年的数据表明") << 0 << text("2019年的数据表明");
    QTest::newRow("no mark") << text("5 个苹果中") << 0 << text("5 个苹果中");
    QTest::newRow("circled") << text("①②都正确的是") << 0 << text("①②都正确的是");
    QTest::newRow("seven digits") << text("1234567．下列") << 0 << text("1234567．下列");
}

// Each line read as the first line of a question with two options and an
// answer under it: a number makes a numbered question, anything else a
// question written without one.
void TestPaperReader::questionNumbers()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QFETCH(QString, stem);
    // The options and the answer underneath make the line a question even where it carries no
    // number, so every row ends in one question and the same checks fit all of them.
    const Paper paper = readPaperText(line + text("\nA．甲　B．乙\n答案：A\n"));
    // QCOMPARE leaves the function when it fails, so `first()` below is reached only when there is
    // a question to take.
    QCOMPARE(paper.questions.size(), 1);
    const PaperQuestion &q = paper.questions.first();
    QCOMPARE(q.numbered, number > 0);
    // The number is compared only where the line holds one. An unnumbered question gets a number
    // from the reader, which isn't what this test is about.
    if (number > 0)
        QCOMPARE(q.number, number);
    QCOMPARE(q.text, stem);
    QCOMPARE(q.options[0], text("甲"));
    QCOMPARE(q.options[1], text("乙"));
}

// The kind is the first word of a row from `leftOutRows()`. The last rows are near misses: each
// resembles a page mark, a heading or a fraction but is ordinary text, and since the question
// above already has its answer, such a line belongs to no question and is listed as stray.
void TestPaperReader::lineKinds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kind"); // of the line left out

    QTest::newRow("第 1 页 共 4 页") << text("第 1 页 共 4 页") << "page";
    QTest::newRow("第1页（共4页）") << text("第1页（共4页）") << "page";
    QTest::newRow("a header with the page") << text("高二生物 第2页（共3页）") << "page";
    QTest::newRow("第 3 页") << text("第 3 页") << "page";
    QTest::newRow("- 2 -") << text("- 2 -") << "page";
    QTest::newRow("— 2 —") << text("— 2 —") << "page";
    QTest::newRow("2/4") << text("2 / 4") << "page";
    QTest::newRow("Page 2 of 4") << text("Page 2 of 4") << "page";
    QTest::newRow("一、 heading") << text("一、单项选择题（每题2分，共20分）") << "heading";
    QTest::newRow("（二） heading") << text("（二）判断题") << "heading";
    QTest::newRow("第一部分") << text("第一部分 选择题") << "heading";
    QTest::newRow("第Ⅱ卷") << text("第Ⅱ卷（非选择题）") << "heading";
    QTest::newRow("II.") << text("II. 单选题") << "heading";
    QTest::newRow("a kind on its own") << text("判断题（每题1分）") << "heading";
    QTest::newRow("a score note") << text("（每小题3分，共30分）") << "score";
    QTest::newRow("本大题") << text("本大题共10小题，每小题2分，共20分。") << "score";
    QTest::newRow("a score table") << text("得分\t评卷人") << "score";
    QTest::newRow("a score table with parts") << text("题号  一  二  三  总分") << "score";
    // A heading that announces the key has a kind of its own, also when it is numbered like a part
    // (三、参考答案：) or is a title that ends in 答案. The row 正确答案 further down ends in the same word and
    // must still be a stray line.
    QTest::newRow("参考答案") << text("参考答案") << "keyheading";
    QTest::newRow("【答案与解析】") << text("【答案与解析】") << "keyheading";
    QTest::newRow("三、参考答案：") << text("三、参考答案：") << "keyheading";
    QTest::newRow("a title's 答案") << text("高一数学期中考试答案") << "keyheading";
    // Texts that only look so.
    QTest::newRow("a page in a text") << text("课本第3页的图") << "stray";
    QTest::newRow("a fraction in a text") << text("3/4 的人认为") << "stray";
    QTest::newRow("正确答案 in a text") << text("下列选项中的正确答案") << "stray";
    QTest::newRow("a range in a text") << text("3-5岁的儿童") << "stray";
}

// The line between two questions, after the first one's answer: what it
// is taken for.
void TestPaperReader::lineKinds()
{
    QFETCH(QString, line);
    QFETCH(QString, kind);
    const Paper paper = readPaperText(text("1．题\nA．x B．y\n答案：A\n") + line + text("\n2．题\nA．x B．y\n答案：B"));
    // Both questions must come out untouched, which shows that the line was neither added to the
    // first one's text nor taken as the start of another.
    QCOMPARE(rows(paper), (QStringList{ text("1|题|x|y|||A"), text("2|题|x|y|||B") }));
    const QStringList left = leftOutRows(paper);
    QCOMPARE(left.size(), 1);
    // Takes the first two words of the row, the kind and the line. A stray line also names the
    // question it follows, as in `stray 4 of 1`, and that ending is cut off so one comparison fits
    // all kinds.
    QCOMPARE(left.first().section(QLatin1Char(' '), 0, 1), kind + QStringLiteral(" 4"));
}

void TestPaperReader::optionForms_data()
{
    QTest::addColumn<QString>("options"); // the lines under "1．题目"
    QTest::addColumn<QStringList>("expected");

    // The answer expected for every layout of the same four options. The lists always have four
    // entries, as the question has four slots, so rows with fewer options fill up with empty
    // strings.
    const QStringList abcd{ "x", "y", "z", "w" };
    QTest::newRow("A. on one line") << text("A.x B.y C.z D.w") << abcd;
    QTest::newRow("A、 with blanks") << text("A、x    B、y    C、z    D、w") << abcd;
    QTest::newRow("A． with tabs") << text("A．x\tB．y\tC．z\tD．w") << abcd;
    QTest::newRow("A: and A：") << text("A:x  B：y  C:z  D：w") << abcd;
    QTest::newRow("(A)") << text("(A)x (B)y (C)z (D)w") << abcd;
    QTest::newRow("（A） run together") << text("（A）甲（B）乙（C）丙（D）丁") << QStringList{ text("甲"), text("乙"), text("丙"), text("丁") };
    QTest::newRow("Ａ． full-width") << text("Ａ．x　Ｂ．y　Ｃ．z　Ｄ．w") << abcd;
    // Here the next letter follows a digit directly, with no blank between: `3B．4` has to be split
    // into the option `3` and the mark `B．`.
    QTest::newRow("full-width after a digit") << text("A．3B．4C．5D．6") << QStringList{ "3", "4", "5", "6" };
    QTest::newRow("one per line") << text("A. x\nB. y\nC. z\nD. w") << abcd;
    QTest::newRow("two a line") << text("A．x　　B．y\nC．z　　D．w") << abcd;
    QTest::newRow("indented, ideographic blanks") << text("　　A．x\n　　B．y\n　　C．z\n　　D．w") << abcd;
    // A second line without a mark continues the option above it and is joined to it with CR LF.
    // In the next row the mark stands alone, and the text below it must not start with a line
    // break.
    QTest::newRow("an option over two lines") << text("A．第一行\n接着第一行\nB．y") << QStringList{ "第一行\r\n接着第一行", "y", "", "" };
    QTest::newRow("its text on the next line") << text("A．\nx\nB．\ny") << QStringList{ "x", "y", "", "" };
    // Marks inside a text stay text.
    QTest::newRow("DNA. inside") << text("A．DNA.B 链 B．RNA") << QStringList{ "DNA.B 链", "RNA", "", "" };
    // The C belongs to the word before it, although `C、` has the form of an option mark. Taking it
    // would cut the option short and lose the real B that follows after a blank.
    QTest::newRow("维生素C、 inside") << text("A．维生素C、钙 B．铁") << QStringList{ "维生素C、钙", "铁", "", "" };
    // The bracketed B stands inside A's text, and the real `B．` comes later on the line. If the
    // first were taken, B would hold the wrong text and the second would count as a repeat.
    QTest::newRow("(B) inside an option") << text("A．x(B)y B．z") << QStringList{ "x(B)y", "z", "", "" };
    // There is no slot for a fifth option, and its text must not be added to D, which stays `w`.
    // That the paper had five is reported as a problem, tested in `problems_data()`.
    QTest::newRow("E: a fifth") << text("A．x B．y C．z D．w E．v") << abcd;
}

void TestPaperReader::optionForms()
{
    QFETCH(QString, options);
    QFETCH(QStringList, expected);
    const Paper paper = readPaperText(text("1．题目（　　）\n") + options + text("\n答案：A"));
    QCOMPARE(paper.questions.size(), 1);
    const PaperQuestion &q = paper.questions.first();
    // The empty brackets in the question hold full-width blanks, which have to survive as written:
    // they are where the answer is filled in, not blanks to tidy away.
    QCOMPARE(q.text, text("题目（　　）"));
    QStringList got;
    for (const QString &o : q.options)
        got << o;
    QCOMPARE(got, expected);
    QCOMPARE(q.answer, QStringLiteral("A"));
}

// Option D is checked along with the answer because it is the last thing read before the answer
// line. A line that isn't recognised as an answer goes on to D, so D staying `w` proves the line
// was taken off.
void TestPaperReader::answerForms_data()
{
    QTest::addColumn<QString>("answerLine"); // after "1．题目\nA．x B．y C．z D．w"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("optionD"); // what D holds after it

    QTest::newRow("答案：B") << text("答案：B") << "B" << "w";
    QTest::newRow("答案:B half-width") << text("答案:B") << "B" << "w";
    QTest::newRow("【答案】B") << text("【答案】B") << "B" << "w";
    QTest::newRow("【答案】 B。") << text("【答案】 B。") << "B" << "w";
    QTest::newRow("正确答案: B") << text("正确答案: B") << "B" << "w";
    QTest::newRow("参考答案：（B）") << text("参考答案：（B）") << "B" << "w";
    // Letters come out as half-width capitals whatever the paper wrote: `b` here and the
    // full-width Ｂ two rows down both give `B`.
    QTest::newRow("[答案] b") << text("[答案] b") << "B" << "w";
    QTest::newRow("答案 B") << text("答案 B") << "B" << "w";
    QTest::newRow("full-width Ｂ") << text("答案：Ｂ") << "B" << "w";
    // The separators are dropped and the letters joined, so `A、C` gives `AC`. The line is also a
    // trap, as `A、` on its own has the form of an option mark.
    QTest::newRow("several letters") << text("答案：A、C") << "AC" << "w";
    QTest::newRow("several run together") << text("【答案】ABD") << "ABD" << "w";
    // The marks and words for true and false are kept as the paper wrote them: 对 isn't turned into
    // √, nor 错误 into ×, nor T into either.
    QTest::newRow("√") << text("答案：√") << text("√") << "w";
    QTest::newRow("×") << text("答案：×") << text("×") << "w";
    QTest::newRow("对") << text("答案：对") << text("对") << "w";
    QTest::newRow("错误") << text("答案：错误") << text("错误") << "w";
    QTest::newRow("T") << text("答案：T") << "T" << "w";
    // The empty string is a signal to the test, not an empty answer line: `answerForms()` then
    // writes 答案：C on the same line as the options, where the reader has to cut it from the end of
    // D.
    QTest::newRow("on the options' line") << text("") << "C" << "w";
    // The answer ends where the explanation starts on the same line. The next row does the same
    // with a score in brackets, so neither 本题考查 nor 2分 gets into the answer.
    QTest::newRow("with its explanation") << text("【答案】B【解析】本题考查……") << "B" << "w";
    QTest::newRow("answer with a score") << text("答案：B（2分）") << "B" << "w";
    QTest::newRow("Answer:") << text("Answer: D") << "D" << "w";
    // Not an answer: the line goes on the last option.
    QTest::newRow("a word") << text("Because of it") << "" << text("w\r\nBecause of it");
}

void TestPaperReader::answerForms()
{
    QFETCH(QString, answerLine);
    QFETCH(QString, answer);
    QFETCH(QString, optionD);
    // No line break at the end, so that the answer can go on either the options' line or one of
    // its own.
    QString paperText = text("1．题目\nA．x B．y C．z D．w");
    if (answerLine.isEmpty())
        paperText += text("　　答案：C");
    else
        paperText += QLatin1Char('\n') + answerLine;
    const Paper paper = readPaperText(paperText);
    QCOMPARE(paper.questions.size(), 1);
    const PaperQuestion &q = paper.questions.first();
    QCOMPARE(q.answer, answer);
    QCOMPARE(q.options[3], optionD);
    // An answer written with the question must be recorded as coming from there, and a question
    // without an answer must record no source.
    QCOMPARE(q.answerFrom, answer.isEmpty() ? PaperQuestion::AnswerFrom::None : PaperQuestion::AnswerFrom::Question);
}

void TestPaperReader::keyForms_data()
{
    QTest::addColumn<QString>("key"); // after five questions without answers
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("leftOut");

    const QStringList badcc{ "B", "A", "D", "C", "C" };
    // The plainest key: a range and one letter for each number in it, so 1 gets B, 2 gets A and so
    // on to 5 with C. Many of the rows below are the same five answers written another way.
    QTest::newRow("1-5 BADCC") << text("1-5 BADCC") << badcc << QStringList{};
    QTest::newRow("1～5：BADCC") << text("1～5：BADCC") << badcc << QStringList{};
    QTest::newRow("1—5 B A D C C") << text("1—5 B A D C C") << badcc << QStringList{};
    QTest::newRow("two ranges") << text("1-3 BAD  4-5 CC") << badcc << QStringList{};
    // With blanks between them, the groups and not the letters are counted: five groups for five
    // numbers, so 2 gets `AC` and 5 gets `ABD`.
    QTest::newRow("ranges of several letters") << text("1-5 B AC D C ABD") << QStringList{ "B", "AC", "D", "C", "ABD" } << QStringList{};
    QTest::newRow("1.B 2.A") << text("1.B 2.A 3.D 4.C 5.C") << badcc << QStringList{};
    QTest::newRow("1．B，2．A run") << text("1．B，2．A，3．D，4．C，5．C") << badcc << QStringList{};
    QTest::newRow("1B2A3D") << text("1B2A3D4C5C") << badcc << QStringList{};
    QTest::newRow("(1)B") << text("（1）B （2）A （3）D （4）C （5）C") << badcc << QStringList{};
    QTest::newRow("one a line") << text("1．B\n2．A\n3．D\n4．C\n5．C") << badcc << QStringList{};
    QTest::newRow("with a heading") << text("参考答案：\n1-5 BADCC") << badcc << QStringList{ "keyheading 17" };
    // The words 答案： come right after question 5, yet the line is a key for all five and not the
    // answer to the last question.
    QTest::newRow("after 答案：") << text("答案：1-5 BADCC") << badcc << QStringList{};
    QTest::newRow("prefixed by a part") << text("一、选择题 1-5 BADCC") << badcc << QStringList{};
    QTest::newRow("a table") << text("题号\t1\t2\t3\t4\t5\n答案\tB\tA\tD\tC\tC") << badcc << QStringList{};
    // The tab before the empty cell keeps the columns in place. Question 3 stays without an answer
    // and the two C's still go to 4 and 5; if empty cells were skipped, they would move to 3 and
    // 4.
    QTest::newRow("a table, a cell empty") << text("题号\t1\t2\t3\t4\t5\n答案\tB\tA\t\tC\tC")
                                            << QStringList{ "B", "A", "", "C", "C" } << QStringList{};
    QTest::newRow("a table without words") << text("1 2 3 4 5\nB A D C C") << badcc << QStringList{};
    QTest::newRow("true and false") << text("1-5 √×√√×") << QStringList{ "√", "×", "√", "√", "×" } << QStringList{};
    QTest::newRow("对错") << text("1-5 对错对对错") << QStringList{ "对", "错", "对", "对", "错" } << QStringList{};
    QTest::newRow("with explanations") << text("参考答案\n1．B 解析：……\n2．【答案】A【解析】……\n接着解析\n3．D\n【解析】……\n4-5 CC")
                                          << badcc
                                          << QStringList{ "keyheading 17", "explanation 18 of 1", "explanation 19-20 of 2",
                                                          "explanation 22 of 3" };
    // A number alone on its line with the answer below is read as part of a key even without a
    // heading. `keyForms()` checks that there are still five questions, so these numbers must not
    // start new ones.
    QTest::newRow("a number, its answer below") << text("1．\n【答案】B\n2．\n【答案】A\n3-5 DCC") << badcc << QStringList{};
    // Question 5 has no answer letter after its number, so the C is taken from the closing 故选C of
    // the explanation. This is the row for which `keyForms()` accepts an answer from an
    // explanation as well as from a key.
    QTest::newRow("an explanation with 故选") << text("参考答案\n1-4 BADC\n5．因为……，故选C。")
                                              << badcc << QStringList{ "keyheading 17", "explanation 19 of 5" };
    // What the key cannot give.
    QTest::newRow("too few answers") << text("1-5 BADC") << QStringList{ "", "", "", "", "" } << QStringList{ "key 17" };
    // The range has a letter for each of its six numbers, so the first five answers are used and
    // only the sixth, which has no question, is reported. In the row above the letters are one
    // short; no number can be matched with certainty, and none gets an answer.
    QTest::newRow("no such question") << text("1-6 BADCCA") << badcc << QStringList{ "key 17" };
}

// Five questions with their options and no answers (lines 1-15), a blank
// line, then the key from line 17.
void TestPaperReader::keyForms()
{
    QFETCH(QString, key);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, leftOut);
    QString paperText;
    for (int n = 1; n <= 5; ++n)
        paperText += QStringLiteral("%1．题目%1\nA．x B．y\nC．z D．w\n").arg(n);
    paperText += QLatin1Char('\n') + key + QLatin1Char('\n');
    const Paper paper = readPaperText(paperText);
    QCOMPARE(paper.questions.size(), 5);
    QStringList got;
    for (const PaperQuestion &q : paper.questions) {
        got << q.answer;
        // Proves that the lines of the key, many of which begin like questions, haven't been added
        // to a question's text or taken its place.
        QCOMPARE(q.text, QStringLiteral("题目%1").arg(q.number));
        // An empty answer has no source to check. Any other has to come from the key or from an
        // explanation in it, since the questions were written without answers.
        if (!q.answer.isEmpty())
            QVERIFY(q.answerFrom == PaperQuestion::AnswerFrom::Key
                    || q.answerFrom == PaperQuestion::AnswerFrom::Explanation);
    }
    QCOMPARE(got, answers);
    QCOMPARE(leftOutRows(paper), leftOut);
}

// ------------------------------------------------------------- whole papers

void TestPaperReader::papers_data()
{
    // The comments beside the strings count the paper's lines, and the last two columns refer to
    // those numbers. A line added to a paper moves every later number in both.
    QTest::addColumn<QString>("paper");
    // Questions are listed in the order of the paper, in the form `row()` gives. Where a
    // question's text was broken over lines the break is kept and shows as ⏎, also around a blank
    // line: the paragraph in the last paper has ⏎⏎ where its blank line was.
    QTest::addColumn<QStringList>("questions");
    // Holds only the questions that have problems. A true-or-false question is expected to report
    // NoOptions, but not that its √ or × is no option. Where each part starts again at 1, only the
    // first question of the new part is marked as a restart.
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<QStringList>("lines");

    // Answers after each question, in every form; notes to the candidates
    // numbered like questions; a page's footer in the middle of a question.
    QTest::newRow("answers after each question")
            << text("2023-2024学年第一学期期中考试\n"                         // 1
                    "高一 信息技术试卷\n"                                      // 2
                    "\n"                                                      // 3
                    "注意事项：\n"                                            // 4
                    "1．答卷前，考生务必将自己的姓名填写在答题卡上。\n"       // 5
                    "2．考试时间60分钟，满分100分。\n"                        // 6
                    "\n"                                                      // 7
                    "一、单项选择题（本大题共5小题，每小题2分，共10分）\n"   // 8
                    "1．下列设备中，属于输入设备的是（　　）\n"               // 9
                    "A．显示器　　B．键盘　　C．打印机　　D．音箱\n"          // 10
                    "答案：B\n"                                               // 11
                    "2.计算机中存储数据的最小单位是(    )\n"                  // 12
                    "A. 位     B. 字节\n"                                     // 13
                    "C. 字     D. 千字节\n"                                   // 14
                    "【答案】A\n"                                             // 15
                    "3、 在 Excel 中，公式“=SUM(A1:A3)”的作用是（ ）\n"       // 16
                    "  A、求和\n"                                             // 17
                    "  B、求平均值\n"                                         // 18
                    "第 1 页 共 2 页\n"                                       // 19
                    "  C、求最大值\n"                                         // 20
                    "  D、计数\n"                                             // 21
                    "【答案】A\n"                                             // 22
                    "【解析】SUM 函数用于求和。\n"                            // 23
                    "（4）以下哪个是 Python 的关键字？\n"                     // 24
                    "(A) print （B）if (C) main （D） input\n"                // 25
                    "正确答案: B\n"                                           // 26
                    "5 ．二进制数 1011 转换成十进制是\n"                      // 27
                    "A．9\nB．11\nC．13\nD．15\n"                             // 28-31
                    "答案 B\n"                                                // 32
                    "\n"                                                      // 33
                    "二、判断题（每题1分）\n"                                 // 34
                    "6．CPU 是计算机的核心部件。（　　）\n"                   // 35
                    "答案：√\n"                                               // 36
                    "7．内存中的数据断电后不会丢失。（　　）\n"               // 37
                    "答案：×\n")                                              // 38
            << QStringList{
                   text("1|下列设备中，属于输入设备的是（　　）|显示器|键盘|打印机|音箱|B"),
                   text("2|计算机中存储数据的最小单位是(    )|位|字节|字|千字节|A"),
                   text("3|在 Excel 中，公式“=SUM(A1:A3)”的作用是（ ）|求和|求平均值|求最大值|计数|A"),
                   text("4|以下哪个是 Python 的关键字？|print|if|main|input|B"),
                   text("5|二进制数 1011 转换成十进制是|9|11|13|15|B"),
                   text("6|CPU 是计算机的核心部件。（　　）|||||√"),
                   text("7|内存中的数据断电后不会丢失。（　　）|||||×"),
               }
            << QStringList{ "6: NoOptions", "7: NoOptions" }
            << QStringList{ "preamble 1-6", "heading 8", "page 19", "explanation 23 of 3", "heading 34" }
            << QStringList{ "1: 9-11", "2: 12-15", "3: 16-23", "4: 24-26", "5: 27-32", "6: 35-36", "7: 37-38" };

    // Pasted from a PDF: the page's header on every page, a question's
    // text broken over lines, options run on after the text, a key at the
    // end; numbering that restarts and options out of order.
    QTest::newRow("pasted from a PDF, key at the end")
            << text("XX市第一中学2023年高二生物月考试卷\n"                        // 1
                    "1. 下列关于细胞的叙述，正确的是\n"                          // 2
                    "（ ）\n"                                                     // 3
                    "A. 所有细胞都有细胞核\n"                                    // 4
                    "B. 细胞膜具有选择透过性\n"                                  // 5
                    "C. 病毒是最小的细胞\n"                                      // 6
                    "D. 原核细胞没有核糖体\n"                                    // 7
                    "高二生物 第1页（共3页）\n"                                  // 8
                    "XX市第一中学2023年高二生物月考试卷\n"                       // 9
                    "2. 光合作用的场所是（ ）A. 线粒体 B. 叶绿体 C. 核糖体 D. 高尔基体\n" // 10
                    "3. 下列属于\n"                                              // 11
                    "原核生物的是\n"                                             // 12
                    "A. 酵母菌 B. 蓝细菌\n"                                      // 13
                    "C. 衣藻 D. 草履虫\n"                                        // 14
                    "高二生物 第2页（共3页）\n"                                  // 15
                    "XX市第一中学2023年高二生物月考试卷\n"                       // 16
                    "4. DNA 的中文名称是\n"                                      // 17
                    "A. 核糖核酸 C. 脱氧核糖核酸 B. 氨基酸 D. 葡萄糖\n"          // 18
                    "1. 组成蛋白质的基本单位是（ ）\n"                           // 19
                    "A. 葡萄糖 B. 氨基酸 C. 核苷酸 D. 脂肪酸\n"                  // 20
                    "高二生物 第3页（共3页）\n"                                  // 21
                    "答案：1.B 2.B 3.B 4.C\n"                                    // 22
                    "1.B\n")                                                     // 23
            << QStringList{
                   text("1|下列关于细胞的叙述，正确的是⏎（ ）|所有细胞都有细胞核|细胞膜具有选择透过性|病毒是最小的细胞|原核细胞没有核糖体|B"),
                   text("2|光合作用的场所是（ ）|线粒体|叶绿体|核糖体|高尔基体|B"),
                   text("3|下列属于⏎原核生物的是|酵母菌|蓝细菌|衣藻|草履虫|B"),
                   text("4|DNA 的中文名称是|核糖核酸|氨基酸|脱氧核糖核酸|葡萄糖|C"),
                   text("1|组成蛋白质的基本单位是（ ）|葡萄糖|氨基酸|核苷酸|脂肪酸|B"),
               }
            << QStringList{ "4: OutOfOrder", "1: Restarts" }
            << QStringList{ "preamble 1", "page 8-9", "page 15-16", "page 21" }
            << QStringList{ "1: 2-7 key 22", "2: 10-10 key 22", "3: 11-14 key 22", "4: 17-18 key 22", "1: 19-20 key 23" };

    // The key in the style of question sites: each answer with its
    // explanation, the explanation's "故选" where the answer is not said.
    QTest::newRow("a key with explanations")
            << text("第Ⅰ卷（选择题）\n"                                           // 1
                    "一、选择题：本题共3小题，每小题5分，共15分。\n"              // 2
                    "1．已知集合A={1,2,3}，B={2,3,4}，则A∩B=（　　）\n"          // 3
                    "A．{1}\tB．{2,3}\tC．{1,2,3,4}\tD．∅\n"                     // 4
                    "2．函数y=lg(x-1)的定义域是（　　）\n"                       // 5
                    "A．(1,+∞)\tB．[1,+∞)\tC．(0,+∞)\tD．R\n"                    // 6
                    "3．下列函数中是偶函数的是（　　）\n"                         // 7
                    "A．y=x　B．y=x²　C．y=x³　D．y=2x\n"                         // 8
                    "\n"                                                          // 9
                    "参考答案与解析\n"                                            // 10
                    "1．B\n"                                                      // 11
                    "【解析】A∩B={2,3}，故选B．\n"                                // 12
                    "2．【答案】A\n"                                              // 13
                    "【解析】由x-1>0得x>1，所以定义域为(1,+∞)．\n"                // 14
                    "3．本题考查偶函数的定义．\n"                                 // 15
                    "y=x²满足f(-x)=f(x)，故选B．\n")                              // 16
            << QStringList{
                   text("1|已知集合A={1,2,3}，B={2,3,4}，则A∩B=（　　）|{1}|{2,3}|{1,2,3,4}|∅|B"),
                   text("2|函数y=lg(x-1)的定义域是（　　）|(1,+∞)|[1,+∞)|(0,+∞)|R|A"),
                   text("3|下列函数中是偶函数的是（　　）|y=x|y=x²|y=x³|y=2x|B"),
               }
            << QStringList{}
            << QStringList{ "heading 1-2", "keyheading 10", "explanation 12 of 1", "explanation 14 of 2",
                            "explanation 15-16 of 3" }
            << QStringList{ "1: 3-4 key 11", "2: 5-6 key 13", "3: 7-8" };

    // Each part numbered from 1, and the key by part.
    QTest::newRow("parts numbered from 1, a key by part")
            << text("一、单项选择题\n"                  // 1
                    "1．甲（　）\nA．1　B．2　C．3　D．4\n"   // 2-3
                    "2．乙（　）\nA．1　B．2　C．3　D．4\n"   // 4-5
                    "二、多项选择题\n"                  // 6
                    "1．丙（　）\nA．1　B．2　C．3　D．4\n"   // 7-8
                    "2．丁（　）\nA．1　B．2　C．3　D．4\n"   // 9-10
                    "三、判断题\n"                      // 11
                    "1．戊（　）\n"                     // 12
                    "2．己（　）\n"                     // 13
                    "参考答案\n"                        // 14
                    "一、1-2 AB\n"                      // 15
                    "二、1．AC 2．BD\n"                 // 16
                    "三、1．√ 2．×\n")                  // 17
            << QStringList{
                   text("1|甲（　）|1|2|3|4|A"), text("2|乙（　）|1|2|3|4|B"),
                   text("1|丙（　）|1|2|3|4|AC"), text("2|丁（　）|1|2|3|4|BD"),
                   text("1|戊（　）|||||√"), text("2|己（　）|||||×"),
               }
            << QStringList{ "1: Restarts", "1: NoOptions, Restarts", "2: NoOptions" }
            << QStringList{ "heading 1", "heading 6", "heading 11", "keyheading 14" }
            << QStringList{ "1: 2-3 key 15", "2: 4-5 key 15", "1: 7-8 key 16", "2: 9-10 key 16", "1: 12-12 key 17",
                            "2: 13-13 key 17" };

    // A paragraph of text in the question, a score note inside it, a
    // question without a number, a text after a question that belongs to
    // none, a score table at the top.
    QTest::newRow("paragraphs, a score note, no number")
            << text("得分\t评卷人\n"                                          // 1
                    "1．阅读下面的材料，回答问题。\n"                         // 2
                    "\n"                                                      // 3
                    "材料：某地区近年来……\n"                                  // 4
                    "（本小题满分3分）\n"                                     // 5
                    "下列说法正确的是（　　）\n"                              // 6
                    "A．甲　　B．乙　　C．丙　　D．丁\n"                      // 7
                    "答案：C\n"                                               // 8
                    "\n"                                                      // 9
                    "下列说法错误的是（　　）\n"                              // 10
                    "A．甲　　B．乙　　C．丙　　D．丁\n"                      // 11
                    "答案：D\n"                                               // 12
                    "3．最后一题\n"                                           // 13
                    "A．甲　　B．乙　　C．丙　　D．丁\n"                      // 14
                    "答案：A\n"                                               // 15
                    "\n"                                                      // 16
                    "（完）\n")                                               // 17
            << QStringList{
                   text("1|阅读下面的材料，回答问题。⏎⏎材料：某地区近年来……⏎下列说法正确的是（　　）|甲|乙|丙|丁|C"),
                   text("2?|下列说法错误的是（　　）|甲|乙|丙|丁|D"),
                   text("3|最后一题|甲|乙|丙|丁|A"),
               }
            << QStringList{ "2: NoNumber" }
            << QStringList{ "score 1", "score 5", "stray 17 of 3" }
            << QStringList{ "1: 2-8", "2: 10-12", "3: 13-15" };
}

void TestPaperReader::papers()
{
    QFETCH(QString, paper);
    QFETCH(QStringList, questions);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, leftOut);
    QFETCH(QStringList, lines);
    // Named `read` because the fetched text is already called `paper`.
    const Paper read = readPaperText(paper);
    // The questions are compared first, and a failed QCOMPARE ends the row, so a misread question
    // is reported as such and not through the line numbers it upsets.
    QCOMPARE(rows(read), questions);
    QCOMPARE(problemRows(read), problems);
    QCOMPARE(leftOutRows(read), leftOut);
    QCOMPARE(lineRows(read), lines);
    // A note on the file would mean that part of the paper wasn't read, and the lists above would
    // then describe only the beginning.
    QVERIFY(read.fileNotes.isEmpty());
}

// ------------------------------------------------------------------ problems

void TestPaperReader::problems_data()
{
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QStringList>("problems");
    // The wording is compared exactly, as it is what the teacher reads. Changing a message in the
    // reader means changing it here.
    QTest::addColumn<QStringList>("texts"); // of the first question with problems

    QTest::newRow("whole") << text("1．题\nA．x B．y C．z D．w\n答案：A") << QStringList{} << QStringList{};
    QTest::newRow("no text") << text("1．\nA．x B．y\n答案：A") << QStringList{ "1: NoText" }
                             << QStringList{ text("只有题号，没有题目") };
    // Without options a letter is not said to be none of them as well.
    QTest::newRow("no options") << text("1．题\n答案：A") << QStringList{ "1: NoOptions" }
                                << QStringList{ text("没有选项") };
    QTest::newRow("one option") << text("1．题\nA．x\n答案：A") << QStringList{ "1: OneOption" }
                                << QStringList{ text("只有一个选项") };
    // The message names the letters found, ABCDE, although the fifth option has no slot. This is
    // one of the two problems, with a missing text, that `problems()` expects to keep a question
    // out of the import.
    QTest::newRow("more than four") << text("1．题\nA．x B．y C．z D．w E．v\n答案：A") << QStringList{ "1: MoreThanFour" }
                                    << QStringList{ text("多于四个选项（有 ABCDE），题库只能存四个") };
    QTest::newRow("an option missing") << text("1．题\nA．x B．y D．w\n答案：A") << QStringList{ "1: OptionMissing" }
                                       << QStringList{ text("缺少选项 C") };
    // The first B is kept and the second dropped. The repeat alone must not also be reported as a
    // wrong order.
    QTest::newRow("an option twice") << text("1．题\nA．x\nB．y\nB．y2\nC．z\n答案：A") << QStringList{ "1: OptionRepeated" }
                                     << QStringList{ text("选项 B 出现了两次，只取了第一个") };
    // The letters are listed as the paper had them, B A D C, while the options themselves are
    // stored by letter. A different order therefore doesn't change what the answer letter points
    // to.
    QTest::newRow("out of order") << text("1．题\nB．y\nA．x\nD．w\nC．z\n答案：A") << QStringList{ "1: OutOfOrder" }
                                  << QStringList{ text("选项次序是 B A D C，已按字母放好") };
    QTest::newRow("no answer") << text("1．题\nA．x B．y") << QStringList{ "1: NoAnswer" } << QStringList{ text("没有答案") };
    QTest::newRow("an answer not read") << text("1．题\nA．x B．y\n答案：见解析")
                                        << QStringList{ "1: NoAnswer" } << QStringList{ text("没有答案（“见解析”不是选项字母）") };
    QTest::newRow("answer beyond the options") << text("1．题\nA．x B．y C．z\n答案：D")
                                               << QStringList{ "1: NotAnOption" } << QStringList{ text("答案“D”不是本题的选项") };
    // A √ is a good answer for a question without options, but with options present the answer has
    // to be one of their letters.
    QTest::newRow("a mark with options") << text("1．题\nA．x B．y\n答案：√") << QStringList{ "1: NotAnOption" }
                                         << QStringList{ text("答案“√”不是本题的选项") };
    // The answer beside the question wins over the one in the key, and the message gives both so
    // the teacher can decide.
    QTest::newRow("answer and key disagree") << text("1．题\nA．x B．y\n答案：A\n\n参考答案\n1．B")
                                             << QStringList{ "1: Disagree" }
                                             << QStringList{ text("答案前后不一：“A”和“B”，取了“A”") };
    // After 1 the next number expected is 2, so a 4 means that 2 and 3 are missing and the message
    // gives them as a range. The next row shows that a paper is expected to begin at 1: one that
    // begins at 2 lacks question 1.
    QTest::newRow("a number missing") << text("1．题\nA．x B．y\n答案：A\n4．题\nA．x B．y\n答案：A")
                                      << QStringList{ "4: NumberMissing" } << QStringList{ text("前面缺少第 2–3 题") };
    QTest::newRow("one number missing") << text("2．题\nA．x B．y\n答案：A")
                                        << QStringList{ "2: NumberMissing" } << QStringList{ text("前面缺少第 1 题") };
    // Going back to 1 is read as a new count. A repeated 2, in the next row, is neither a gap nor
    // a new start, so it gets the general problem, with the number of the question before it.
    QTest::newRow("numbering restarts") << text("1．题\nA．x B．y\n答案：A\n2．题\nA．x B．y\n答案：A\n1．题\nA．x B．y\n答案：A")
                                        << QStringList{ "1: Restarts" } << QStringList{ text("题号重新从 1 开始") };
    QTest::newRow("out of sequence") << text("1．题\nA．x B．y\n答案：A\n2．题\nA．x B．y\n答案：A\n2．题\nA．x B．y\n答案：A")
                                     << QStringList{ "2: OutOfSequence" } << QStringList{ text("题号没有接上前一题（第 2 题）") };
    // The question without a number is counted on from the one before, which is why its row begins
    // with 2. It gets only NoNumber, with no complaint about the sequence.
    QTest::newRow("no number") << text("1．题\nA．x B．y\n答案：A\n\n题二\nA．x B．y\n答案：B")
                               << QStringList{ "2: NoNumber" } << QStringList{ text("没有题号") };
}

void TestPaperReader::problems()
{
    QFETCH(QString, paper);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, texts);
    const Paper read = readPaperText(paper);
    QCOMPARE(problemRows(read), problems);
    for (const PaperQuestion &q : read.questions) {
        // For the row without problems the loop passes over every question and `texts` isn't
        // compared; the check above has already shown that the list is empty.
        if (q.whole())
            continue;
        QStringList got;
        for (const PaperIssue &i : q.problems)
            got << i.text;
        QCOMPARE(got, texts);
        // Only these two problems keep a question out of the import. One without an answer, or
        // with a number out of sequence, can still go in with its problems as notes.
        const bool blocked = q.has(PaperProblem::NoText) || q.has(PaperProblem::MoreThanFourOptions);
        QCOMPARE(q.importable(), !blocked);
        break;
    }
}

// Nothing in a text is changed but the number and the letters taken off
// and the blanks at either end of each line: '|', quotes, inner blanks of
// every kind, a tab, signs that look like marks inside, markup-like text.
void TestPaperReader::textsAsWritten()
{
    // Holds signs that could be taken for something else: a comma and a semicolon, markup and an
    // entity, `1/5` like a page mark and `2:3` like a number with its mark. The brackets at the
    // end keep their full-width blanks.
    const QString stem = text("“引号”和\"双引号\" | 竖线, 逗号;  两个空格　全角空格\t制表 <b>粗</b> &amp; 1/5 2:3 （　　）");
    const QString a = text("甲 | 乙");
    const QString b = text("$M\\cap N$");
    // Leading zeros are lost if a text ever passes through a number, and 00001100 would then come
    // out as 1100.
    const QString c = text("00001100");
    // The letters here stand in an option without a mark after them, so they must not begin new
    // options.
    const QString d = text("A 与 B 都对");
    // The blanks around the pieces are the ones to be taken off: full-width and plain ones before
    // the number, two after the question, tabs between A and B, and full-width blanks between C
    // and D.
    const Paper paper = readPaperText(text("　 17．") + stem + text("  \nA．") + a + text("\t\tB．") + b
                                      + text("\nC．") + c + text("　　D．") + d + text("\n答案：C\n"));
    QCOMPARE(paper.questions.size(), 1);
    const PaperQuestion &q = paper.questions.first();
    QCOMPARE(q.number, 17);
    // The number's text keeps its full-width mark but not the blanks in front of it or after it.
    QCOMPARE(q.numberText, text("17．"));
    QCOMPARE(q.text, stem);
    QCOMPARE(q.options[0], a);
    QCOMPARE(q.options[1], b);
    QCOMPARE(q.options[2], c);
    QCOMPARE(q.options[3], d);
    // The paper begins at 17, so the missing numbers before it are the one problem. Anything more
    // would mean that a sign in the texts had been misread.
    QCOMPARE(problemRows(paper), QStringList{ "17: NumberMissing" });
}

// Word's numbers that the text does not hold, and the objects a text
// cannot carry, as a Word document's reader hands them in.
void TestPaperReader::wordLabelsAndObjects()
{
    PaperLines lines;
    // Adds one line and, if a kind is given, its label. `value` is the position in the list, so 1
    // with a letter stands for A, whether Word shows it as `A.` or as `a)`.
    const auto add = [&](const char *line, PaperLabel::Kind kind = PaperLabel::Kind::None, int value = 0,
                         const char *shown = "") {
        // The label carries no line number and goes to the line added last, so the line has to be
        // appended first. A failed QVERIFY in here leaves only the lambda, not the test; the
        // failure is still recorded.
        QVERIFY(lines.append(text(line)));
        if (kind != PaperLabel::Kind::None)
            lines.setLabel({ kind, value, text(shown) });
    };
    add("单项选择题", PaperLabel::Kind::Heading, 1, "一、");
    add("下列图形中是轴对称图形的是", PaperLabel::Kind::Number, 1, "1.");
    // The two counts are pictures and formulas, and they go to the line just added. Two pictures
    // here lead to the text 有 2 张图片 below, and the formula added after x=1 is reported for
    // question 2 although it stands in an option.
    lines.addObjects(2, 0);
    add("甲", PaperLabel::Kind::Letter, 1, "A.");
    add("乙", PaperLabel::Kind::Letter, 2, "B.");
    add("丙", PaperLabel::Kind::Letter, 3, "C.");
    add("丁", PaperLabel::Kind::Letter, 4, "D.");
    add("答案：A");
    add("方程的解是", PaperLabel::Kind::Number, 2, "2.");
    add("x=1", PaperLabel::Kind::Letter, 1, "a)");
    lines.addObjects(0, 1);
    add("x=2", PaperLabel::Kind::Letter, 2, "b)");
    add("【答案】A");
    add("【解析】见图", PaperLabel::Kind::None);
    lines.addObjects(1, 0); // in the explanation: not the question's
    add("B", PaperLabel::Kind::Number, 3, "3.");
    // The lines are moved into the reader, so `lines` isn't to be used after this. The paper keeps
    // them, and the checks below ask `paper.lines`.
    const Paper paper = readPaper(std::move(lines));
    QCOMPARE(rows(paper), (QStringList{ text("1|下列图形中是轴对称图形的是|甲|乙|丙|丁|A"), text("2|方程的解是|x=1|x=2|||A") }));
    QCOMPARE(problemRows(paper), (QStringList{ "1: Image", "2: Formula" }));
    QCOMPARE(paper.questions.at(0).problems.first().text, text("有 2 张图片，无法带入"));
    QCOMPARE(paper.questions.at(0).numberText, QStringLiteral("1."));
    // The section's name joins the label and the text, as the number 一、 isn't in the line itself.
    QCOMPARE(paper.questions.at(0).section, text("一、单项选择题"));
    // `shown()` counts from 0, unlike the line numbers in the rows, so 1 is the second line. The
    // label is put before the text with a tab between.
    QCOMPARE(paper.lines.shown(1), text("1.\t下列图形中是轴对称图形的是"));
    // "3." with "B" alone: an answer of a key, for a question not there.
    QCOMPARE(leftOutRows(paper), (QStringList{ "heading 1", "explanation 12 of 2", "key 13" }));
}

// What the import is handed: the questions the teacher kept, with the
// paper's numbers as identifiers when asked, their problems as notes; the
// left-out lines, the questions left out and those that cannot go in.
void TestPaperReader::outcome()
{
    const Paper paper = readPaperText(text("一、选择题\n"                      // 1
                                           "1．甲\nA．x B．y C．z D．w\n答案：A\n" // 2-4
                                           "2．乙\nA．x B．y C．z D．w\n"          // 5-6
                                           "3．丙\nA．x B．y C．z D．w E．v\n"     // 7-8
                                           "\n丁\nA．x B．y C．z D．w\n答案：B\n"  // 9-12
                                           "5．戊\nA．x B．y C．z D．w\n【答案】C【解析】略\n" // 13-15
                                           "\n2-3 BB 6.C\n"));                     // 16-17
    QCOMPARE(paper.questions.size(), 5);

    // Without a choice every question that can go in is kept and the identifiers stay empty.
    const ReadOutcome all = paperOutcome(paper);
    QCOMPARE(all.questions.size(), 4); // 3 has five options
    QCOMPARE(all.questions.at(0).identifier, QString());
    QCOMPARE(all.questions.at(0).place.line, 2);
    QCOMPARE(all.questions.at(0).place.name, text("第 1 题"));
    // Index 1 is question 2, whose B comes from the range `2-3 BB` on the last line, so answers
    // from the key reach the import like any others.
    QCOMPARE(all.questions.at(1).answer, QStringLiteral("B"));
    QCOMPARE(all.questions.at(2).text, text("丁"));
    QCOMPARE(all.questions.at(2).notes, QStringList{ text("没有题号") });
    QCOMPARE(all.questions.at(3).options[2], QStringLiteral("z"));
    QStringList leftOut;
    // The three strings go in through one call of `arg()`, so a percent sign in one of them can't
    // be taken for a place still to be filled. An empty part leaves two blanks in a row: question
    // 3 has no `what`, and the heading has no name.
    for (const LeftOut &l : all.leftOut)
        leftOut << QStringLiteral("%1 %2 %3 %4").arg(l.place.line).arg(l.place.name, l.what, l.why);
    QCOMPARE(leftOut, (QStringList{
                               text("7 第 3 题  不能导入：多于四个选项（有 ABCDE），题库只能存四个"),
                               text("1  大题标题 不是题目"),
                               text("15 第 5 题 解析 题库不存解析"),
                               text("17  答案 第 6 题的答案“C”找不到对应的题目"),
                       }));

    PaperChoice choice;
    // Goes by position in `paper.questions`, not by number: the second entry leaves out question
    // 2. The list may be shorter than the paper, and the questions beyond its end are kept.
    choice.leaveOut = { false, true };
    choice.paperNumbers = true;
    const ReadOutcome chosen = paperOutcome(paper, choice);
    QStringList ids;
    for (const ReadQuestion &q : chosen.questions)
        ids << q.identifier;
    // 2 left out, 3 cannot go in, 丁 has no number of its own: numbered on.
    QCOMPARE(ids, (QStringList{ "1", "", "5" }));
    // The question the teacher left out is listed with its own reason and its first line, ahead of
    // question 3.
    QCOMPARE(chosen.leftOut.first().why, text("预览中选择不导入"));
    QCOMPARE(chosen.leftOut.first().place.line, 5);

    // What the preview shows before the teacher chooses: the question that
    // cannot go in too, with why; the lines left out as the import lists
    // them; a question's lines, each led by its number, the key's row
    // after a ⋮ (not again where it is one of the question's own), none
    // beyond the paper.
    const ReadQuestion third = paperReadQuestion(paper.questions.at(2), true);
    QCOMPARE(third.identifier, QStringLiteral("3"));
    QCOMPARE(third.options[3], QStringLiteral("w"));
    QVERIFY2(third.notes.value(0).contains(text("多于四个选项")), qPrintable(third.notes.value(0)));
    // The number is handed over as identifier only when asked for, here as in the whole outcome.
    QCOMPARE(paperReadQuestion(paper.questions.at(2), false).identifier, QString());
    // The heading, the explanation and the unused answer in the key. Questions that can't go in
    // aren't counted here, as they are no left-out lines.
    QCOMPARE(paperLinesLeftOut(paper).size(), 3);
    QCOMPARE(paperLinesLeftOut(paper).first().what, text("大题标题"));
    const PaperQuestion &second = paper.questions.at(1);
    QCOMPARE(second.keyLine, 17);
    QCOMPARE(paperSourceLines(paper.lines, second.firstLine, second.lastLine, second.keyLine),
             text(" 5  2．乙\n 6  A．x B．y C．z D．w\n ⋮\n17  2-3 BB 6.C"));
    QCOMPARE(paperSourceLines(paper.lines, 2, 4, 3), text("2  1．甲\n3  A．x B．y C．z D．w\n4  答案：A"));
    QCOMPARE(paperSourceLines(paper.lines, 16, 99, 0), text("16  \n17  2-3 BB 6.C"));
}

// ---------------------------------------------------------------- files

void TestPaperReader::files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("notes");

    // Ends its lines with CR LF as Windows does, and holds full-width marks and blanks, so a wrong
    // decoding changes the row the test compares.
    const QString paper = text("1．中国的首都是（　　）\r\nA．北京　B．上海\r\n答案：A\r\n");
    QTest::newRow("UTF-8") << paper.toUtf8() << QStringList{};
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + paper.toUtf8() << QStringList{};
    QTest::newRow("UTF-16 LE") << utf16(paper, true) << QStringList{};
    QTest::newRow("UTF-16 BE") << utf16(paper, false) << QStringList{};
    // 中国的首都是 … in GB18030, as Notepad saves "ANSI" on a Chinese Windows.
    QTest::newRow("GB18030") << QByteArray::fromHex("31a3aed6d0b9fab5c4cad7b6bccac7a3a8a1a1a1a1a3a90d0a"
                                                    "41a3aeb1b1bea9a1a142a3aec9cfbaa30d0a"
                                                    "b4f0b0b8a3ba410d0a")
                             << QStringList{};
    QTest::newRow("a NUL") << paper.toUtf8() + QByteArray("\0" "2．后面", 10)
                           << QStringList{ text("文件在第 4 行有空字符（NUL），其后的内容没有读取") };
}

void TestPaperReader::files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, notes);
    QTemporaryDir dir;
    // The file's name is Chinese too, so the path is tested along with the contents. The directory
    // is removed when `dir` goes out of scope.
    const Paper paper = readPaperFile(writeFile(dir, QStringLiteral("试卷.txt"), bytes));
    // The same row is expected for every encoding. With the NUL it also proves that what was read
    // before it is kept and that the text after it doesn't become a question.
    QCOMPARE(rows(paper), QStringList{ text("1|中国的首都是（　　）|北京|上海|||A") });
    QCOMPARE(paper.fileNotes, notes);
}

// ---------------------------------------------------------------- hostile

void TestPaperReader::hostile_data()
{
    QTest::addColumn<QString>("paper");
    // The count is checked for every row. The list after it may be empty, when only the count
    // matters, or hold the row alone, when the problems aren't looked at.
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("firstRow"); // the first question's row, then its problems

    const QString longText = QString(100000, QChar(u'题'));
    QTest::newRow("a question of 100,000 characters")
            << text("1．") + longText + text("\nA．x B．y\n答案：A") << 1
            << QStringList{ text("1|") + longText + text("|x|y|||A") };
    QTest::newRow("an option of 100,000 characters")
            << text("1．题\nA．") + longText + text(" B．y\n答案：A") << 1
            << QStringList{ text("1|题|") + longText + text("|y|||A") };
    QTest::newRow("100,000 lines of one question")
            << text("1．题\n") + QString(text("续\n")).repeated(100000) + text("A．x B．y\n答案：A") << 1
            << QStringList{ text("1|题") + QString(text("⏎续")).repeated(100000) + text("|x|y|||A") };
    QTest::newRow("numbering that restarts every question")
            << QString(text("1．题\nA．x B．y\n答案：A\n")).repeated(20000) << 20000
            << QStringList{ text("1|题|x|y|||A") };
    QTest::newRow("options out of order everywhere")
            << text("1．题\n") + QString(text("D．x C．y B．z A．w\n")).repeated(20000) << 1
            << QStringList{ text("1|题|w|z|y|x|"), "OptionRepeated", "OutOfOrder", "NoAnswer" };
    // Nothing stands between the marks, so none of them is taken as an option and all 200,000 stay
    // in the question's text: one in the first piece, 199,998 repeated and one in the last. The
    // five bars are the empty options and answer.
    QTest::newRow("a line of 200,000 option marks")
            << text("1．题 ") + QString(text("A．")).repeated(200000) << 1
            << QStringList{ text("1|题 A．") + QString(text("A．")).repeated(199998) + text("A．|||||") };
    // The first `1. ` is the question's number and the other 99,999 are its text. One character is
    // taken off the end because the blank that closes the line is trimmed.
    QTest::newRow("a line of numbers' marks")
            << QString(text("1. ")).repeated(100000) << 1
            << QStringList{ text("1|") + QString(text("1. ")).repeated(99999).chopped(1) + text("|||||") };
    // A digit follows each dot, so the line starts with a decimal and not with a number, and
    // without options there is nothing to make a question of it.
    QTest::newRow("a line of decimals")
            << QString(text("1.1.")).repeated(100000) << 0 << QStringList{};
    QTest::newRow("brackets without end")
            << text("1．") + QString(text("【（【（ ")).repeated(50000) << 1 << QStringList{};
    QTest::newRow("answer marks without answers")
            << text("1．题 ") + QString(text("答案：  ")).repeated(50000) << 1 << QStringList{};
    // The pair of answers is given 50,000 times. Question 1 must end with a single A, not with the
    // letters piled up, and the answers for 2 have no question.
    QTest::newRow("a key of 100,000 answers")
            << text("1．题\nA．x B．y\n") + QString(text("1-2 AB ")).repeated(50000) << 1 << QStringList{ text("1|题|x|y|||A") };
    QTest::newRow("blanks and nothing else")
            << QString(text("　 \t")).repeated(300000) << 0 << QStringList{};
    QTest::newRow("page marks everywhere")
            << QString(text("第 1 页 共 2 页\n标题\n")).repeated(50000) << 0 << QStringList{};
}

// Each hostile paper is read to its end without a crash or a hang: the
// work is linear in the paper's size (a quadratic step would not end in
// the suite's time on these sizes).
void TestPaperReader::hostile()
{
    QFETCH(QString, paper);
    QFETCH(int, questions);
    QFETCH(QStringList, firstRow);
    const Paper read = readPaperText(paper);
    QCOMPARE(read.questions.size(), questions);
    // An empty list means that reaching this point with the right count is the whole test.
    if (firstRow.isEmpty())
        return;
    QCOMPARE(row(read.questions.first()), firstRow.first());
    // The problems are compared only where the row names them, so a row with one entry says
    // nothing about whether the question has any.
    if (firstRow.size() > 1) {
        QStringList names;
        for (const PaperIssue &i : read.questions.first().problems)
            names << problemName(i.problem);
        QCOMPARE(names, firstRow.mid(1));
    }
}

// A file of 100 MB: read to the limit, to a whole line, and said so.
void TestPaperReader::hundredMegabytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("大.txt"));
    {
        // The inner block closes the file before the reader opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray block;
        // One block of 1,000 questions is made once and written again and again. Its numbers begin
        // at 1 each time, which is the reason the check at the end allows restarts.
        for (int n = 1; n <= 1000; ++n)
            block += text("%1．这一题的题目写得比较长，有标点、空格　和字母 ABC（　　）\nA．甲　B．乙　C．丙　D．丁\n答案：B\n")
                             .arg(n)
                             .toUtf8();
        // Stops at the first block that reaches 100 MB, so the file is up to one block larger.
        while (f.size() < 100 * 1024 * 1024)
            QVERIFY(f.write(block) == block.size());
    }
    const Paper paper = readPaperFile(path);
    QCOMPARE(paper.fileNotes.size(), 1);
    QVERIFY2(paper.fileNotes.first().contains(text("超过读取的上限")), qPrintable(paper.fileNotes.first()));
    QVERIFY(paper.lines.count() > 100000);
    const PaperQuestion &last = paper.questions.last();
    // The cut must not leave half a line behind, so the last question read still has its fourth
    // option complete.
    QCOMPARE(last.options[3], text("丁"));
    QVERIFY(paper.lines.text(paper.lines.count() - 1).size() > 0);
    // Up to the cut, every question whole but for the numbering's restarts.
    for (const PaperQuestion &q : paper.questions)
        QVERIFY(q.whole() || (q.problems.size() == 1 && q.has(PaperProblem::NumberingRestarts))
                || q.has(PaperProblem::NoAnswer));
}

// Two million lines, nearly all empty: read to the most lines a paper may
// have, and said so.
void TestPaperReader::tooManyLines()
{
    const Paper paper = readPaperText(text("1．题\nA．x B．y\n答案：A") + QString(2000000, QLatin1Char('\n'))
                                      + text("2．题\nA．x B．y\n答案：A"));
    QCOMPARE(paper.lines.count(), PaperLines::maxLines);
    QCOMPARE(paper.questions.size(), 1);
    // The message names the first line not read, one more than the limit, so this string has to
    // change if `PaperLines::maxLines` does.
    QCOMPARE(paper.fileNotes, QStringList{ text("试卷超过读取的上限，从第 1000001 行起没有读取") });
}

// Runs the tests with a QCoreApplication, so no display is needed. The class is declared in a
// source file and not in a header, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestPaperReader)
#include "tst_paperreader.moc"
