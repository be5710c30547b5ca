/*
 * Finds the parts that a part of an Office package refers to, by reading the .rels part beside it
 * and turning each target into a full part name.
 */
#include "files/packagerels.h"

#include "errors.h"
#include "files/xmlpart.h"

#include <QUrl>

namespace tk::files {

QString resolvePart(const QString &fromFolder, const QString &target)
{
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    // A leading slash means the package's top. "../media/a%20b.png" from "xl/worksheets" gives
    // "xl/media/a b.png"; "/xl/styles.xml" gives "xl/styles.xml" from whichever folder.
    const QString joined = decoded.startsWith(u'/') ? decoded.mid(1)
            : fromFolder.isEmpty()                  ? decoded
                                                    : fromFolder + u'/' + decoded;
    QStringList parts;
    for (const QString &p : joined.split(u'/', Qt::SkipEmptyParts)) {
        if (p == QLatin1String("..")) {
            if (!parts.isEmpty()) // above the top: stays at the top
                parts.removeLast();
        } else if (p != QLatin1String(".")) {
            parts.append(p);
        }
    }
    return parts.join(u'/');
}

QString folderOf(const QString &part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

QList<Relationship> relationshipsOf(ZipReader &zip, const QString &part)
{
    const QString folder = folderOf(part);
    // "xl/workbook.xml" leads to "xl/_rels/workbook.xml.rels", and the empty name to
    // "_rels/.rels".
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    const QString relsName = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/")
            + file + QStringLiteral(".rels");
    QList<Relationship> out;
    XmlPart xml(zip, relsName);
    if (!xml.isOpen())
        return out;
    while (xml.next()) {
        if (!xml.isStartElement() || xml.name() != "Relationship")
            continue;
        // An external target is an address outside the package, which resolvePart() would turn
        // into a false part name.
        if (xml.attribute("TargetMode") == "External")
            continue;
        out.append({ QString::fromUtf8(xml.attribute("Id")), QString::fromUtf8(xml.attribute("Type")),
                     resolvePart(folder, QString::fromUtf8(xml.attribute("Target"))) });
    }
    if (!xml.complete())
        throw Error(xml.failure());
    return out;
}

bool typeIs(const QString &type, QStringView last)
{
    // The slash makes the whole last segment count: "sheet" does not match a type ending in
    // "/worksheet".
    return type.endsWith(u'/' + last.toString());
}

} // namespace tk::files
