#include "files/moodlexml.h"

#include "files/exchange.h"
#include "files/formattexts.h"
#include "files/htmltext.h"
#include "files/textcodec.h"
#include "textrules.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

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

QuestionKind kindOf(QStringView type)
{
    static const std::pair<const char16_t *, QuestionKind> kinds[] = {
        {u"multichoice", QuestionKind::Choice},
        {u"truefalse", QuestionKind::TrueFalse},
        {u"shortanswer", QuestionKind::ShortAnswer},
        {u"numerical", QuestionKind::Numerical},
        {u"matching", QuestionKind::Matching},
        {u"match", QuestionKind::Matching},
        {u"essay", QuestionKind::Essay},
        {u"cloze", QuestionKind::Cloze},
        {u"multianswer", QuestionKind::Cloze},
        {u"description", QuestionKind::Description},
    };
    for (const auto &[name, kind] : kinds) {
        if (type == QStringView(name))
            return kind;
    }
    return QuestionKind::Other;
}

class Reader
{
public:
    Reader(QXmlStreamReader &r, ReadSink &sink) : r(r), m_sink(sink) {}

    void run()
    {
        bool inQuiz = false;
        while (!r.atEnd()) {
            const QXmlStreamReader::TokenType token = r.readNext();
            if (token == QXmlStreamReader::DTD) {
                // Nothing after it is read: its entities are never expanded.
                m_sink.fileNote(texts::doctypeRefused());
                return;
            }
            if (token == QXmlStreamReader::StartElement) {
                if (!inQuiz) {
                    if (r.name() != u"quiz") {
                        m_sink.fileNote(texts::notMoodleXml(r.name().toString()));
                        return;
                    }
                    inQuiz = true;
                } else if (r.name() == u"question") {
                    question();
                } else {
                    r.skipCurrentElement();
                }
            }
        }
        if (r.hasError())
            m_sink.fileNote(texts::xmlBroken(r.lineNumber(), r.errorString()));
        if (m_categories.size() > 1)
            m_sink.fileNote(texts::severalCategories(m_categories));
    }

private:
    // The content of the <text> element at hand, up to its end: its
    // characters, and any elements inside it written back as the markup
    // they are (HTML that was not escaped).
    QString textContent()
    {
        QString out;
        int depth = 0;
        while (!r.atEnd()) {
            switch (r.readNext()) {
            case QXmlStreamReader::Characters:
                out += r.text();
                break;
            case QXmlStreamReader::StartElement:
                ++depth;
                out += u'<';
                out += r.qualifiedName();
                for (const QXmlStreamAttribute &a : r.attributes()) {
                    out += u' ';
                    out += a.qualifiedName();
                    out += QStringLiteral("=\"");
                    out += a.value().toString().toHtmlEscaped();
                    out += u'"';
                }
                out += u'>';
                break;
            case QXmlStreamReader::EndElement:
                if (depth == 0)
                    return out;
                --depth;
                out += QStringLiteral("</");
                out += r.qualifiedName();
                out += u'>';
                break;
            case QXmlStreamReader::Invalid:
                return out;
            default:
                break;
            }
        }
        return out;
    }

    // The <text> of the element at hand (<name>, <category>, <feedback> ...),
    // the rest of it skipped.
    QString textChild()
    {
        QString text;
        while (r.readNextStartElement()) {
            if (r.name() == u"text")
                text += textContent();
            else
                r.skipCurrentElement();
        }
        return text;
    }

    // An element holding a text in a format (<questiontext>, <answer>):
    // its text converted, its files noted, feedback inside it noted.
    QString formattedText(Notes &notes)
    {
        const QString format = r.attributes().value(QLatin1String("format")).toString();
        QString raw;
        QStringList embedded;
        while (r.readNextStartElement()) {
            if (r.name() == u"text") {
                raw += textContent();
            } else if (r.name() == u"file") {
                const QString name = r.attributes().value(QLatin1String("name")).toString();
                embedded.append(name.isEmpty() ? QStringLiteral("<file>") : name);
                r.skipCurrentElement();
            } else if (r.name() == u"feedback") {
                // Read whatever was noted before: the element must be consumed.
                const bool given = !trimmed(textChild()).isEmpty();
                notes.feedback = notes.feedback || given;
            } else {
                r.skipCurrentElement();
            }
        }
        QString text = textByFormat(raw, format, notes);
        // The files named in the text first, then those only embedded.
        addOnce(notes.files, embedded);
        return text;
    }

