#include "files/texts.h"

namespace tk::files::texts {

// ---------------------------------------------------- files that cannot be read

QString zipLibraryMissing(const QString &why)
{
    return QStringLiteral("无法读写 .xlsx、.ods 或 .docx 文件：没有找到程序库 libzip（%1）").arg(why);
}

QString notAZip(const QString &file)
{
    return QStringLiteral("无法读取“%1”：它不是 .xlsx 或 .ods 文件（可能已损坏，或是加密的工作簿）")
            .arg(file);
}

QString notAWorkbook(const QString &file)
{
    return QStringLiteral("无法读取“%1”：其中没有工作簿，不是 .xlsx 文件").arg(file);
}

QString notASpreadsheet(const QString &file)
{
    return QStringLiteral("无法读取“%1”：不是可以导入的表格文件").arg(file);
}

QString damagedFile(const QString &file, const QString &why)
{
    return QStringLiteral("无法读取“%1”：文件已损坏（%2）").arg(file, why);
}

QString damagedPart(const QString &file, const QString &part, const QString &why)
{
    return QStringLiteral("无法读取“%1”：其中的 %2 已损坏（%3）").arg(file, part, why);
}

QString missingPart(const QString &file, const QString &part)
{
    return QStringLiteral("无法读取“%1”：缺少 %2").arg(file, part);
}

QString encrypted(const QString &file)
{
    return QStringLiteral("无法读取“%1”：文件已加密").arg(file);
}

QString tooManyParts(const QString &file, qint64 parts, qint64 limit)
{
    return QStringLiteral("不读取“%1”：它含有 %2 个部件，超过上限 %3").arg(file).arg(parts).arg(limit);
}

QString unpackLimit(const QString &file, qint64 limitBytes)
{
    return QStringLiteral("“%1”解压后超过 %2 MB 的上限，读取到此为止")
            .arg(file)
            .arg(limitBytes / (1024 * 1024));
}

QString dtdRefused(const QString &file, const QString &part)
{
    return QStringLiteral("不读取“%1”：其中的 %2 含有文档类型声明（DTD），表格文件不应有它")
            .arg(file, part);
}

QString badXml(const QString &file, const QString &part, qint64 line, const QString &why)
{
    return QStringLiteral("“%1”中的 %2 第 %3 行有错误：%4").arg(file, part).arg(line).arg(why);
}

QString cannotPack(const QString &why)
{
    return QStringLiteral("无法生成文件：%1").arg(why);
}

QString noSuchSheet(int sheet)
{
    return QStringLiteral("没有第 %1 个工作表").arg(sheet + 1);
}

// ------------------------------------------------------------------ file notes

QString columnsBeyondLimit(int limit)
{
    return QStringLiteral("第 %1 列以后的单元格没有读取").arg(limit);
}

QString rowsBeyondLimit(int limit)
{
    return QStringLiteral("第 %1 行以后的行没有读取").arg(limit);
}

QString mergesBeyondLimit(int limit)
{
    return QStringLiteral("合并单元格超过 %1 处，其余的按未合并读取").arg(limit);
}

QString unclosedQuote(int line)
{
    return QStringLiteral("第 %1 行的引号没有结束，其后到文件末尾都读作一个字段").arg(line);
}

QString endsAtNul(int line)
{
    return QStringLiteral("文件在第 %1 行有空字符（NUL），其后的内容没有读取").arg(line);
}

// ------------------------------------------------------------------ cell notes

QString shownAsDateTime(const QString &shown)
{
    return QStringLiteral("按日期或时间的显示导入“%1”").arg(shown);
}

QString errorValue(const QString &value)
{
    return QStringLiteral("公式的错误值“%1”").arg(value);
}

QString missingSharedText(qint64 index)
{
    return QStringLiteral("引用的第 %1 个共享文本不存在，按空导入").arg(index);
}

QString objectsLeftOut()
{
    return QStringLiteral("单元格中的图片等对象没有导入");
}

// ----------------------------------------------------------------- rows skipped

QString rowFillsNoColumn()
{
    return QStringLiteral("没有填写任何已指定的列");
}

QString rowWithoutText()
{
    return QStringLiteral("没有题目");
}

QString moreThanFourOptions(const QString &columns)
{
    return QStringLiteral("多于四个选项（%1 列）").arg(columns);
}

// -------------------------------------------------------------- question notes

QString emptyOptions(const QString &letters)
{
    return QStringLiteral("选项为空（%1）").arg(letters);
}

QString answerNotAtoD(const QString &answer)
{
    // Each letter as stored, cut short when long (as the exchange report does).
    constexpr qsizetype shown = 20;
    const QString letter = answer.size() > shown ? answer.left(shown) + QStringLiteral("……") : answer;
    return QStringLiteral("标准答案不是 A–D：“%1”（已按原样导入）").arg(letter);
}

QString cellNote(const QString &column, const QString &note)
{
    return QStringLiteral("%1 列%2").arg(column, note);
}

QString numberedOn(const QString &identifier)
{
    return QStringLiteral("编为 %1").arg(identifier);
}

QString identifierInSubject(const QString &identifier)
{
    constexpr qsizetype shown = 20;
    const QString id = identifier.size() > shown ? identifier.left(shown) + QStringLiteral("……") : identifier;
    return QStringLiteral("标识“%1”已在科目中").arg(id);
}

// ---------------------------------------------------------------------- places

QString placeText(const QString &part, int line, const QString &name)
{
    QString text;
    if (!part.isEmpty())
        text += QStringLiteral("“%1”").arg(part);
    if (line > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("第 %1 行").arg(line);
    if (!name.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("“%1”").arg(name);
    return text;
}

// ---------------------------------------------------------------------- report

QString reportSummary(int imported, int skipped, int noted)
{
    QString text = QStringLiteral("导入了 %1 道题").arg(imported);
    if (skipped > 0)
        text += QStringLiteral("，跳过 %1 行").arg(skipped);
    if (noted > 0)
        text += QStringLiteral("，其中 %1 道题需要核对").arg(noted);
    return text + QStringLiteral("。");
}

QString reportStopped(const QString &where)
{
    return QStringLiteral("导入已中断，自%1起没有导入。").arg(where);
}

QString reportStoppedBy(const QString &why)
{
    return QStringLiteral("无法继续导入：%1").arg(why);
}

QString reportFileBroken(const QString &why)
{
    return QStringLiteral("文件没有读完：%1。此前的行已导入。").arg(why);
}

QString listCut(int more)
{
    return QStringLiteral("……另有 %1 项未列出").arg(more);
}

QString notImportedHeading(int count)
{
    return QStringLiteral("没有导入的 %1 行：").arg(count);
}

QString notesHeading(int count)
{
    return QStringLiteral("已导入、请核对的 %1 道题：").arg(count);
}

QString leftOutHeading(int count)
{
    return QStringLiteral("文件中另有 %1 项没有导入：").arg(count);
}

QString existingSkipped()
{
    return QStringLiteral("标识已在科目中的题没有导入");
}

// ----------------------------------------------------------------- test papers

namespace paper {

// -- why a question could not be read whole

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
    return QStringLiteral("答案前后不一：“%1”和“%2”，取了“%1”").arg(taken, other);
}

QString noNumber()
{
    return QStringLiteral("没有题号");
}

QString numberMissing(int first, int last)
{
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

// -- lines left out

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

QString notAQuestion()
{
    return QStringLiteral("不是题目");
}

QString explanationNotKept()
{
    return QStringLiteral("题库不存解析");
}

QString strayWhy()
{
    return QStringLiteral("不属于哪一道题");
}

QString keyWithoutQuestion(int number, const QString &answer)
{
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

// -- names

QString questionName(int number)
{
    return QStringLiteral("第 %1 题").arg(number);
}

// -- the paper

QString cutAtLimit(int line)
{
    return QStringLiteral("试卷超过读取的上限，从第 %1 行起没有读取").arg(line);
}

// -- Word documents

QString notADocument(const QString &file)
{
    return QStringLiteral("无法读取“%1”：它不是 Word 的 .docx 文档").arg(file);
}

QString oldOrEncryptedDocument(const QString &file)
{
    return QStringLiteral("无法读取“%1”：它是旧版 Word 的 .doc 文档或加密的文档，请在 Word 或 WPS 中另存为 .docx 后再导入")
            .arg(file);
}

QString documentTypeRefused(const QString &file)
{
    return QStringLiteral("不读取“%1”：其中含有文档类型声明（DTD），Word 文档不应有它").arg(file);
}

QString documentBrokenOff(const QString &why)
{
    return QStringLiteral("%1（此前的内容已读出）").arg(why);
}

} // namespace paper

} // namespace tk::files::texts
