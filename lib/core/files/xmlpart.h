#pragma once

#include "files/zipcontainer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

struct XML_ParserStruct;

namespace tk::files {

// One XML part of a container read as a stream of tokens, never as a whole
// document: the part's bytes unpack in pieces, Expat parses each piece, and
// the readers take the tokens one at a time (start of an element, its end,
// its text). A document type declaration is refused outright: neither
// workbooks nor OpenDocument files have one, and it is where entity
// definitions (the "billion laughs") and external entities would come from;
// Expat fetches no external entity by itself and stops at an entity it does
// not know. Names are local names (a writer's prefixes do not matter); they
// and the attributes' values are given as UTF-8, texts as QString.
class XmlPart
{
public:
    // The part opened; isOpen() is false when the container has none.
    XmlPart(ZipReader &zip, const QString &name);
    ~XmlPart();
    XmlPart(const XmlPart &) = delete;
    XmlPart &operator=(const XmlPart &) = delete;

    bool isOpen() const { return m_device != nullptr; }

    // The next token; false at the end of the document or at a failure.
    bool next();
    bool isStartElement() const { return m_at < m_tokens.size() && m_tokens[m_at].kind == Start; }
    bool isEndElement() const { return m_at < m_tokens.size() && m_tokens[m_at].kind == End; }
    bool isCharacters() const { return m_at < m_tokens.size() && m_tokens[m_at].kind == Text; }

    // The element's local name and namespace (a start or an end).
    QByteArrayView name() const;
    QByteArrayView namespaceUri() const;
    // A start element's attributes: how many, and each one's local name,
    // namespace and value.
    int attributeCount() const;
    QByteArrayView attributeName(int i) const;
    QByteArrayView attributeNamespace(int i) const;
    QByteArrayView attributeValue(int i) const;
    // The value of the attribute of this local name (in any namespace); a
    // null view when the element has none.
    QByteArrayView attribute(QByteArrayView localName) const;
    // The text of a characters token (a leading U+FEFF kept, as the bank
    // keeps it).
    QString text() const;

    // Skips the element whose start was the last token, with all inside it.
    void skipElement();
    // The text inside the element whose start was the last token, every
    // child's text included, up to its end.
    QString elementText();

    // No failure so far (a quick check, for each row).
    bool ok() const { return m_device && !m_dtd && m_error.isEmpty() && m_device->failure().isEmpty(); }
    // Why the reading ended before the end of the document (damaged part,
    // limit reached, bad XML, a document type declaration); empty when it
    // did not.
    QString failure() const;
    // The part read to its end with no failure.
    bool complete() const { return m_ended && failure().isEmpty(); }

private:
    enum Kind { Start, End, Text };
    struct Token
    {
        Kind kind;
        // Offsets into m_bytes: the name (uri, local), the text; the
        // attributes in m_attributes from first, count of them.
        qsizetype uri = 0, uriSize = 0, local = 0, localSize = 0;
        qsizetype text = 0, textSize = 0;
        qsizetype firstAttribute = 0, attributes = 0;
    };
    struct Attribute
    {
        qsizetype uri, uriSize, local, localSize, value, valueSize;
    };
    static void onStart(void *self, const char *name, const char **attributes);
    static void onEnd(void *self, const char *name);
    static void onText(void *self, const char *text, int size);
    static void onDoctype(void *self, const char *, const char *, const char *, int);
    // Parses the next piece of the part; false when there is none.
    bool parseMore();
    void splitName(const char *name, qsizetype &uri, qsizetype &uriSize, qsizetype &local,
                   qsizetype &localSize);
    QByteArrayView bytes(qsizetype at, qsizetype size) const
    {
        return QByteArrayView(m_bytes.data() + at, size);
    }
    qsizetype keep(const char *bytes, qsizetype size)
    {
        const qsizetype at = qsizetype(m_bytes.size());
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
        return at;
    }

    ZipReader &m_zip;
    QString m_name;
    std::unique_ptr<ZipPartDevice> m_device;
    XML_ParserStruct *m_parser = nullptr;
    std::vector<Token> m_tokens; // the current piece's
    std::vector<Attribute> m_attributes;
    std::vector<char> m_bytes; // names, values and texts of the current piece's tokens
    std::size_t m_at = 0;
    bool m_started = false;
    bool m_dtd = false;
    bool m_ended = false;
    bool m_finalParsed = false;
    // Passing over an element: the parser only counts its depth.
    int m_skipDepth = 0;
    QString m_error;   // reached
    QString m_pending; // met by the parser, reached once its piece's tokens are taken
};

} // namespace tk::files
