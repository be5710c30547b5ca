#pragma once

#include "files/zipcontainer.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

struct XML_ParserStruct;

namespace tk::files {

// One XML part of a container, or one XML file, read as a stream of tokens,
// never as a whole document: the bytes come in pieces (a part as it
// unpacks, a file or any device as it is read), Expat parses each piece,
// and the readers take the tokens one at a time (start of an element, its
// end, its text). This is the project's one way of reading XML. A document
// type declaration is refused outright: neither workbooks, OpenDocument
// files nor Moodle's exports have one, and it is where entity definitions
// (the "billion laughs") and external entities would come from; Expat
// fetches no external entity by itself and stops at an entity it does not
// know. Names and the attributes' values are given as UTF-8, texts as
// QString.
class XmlPart
{
public:
    struct Options
    {
        // Names as local names in their namespaces (a writer's prefixes do
        // not matter), as packages want; otherwise each name as written,
        // prefix and all, with no namespace.
        bool namespaces = true;
        // Each start of an element knows the line it stands on (lineNumber()).
        bool lineNumbers = false;
        // The bytes are UTF-8 whatever the document's declaration says (a
        // file the caller has converted).
        bool utf8 = false;
    };

    // The part opened; isOpen() is false when the container has none.
    XmlPart(ZipReader &zip, const QString &name);
    // A whole document read from device (a file, a buffer, a stream);
    // fileName names it in failure().
    XmlPart(QIODevice &device, const QString &fileName, const Options &options);
    ~XmlPart();
    XmlPart(const XmlPart &) = delete;
    XmlPart &operator=(const XmlPart &) = delete;

    bool isOpen() const { return m_source != nullptr; }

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

    // The line the current start of an element stands on, from 1 (with
    // Options::lineNumbers; 0 without, and for other tokens).
    qint64 lineNumber() const { return m_at < m_tokens.size() ? m_tokens[m_at].line : 0; }

    // No failure so far (a quick check, for each row).
    bool ok() const { return m_source && !m_dtd && m_error.isEmpty() && sourceFailure().isEmpty(); }
    // Why the reading ended before the end of the document (damaged part,
    // limit reached, bad XML, a document type declaration); empty when it
    // did not.
    QString failure() const;
    // The part read to its end with no failure.
    bool complete() const { return m_ended && failure().isEmpty(); }
    // The reading stopped at a document type declaration.
    bool refusedDoctype() const { return m_dtd; }
    // Where the XML itself is not well-formed, once the tokens before it are
    // taken: the line and the parser's words; 0 and empty while it is not.
    qint64 errorLine() const { return m_error.isEmpty() ? 0 : m_errorLine; }
    QString errorMessage() const { return m_error.isEmpty() ? QString() : m_errorMessage; }
    // Why the bytes themselves could not be read (a damaged part, a limit,
    // the device's error); empty while they could.
    const QString &sourceFailure() const { return m_part ? m_part->failure() : m_readFailure; }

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
        qint64 line = 0;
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

    void start(const Options &options);

    QString m_fileName;
    QString m_name; // the part's; empty for a whole file
    std::unique_ptr<ZipPartDevice> m_part;
    QIODevice *m_source = nullptr; // the part, or the device given
    QString m_readFailure;         // the device's error, when it is no part
    bool m_lineNumbers = false;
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
    qint64 m_errorLine = 0;
    QString m_errorMessage;
};

} // namespace tk::files
