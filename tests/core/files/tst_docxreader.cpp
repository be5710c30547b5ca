// Word documents read as papers: what of a document becomes which line
// (paragraphs, breaks, tabs, tables, fields, text boxes, what is no text),
// the numbers Word makes for numbered lists, the objects a text cannot
// carry, whole papers, documents LibreOffice Writer wrote
// (fixtures/make-paper-fixtures.sh), and files that are no document, a zip
// bomb and a document of 100 MB, stopped with a message.

#include "errors.h"
#include "files/docxreader.h"
#include "workbookparts.h"

#include <QFile>
#include <QTest>

using namespace tk::files;

namespace {

// Builds Word documents in memory from small pieces of their XML and reads them back, as bare
// lines and as whole papers. p(), listed() and numberingOf() make the pieces, documentParts() sets
// them in a package and docx() zips it. shownLines() and rows() flatten what was read into
// strings, so that a table can state it legibly. Tests of damaged files replace or cut the
// document part before zipping and therefore depend on its position in the list. Literals with
// Chinese text pass through text(), which reads them as UTF-8.
QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Declares the prefixes used by the bodies below; a prefix without a declaration would make the
// XML an error in itself. The text starts with a blank because it is joined directly to an
// element's name.
const QByteArray namespaces =
        " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
        " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
        " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
        " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
        " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
        " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
        " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
        " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
        " xmlns:v=\"urn:schemas-microsoft-com:vml\""
        " xmlns:o=\"urn:schemas-microsoft-com:office:office\"";

// A document's parts as Word writes them: the package's relationships, the
// document's (numbering and styles when given), the body.
QList<QPair<QString, QByteArray>> documentParts(const QByteArray &body, const QByteArray &numbering = {},
                                                const QByteArray &styles = {})
{
    // The XML declaration must be the very first thing in a part, so each part begins with this
    // and nothing may be put before it.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    // Numbering and styles are found through these relationships. A relationship is written only
    // when its part is added below, so the package never points to a part it lacks.
    QByteArray rels = head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    if (!numbering.isEmpty())
        rels += "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>";
    if (!styles.isEmpty())
        rels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    // The order matters to the tests: word/document.xml is the fourth entry, and refused_data and
    // brokenOff replace or cut parts[3]. The optional parts are appended after it, so the index
    // holds with and without them.
    QList<QPair<QString, QByteArray>> parts{
        { QStringLiteral("[Content_Types].xml"),
          head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                 "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                 "</Types>" },
        { QStringLiteral("_rels/.rels"),
          head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                 "</Relationships>" },
        { QStringLiteral("word/_rels/document.xml.rels"), rels },
        { QStringLiteral("word/document.xml"),
          head + "<w:document" + namespaces + "><w:body>" + body + "</w:body></w:document>" },
    };
    if (!numbering.isEmpty())
        parts.append({ QStringLiteral("word/numbering.xml"), head + "<w:numbering" + namespaces + ">" + numbering + "</w:numbering>" });
    if (!styles.isEmpty())
        parts.append({ QStringLiteral("word/styles.xml"), head + "<w:styles" + namespaces + ">" + styles + "</w:styles>" });
    return parts;
}

// An empty numbering or styles argument leaves that part out of the package altogether, which is
// how most documents here are built.
QByteArray docx(const QByteArray &body, const QByteArray &numbering = {}, const QByteArray &styles = {})
{
    return tktest::zipOf(documentParts(body, numbering, styles));
}

// A paragraph of one run.
QByteArray p(const QByteArray &t)
{
    // xml:space keeps blanks at the ends of the text. The text goes in unescaped, so it must not
    // contain "&" or "<".
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + t + "</w:t></w:r></w:p>";
}

// A paragraph of a list, one run.
QByteArray listed(int numId, int level, const QByteArray &t)
{
    // The level counts from 0, as in w:ilvl: level 0 is the one a numbering text calls %1.
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + QByteArray::number(level) + "\"/><w:numId w:val=\""
            + QByteArray::number(numId) + "\"/></w:numPr></w:pPr><w:r><w:t>" + t + "</w:t></w:r></w:p>";
}

// Each line as shown ("label⇥text", "⇥" for a tab), with " [images
// formulas]" after it where it has objects.
QStringList shownLines(const PaperLines &lines)
{
    // The marker is added only where there is something to count, images first. A line with
    // nothing but an equation has no text before it and is shown as " [0 1]", with the leading
    // blank.
    QStringList out;
    for (int i = 0; i < lines.count(); ++i) {
        QString l = lines.shown(i).replace(QLatin1Char('\t'), QStringLiteral("⇥"));
        if (lines.images(i) > 0 || lines.formulas(i) > 0)
            l += QStringLiteral(" [%1 %2]").arg(lines.images(i)).arg(lines.formulas(i));
        out << l;
    }
    return out;
}

QStringList rows(const Paper &paper)
{
    // A question becomes "number|text|options|answer", with its problems as one more field only if
    // there are any. A row that ends with its answer thus also states that nothing was reported.
    QStringList out;
    for (const PaperQuestion &q : paper.questions) {
        QStringList parts{ QString::number(q.number), q.text };
        for (const QString &o : q.options)
            parts << o;
        parts << q.answer;
        QStringList problems;
        for (const PaperIssue &i : q.problems)
            problems << i.text;
        if (!problems.isEmpty())
            parts << problems.join(QStringLiteral("；"));
        // Line ends inside a question's text would break the row apart in a failure message, so
        // they are shown as a sign.
        out << parts.join(QLatin1Char('|')).replace(QLatin1String("\r\n"), QStringLiteral("⏎"));
    }
    return out;
}

QString fixture(const char *name)
{
    // TK_FIXTURES is a string literal joined at compile time; the build has to define it as the
    // directory of the fixtures.
    return QStringLiteral(TK_FIXTURES "/") + QLatin1String(name);
}

// A numbering part: one list definition of the levels given (format and
// text a level), and the lists given (numId, definition, and a level that
// restarts at a number).
QByteArray numberingOf(const QList<QPair<QByteArray, QByteArray>> &levelsOf,
                       const QByteArray &lists = "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>")
{
    // The place in the list is the level, and each level starts at 1. No w:suff is given, so
    // Word's default applies: a tab follows the number, which is the ⇥ between label and text in
    // the expected lines.
    QByteArray out = "<w:abstractNum w:abstractNumId=\"0\">";
    for (qsizetype l = 0; l < levelsOf.size(); ++l)
        out += "<w:lvl w:ilvl=\"" + QByteArray::number(l) + "\"><w:start w:val=\"1\"/><w:numFmt w:val=\""
                + levelsOf.at(l).first + "\"/><w:lvlText w:val=\"" + levelsOf.at(l).second
                + "\"/><w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"420\"/></w:tabs></w:pPr></w:lvl>";
    return out + "</w:abstractNum>" + lists;
}

} // namespace

// The slots go from lines and their numbers, through whole papers, to files that must be refused
// or read only in part. The slots without a _data partner build their own documents, two of them
// very large.
class TestDocxReader : public QObject
{
    Q_OBJECT

private slots:
    void content_data();
    void content();
    void numberText_data();
    void numberText();
    void numbering_data();
    void numbering();
    void paper();
    void writerFiles_data();
    void writerFiles();
    void refused_data();
    void refused();
    void brokenOff();
    void hundredMegabytes();
    void millionParagraphs();
};

// ------------------------------------------------------------ the content

void TestDocxReader::content_data()
{
    // A body is a fragment that goes between the tags of w:body; the lines are what shownLines
    // makes of the reading.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");

    // Runs only divide a paragraph by formatting and are joined without a gap. An empty paragraph
    // still gives an empty line, so line numbers follow the document.
    QTest::newRow("paragraphs and runs")
            << p("一") + "<w:p><w:r><w:t>二</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> 加粗</w:t></w:r></w:p>" + p("")
            << QStringList{ text("一"), text("二 加粗"), "" };
    // w:br and w:cr both end a line inside one paragraph, so options set under each other with
    // line breaks can be found like separate paragraphs.
    QTest::newRow("a line break and a tab")
            << QByteArray("<w:p><w:r><w:t>A．甲</w:t><w:tab/><w:t>B．乙</w:t><w:br/><w:t>C．丙</w:t><w:cr/><w:t>D．丁</w:t></w:r></w:p>")
            << QStringList{ text("A．甲⇥B．乙"), text("C．丙"), text("D．丁") };
    QTest::newRow("full-width and blanks kept")
            << p("　１．Ｈ２Ｏ　的 名称（　　）")
            << QStringList{ text("　１．Ｈ２Ｏ　的 名称（　　）") };
    QTest::newRow("a simple field's result")
            << QByteArray("<w:p><w:r><w:t>共 </w:t></w:r><w:fldSimple w:instr=\" NUMPAGES \"><w:r><w:t>4</w:t></w:r></w:fldSimple><w:r><w:t> 页</w:t></w:r></w:p>")
            << QStringList{ text("共 4 页") };
    // A complex field is spread over several runs: what stands between "begin" and "separate" is
    // the instruction, what stands between "separate" and "end" is the result a reader sees. Only
    // the 2 may remain.
    QTest::newRow("a field's result, not its instruction")
            << QByteArray("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>2</w:t></w:r>"
                          "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>")
            << QStringList{ "2" };
    // These elements only wrap runs. Their contents count as if the wrapper were not there, and
    // the properties of a content control add nothing.
    QTest::newRow("links, content controls, smart tags, insertions")
            << QByteArray("<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>链</w:t></w:r></w:hyperlink>"
                          "<w:sdt><w:sdtPr><w:alias w:val=\"x\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>控</w:t></w:r></w:sdtContent></w:sdt>"
                          "<w:smartTag w:element=\"date\"><w:r><w:t>签</w:t></w:r></w:smartTag>"
                          "<w:ins w:id=\"1\" w:author=\"t\"><w:r><w:t>增</w:t></w:r></w:ins></w:p>")
            << QStringList{ text("链控签增") };
    // The result is the text as if the changes had been accepted: deleted and moved-away text is
    // gone. Of a phonetic guide the base character stays and the reading above it is dropped,
    // since both together would give "hàn汉".
    QTest::newRow("a tracked deletion, a move away, a phonetic guide")
            << QByteArray("<w:p><w:r><w:t>留</w:t></w:r><w:del w:id=\"2\" w:author=\"t\"><w:r><w:delText>删</w:delText></w:r></w:del>"
                          "<w:moveFrom w:id=\"3\" w:author=\"t\"><w:r><w:t>移</w:t></w:r></w:moveFrom>"
                          "<w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>hàn</w:t></w:r></w:rt><w:rubyBase><w:r><w:t>汉</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>")
            << QStringList{ text("留汉") };
    // The code of a w:sym means something only together with its font, so both are needed to find
    // the character. The non-breaking hyphen becomes a character of its own, the soft hyphen
    // nothing.
    QTest::newRow("symbols")
            << QByteArray("<w:p><w:r><w:t>答案：</w:t><w:sym w:font=\"Symbol\" w:char=\"F0D6\"/><w:sym w:font=\"Wingdings\" w:char=\"F0FC\"/>"
                          "<w:sym w:font=\"Symbol\" w:char=\"F0B4\"/><w:noBreakHyphen/><w:softHyphen/></w:r></w:p>")
            << QStringList{ text("答案：√✓×‑") };
    // A row whose cells hold one paragraph each becomes one line with tabs between the cells. The
    // empty cell keeps its tab, so in an answer key the B stays under question 2.
    QTest::newRow("a table's rows")
            << QByteArray("<w:tbl><w:tblPr/><w:tr><w:tc><w:p><w:r><w:t>题号</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc>"
                          "<w:tc><w:p><w:r><w:t>2</w:t></w:r></w:p></w:tc></w:tr>"
                          "<w:tr><w:tc><w:p><w:r><w:t>答案</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>B</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")
            << QStringList{ text("题号⇥1⇥2"), text("答案⇥⇥B") };
    // As soon as a cell has two paragraphs, the row is laid out for reading and is no grid: each
    // paragraph gets its own line and no tabs are put in.
    QTest::newRow("a question in a table: a cell's paragraphs")
            << QByteArray("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>1．题目</w:t></w:r></w:p><w:p><w:r><w:t>A．甲</w:t></w:r></w:p></w:tc>"
                          "<w:tc><w:p><w:r><w:t>B．乙</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" + p("后"))
            << QStringList{ text("1．题目"), text("A．甲"), text("B．乙"), text("后") };
    // The rule applies to each table by itself: the inner row is one line with a tab, while the
    // outer row, whose first cell holds more than one paragraph, is split into lines.
    QTest::newRow("a table in a table")
            << QByteArray("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>外</w:t></w:r></w:p>"
                          "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>内1</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>内2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                          "</w:tc><w:tc><w:p><w:r><w:t>右</w:t></w:r></w:p></w:tc></w:tr></w:tbl>")
            << QStringList{ text("外"), text("内1⇥内2"), text("右") };
    // Word writes a text box twice: as DrawingML and, for older readers, as
    // VML. Read once, after its paragraph.
    QTest::newRow("a text box")
            << QByteArray("<w:p><w:r><w:t>题前</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:anchor>"
                          "<a:graphic><a:graphicData><wps:wsp><wps:txbx><w:txbxContent>" + p("框内一") + p("框内二") +
                          "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice>"
                          "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent>" + p("框内一") + p("框内二") +
                          "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>题后</w:t></w:r></w:p>" + p("下一段"))
            << QStringList{ text("题前题后"), text("框内一"), text("框内二"), text("下一段") };
    // Both ways of placing a picture count, the DrawingML blip and the older VML image data, and
    // the text beside it stays on its line.
    QTest::newRow("images")
            << QByteArray("<w:p><w:r><w:t>看图</w:t></w:r><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
                          "<a:blip r:embed=\"rId5\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>"
                          "<w:p><w:r><w:pict><v:shape><v:imagedata r:id=\"rId6\"/></v:shape></w:pict></w:r><w:r><w:t>旧式图</w:t></w:r></w:p>")
            << QStringList{ text("看图 [1 0]"), text("旧式图 [1 0]") };
    // An equation's own text is not taken over; it is only counted, and two in one m:oMathPara
    // count as two. An embedded object counts once, as a formula when its ProgID is an equation's
    // and otherwise as an image. Its preview picture is not counted in addition, hence [0 1] and
    // not [1 1].
    QTest::newRow("equations")
            << QByteArray("<w:p><w:r><w:t>解方程</w:t></w:r><m:oMath><m:r><m:t>x+1=2</m:t></m:r></m:oMath></w:p>"
                          "<w:p><m:oMathPara><m:oMath><m:r><m:t>a</m:t></m:r></m:oMath><m:oMath><m:r><m:t>b</m:t></m:r></m:oMath></m:oMathPara></w:p>"
                          "<w:p><w:r><w:t>公式</w:t></w:r><w:r><w:object><v:shape><v:imagedata r:id=\"rId7\"/></v:shape>"
                          "<o:OLEObject Type=\"Embed\" ProgID=\"Equation.DSMT4\" ShapeID=\"_x0000_i1025\"/></w:object></w:r></w:p>"
                          "<w:p><w:r><w:object><v:shape><v:imagedata r:id=\"rId8\"/></v:shape><o:OLEObject ProgID=\"Excel.Sheet.12\"/></w:object></w:r></w:p>")
            << QStringList{ text("解方程 [0 1]"), " [0 2]", text("公式 [0 1]"), " [1 0]" };
    // A line or a frame carries no content a question could lose, so it must not be reported as an
    // image.
    QTest::newRow("a drawing that is only a shape")
            << QByteArray("<w:p><w:r><w:t>线</w:t></w:r><w:r><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp/></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>")
            << QStringList{ text("线") };
}

void TestDocxReader::content()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    QStringList notes;
    // A real body ends with section properties. They are added to every case here to show that
    // they make no line of their own.
    const PaperLines read = readDocxLines(docx(body + "<w:sectPr><w:pgSz w:w=\"11906\"/></w:sectPr>"), QStringLiteral("卷.docx"), &notes);
    QCOMPARE(shownLines(read), lines);
    // A document read to its end leaves no note, so an element that made the reader stop early
    // would show up here even if the lines matched.
    QVERIFY(notes.isEmpty());
}

// ---------------------------------------------------------------- numbering

void TestDocxReader::numberText_data()
{
    // These rows call the conversion directly, so a wrong numeral shows here apart from errors in
    // the counting of lists.
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");

    QTest::newRow("decimal") << 12 << "decimal" << "12";
    QTest::newRow("decimalZero") << 7 << "decimalZero" << "07";
    QTest::newRow("upperLetter") << 3 << "upperLetter" << "C";
    // After Z the letters are doubled, not carried on as in a sheet's columns: 27 is AA and 28 is
    // BB, not AB.
    QTest::newRow("upperLetter beyond Z") << 28 << "upperLetter" << "BB";
    QTest::newRow("lowerLetter") << 2 << "lowerLetter" << "b";
    QTest::newRow("upperRoman") << 14 << "upperRoman" << "XIV";
    QTest::newRow("circled") << 3 << "decimalEnclosedCircle" << text("③");
    QTest::newRow("circled Chinese") << 20 << "decimalEnclosedCircleChinese" << text("⑳");
    // There is no single circled character in this set after ⑳, so larger numbers fall back to
    // plain digits.
    QTest::newRow("circled beyond 20") << 21 << "decimalEnclosedCircle" << "21";
    QTest::newRow("with a full stop") << 2 << "decimalEnclosedFullstop" << text("⒉");
    QTest::newRow("in brackets") << 4 << "decimalEnclosedParen" << text("⑷");
    QTest::newRow("full-width") << 15 << "decimalFullWidth" << text("１５");
    QTest::newRow("Chinese 1") << 1 << "chineseCounting" << text("一");
    QTest::newRow("Chinese 10") << 10 << "chineseCounting" << text("十");
    // Between 10 and 19 the leading 一 is left out: 十一 and not 一十一. The capital form below keeps
    // its 壹, as 壹拾贰 shows.
    QTest::newRow("Chinese 11") << 11 << "chineseCountingThousand" << text("十一");
    QTest::newRow("Chinese 20") << 20 << "chineseCounting" << text("二十");
    // An empty place between two filled ones is read as 零: 105 has no tens, hence 一百零五.
    QTest::newRow("Chinese 105") << 105 << "chineseCounting" << text("一百零五");
    QTest::newRow("Chinese capital 12") << 12 << "chineseLegalSimplified" << text("壹拾贰");
    QTest::newRow("heavenly stems") << 3 << "ideographTraditional" << text("丙");
    // This format writes digit by digit, so 10 is 一〇, whereas the counting formats give 十.
    QTest::newRow("digits as ideographs") << 10 << "ideographDigital" << text("一〇");
    // An empty text tells the caller that there is no number to show, while an unknown format
    // still shows its value in digits, so a question keeps its number.
    QTest::newRow("bullet") << 1 << "bullet" << "";
    QTest::newRow("unknown") << 5 << "someFormat" << "5";
}

void TestDocxReader::numberText()
{
    QFETCH(int, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    QCOMPARE(docxNumberText(value, format), shown);
}

void TestDocxReader::numbering_data()
{
    QTest::addColumn<QByteArray>("numbering");
    QTest::addColumn<QByteArray>("styles");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("lines");

    // The usual paper: questions on level 0 and options on level 1, so "%2." shows only the
    // option's letter.
    const QByteArray questions = numberingOf({ { "decimal", "%1." }, { "upperLetter", "%2." } });
    // Advancing level 0 restarts level 1: after 题二 the options begin at A again. The unnumbered
    // answer line between the two questions does not disturb the count.
    QTest::newRow("questions and their options")
            << questions << QByteArray()
            << listed(1, 0, "题一") + listed(1, 1, "甲") + listed(1, 1, "乙") + p("答案：A") + listed(1, 0, "题二")
                       + listed(1, 1, "丙")
            << QStringList{ text("1.⇥题一"), text("A.⇥甲"), text("B.⇥乙"), text("答案：A"), text("2.⇥题二"), text("A.⇥丙") };
    QTest::newRow("Chinese parts, questions in brackets")
            << numberingOf({ { "chineseCounting", "%1、" }, { "decimal", "（%2）" } }) << QByteArray()
            << listed(1, 0, "选择题") + listed(1, 1, "题一") + listed(1, 1, "题二") + listed(1, 0, "判断题") + listed(1, 1, "题三")
            << QStringList{ text("一、⇥选择题"), text("（1）⇥题一"), text("（2）⇥题二"), text("二、⇥判断题"), text("（1）⇥题三") };
    // A level's text can refer to the levels above it, each in its own format: "%1.%2" gives
    // "1.①", the decimal of the first level and the circle of the second.
    QTest::newRow("第%1题, circled, two levels")
            << numberingOf({ { "decimal", "第%1题" }, { "decimalEnclosedCircle", "%1.%2" } }) << QByteArray()
            << listed(1, 0, "甲") + listed(1, 1, "乙") + listed(1, 0, "丙")
            << QStringList{ text("第1题⇥甲"), text("1.①⇥乙"), text("第2题⇥丙") };
    // The three lists share one definition and so one count. List 2 has an override that restarts
    // it at 1; list 3 has none and goes on where list 2 stopped: 1, 2, then 1, 2, then 3.
    QTest::newRow("a list restarted, another continued")
            << numberingOf({ { "decimal", "%1." } },
                           "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                           "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/></w:lvlOverride></w:num>"
                           "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"0\"/></w:num>")
            << QByteArray()
            << listed(1, 0, "a") + listed(1, 0, "b") + listed(2, 0, "c") + listed(2, 0, "d") + listed(3, 0, "e")
            << QStringList{ "1.\ta", "2.\tb", "1.\tc", "2.\td", "3.\te" };
    QTest::newRow("a list that starts at 5")
            << QByteArray("<w:abstractNum w:abstractNumId=\"7\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"5\"/><w:numFmt w:val=\"decimal\"/>"
                          "<w:lvlText w:val=\"%1、\"/></w:lvl></w:abstractNum><w:num w:numId=\"4\"><w:abstractNumId w:val=\"7\"/></w:num>")
            << QByteArray() << listed(4, 0, "a") + listed(4, 0, "b")
            << QStringList{ text("5、⇥a"), text("6、⇥b") };
    // Without w:numPr of its own a paragraph takes the list of its style, and Q2 gets it from the
    // style it is based on. Both styles count in the same list. A numId of 0 in the paragraph
    // switches the numbering off again.
    QTest::newRow("numbered by the paragraph's style")
            << questions
            << QByteArray("<w:style w:type=\"paragraph\" w:styleId=\"Q\"><w:name w:val=\"题\"/><w:pPr><w:numPr><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:style>"
                          "<w:style w:type=\"paragraph\" w:styleId=\"Q2\"><w:basedOn w:val=\"Q\"/></w:style>")
            << QByteArray("<w:p><w:pPr><w:pStyle w:val=\"Q\"/></w:pPr><w:r><w:t>甲</w:t></w:r></w:p>"
                          "<w:p><w:pPr><w:pStyle w:val=\"Q2\"/></w:pPr><w:r><w:t>乙</w:t></w:r></w:p>"
                          "<w:p><w:pPr><w:pStyle w:val=\"Q\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr></w:pPr><w:r><w:t>不编号</w:t></w:r></w:p>")
            << QStringList{ text("1.⇥甲"), text("2.⇥乙"), text("不编号") };
    // List 1 uses definition 1, which has no levels and only names a list style. The levels are in
    // definition 0, which carries the same name as its styleLink. No styles part is given, so the
    // two names must be enough to join them.
    QTest::newRow("a list style's definition")
            << QByteArray("<w:abstractNum w:abstractNumId=\"0\"><w:styleLink w:val=\"QList\"/><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/>"
                          "<w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1)\"/></w:lvl></w:abstractNum>"
                          "<w:abstractNum w:abstractNumId=\"1\"><w:numStyleLink w:val=\"QList\"/></w:abstractNum>"
                          "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"1\"/></w:num>")
            << QByteArray() << listed(1, 0, "a") + listed(1, 0, "b")
            << QStringList{ "1)\ta", "2)\tb" };
    // The bullet's character lies in the private use area and would only be noise in a question's
    // text, so the line has neither label nor tab.
    QTest::newRow("bullets are no numbers")
            << numberingOf({ { "bullet", "\xEF\x82\xB7" } }) << QByteArray() << listed(1, 0, "点")
            << QStringList{ text("点") };
    // A number whose list does not exist is ignored and the text is kept; the paragraph must not
    // be lost with its label.
    QTest::newRow("a list that is not defined")
            << questions << QByteArray() << listed(9, 0, "无")
            << QStringList{ text("无") };
}

void TestDocxReader::numbering()
{
    QFETCH(QByteArray, numbering);
    QFETCH(QByteArray, styles);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, lines);
    // Some rows write the tab as \t and some as ⇥. Both are brought to the sign that shownLines
    // uses.
    QStringList expected;
    for (const QString &l : lines)
        expected << QString(l).replace(QLatin1Char('\t'), QStringLiteral("⇥"));
    QCOMPARE(shownLines(readDocxLines(docx(body, numbering, styles), QStringLiteral("卷.docx"))), expected);
}

// ------------------------------------------------------------------ a paper

// A paper as a teacher lays it out in Word: the parts and the questions
// numbered by Word, options as a lettered list and run on one line with
// tabs, answers after the questions and a key in a table, a picture and an
// equation in two of them.
void TestDocxReader::paper()
{
    // Parts, questions and options are levels 0, 1 and 2 of one list. The options restart under
    // each question, while the questions count on within the part.
    const QByteArray numbering = numberingOf({ { "chineseCounting", "%1、" }, { "decimal", "%2." }, { "upperLetter", "%3." } });
    const QByteArray image = "<w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill><a:blip r:embed=\"rId5\"/>"
                             "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    // The questions differ on purpose: the first has its options as list paragraphs, the second on
    // one line with tabs and with its answer below, the third on two lines made by a line break.
    // The key at the end repeats the A of question 2, and an answer given twice alike is no
    // problem to report.
    const QByteArray body =
            p("高一物理期中考试") + listed(1, 0, "单项选择题（每题3分）")
            + "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>如图所示，物体的受力是（　　）</w:t></w:r>"
            + image + "</w:p>" + listed(1, 2, "一个") + listed(1, 2, "两个") + listed(1, 2, "三个") + listed(1, 2, "四个")
            + listed(1, 1, "速度的单位是（　　）")
            + "<w:p><w:r><w:t>A．m/s</w:t><w:tab/><w:t>B．m</w:t><w:tab/><w:t>C．s</w:t><w:tab/><w:t>D．kg</w:t></w:r></w:p>"
            + p("【答案】A")
            + "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"1\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr><w:r><w:t>已知</w:t></w:r>"
              "<m:oMath><m:r><m:t>v=at</m:t></m:r></m:oMath><w:r><w:t>，则a的单位是（　　）</w:t></w:r></w:p>"
            + "<w:p><w:r><w:t>A．m/s²</w:t><w:tab/><w:t>B．m/s</w:t></w:r><w:r><w:br/><w:t>C．s</w:t><w:tab/><w:t>D．N</w:t></w:r></w:p>"
            + p("参考答案")
            + "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>题号</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>1</w:t></w:r></w:p></w:tc>"
              "<w:tc><w:p><w:r><w:t>2</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>3</w:t></w:r></w:p></w:tc></w:tr>"
              "<w:tr><w:tc><w:p><w:r><w:t>答案</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>B</w:t></w:r></w:p></w:tc>"
              "<w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>A</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    const Paper paper = readDocxPaper(docx(body, numbering), QStringLiteral("物理.docx"));
    // The letters made by Word's list and the letters typed before the options are both gone from
    // the options. The image and the equation each leave a message with their question, and the
    // equation leaves no trace in the text: "已知，则a".
    QCOMPARE(rows(paper), (QStringList{
                                  text("1|如图所示，物体的受力是（　　）|一个|两个|三个|四个|B|有一张图片，无法带入"),
                                  text("2|速度的单位是（　　）|m/s|m|s|kg|A"),
                                  text("3|已知，则a的单位是（　　）|m/s²|m/s|s|N|A|有一个公式，无法带入"),
                          }));
    QCOMPARE(paper.questions.at(0).section, text("一、单项选择题（每题3分）"));
    QCOMPARE(paper.questions.at(0).numberText, QStringLiteral("1."));
    // Lines count from 1: title, part, question 1, its four options (4 to 7), question 2 with
    // options and answer (8 to 10), question 3 (11 to 13), the key's heading (14), then the
    // table's rows 15 and 16. The answers stand in the second of them.
    QCOMPARE(paper.questions.at(0).keyLine, 16);
    QVERIFY(paper.fileNotes.isEmpty());
}

// ------------------------------------------------- LibreOffice's documents

void TestDocxReader::writerFiles_data()
{
    // These documents come from a real word processor, so they hold the styles, settings and run
    // splits that the fragments above leave out.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("questions");

    // From a text: numbers, letters and answers typed, in every form.
    QTest::newRow("typed")
            << "writer-typed.docx"
            << QStringList{
                   text("1|下列设备中，属于输入设备的是（　　）|显示器|键盘|打印机|音箱|B"),
                   text("2|计算机中存储数据的最小单位是(    )|位|字节|字|千字节|A"),
                   text("3|在 Excel 中，公式“=SUM(A1:A3)”的作用是（ ）|求和|求平均值|求最大值|计数|A"),
                   text("4|以下哪个是 Python 的关键字？|print|if|main|input|B"),
                   text("5|二进制数 1011 转换成十进制是|9|11|13|15|B"),
               };
    // From an OpenDocument text: Writer's numbered lists (questions, and
    // options lettered under them), a key in a table, an image and a formula.
    QTest::newRow("numbered, a table key, an image and a formula")
            << "writer-numbered.docx"
            << QStringList{
                   text("1|中国的首都是（　　）|北京|上海|广州|深圳|A"),
                   text("2|下图中的图形是（　　）|三角形|正方形|圆|梯形|C|有一张图片，无法带入"),
                   text("3|方程的解是（　　）|1|2|3|4|B|有一个公式，无法带入"),
               };
}

void TestDocxReader::writerFiles()
{
    QFETCH(QString, file);
    QFETCH(QStringList, questions);
    // The only slot that reads from disk; the others hand over bytes and a name.
    const Paper paper = readDocxFile(fixture(file.toUtf8().constData()));
    QCOMPARE(rows(paper), questions);
    QVERIFY(paper.fileNotes.isEmpty());
}

// ----------------------------------------------------- bad and hostile files

void TestDocxReader::refused_data()
{
    // The message column holds only a part of the message expected, enough to tell one reason from
    // another.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    QTest::newRow("a text named .docx") << text("1．题目\nA．甲").toUtf8() << text("它不是 Word 的 .docx 文档");
    QTest::newRow("empty") << QByteArray() << text("它不是 Word 的 .docx 文档");
    // The eight bytes are the signature of the compound file format that old .doc files and
    // encrypted documents share. It is recognised so that the message can say what to do, not only
    // that the file is no .docx; the zeros fill it up to 512 bytes.
    QTest::newRow("an old .doc or an encrypted document")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0') << text("另存为 .docx");
    // A workbook is a valid package too, so opening the zip is not proof enough: the Word document
    // has to be in it.
    QTest::newRow("a workbook") << tktest::workbook({ { QStringLiteral("s"), "<sheetData/>" } }) << text("它不是 Word 的 .docx 文档");
    // A zip's directory stands at its end, so the first 100 bytes have lost it. Only the file's
    // name is required in this message.
    QTest::newRow("a zip cut short") << docx(p("题")).left(100) << text("“卷.docx”");
    QList<QPair<QString, QByteArray>> parts = documentParts(p("题"));
    // The declaration alone is the reason for refusal, before the question of what &e; stands for
    // arises. No file is to be opened for it.
    parts[3].second = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><w:document" + namespaces
            + "><w:body><w:p><w:r><w:t>&e;</w:t></w:r></w:p></w:body></w:document>";
    QTest::newRow("an external entity") << tktest::zipOf(parts) << text("含有文档类型声明（DTD），Word 文档不应有它");
    parts[3].second = "<w:document" + namespaces + "><w:body><w:p><w:r><w:t>&lol;</w:t></w:r></w:p></w:body></w:document>";
    QTest::newRow("an undeclared entity") << tktest::zipOf(parts) << text("第 1 行有错误");
}

void TestDocxReader::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    try {
        readDocxPaper(bytes, QStringLiteral("卷.docx"));
        // QFAIL does not raise a tk::Error, so the handler below cannot swallow this failure. An
        // exception of another type would fail the test as well.
        QFAIL("the file was read");
    } catch (const tk::Error &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // Every message must name the file, since a user may have chosen several.
        QVERIFY2(e.message().contains(text("卷.docx")), qPrintable(e.message()));
    }
}

