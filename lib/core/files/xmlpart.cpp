#include "files/xmlpart.h"

#include "files/texts.h"

namespace tk::files {

XmlPart::XmlPart(ZipReader &zip, const QString &name) : m_zip(zip), m_name(name)
{
    m_device = zip.open(name);
    if (m_device)
        m_xml.setDevice(m_device.get());
    // Namespaces are left to the reader: elements are recognised by their
    // local names, whatever prefix a writer chose.
}

bool XmlPart::next()
{
    if (!m_device || m_dtd || m_ended)
        return false;
    const QXmlStreamReader::TokenType token = m_xml.readNext();
    if (token == QXmlStreamReader::DTD) {
        m_dtd = true;
        return false;
    }
    if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
        m_ended = true;
        return false;
    }
    return true;
}

void XmlPart::skipElement()
{
    int depth = 1;
    while (depth > 0 && next()) {
        if (m_xml.isStartElement())
            ++depth;
        else if (m_xml.isEndElement())
            --depth;
    }
}

QString XmlPart::elementText()
{
    QString text;
    int depth = 1;
    while (depth > 0 && next()) {
        if (m_xml.isStartElement())
            ++depth;
        else if (m_xml.isEndElement())
            --depth;
        else if (m_xml.isCharacters())
            text += m_xml.text();
    }
    return text;
}

QString XmlPart::failure() const
{
    if (!m_device)
        return texts::missingPart(m_zip.fileName(), m_name);
    if (!m_device->failure().isEmpty())
        return m_device->failure();
    if (m_dtd)
        return texts::dtdRefused(m_zip.fileName(), m_name);
    if (m_xml.hasError())
        return texts::badXml(m_zip.fileName(), m_name, m_xml.lineNumber(), m_xml.errorString());
    return QString();
}

} // namespace tk::files
