/*
 * Builds the Chinese sentences that reports show, each from a fixed wording and the values passed
 * in. The functions keep no state and decide nothing about a question: the caller has found the
 * case and picks the text. Where several values go into one sentence, the way they are filled in
 * matters, because a path, a parser message or a name from the file may itself hold a % and a
 * digit.
 */
#include "files/formattexts.h"

namespace tk::files::texts {

namespace {

// Items are parted by the Chinese enumeration comma; an empty list gives an empty string.
QString joined(const QStringList &items)
{
    return items.join(QStringLiteral("、"));
}

// The weights are percentages already, not parts of one: 50 and 25 give "50%、25%". The number is
// shown with at most six significant digits, so 33.33333 appears as 33.3333%.
QString percents(const QList<double> &weights)
{
    QStringList shown;
    for (const double w : weights)
        shown << QStringLiteral("%1%").arg(w);
    return joined(shown);
}

} // namespace

QString kindName(FormatKind kind, const QString &formatType)
{
    QString name;
    // Without a default branch the compiler can warn when a kind is added to the enum and has no
    // name here.
    switch (kind) {
    case FormatKind::Choice: name = QStringLiteral("选择题"); break;
    case FormatKind::TrueFalse: name = QStringLiteral("判断题"); break;
    case FormatKind::ShortAnswer: name = QStringLiteral("填空题（简答）"); break;
    case FormatKind::Numerical: name = QStringLiteral("数值题"); break;
    case FormatKind::Matching: name = QStringLiteral("匹配题"); break;
    case FormatKind::Essay: name = QStringLiteral("问答题"); break;
    case FormatKind::Cloze: name = QStringLiteral("完形填空（嵌入答案）"); break;
    case FormatKind::Description: name = QStringLiteral("说明（没有答案）"); break;
    case FormatKind::Other: name = QStringLiteral("其他题型"); break;
    }
    // The format's own name is added only when there is one, so that no empty brackets follow the
    // kind.
    if (!formatType.isEmpty())
        name += QStringLiteral("（%1）").arg(formatType);
    return name;
}

QString brokenPart() { return QStringLiteral("无法读取的内容"); }

QString notAChoice(FormatKind kind)
{
    // A description asks nothing, so it gets its own wording; every other kind passed in shares
    // the sentence on what the import takes.
    if (kind == FormatKind::Description)
        return QStringLiteral("不是题目，没有导入");
    return QStringLiteral("只导入单选、多选和判断题，这类题目没有导入");
}
QString severalRight(int count) { return QStringLiteral("有 %1 个正确选项，没有导入").arg(count); }
QString partialMarks(double fraction)
{
    // Only %1 is a place to fill; the % after it is printed, so a fraction of 50 reads "50%".
    return QStringLiteral("有得部分分（%1%）的选项，不是只有一个正确选项，没有导入").arg(fraction);
}
QString rightWeightsNotFull(const QList<double> &weights)
{
    return QStringLiteral("多选题的正确选项（%1）合起来不是满分，没有导入").arg(percents(weights));
}
QString noRightChoice() { return QStringLiteral("没有正确选项，没有导入"); }
QString tooManyChoices(int count) { return QStringLiteral("有 %1 个选项，多于四个，没有导入").arg(count); }
QString tooFewChoices(int count) { return QStringLiteral("只有 %1 个选项，没有导入").arg(count); }

QString giftTitleOpen() { return QStringLiteral("题目名称缺少结尾的 ::"); }
QString giftBraceOpen() { return QStringLiteral("答案缺少结尾的 }"); }
// The doubled backslash is C++ spelling: the teacher sees \} and can type just that. The next text
// does the same for the opening brace.
QString giftBraceUnopened() { return QStringLiteral("有 } 却没有开头的 {（要当文字用，请写成 \\}）"); }
QString giftNestedBrace() { return QStringLiteral("答案中有未转义的 {（要当文字用，请写成 \\{）"); }
QString giftSecondAnswers() { return QStringLiteral("一段中有两组答案（题目之间要空一行）"); }
QString giftTextBeforeAnswers() { return QStringLiteral("答案前有不以 = 或 ~ 开头的文字"); }
// The first and last % are printed and %1 between them is filled, so a weight of "abc" is shown as
// %abc%, the way it stands in the file.
QString giftBadWeight(const QString &weight) { return QStringLiteral("得分比例 %%1% 不是数字").arg(weight); }
QString giftNoText() { return QStringLiteral("只有题目名称，没有题目"); }

// Together these texts describe the layout they hold a file to: a question on one line, its
// options in letter order, then an ANSWER: line naming one of them.
QString aikenOptionWithoutQuestion() { return QStringLiteral("选项前没有题目"); }
QString aikenAnswerWithoutQuestion() { return QStringLiteral("ANSWER: 行前没有题目"); }
QString aikenSecondTextLine() { return QStringLiteral("题目只能占一行，这里却有第二行"); }
QString aikenLineAfterOptions() { return QStringLiteral("选项后应是 ANSWER: 行"); }
QString aikenNoAnswerLine() { return QStringLiteral("缺少 ANSWER: 行"); }
QString aikenWrongLetter(QChar expected, QChar found)
{
    // Expected comes first, found second: for B and C the text says that the letter should be B
    // but is C.
    return QStringLiteral("选项字母应为 %1，却是 %2").arg(expected).arg(found);
}
QString aikenAnswerNotAnOption(QChar letter)
{
    return QStringLiteral("ANSWER: 的字母 %1 不是任何选项的字母").arg(letter);
}
QString aikenNoOptions() { return QStringLiteral("题目后没有选项"); }

QString feedbackDropped() { return QStringLiteral("选项的反馈没有带入"); }
QString generalFeedbackDropped() { return QStringLiteral("题目的总体反馈没有带入"); }
QString hintsDropped() { return QStringLiteral("提示没有带入"); }
QString penaltiesDropped() { return QStringLiteral("错误选项的扣分没有带入"); }
QString oneRightOfSeveral() { return QStringLiteral("原题可选多个答案，只有一个正确选项：按单选题导入"); }
QString unequalRightWeights(const QList<double> &weights)
{
    return QStringLiteral("正确选项的得分比例不同（%1）：练习时选全才算对").arg(percents(weights));
}
QString missingWord() { return QStringLiteral("答案在题目中间：空位用 _____ 标出"); }
QString markdownAsWritten() { return QStringLiteral("Markdown 格式的文字按原样导入"); }
QString tagsRemoved(const QStringList &tags)
{
    return QStringLiteral("去掉了 HTML 标记：%1").arg(joined(tags));
}
QString filesNotCarried(const QStringList &files)
{
    return QStringLiteral("图片或文件没有带入：%1").arg(joined(files));
}
QString fixedOrder() { return QStringLiteral("原题的选项不打乱，这里练习时选项总会打乱"); }

QString severalCategories(const QStringList &categories)
{
    // The count is filled in first. It holds no % sign, and the names put in last are not searched
    // again, so a category called "%1" stays as it is.
    return QStringLiteral("文件中有 %1 个类别（%2），都导入所选的学科")
            .arg(categories.size())
            .arg(joined(categories));
}
QString doctypeRefused()
{
    return QStringLiteral("文件带有文档类型定义（DTD，可含实体声明），为安全起见没有读取");
}
QString xmlBroken(qint64 line, const QString &parserMessage)
{
    // The line number goes in before the parser's message for the same reason: what the message
    // holds is no longer searched for places to fill.
    return QStringLiteral("第 %1 行 XML 有错（%2），此后的内容没有读取").arg(line).arg(parserMessage);
}
QString notMoodleXml(const QString &rootName)
{
    return QStringLiteral("不是 Moodle XML 题目文件：最外层是 <%1>，不是 <quiz>").arg(rootName);
}
QString readAsLegacy() { return QStringLiteral("文件不是有效的 UTF-8，按 GB18030 读取"); }

QString formatName(FileFormat format)
{
    switch (format) {
    case FileFormat::Unknown: return QStringLiteral("未知格式");
    case FileFormat::Exchange: return QStringLiteral("交换文件");
    case FileFormat::DelimitedText: return QStringLiteral("文本表格（CSV）");
    case FileFormat::Xlsx: return QStringLiteral("Excel 工作簿（.xlsx）");
    case FileFormat::Ods: return QStringLiteral("LibreOffice 工作簿（.ods）");
    case FileFormat::MoodleXml: return QStringLiteral("Moodle XML");
    case FileFormat::Gift: return QStringLiteral("GIFT");
    case FileFormat::Aiken: return QStringLiteral("Aiken");
    case FileFormat::Docx: return QStringLiteral("Word 文档（.docx）");
    case FileFormat::PaperText: return QStringLiteral("文本试卷");
    }
    // Reached only by a value outside the enum, since each named format returns above.
    return QString();
}

QString fileIsFolder(const QString &shownPath)
{
    return QStringLiteral("无法读取文件“%1”：这是一个文件夹").arg(shownPath);
}
QString fileNotRead(const QString &shownPath, const QString &reason)
{
    // Both values go in with a single arg call. Chained calls would search the path again, and a
    // file named "a%2.txt" would have the reason put into its name.
    return QStringLiteral("无法读取文件“%1”：%2").arg(shownPath, reason);
}
QString notAMoodleFormat(const QString &formatName)
{
    // Takes the name already made for display, such as the result of formatName, not an enum
    // value.
    return QStringLiteral("“%1”不是 Moodle 的题目格式").arg(formatName);
}

QString letterNotAD(const QString &letter)
{
    return QStringLiteral("标准答案“%1”没有指出正确选项（应为 A–D，多选如 AC）：不导出").arg(letter);
}
QString letterAs(const QString &letter, const QString &as)
{
    // The second value stands in the sentence twice, and one arg call fills both places.
    return QStringLiteral("标准答案“%1”按 %2 导出，导入后为 %2").arg(letter, as);
}
QString aikenSeveralRight() { return QStringLiteral("多选题：Aiken 文件只能有一个正确答案，不导出"); }
QString blankOptionsDropped()
{
    return QStringLiteral("两个选项的题：选项 C、D 只有空白，不导出，导入后为空");
}
QString trueFalseAs(bool trueIsRight)
{
    // After the import A is always 对 and B 错, whatever the question's options were; the part in
    // brackets says which of the two is right.
    return QStringLiteral("判断题按 Moodle 的判断题导出（%1）：导入后选项为 A 对、B 错")
            .arg(trueIsRight ? QStringLiteral("正确的是“对”") : QStringLiteral("正确的是“错”"));
}
QString lineBreaksAsCrLf() { return QStringLiteral("有单独的 CR 或 LF 换行：导入后都成为 CR LF"); }
QString emptyOption(QChar letter)
{
    return QStringLiteral("选项 %1 为空：Moodle 导入时会去掉空的选项").arg(letter);
}
QString identifierRenumbered(const QString &identifier)
{
    // An empty identifier has a sentence of its own, as quoting it would show a pair of quotes
    // with nothing inside.
    if (identifier.isEmpty())
        return QStringLiteral("没有标识：导入时从学科最大的标识往后编号");
    return QStringLiteral("标识“%1”不是整数：导入时从学科最大的标识往后编号").arg(identifier);
}
QString identifierAs(const QString &identifier, const QString &as)
{
    return QStringLiteral("标识“%1”导入后为 %2").arg(identifier, as);
}
QString identifierRepeated(const QString &identifier)
{
    return QStringLiteral("标识 %1 重复：Moodle 要求同一类别中的标识各不相同").arg(identifier);
}
QString aikenLineBreaks() { return QStringLiteral("Aiken 的题目和选项只能占一行：换行改为空格"); }
QString aikenEmptyText() { return QStringLiteral("题目为空：Aiken 文件写不出，不导出"); }
QString aikenTextReadAsMarker()
{
    return QStringLiteral("题目会被读作选项或 ANSWER: 行：Aiken 文件写不出，不导出");
}
QString aikenNoIdentifiers()
{
    return QStringLiteral("Aiken 文件不带标识：导入时从学科最大的标识往后编号");
}
// The sign shown at the end is U+FFFD, the replacement character, so the teacher can look for it
// in the written file.
QString invalidXmlCharacters() { return QStringLiteral("含有 XML 不能写的控制字符：改为 �"); }
QString nulCharacters() { return QStringLiteral("含有 NUL 字符：改为 �"); }
QString notReadBackAsWritten() { return QStringLiteral("导入后与原题不完全相同"); }

} // namespace tk::files::texts
