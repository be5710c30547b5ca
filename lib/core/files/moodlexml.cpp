#include "files/moodlexml.h"

#include "files/exchange.h"
#include "files/formattexts.h"
#include "files/htmltext.h"
#include "files/textcodec.h"
#include "files/xmlpart.h"
#include "files/questionrules.h"
#include "questionkind.h"
#include "textrules.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QXmlStreamWriter>

#include <cstring>

namespace tk::files {

namespace {

void addOnce(QStringList &list, const QStringList &items)
{
    for (const QString &item : items) {
        if (!list.contains(item))
            list.append(item);
    }
}

// What a question's parts leave to be said, each once.
struct Notes
{
    QStringList tags;
    QStringList files;
    bool markdown = false;
    bool feedback = false;
    bool generalFeedback = false;
    bool hints = false;
    bool fixedOrder = false;

    QStringList list() const
    {
        QStringList out;
        if (!tags.isEmpty())
            out.append(texts::tagsRemoved(tags));
        if (!files.isEmpty())
            out.append(texts::filesNotCarried(files));
        if (markdown)
            out.append(texts::markdownAsWritten());
        if (feedback)
            out.append(texts::feedbackDropped());
        if (generalFeedback)
            out.append(texts::generalFeedbackDropped());
        if (hints)
            out.append(texts::hintsDropped());
        if (fixedOrder)
            out.append(texts::fixedOrder());
        return out;
    }
};

// A <text>'s content by the format its element names.
QString textByFormat(const QString &raw, QStringView format, Notes &notes)
{
    if (format == u"plain_text")
        return withCrLf(raw);
    if (format == u"markdown") {
        notes.markdown = true;
        return withCrLf(raw);
    }
    const bool html = format == u"html";
    HtmlText converted = textFromHtml(raw, html ? HtmlMode::Html : HtmlMode::AutoFormat);
    addOnce(notes.tags, converted.removedTags);
    addOnce(notes.files, converted.files);
    return html ? converted.text : trimmed(converted.text);
}

bool isFalse(QStringView value)
{
    const QStringView v = value.trimmed();
    return v.compare(u"false", Qt::CaseInsensitive) == 0 || v == u"0";
}

FormatKind kindOf(QStringView type)
{
    static const std::pair<const char16_t *, FormatKind> kinds[] = {
        {u"multichoice", FormatKind::Choice},
        {u"truefalse", FormatKind::TrueFalse},
        {u"shortanswer", FormatKind::ShortAnswer},
        {u"numerical", FormatKind::Numerical},
        {u"matching", FormatKind::Matching},
        {u"match", FormatKind::Matching},
        {u"essay", FormatKind::Essay},
        {u"cloze", FormatKind::Cloze},
        {u"multianswer", FormatKind::Cloze},
        {u"description", FormatKind::Description},
    };
    for (const auto &[name, kind] : kinds) {
        if (type == QStringView(name))
            return kind;
    }
    return FormatKind::Other;
}

QString utf8(QByteArrayView bytes)
{
    return QString::fromUtf8(bytes.data(), bytes.size());
}

// Reads the quiz from the token stream into the sink.
class Reader
{
public:
    Reader(XmlPart &x, ReadSink &sink) : x(x), m_sink(sink) {}

    void run()
    {
        bool inQuiz = false;
        while (x.next()) {
            if (!x.isStartElement())
                continue;
            if (!inQuiz) {
                if (x.name() != "quiz") {
                    m_sink.fileNote(texts::notMoodleXml(utf8(x.name())));
                    return;
                }
                inQuiz = true;
            } else if (x.name() == "question") {
                question();
            } else {
                x.skipElement();
            }
        }
        if (x.refusedDoctype()) {
            // Nothing after it was read: its entities were never expanded.
            m_sink.fileNote(texts::doctypeRefused());
            return;
        }
        if (!x.errorMessage().isEmpty())
            m_sink.fileNote(texts::xmlBroken(x.errorLine(), x.errorMessage()));
        else if (!x.sourceFailure().isEmpty())
            m_sink.fileNote(x.sourceFailure());
        if (m_categories.size() > 1)
            m_sink.fileNote(texts::severalCategories(m_categories));
    }

private:
    // The next child element of the element at hand (the one whose start,
    // or a child's end, was the last token), passing over texts between
    // them; false at the element's own end, or where the reading stops.
    bool nextChild()
    {
        while (x.next()) {
            if (x.isStartElement())
                return true;
            if (x.isEndElement())
                return false;
        }
        return false;
    }

