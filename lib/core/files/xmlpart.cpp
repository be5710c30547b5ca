/*
 * Turns XML bytes into a queue of tokens that the caller pulls one at a time. next() moves m_at
 * through the tokens of the current piece; when they run out, parseMore() clears the buffers,
 * reads up to 64 KiB and lets Expat's callbacks fill them again. Tokens hold offsets into m_bytes,
 * so a view from name() or attributeValue() must not be used once another piece is parsed. An
 * error met within a piece waits in m_pending until the tokens before it are taken. After next()
 * returns false, failure() tells an error from a normal end.
 */
#include "files/xmlpart.h"

#include "files/texts.h"
#include "textrules.h"

#include <expat.h>

#include <cstring>

namespace tk::files {

namespace {

// Between a name's namespace and its local part in Expat's names: no URI
// holds a blank.
constexpr char separator = ' ';
constexpr qint64 pieceSize = 64 * 1024;

} // namespace

XmlPart::XmlPart(ZipReader &zip, const QString &name) : m_fileName(zip.fileName()), m_name(name)
{
    // A missing part leaves m_source and m_parser null, which isOpen(), next() and failure() all
    // test.
    m_part = zip.open(name);
    if (!m_part)
        return;
    m_source = m_part.get();
    start(Options());
}

XmlPart::XmlPart(QIODevice &device, const QString &fileName, const Options &options)
    : m_fileName(fileName), m_source(&device)
{
    start(options);
}

void XmlPart::start(const Options &options)
{
    // A null encoding lets Expat follow the document's own declaration; "UTF-8" overrides it.
    const XML_Char *encoding = options.utf8 ? "UTF-8" : nullptr;
    m_parser = options.namespaces ? XML_ParserCreateNS(encoding, separator) : XML_ParserCreate(encoding);
    if (!m_parser) {
        m_error = texts::badXml(m_fileName, m_name, 0, QStringLiteral("out of memory"));
        return;
    }
    m_lineNumbers = options.lineNumbers;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlPart::onStart, &XmlPart::onEnd);
    XML_SetCharacterDataHandler(m_parser, &XmlPart::onText);
    XML_SetStartDoctypeDeclHandler(m_parser, &XmlPart::onDoctype);
    XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
    m_tokens.reserve(4096);
    // Each name is kept with its whole namespace URI, so a piece of short elements can give more
    // bytes than were read.
    m_bytes.reserve(std::size_t(2 * pieceSize));
}

XmlPart::~XmlPart()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

// Expat joins URI and local name with the separator, so the first blank divides them. A name
// without one has an empty URI. Offsets are stored because m_bytes may move as it grows.
void XmlPart::splitName(const char *name, qsizetype &uri, qsizetype &uriSize, qsizetype &local,
                        qsizetype &localSize)
{
    const qsizetype n = qsizetype(qstrlen(name));
    const char *blank = static_cast<const char *>(std::memchr(name, separator, size_t(n)));
    uriSize = blank ? blank - name : 0;
    uri = keep(name, uriSize);
    const char *localStart = blank ? blank + 1 : name;
    localSize = name + n - localStart;
    local = keep(localStart, localSize);
}

void XmlPart::onStart(void *data, const char *name, const char **attributes)
{
    auto *self = static_cast<XmlPart *>(data);
    // Within a skipped element a start only deepens the count, so that its own end is not taken
    // for the end of the skipped one.
    if (self->m_skipDepth > 0) {
        ++self->m_skipDepth;
        return;
    }
    Token t{ Start };
    if (self->m_lineNumbers)
        t.line = qint64(XML_GetCurrentLineNumber(self->m_parser));
    self->splitName(name, t.uri, t.uriSize, t.local, t.localSize);
    t.firstAttribute = qsizetype(self->m_attributes.size());
    // Expat gives names and values in turn, ended by a null pointer.
    for (const char **a = attributes; *a; a += 2) {
        Attribute at{};
        self->splitName(a[0], at.uri, at.uriSize, at.local, at.localSize);
        at.valueSize = qsizetype(qstrlen(a[1]));
        at.value = self->keep(a[1], at.valueSize);
        self->m_attributes.push_back(at);
    }
    t.attributes = qsizetype(self->m_attributes.size()) - t.firstAttribute;
    self->m_tokens.push_back(t);
}

