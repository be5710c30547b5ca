// HTML in question texts made plain: line breaks from paragraphs and <br>,
// references decoded, white space as a browser folds it (or kept, in
// Moodle's auto-format), other tags removed and named, images and files
// named; broken and hostile markup read in one pass without losing text.

#include "files/htmltext.h"

#include <QTest>

using tk::files::HtmlMode;
using tk::files::textFromHtml;

// The table columns hold a HtmlMode, which QtTest stores and fetches through the meta-type system;
// hence the registration, outside any namespace.
Q_DECLARE_METATYPE(tk::files::HtmlMode)

class TestHtmlText : public QObject
{
    Q_OBJECT

private slots:
    void convert_data();
    void convert();
    void entities_data();
    void entities();
    void hostileMarkupStaysLinear_data();
    void hostileMarkupStaysLinear();
};

// Expected line breaks are CR LF whatever the markup or source held. Tags are listed in lower
// case, once each, in order of first appearance; <p>, <br> and <img> are not listed, as they are
// turned into breaks or file names.
void TestHtmlText::convert_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<HtmlMode>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QStringList>("files");
    const HtmlMode html = HtmlMode::Html, autoFormat = HtmlMode::AutoFormat;
    const QStringList none;

    QTest::newRow("paragraphs") << "<p>第一段</p><p>第二段</p>" << html << "第一段\r\n第二段" << none << none;
    QTest::newRow("paragraphs with source line breaks between them")
            << "<p>a</p>\n  <p>b</p>\n" << html << "a\r\nb" << none << none;
    QTest::newRow("br") << "a<br>b<br/>c<BR />d" << html << "a\r\nb\r\nc\r\nd" << none << none;
    QTest::newRow("two br make an empty line") << "a<br><br>b" << html << "a\r\n\r\nb" << none << none;
    // The <br> counts as a line of its own here because its paragraph holds nothing else. In the
    // next row it only ends a line that the paragraph would end anyway, so one break comes out,
    // not two.
    QTest::newRow("an empty paragraph of a br") << "<p>a</p><p><br></p><p>b</p>" << html
                                                << "a\r\n\r\nb" << none << none;
    QTest::newRow("a br closing a paragraph adds nothing") << "<p>a<br></p><p>b</p>" << html
                                                           << "a\r\nb" << none << none;
    QTest::newRow("breaks before the first text are dropped") << "<br><p></p><p>a</p>" << html
                                                              << "a" << none << none;
    QTest::newRow("source white space folds")
            << "  What  is\n\tthe\r\nanswer?  " << html << "What is the answer?" << none << none;
    QTest::newRow("blank after a br is dropped") << "a<br>  b" << html << "a\r\nb" << none << none;
    // A blank written as a reference is meant, so it is neither folded nor trimmed, at the ends or
    // in a row.
    QTest::newRow("references keep their blanks")
            << "&#32;a&#32;&#32;b&nbsp;" << html << " a  b\u00a0" << none << none;
    QTest::newRow("other tags removed, each named once")
            << "<b>粗</b><span style=\"x\">体</span><B>字</B>" << html << "粗体字"
            << QStringList{"<b>", "<span>"} << none;
    // Closing and opening tags that meet, like </div><ul><li>, make one break together; a break
    // for each would leave empty lines.
    QTest::newRow("div and li are lines, and named")
            << "<div>a</div><ul><li>b</li><li>c</li></ul>" << html << "a\r\nb\r\nc"
            << QStringList{"<div>", "<ul>", "<li>"} << none;
    QTest::newRow("table cells apart by a blank")
            << "<table><tr><td>1</td><td>2</td></tr><tr><td>3</td></tr></table>" << html << "1 2\r\n3"
            << QStringList{"<table>", "<tr>", "<td>"} << none;
    // Folding resumes after </pre>: d and e end up one blank apart, while a and b keep their two.
    QTest::newRow("pre keeps its white space")
            << "<pre>a  b\n  c</pre>d  e" << html << "a  b\r\n  c\r\nd e" << QStringList{"<pre>"} << none;
    // The <p> in the script's string must not be read as a tag, or it would break the line between
    // a and b.
    QTest::newRow("script and style content dropped")
            << "a<script>if (x < 1) alert('<p>')</script>b<style>p{}</style>c" << html << "abc"
            << QStringList{"<script>", "<style>"} << none;
    QTest::newRow("comments dropped") << "a<!-- <b>x</b> -->b" << html << "ab" << none << none;
    // The name is percent-decoded after the placeholder is cut off: %E5%9B%BE is 图 and %20 a
    // blank. The alt text does not replace the image.
    QTest::newRow("image from the question's files")
            << "<p>看图：<img src=\"@@PLUGINFILE@@/%E5%9B%BE%201.png\" alt=\"x\"></p>" << html
            << "看图：" << none << QStringList{"图 1.png"};
    // Files come from links as well as images. A data image is shortened to its scheme, since its
    // whole content would otherwise stand in the list.
    QTest::newRow("image elsewhere, data image, linked file")
            << "<img src='http://example.org/a.png'><img src=\"data:image/png;base64,AAAA\">"
               "<a href=\"@@PLUGINFILE@@/doc.pdf\">doc</a>"
            << html << "doc" << QStringList{"<a>"}
            << QStringList{"http://example.org/a.png", "data:…", "doc.pdf"};
    QTest::newRow("quoted > inside an attribute")
            << "<span title=\"a>b\">x</span>" << html << "x" << QStringList{"<span>"} << none;
    // A tag needs a letter after the '<'; a blank, a digit, '=' or '>' there leaves it as text, so
    // comparisons in questions survive.
    QTest::newRow("a < that starts no tag is text")
            << "2 < 3 and 4<5, x <= y, a<>b" << html << "2 < 3 and 4<5, x <= y, a<>b" << none << none;
    // With the quote still open the '>' is part of the attribute, so the tag has no end. It is
    // kept as text, and nothing after the '<' is lost.
    QTest::newRow("a tag that never ends is text")
            << "a <b class=\"x>y" << html << "a <b class=\"x>y" << none << none;
    QTest::newRow("a comment that never ends is text")
            << "a<!-- b" << html << "a<!-- b" << none << none;
    // LF and CR LF both come out as CR LF, and an empty line stays.
    QTest::newRow("auto-format keeps line breaks and blanks")
            << "  a  b\nc\r\n\r\nd" << autoFormat << "  a  b\r\nc\r\n\r\nd" << none << none;
    QTest::newRow("auto-format still reads tags")
            << "a<br>b\n<b>c</b> &amp; d" << autoFormat << "a\r\nb\r\nc & d" << QStringList{"<b>"}
            << none;
}