    void question()
    {
        const QString type = r.attributes().value(QLatin1String("type")).toString();
        SourcePlace place;
        place.line = int(r.lineNumber());
        if (type == u"category") {
            while (r.readNextStartElement()) {
                if (r.name() == u"category")
                    m_category = categoryName(textChild());
                else
                    r.skipCurrentElement();
            }
            return;
        }
        place.part = m_category;
        if (!m_category.isEmpty() && !m_categories.contains(m_category))
            m_categories.append(m_category);

        ParsedQuestion parsed;
        parsed.kind = kindOf(type);
        parsed.formatType = type;
        Notes notes;
        QString name, idnumber;
        bool hasIdnumber = false;
        while (r.readNextStartElement()) {
            const QStringView element = r.name();
            if (element == u"name") {
                name = trimmed(textChild());
            } else if (element == u"questiontext") {
                parsed.text = formattedText(notes);
            } else if (element == u"answer") {
                Choice choice;
                choice.fraction = r.attributes().value(QLatin1String("fraction")).toDouble();
                choice.text = formattedText(notes);
                parsed.choices.append(std::move(choice));
            } else if (element == u"idnumber") {
                hasIdnumber = true;
                idnumber = trimmed(r.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (element == u"single") {
                parsed.multipleResponse = isFalse(r.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (element == u"shuffleanswers") {
                notes.fixedOrder = isFalse(r.readElementText(QXmlStreamReader::SkipChildElements));
            } else if (element == u"generalfeedback") {
                Notes ignored;
                const bool given = !formattedText(ignored).isEmpty();
                notes.generalFeedback = notes.generalFeedback || given;
            } else if (element == u"hint") {
                notes.hints = true;
                r.skipCurrentElement();
            } else {
                r.skipCurrentElement();
            }
        }
        if (r.hasError())
            return; // a question cut off is no question
        place.name = name;
        parsed.place = std::move(place);
        const QString &candidate = hasIdnumber ? idnumber : name;
        if (isIdentifierNumber(candidate))
            parsed.identifier = candidate;
        if (parsed.kind != QuestionKind::Choice)
            notes.fixedOrder = false;
        parsed.notes = notes.list();
        sortOut(std::move(parsed), m_sink);
    }

    QXmlStreamReader &r;
    ReadSink &m_sink;
    QString m_category;
    QStringList m_categories;
};

// The encoding named in the XML declaration at the start of the file, empty
// when there is none.
QString declaredEncoding(const QByteArray &head)
{
    static const QRegularExpression declaration(
            QStringLiteral("^\\s*<\\?xml[^>]*\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(head));
    return m.hasMatch() ? m.captured(1) : QString();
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

bool isValidUtf8(QIODevice &device)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QByteArray chunk;
    while (!device.atEnd()) {
        chunk = device.read(1 << 20);
        if (chunk.isEmpty())
            break;
        (void)QString(decoder.decode(chunk));
        if (decoder.hasError())
            return false;
    }
    return !decoder.hasError();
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
        const bool utf8 = declared.isEmpty() || declared.compare(u"UTF-8", Qt::CaseInsensitive) == 0
                          || declared.compare(u"UTF8", Qt::CaseInsensitive) == 0;
        if (!bom && isLegacyName(declared)) {
            // Chinese Windows' encodings by any of their names: read with
            // the project's own conversion, the same on every platform
            // (Qt without ICU, as on Windows, knows none of them).
            const QByteArray bytes = device.readAll();
            QXmlStreamReader r(*textcodec::decode(textcodec::Encoding::Legacy, bytes, false));
            Reader(r, sink).run();
            return;
        }
        if (!bom && utf8) {
            const bool valid = isValidUtf8(device);
            device.seek(start);
            if (!valid) {
                sink.fileNote(texts::readAsLegacy());
                QXmlStreamReader r(exchange::decode(device.readAll()));
                Reader(r, sink).run();
                return;
            }
        }
    }
    QXmlStreamReader r(&device);
    Reader(r, sink).run();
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
        w.writeStartElement(QStringLiteral("question"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("multichoice"));
        w.writeStartElement(QStringLiteral("name"));
        text(q.id);
        w.writeEndElement();
        w.writeStartElement(QStringLiteral("questiontext"));
        w.writeAttribute(QStringLiteral("format"), QStringLiteral("plain_text"));
        text(q.text);
        w.writeEndElement();
        w.writeTextElement(QStringLiteral("defaultgrade"), QStringLiteral("1"));
        w.writeTextElement(QStringLiteral("idnumber"), q.id);
        w.writeTextElement(QStringLiteral("single"), QStringLiteral("true"));
        w.writeTextElement(QStringLiteral("shuffleanswers"), QStringLiteral("true"));
        w.writeTextElement(QStringLiteral("answernumbering"), QStringLiteral("ABCD"));
        for (int i = 0; i < 4; ++i) {
            w.writeStartElement(QStringLiteral("answer"));
            w.writeAttribute(QStringLiteral("fraction"),
                             q.answer == QChar(u'A' + i) ? QStringLiteral("100") : QStringLiteral("0"));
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