void XmlPart::onEnd(void *data, const char *name)
{
    auto *self = static_cast<XmlPart *>(data);
    if (self->m_skipDepth > 0) {
        --self->m_skipDepth; // its own end, at 0, is passed over too
        return;
    }
    Token t{ End };
    self->splitName(name, t.uri, t.uriSize, t.local, t.localSize);
    self->m_tokens.push_back(t);
}

void XmlPart::onText(void *data, const char *text, int size)
{
    auto *self = static_cast<XmlPart *>(data);
    if (self->m_skipDepth > 0)
        return;
    // Expat hands a text over in pieces (at line breaks, entities, the end
    // of a piece of input): one token for a run of them. Its bytes are the
    // last ones added.
    if (!self->m_tokens.empty() && self->m_tokens.back().kind == Text) {
        self->m_tokens.back().textSize += size;
    } else {
        Token t{ Text };
        t.text = qsizetype(self->m_bytes.size());
        t.textSize = size;
        self->m_tokens.push_back(t);
    }
    self->keep(text, size);
}

void XmlPart::onDoctype(void *data, const char *, const char *, const char *, int)
{
    auto *self = static_cast<XmlPart *>(data);
    self->m_dtd = true;
    // Stops for good: XML_ParseBuffer then reports an error, and m_dtd tells parseMore() that it
    // is the refusal and no fault in the XML.
    XML_StopParser(self->m_parser, XML_FALSE);
}

// Replaces the current tokens with those of the next piece. True does not promise a token: a piece
// may lie wholly inside a long tag or a skipped element, so callers loop.
bool XmlPart::parseMore()
{
    if (!m_parser || !m_error.isEmpty() || m_finalParsed)
        return false;
    m_tokens.clear();
    m_attributes.clear();
    m_bytes.clear();
    m_at = 0;
    m_started = false;
    if (!m_pending.isEmpty()) {
        m_error = m_pending;
        return false;
    }
    // Read straight into the parser's own buffer: no copy of the piece.
    void *piece = XML_GetBuffer(m_parser, int(pieceSize));
    if (!piece) {
        m_finalParsed = true;
        m_error = texts::badXml(m_fileName, m_name, 0, QStringLiteral("out of memory"));
        return false;
    }
    const qint64 n = m_source->read(static_cast<char *>(piece), pieceSize);
    if (n < 0) {
        m_finalParsed = true;
        if (!m_part)
            m_readFailure = m_source->errorString();
        return false; // the device says why
    }
    // The end of input must still be passed to Expat as an empty last piece; only then does it
    // report a document that breaks off with elements open.
    const bool last = n == 0;
    if (last)
        m_finalParsed = true;
    if (XML_ParseBuffer(m_parser, int(n), last) == XML_STATUS_ERROR) {
        m_finalParsed = true;
        if (!m_dtd) {
            m_errorLine = qint64(XML_GetCurrentLineNumber(m_parser));
            m_errorMessage = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)));
            m_pending = texts::badXml(m_fileName, m_name, m_errorLine, m_errorMessage);
            // The tokens before the error are given first.
            if (m_tokens.empty())
                m_error = m_pending;
        }
        // With tokens in hand the error counts as success for now. m_finalParsed makes the
        // following call return false, and the caller then moves m_pending to m_error.
        return !m_tokens.empty() && !m_dtd;
    }
    return true;
}