    // The content of the <text> element at hand, up to its end: its
    // characters, and any elements inside it written back as the markup
    // they are (HTML that was not escaped).
    QString textContent()
    {
        QString out;
        int depth = 0;
        while (x.next()) {
            if (x.isCharacters()) {
                if (out.isEmpty())
                    out = x.text();
                else
                    out += x.text();
            } else if (x.isStartElement()) {
                ++depth;
                out += u'<';
                out += utf8(x.name());
                for (int i = 0; i < x.attributeCount(); ++i) {
                    out += u' ';
                    out += utf8(x.attributeName(i));
                    out += QStringLiteral("=\"");
                    out += utf8(x.attributeValue(i)).toHtmlEscaped();
                    out += u'"';
                }
                out += u'>';
            } else {
                if (depth == 0)
                    return out;
                --depth;
                out += QStringLiteral("</");
                out += utf8(x.name());
                out += u'>';
            }
        }
        return out;
    }

    // The <text> of the element at hand (<name>, <category>, <feedback> ...),
    // the rest of it skipped.
    QString textChild()
    {
        QString text;
        while (nextChild()) {
            if (x.name() == "text")
                text += textContent();
            else
                x.skipElement();
        }
        return text;
    }

    // An element holding a text in a format (<questiontext>, <answer>):
    // its text converted, its files noted, feedback inside it noted.
    QString formattedText(Notes &notes)
    {
        const QString format = utf8(x.attribute("format"));
        QString raw;
        QStringList embedded;
        while (nextChild()) {
            if (x.name() == "text") {
                raw += textContent();
            } else if (x.name() == "file") {
                const QString name = utf8(x.attribute("name"));
                embedded.append(name.isEmpty() ? QStringLiteral("<file>") : name);
                x.skipElement();
            } else if (x.name() == "feedback") {
                // Read whatever was noted before: the element must be consumed.
                const bool given = !trimmed(textChild()).isEmpty();
                notes.feedback = notes.feedback || given;
            } else {
                x.skipElement();
            }
        }
        QString text = textByFormat(raw, format, notes);
        // The files named in the text first, then those only embedded.
        addOnce(notes.files, embedded);
        return text;
    }

    void question()
    {
        const QByteArrayView type = x.attribute("type");
        SourcePlace place;
        place.line = int(x.lineNumber());
        if (type == "category") {
            while (nextChild()) {
                if (x.name() == "category")
                    m_category = categoryName(textChild());
                else
                    x.skipElement();
            }
            return;
        }
        place.part = m_category;
        if (!m_category.isEmpty() && !m_categories.contains(m_category))
            m_categories.append(m_category);

        ParsedQuestion parsed;
        parsed.formatType = utf8(type);
        parsed.kind = kindOf(parsed.formatType);
        Notes notes;
        QString name, idnumber;
        bool hasIdnumber = false;
        while (nextChild()) {
            const QByteArrayView element = x.name();
            if (element == "name") {
                name = trimmed(textChild());
            } else if (element == "questiontext") {
                parsed.text = formattedText(notes);
            } else if (element == "answer") {
                Choice choice;
                choice.fraction = QByteArray(x.attribute("fraction").data(), x.attribute("fraction").size()).toDouble();
                choice.text = formattedText(notes);
                parsed.choices.append(std::move(choice));
            } else if (element == "idnumber") {
                hasIdnumber = true;
                idnumber = trimmed(x.elementText());
            } else if (element == "single") {
                parsed.multipleResponse = isFalse(x.elementText());
            } else if (element == "shuffleanswers") {
                notes.fixedOrder = isFalse(x.elementText());
            } else if (element == "generalfeedback") {
                Notes ignored;
                const bool given = !formattedText(ignored).isEmpty();
                notes.generalFeedback = notes.generalFeedback || given;
            } else if (element == "hint") {
                notes.hints = true;
                x.skipElement();
            } else {
                x.skipElement();
            }
        }
        if (!x.ok())
            return; // a question cut off is no question
        place.name = name;
        parsed.place = std::move(place);
        const QString &candidate = hasIdnumber ? idnumber : name;
        if (isIdentifierNumber(candidate))
            parsed.identifier = candidate;
        if (parsed.kind != FormatKind::Choice)
            notes.fixedOrder = false;
        parsed.notes = notes.list();
        sortOut(std::move(parsed), m_sink);
    }

