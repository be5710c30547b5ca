/*
 * Builds the Chinese sentences and short labels that tell a teacher what is wrong with a question,
 * what was left out of a paper and where reading stopped. The functions share no state and may be
 * called in any order: each puts its arguments into a fixed text and returns it. Whether a message
 * applies is the caller's decision; the only choices made here are about wording, such as one
 * against several, or shortening a long quotation.
 */
#include "files/papertexts.h"

namespace tk::files::papertexts {

// ------------------------------------------------------------ question problems

QString noText()
{
    return QStringLiteral("只有题号，没有题目");
}

QString noOptions()
{
    return QStringLiteral("没有选项");
}

QString oneOption()
{
    return QStringLiteral("只有一个选项");
}

QString moreThanFourOptions(const QString &letters)
{
    return QStringLiteral("多于四个选项（有 %1），题库只能存四个").arg(letters);
}

QString optionMissing(const QString &letters)
{
    return QStringLiteral("缺少选项 %1").arg(letters);
}

QString optionRepeated(const QString &letters)
{
    return QStringLiteral("选项 %1 出现了两次，只取了第一个").arg(letters);
}

QString optionsOutOfOrder(const QString &order)
{
    return QStringLiteral("选项次序是 %1，已按字母放好").arg(order);
}

QString noAnswer()
{
    return QStringLiteral("没有答案");
}

QString answerUnreadable(const QString &written)
{
    // Counted in UTF-16 units: 20 are quoted whole, while 21 become the first 20 and the ellipsis.
    constexpr qsizetype shown = 20;
    const QString w = written.size() > shown ? written.left(shown) + QStringLiteral("……") : written;
    return QStringLiteral("没有答案（“%1”不是选项字母）").arg(w);
}

QString answerNotAnOption(const QString &answer)
{
    return QStringLiteral("答案“%1”不是本题的选项").arg(answer);
}

QString answersDisagree(const QString &taken, const QString &other)
{
    // Both strings go in with one arg call, so a "%2" inside the first is not taken for a place to
    // fill. The first fills both of its places.
    return QStringLiteral("答案前后不一：“%1”和“%2”，取了“%1”").arg(taken, other);
}

QString noNumber()
{
    return QStringLiteral("没有题号");
}

QString numberMissing(int first, int last)
{
    // Both ends are themselves missing: 7 and 7 name question 7 alone, 7 and 9 name 7–9. The ends
    // are not put in order, so first must not exceed last.
    if (first == last)
        return QStringLiteral("前面缺少第 %1 题").arg(first);
    return QStringLiteral("前面缺少第 %1–%2 题").arg(first).arg(last);
}

QString numberingRestarts()
{
    return QStringLiteral("题号重新从 1 开始");
}

QString numberOutOfSequence(int before)
{
    // The number shown is the preceding question's, not that of the question complained about.
    return QStringLiteral("题号没有接上前一题（第 %1 题）").arg(before);
}

QString images(int count)
{
    return count == 1 ? QStringLiteral("有一张图片，无法带入")
                      : QStringLiteral("有 %1 张图片，无法带入").arg(count);
}

QString formulas(int count)
{
    return count == 1 ? QStringLiteral("有一个公式，无法带入")
                      : QStringLiteral("有 %1 个公式，无法带入").arg(count);
}

QString answerFromExplanation(const QString &answer)
{
    return QStringLiteral("答案“%1”取自解析").arg(answer);
}

// ------------------------------------------------------------------- left out

QString preamble()
{
    return QStringLiteral("试卷标题或说明");
}

QString heading()
{
    return QStringLiteral("大题标题");
}

QString scoreNote()
{
    return QStringLiteral("分数说明");
}

QString pageMark()
{
    return QStringLiteral("页眉页脚");
}

QString explanation()
{
    return QStringLiteral("解析");
}

QString keyHeading()
{
    return QStringLiteral("答案标题");
}

QString keyProblem()
{
    return QStringLiteral("答案");
}

QString stray()
{
    return QStringLiteral("不属于题目的文字");
}

QString keyWithoutQuestion(int number, const QString &answer)
{
    // Chained arg calls fill the lowest place left, so the number must go in before the answer.
    return QStringLiteral("第 %1 题的答案“%2”找不到对应的题目").arg(number).arg(answer);
}

QString keyAmbiguous(int number)
{
    return QStringLiteral("第 %1 题的答案对应不止一道题，没有取用").arg(number);
}

QString keyCountWrong(const QString &range)
{
    return QStringLiteral("%1 的答案个数不对，没有取用").arg(range);
}

QString leftOutByTeacher()
{
    return QStringLiteral("预览中选择不导入");
}

QString notImportable(const QString &why)
{
    return QStringLiteral("不能导入：%1").arg(why);
}

// ---------------------------------------------------------------------- names

QString questionName(int number)
{
    return QStringLiteral("第 %1 题").arg(number);
}

// ---------------------------------------------------------------------- paper

QString cutAtLimit(int line)
{
    // The line named is the first one not read.
    return QStringLiteral("试卷超过读取的上限，从第 %1 行起没有读取").arg(line);
}

QString endsAtNul(int line)
{
    return QStringLiteral("文件在第 %1 行有空字符（NUL），其后的内容没有读取").arg(line);
}

} // namespace tk::files::papertexts
