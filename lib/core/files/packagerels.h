#pragma once

#include "files/zipcontainer.h"

#include <QList>
#include <QString>
#include <QStringView>

// The relationships of an Office Open XML package (.xlsx, .docx): which
// part is the main one, and which parts a part names (its sheets, its shared
// strings, a document's numbering), read from the package's _rels parts.
namespace tk::files {

struct Relationship
{
    QString id;
    QString type;
    QString target; // the part's name in the package
};

// A part's name from a relationship's target, relative to the folder of
// the part that names it; ".." and "." resolved, "%20" decoded.
QString resolvePart(const QString &fromFolder, const QString &target);

// The folder of a part's name ("xl" of "xl/workbook.xml"); empty at the top.
QString folderOf(const QString &part);

// The relationships of a part, from its .rels part (the package's own for
// an empty name); none when it has none, external targets left out. Throws
// tk::Error when the .rels part cannot be read.
QList<Relationship> relationshipsOf(ZipReader &zip, const QString &part);

// Is the relationship's type the one whose name ends so ("officeDocument",
// "worksheet", "numbering"), whichever version of the schema names it?
bool typeIs(const QString &type, QStringView last);

} // namespace tk::files
