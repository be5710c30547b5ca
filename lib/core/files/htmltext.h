#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// HTML in question texts (Moodle XML's html and moodle_auto_format texts,
// GIFT's [html] and unmarked texts) made into the plain text the bank keeps.
//
// Paragraphs and other blocks (<p>, <div>, <li>, <h1> ...) start a new line,
// <br> breaks the line, every line break as CR LF. Every other tag is
// removed, and named in removedTags so that the teacher learns of it. Images
// (<img>) and files of the question (@@PLUGINFILE@@ in any attribute) are not
// carried: they are named in files. Character references (&amp;, &#233;,
// &#x4E2D; and HTML's named entities) become their characters; an unknown
// name stays as written.
//
// The whole reading is one pass over the text without recursion: deeply
// nested or broken markup costs no more than its length. A '<' that starts
// no tag is text; a tag that never ends makes the rest of the text literal
// text rather than dropping it.
namespace tk::files {

enum class HtmlMode {
    // HTML as a browser shows it: white space written in the source (blanks,
    // tabs, line breaks) collapses into one blank and disappears at the ends
    // of a line; a character written as a reference (&#32;, &nbsp;) stays.
    // <pre> keeps its white space.
    Html,
    // Moodle's auto-format: HTML allowed, but the text's own line breaks and
    // blanks are kept as written.
    AutoFormat,
};

struct HtmlText
{
    QString text;
    QStringList removedTags; // "<b>", "<span>" ..., each once, in order of first appearance
    QStringList files;       // images and files named in the markup, each once
};

HtmlText textFromHtml(QStringView html, HtmlMode mode);

// The character of an HTML named character reference (without '&' and ';'),
// nothing for a name HTML does not define.
std::optional<char32_t> htmlEntity(QStringView name);

} // namespace tk::files
