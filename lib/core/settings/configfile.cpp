#include "settings/configfile.h"

#include "settings/inifile.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tk::configfile {

QString path(const QString &programDir)
{
    return QDir(programDir).filePath(QStringLiteral("config.ini"));
}

QString fileWritten(const QString &path)
{
    QString target = path;
    for (int hops = 0; hops < 32; ++hops) {
        const QFileInfo link(target);
        if (!link.isSymbolicLink())
            break;
        target = link.symLinkTarget();
    }
    return target;
}

QByteArray read(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write(const QString &path, QLatin1StringView section,
           const QList<std::pair<QLatin1StringView, QString>> &values)
{
    const auto unable = [&path] {
        return Error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path)));
    };

    const QString target = fileWritten(path);
    const QFileInfo info(target);
    QByteArray content;
    if (info.exists()) {
        if (!info.isFile())
            throw unable();
        QFile file(target);
        if (!file.open(QIODevice::ReadOnly))
            throw unable();
        content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw unable();
    }
    for (const auto &[key, value] : values)
        content = ini::withValue(content, section, key, value);

    // Written beside the old file and renamed over it, so that the file is
    // always whole; straight into it where its folder allows no new file.
    QSaveFile file(target);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw unable();
}

} // namespace tk::configfile