    XmlPart &x;
    ReadSink &m_sink;
    QString m_category;
    QStringList m_categories;
};

// The encoding named in the XML declaration at the start of the file, empty
// when there is none.
QString declaredEncoding(const QByteArray &head)
{
    // Read by hand, not with a regular expression: the file is read on the
    // import's own thread, where a regular expression leaves a stack of its
    // own that is freed at the thread's end, which MinGW's threads do not
    // survive.
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    const auto word = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    qsizetype start = 0;
    while (start < head.size() && space(head[start]))
        ++start;
    if (!QByteArrayView(head).sliced(start).startsWith("<?xml"))
        return {};
    const qsizetype close = head.indexOf('>', start);
    const QByteArrayView declaration = QByteArrayView(head).sliced(start, (close < 0 ? head.size() : close) - start);
    for (qsizetype at = declaration.indexOf("encoding"); at >= 0; at = declaration.indexOf("encoding", at + 1)) {
        if (at > 0 && word(declaration[at - 1]))
            continue;
        qsizetype i = at + 8;
        while (i < declaration.size() && space(declaration[i]))
            ++i;
        if (i >= declaration.size() || declaration[i] != '=')
            continue;
        ++i;
        while (i < declaration.size() && space(declaration[i]))
            ++i;
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
            continue;
        const qsizetype first = ++i;
        while (i < declaration.size() && (word(declaration[i]) || declaration[i] == '.' || declaration[i] == '-'))
            ++i;
        if (i > first && i < declaration.size() && (declaration[i] == '"' || declaration[i] == '\''))
            return QString::fromLatin1(declaration.sliced(first, i - first));
    }
    return {};
}

// GB2312, GBK, GB18030 and code page 936 under the names files give them:
// all read as the legacy encoding, GB18030 being a superset of the others.
bool isLegacyName(const QString &name)
{
    static const char16_t *const names[] = {u"GB2312", u"GBK", u"GB18030", u"CP936", u"MS936",
                                            u"windows-936", u"x-gbk", u"EUC-CN", u"GB_2312-80"};
    for (const char16_t *n : names) {
        if (name.compare(QStringView(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Is the rest of the device valid UTF-8? Read in pieces, a character cut at
// a piece's end carried over to the next.
bool isValidUtf8(QIODevice &device)
{
    QByteArray piece;
    qsizetype carried = 0;
    for (;;) {
        piece.resize(carried + (1 << 20));
        const qint64 n = device.read(piece.data() + carried, 1 << 20);
        if (n < 0)
            return false;
        const qsizetype size = carried + qsizetype(n);
        qsizetype whole = size;
        if (n > 0) {
            // Back over a character that may go on in the next piece: a
            // lead byte with fewer continuation bytes after it than it wants.
            qsizetype k = size;
            while (k > 0 && size - k < 3 && (uchar(piece[k - 1]) & 0xC0) == 0x80)
                --k;
            if (k > 0) {
                const uchar lead = uchar(piece[k - 1]);
                const qsizetype wants = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
                if (wants > size - (k - 1))
                    whole = k - 1;
            }
        }
        if (!QByteArrayView(piece.constData(), whole).isValidUtf8())
            return false;
        if (n == 0)
            return whole == size;
        carried = size - whole;
        std::memmove(piece.data(), piece.constData() + whole, std::size_t(carried));
    }
}

// The document's text converted by the caller, read as UTF-8.
void readConverted(const QString &text, ReadSink &sink)
{
    QBuffer buffer;
    buffer.setData(text.toUtf8());
    buffer.open(QIODevice::ReadOnly);
    XmlPart::Options options;
    options.namespaces = false;
    options.lineNumbers = true;
    options.utf8 = true;
    XmlPart x(buffer, QString(), options);
    Reader(x, sink).run();
}

// The names of the encodings the parser reads by itself.
bool isParserEncoding(const QString &name)
{
    for (const char16_t *n : {u"UTF-8", u"UTF8", u"UTF-16", u"UTF16", u"ISO-8859-1", u"US-ASCII"}) {
        if (name.compare(QStringView(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void readMoodleXml(QIODevice &device, ReadSink &sink)
{
    if (!device.isSequential()) {
        // The project's reading of text files where the XML names no other
        // encoding: a file that is not valid UTF-8 is in the legacy one.
        const qint64 start = device.pos();
        const QByteArray head = device.peek(1024);
        const bool bom = head.startsWith("\xEF\xBB\xBF") || head.startsWith("\xFF\xFE")
                         || head.startsWith("\xFE\xFF");
        const QString declared = declaredEncoding(head);
        if (!bom && isLegacyName(declared)) {
            // Chinese Windows' encodings by any of their names: read with
            // the project's own conversion, the same on every platform
            // (Qt without ICU, as on Windows, knows none of them).
            readConverted(textcodec::decode(textcodec::Encoding::Legacy, device.readAll(), false).value_or(QString()),
                          sink);
            return;
        }
        if (!bom && !declared.isEmpty() && !isParserEncoding(declared)) {
            // Another encoding the parser does not read: Qt's conversion,
            // where it knows it; otherwise the parser says it does not.
            QStringDecoder decoder(declared.toLatin1().constData());
            if (decoder.isValid()) {
                readConverted(decoder.decode(device.readAll()), sink);
                return;
            }
        }
        const bool utf8 = declared.isEmpty() || declared.compare(u"UTF-8", Qt::CaseInsensitive) == 0
                          || declared.compare(u"UTF8", Qt::CaseInsensitive) == 0;
        if (!bom && utf8) {
            const bool valid = isValidUtf8(device);
            device.seek(start);
            if (!valid) {
                sink.fileNote(texts::readAsLegacy());
                readConverted(exchange::decode(device.readAll()), sink);
                return;
            }
        }
    }
    XmlPart::Options options;
    options.namespaces = false;
    options.lineNumbers = true;
    XmlPart x(device, QString(), options);
    Reader(x, sink).run();
}

ReadOutcome readMoodleXml(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    OutcomeSink sink;
    readMoodleXml(buffer, sink);
    return std::move(sink.outcome);
}

QString withXmlCharacters(QStringView text, bool *replaced)
{
    QString out;
    bool any = false;
    const qsizetype n = text.size();
    for (qsizetype k = 0; k < n; ++k) {
        const char16_t c = text[k].unicode();
        bool ok;
        if (QChar::isHighSurrogate(c)) {
            ok = k + 1 < n && QChar::isLowSurrogate(text[k + 1].unicode());
            if (ok) {
                if (!out.isNull())
                    out += text.sliced(k, 2);
                ++k;
                continue;
            }
        } else if (QChar::isLowSurrogate(c)) {
            ok = false;
        } else {
            ok = c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF);
        }
        if (!ok && out.isNull()) {
            out.reserve(n);
            out += text.first(k);
        }
        if (!ok) {
            any = true;
            out += QChar(QChar::ReplacementCharacter);
        } else if (!out.isNull()) {
            out += QChar(c);
        }
    }
    if (replaced)
        *replaced = any;
    return any ? out : text.toString();
}

QByteArray writeMoodleXml(const QList<Question> &questions, const QString &category)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("quiz"));
    // XML reads every line break as LF; reading makes each CR LF again.
    const auto text = [&](const QString &value) {
        QString lf = value;
        lf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        w.writeTextElement(QStringLiteral("text"), lf);
    };
    if (!category.isEmpty()) {
        w.writeStartElement(QStringLiteral("question"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("category"));
        w.writeStartElement(QStringLiteral("category"));
        QString name = withXmlCharacters(category);
        name.replace(u'\r', u' ').replace(u'\n', u' ');
        text(QStringLiteral("$course$/top/") + name);
        w.writeEndElement();
        w.writeEndElement();
    }
    for (const Question &q : questions) {
        const AnswerKey key = q.key();
        const bool trueFalse = key.kind == QuestionKind::TrueFalse;
        w.writeStartElement(QStringLiteral("question"));
        w.writeAttribute(QStringLiteral("type"), trueFalse ? QStringLiteral("truefalse") : QStringLiteral("multichoice"));
        w.writeStartElement(QStringLiteral("name"));
        text(q.id);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("questiontext"));
        w.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
        text(q.text);
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
        w.writeTextElement(QStringLiteral("idnumber"), q.id);
        if (trueFalse) {
            // Moodle's true/false question has no texts of its own: the
            // answers are "true" and "false", the right one at 100.
            const bool isTrue = trueIsRight(q, key);
            for (const bool answer : { true, false }) {
                w.writeStartElement(QStringLiteral("answer"));
                w.writeAttribute(QStringLiteral("fraction"), answer == isTrue ? QStringLiteral("100") : QStringLiteral("0"));
                w.writeAttribute(QStringLiteral("format"), QStringLiteral("moodle_auto_format"));
                text(answer ? QStringLiteral("true") : QStringLiteral("false"));
                w.writeEndElement();
            }
            w.writeEndElement();
            continue;
        }
        w.writeTextElement(QStringLiteral("single"), key.isMultiple() ? QStringLiteral("false") : QStringLiteral("true"));
        w.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        w.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("ABCD"));
        const QStringList weights = choiceWeights(key);
        for (int i = 0; i < weights.size(); ++i) {
            w.writeStartElement(QStringLiteral("answer"));
            w.writeAttribute(QStringLiteral("fraction"), weights.at(i));
            w.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
            text(q.options[std::size_t(i)]);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return bytes;
}

} // namespace tk::files