// A zip bomb (20 MB of empty paragraphs packed into a few kilobytes,
// against a limit of 1 MB) and a document broken off: the lines before are
// read, and the paper says why it ends there; with nothing before, the
// file is refused with the reason.
void TestDocxReader::brokenOff()
{
    // The low limit keeps the test small: one megabyte is passed early in the blanks, and the
    // three questions before them take only a tiny part of it.
    ZipLimits limits;
    limits.unpackedBytes = 1024 * 1024;
    QByteArray questions;
    for (int n = 1; n <= 3; ++n)
        questions += p(QStringLiteral("%1．题目").arg(n).toUtf8()) + p("A．甲 B．乙") + p("答案：A");
    QByteArray blanks;
    // Each pass adds two paragraphs of 6 bytes, 12 in all, so the loop makes 20 MB of paragraphs
    // that carry no text.
    for (int i = 0; i < 20 * 1024 * 1024 / 12; ++i)
        blanks += "<w:p/><w:p/>";
    const Paper paper = readDocxPaper(docx(questions + blanks + p("4．后面")), QStringLiteral("卷.docx"), limits);
    // Question 4 stands behind the blanks and beyond the limit. Three questions prove both that
    // the earlier ones were kept and that reading really stopped.
    QCOMPARE(paper.questions.size(), 3);
    QCOMPARE(paper.fileNotes.size(), 1);
    QVERIFY2(paper.fileNotes.first().contains(text("解压后超过 1 MB 的上限")), qPrintable(paper.fileNotes.first()));
    QVERIFY2(paper.fileNotes.first().contains(text("此前的内容已读出")), qPrintable(paper.fileNotes.first()));

    try {
        QList<QPair<QString, QByteArray>> parts = documentParts(QByteArray());
        // Blanks and not paragraphs: no line is complete when the limit is reached, so there is
        // nothing to keep and the same limit is raised as an error. The missing end tags never
        // come into play.
        parts[3].second = "<w:document" + namespaces + "><w:body>" + QByteArray(20 * 1024 * 1024, ' ');
        readDocxPaper(tktest::zipOf(parts), QStringLiteral("卷.docx"), limits);
        QFAIL("the bomb was read");
    } catch (const tk::Error &e) {
        QVERIFY2(e.message().contains(text("解压后超过 1 MB 的上限")), qPrintable(e.message()));
    }

    QList<QPair<QString, QByteArray>> parts = documentParts(questions);
    // The two closing tags of the document take 22 bytes and those of the last paragraph 18,
    // together 40. The text of the last answer is still whole; only its tags are gone.
    parts[3].second.chop(40); // cut inside the last paragraphs
    const Paper cut = readDocxPaper(tktest::zipOf(parts), QStringLiteral("卷.docx"));
    // The paragraph left open belongs to question 3, which must still be counted; the note then
    // gives the XML error as the reason for the end.
    QCOMPARE(cut.questions.size(), 3);
    QCOMPARE(cut.fileNotes.size(), 1);
    QVERIFY2(cut.fileNotes.first().contains(text("有错误")), qPrintable(cut.fileNotes.first()));
}

