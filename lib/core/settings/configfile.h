#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QList>
#include <QString>

#include <utility>

// config.ini beside the programs, as every setting of it is read and
// written: read whole at once, and written by the rules of tk::ini, every
// other byte kept, the file replaced as a whole (written beside it, then
// renamed over it; straight into it only where its folder allows no new
// file). A symbolic link (an installed copy keeps the file elsewhere) is
// followed, and the link stays a link.
namespace tk::configfile {

// programDir/config.ini.
QString path(const QString &programDir);

// The file a write of path goes to: path, or the file it leads to when it
// is a symbolic link (which need not exist yet).
QString fileWritten(const QString &path);

// The file's bytes; nothing when it is missing, no file or cannot be read.
QByteArray read(const QString &path);

// Sets each key of the section to its value (tk::ini::withValue, in order),
// keeping every other byte of the file; creates the file when missing.
// Throws tk::Error "Unable to write to <path>" when it cannot be written.
void write(const QString &path, QLatin1StringView section,
           const QList<std::pair<QLatin1StringView, QString>> &values);

} // namespace tk::configfile
