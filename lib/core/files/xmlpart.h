#pragma once

#include "files/zipcontainer.h"

#include <QString>
#include <QXmlStreamReader>

#include <memory>

namespace tk::files {

// One XML part of a container read as a stream of tokens, never as a whole
// document. A document type declaration is refused outright: neither
// workbooks nor OpenDocument files have one, and it is where entity
// definitions (the "billion laughs") and external entities would come from.
// QXmlStreamReader resolves no external entity by itself and stops at an
// entity it does not know; the refusal keeps even internal ones out.
class XmlPart
{
public:
    // The part opened; isOpen() is false when the container has none.
    XmlPart(ZipReader &zip, const QString &name);

    bool isOpen() const { return m_device != nullptr; }
    QXmlStreamReader &xml() { return m_xml; }

    // The next token; false at the end of the document or at an error.
    bool next();
    // Skips the element whose start was the last token, with all inside it.
    void skipElement();
    // The text inside the element whose start was the last token, every
    // child's text included, up to its end.
    QString elementText();

    // Why the reading ended before the end of the document (damaged part,
    // limit reached, bad XML, a document type declaration); empty when it
    // did not.
    QString failure() const;
    // No failure so far (a quick check, for each row).
    bool ok() const
    {
        return m_device && !m_dtd && !m_xml.hasError() && m_device->failure().isEmpty();
    }
    // The part read to its end with no failure.
    bool complete() const { return m_ended && failure().isEmpty(); }

private:
    ZipReader &m_zip;
    QString m_name;
    std::unique_ptr<ZipPartDevice> m_device;
    QXmlStreamReader m_xml;
    bool m_dtd = false;
    bool m_ended = false;
};

} // namespace tk::files