// A document of 100 MB (a paper of 1,000 questions written over and over):
// read to the paper's limit and said, within the default unpacking limit.
void TestDocxReader::hundredMegabytes()
{
    // Each question is three paragraphs, with the options on one line, so the text is long enough
    // to reach the paper's limit rather than the unpacking limit.
    QByteArray thousand;
    for (int n = 1; n <= 1000; ++n)
        thousand += p(QStringLiteral("%1．这一题的题目写得比较长，有标点、空格　和字母 ABC（　　）").arg(n).toUtf8())
                + "<w:p><w:r><w:t>A．甲</w:t><w:tab/><w:t>B．乙</w:t><w:tab/><w:t>C．丙</w:t><w:tab/><w:t>D．丁</w:t></w:r></w:p>"
                + p("答案：B");
    QByteArray body;
    // A block of a thousand questions is well under 1 MB, so the reserve also holds the last one,
    // which may go past 100 MB; without it the growing array would be copied again and again.
    body.reserve(101 * 1024 * 1024);
    while (body.size() < 100 * 1024 * 1024)
        body += thousand;
    const Paper paper = readDocxPaper(docx(body), QStringLiteral("大.docx"));
    // Exactly one note: the reading stops once at the limit and does not repeat the message for
    // what follows.
    QCOMPARE(paper.fileNotes.size(), 1);
    QVERIFY2(paper.fileNotes.first().contains(text("超过读取的上限")), qPrintable(paper.fileNotes.first()));
    // Only a lower bound, so a change in how the limit is counted need not change the test. The
    // numbers start again at 1 after each thousand, so more than 1,000 questions also shows that a
    // repeated number does not merge or drop a question.
    QVERIFY(paper.questions.size() > 50000);
    QCOMPARE(paper.questions.first().options[3], text("丁"));
}

// A million and more empty paragraphs, small once packed: read to the most
// lines a paper has.
void TestDocxReader::millionParagraphs()
{
    // One complete question in front shows that what was read before the limit is still turned
    // into a paper.
    QByteArray body = p("1．题") + p("A．甲 B．乙") + p("答案：A");
    // An empty paragraph is 6 bytes; 8 for each leaves room for the question as well.
    body.reserve(8 * 1100000);
    for (int i = 0; i < 1100000; ++i)
        body += "<w:p/>";
    const Paper paper = readDocxPaper(docx(body), QStringLiteral("空.docx"));
    // The count is exact: reading stops on the last line allowed, not one after it. The test needs
    // PaperLines::maxLines to stay below the 1,100,003 paragraphs built here.
    QCOMPARE(paper.lines.count(), PaperLines::maxLines);
    QCOMPARE(paper.questions.size(), 1);
    // The one note says why the lines end; without it a shortened paper would look complete.
    QCOMPARE(paper.fileNotes.size(), 1);
}

QTEST_GUILESS_MAIN(TestDocxReader)
#include "tst_docxreader.moc"