void TestHtmlText::convert()
{
    QFETCH(QString, html);
    QFETCH(HtmlMode, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, tags);
    QFETCH(QStringList, files);
    const tk::files::HtmlText out = textFromHtml(html, mode);
    QCOMPARE(out.text, text);
    QCOMPARE(out.removedTags, tags);
    QCOMPARE(out.files, files);
}

void TestHtmlText::entities_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::newRow("the five of XML") << "&lt;&gt;&amp;&quot;&apos;" << "<>&\"'";
    QTest::newRow("Latin-1 names") << "&nbsp;&copy;&eacute;&yuml;&times;" << "\u00a0\u00a9\u00e9\u00ff\u00d7";
    QTest::newRow("symbols and Greek") << "&alpha;&Omega;&le;&ne;&infin;&hellip;&mdash;&euro;&rarr;"
                                       << "\u03b1\u03a9\u2264\u2260\u221e\u2026\u2014\u20ac\u2192";
    // 20013 is hexadecimal 4E2D, the character 中; the x may be of either case.
    QTest::newRow("decimal and hexadecimal") << "&#20013;&#x6587;&#X56FD;" << "中文国";
    // One character but two UTF-16 units, so it has to be written as a surrogate pair.
    QTest::newRow("outside the BMP") << "&#x20000;" << QString::fromUcs4(U"\U00020000");
    // 1114112 is hexadecimal 110000, one past the last code point. The twenty-digit number must
    // not wrap round into a valid one; each of the four gives one replacement character.
    QTest::newRow("no character: NUL, surrogates, too large")
            << "&#0;&#xD800;&#1114112;&#99999999999999999999;" << "\ufffd\ufffd\ufffd\ufffd";
    // Names match by exact case and need their semicolon; what fails is kept as written, so
    // nothing typed disappears.
    QTest::newRow("unknown name stays") << "&bogus; &AMP; &amp" << "&bogus; &AMP; &amp";
    QTest::newRow("no digits, no semicolon") << "&#; &#x; &#12 &" << "&#; &#x; &#12 &";
    QTest::newRow("names are case-sensitive") << "&Eacute;&eacute;" << "\u00c9\u00e9";
}

void TestHtmlText::entities()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QCOMPARE(textFromHtml(html, HtmlMode::Html).text, text);
}

void TestHtmlText::hostileMarkupStaysLinear_data()
{
    QTest::addColumn<QString>("html");
    const int n = 300000;
    QTest::newRow("deep nesting") << QString("<div><span>").repeated(n) + "x" + QString("</span></div>").repeated(n);
    // 900,000 characters with no '>' at all. Searching to the end from each '<' would take some
    // 135 billion steps, where a single pass takes under a million.
    QTest::newRow("tags never closed") << QString("<a ").repeated(n);
    QTest::newRow("quotes never closed") << QString("<a title=\"").repeated(n);
    QTest::newRow("comment openers") << QString("<!--").repeated(n);
    QTest::newRow("script openers") << QString("<script>").repeated(n);
    // Neither form has a semicolon, so a search for one must not run to the end each time.
    QTest::newRow("ampersands") << QString("&#").repeated(n) + QString("&amp").repeated(n);
    // The script stays open, and each </s starts like its closing tag, so every one of them is
    // tried as the end of the hidden content.
    QTest::newRow("closing tags of hidden content") << "<script>" + QString("</s").repeated(n);
}

void TestHtmlText::hostileMarkupStaysLinear()
{
    QFETCH(QString, html);
    // A pass that rescanned the rest of the text at every '<' would not end
    // within the test's time on these.
    const tk::files::HtmlText out = textFromHtml(html, HtmlMode::Html);
    // A loose bound that fits these rows, not a rule of the converter: a lone LF kept in <pre>
    // grows to CR LF. Check it again before adding a row with line breaks.
    QVERIFY(out.text.size() <= html.size());
}

// Makes a main() without an application object, which the plain text conversion does not need. The
// .moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