bool XmlPart::next()
{
    if (!m_source || m_dtd || m_ended || !m_error.isEmpty())
        return false;
    // The first token of a new piece is already at m_at, so the index moves on only after a token
    // has been given out.
    if (m_started)
        ++m_at;
    m_started = true;
    while (m_at >= m_tokens.size()) {
        if (!parseMore()) {
            if (!m_pending.isEmpty() && m_error.isEmpty())
                m_error = m_pending;
            m_ended = true;
            return false;
        }
        m_started = true;
    }
    return true;
}

QByteArrayView XmlPart::name() const
{
    const Token &t = m_tokens[m_at];
    return bytes(t.local, t.localSize);
}

QByteArrayView XmlPart::namespaceUri() const
{
    const Token &t = m_tokens[m_at];
    return bytes(t.uri, t.uriSize);
}

int XmlPart::attributeCount() const
{
    return isStartElement() ? int(m_tokens[m_at].attributes) : 0;
}

QByteArrayView XmlPart::attributeName(int i) const
{
    const Attribute &a = m_attributes[std::size_t(m_tokens[m_at].firstAttribute + i)];
    return bytes(a.local, a.localSize);
}

QByteArrayView XmlPart::attributeNamespace(int i) const
{
    const Attribute &a = m_attributes[std::size_t(m_tokens[m_at].firstAttribute + i)];
    return bytes(a.uri, a.uriSize);
}

QByteArrayView XmlPart::attributeValue(int i) const
{
    const Attribute &a = m_attributes[std::size_t(m_tokens[m_at].firstAttribute + i)];
    return bytes(a.value, a.valueSize);
}

// Gives the first match in the order written. For a token that is no start the count is 0, so the
// result is null.
QByteArrayView XmlPart::attribute(QByteArrayView localName) const
{
    const int n = attributeCount();
    for (int i = 0; i < n; ++i)
        if (attributeName(i) == localName)
            return attributeValue(i);
    return QByteArrayView();
}

QString XmlPart::text() const
{
    const Token &t = m_tokens[m_at];
    return textFromUtf8(bytes(t.text, t.textSize));
}

void XmlPart::skipElement()
{
    // First through the tokens already made, then, if the element goes on,
    // through the rest of it without making any.
    int depth = 1;
    while (m_at + 1 < m_tokens.size()) {
        ++m_at;
        if (isStartElement())
            ++depth;
        else if (isEndElement() && --depth == 0)
            return;
    }
    // Starts left open in this piece count too: if it ends inside a child of the skipped element,
    // depth is 2 and the callbacks must pass two ends before they make tokens again.
    m_skipDepth = depth;
    while (m_skipDepth > 0) {
        if (!parseMore()) {
            if (!m_pending.isEmpty() && m_error.isEmpty())
                m_error = m_pending;
            m_ended = true;
            m_skipDepth = 0;
            return;
        }
    }
    // The next token is the first one after the element.
    m_started = false;
}

QString XmlPart::elementText()
{
    QString text;
    int depth = 1;
    // A text crossing a piece boundary comes as several tokens, so the parts are joined here. A
    // failure ends the loop early and returns what was gathered; ok() or failure() shows it.
    while (depth > 0 && next()) {
        if (isStartElement()) {
            ++depth;
        } else if (isEndElement()) {
            --depth;
        } else {
            const Token &t = m_tokens[m_at];
            if (text.isEmpty())
                text = textFromUtf8(bytes(t.text, t.textSize));
            else
                text += textFromUtf8(bytes(t.text, t.textSize));
        }
    }
    return text;
}

QString XmlPart::failure() const
{
    if (!m_source)
        return texts::missingPart(m_fileName, m_name);
    // Trouble with the bytes themselves is reported ahead of a refused declaration or an XML
    // error.
    if (!sourceFailure().isEmpty())
        return sourceFailure();
    if (m_dtd)
        return texts::dtdRefused(m_fileName, m_name);
    return m_error;
}

} // namespace tk::files
