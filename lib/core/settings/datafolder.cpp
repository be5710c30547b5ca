#include "settings/datafolder.h"

#include "errors.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tk {

namespace {

// The file's text as UTF-8: UTF-16 (little or big endian) by its byte-order
// mark, as written by the installer; anything else as it stands.
QByteArray asUtf8(const QByteArray &bytes)
{
    const bool little = bytes.startsWith("\xff\xfe");
    if (!little && !bytes.startsWith("\xfe\xff"))
        return bytes;
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<uchar>(bytes[little ? i : i + 1]);
        const auto hi = static_cast<uchar>(bytes[little ? i + 1 : i]);
        text.append(QChar(static_cast<char16_t>(hi << 8 | lo)));
    }
    return text.toUtf8();
}

} // namespace

QString datafolder::of(const QString &programDir)
{
    QFile file(QDir(programDir).filePath(QLatin1StringView(fileName)));
    if (!file.exists())
        return QDir::cleanPath(programDir);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("不能读取 %1：%2")
                            .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
    const std::optional<QString> value =
            ini::value(asUtf8(file.readAll()), QLatin1StringView(section), QLatin1StringView(key));
    const QString folder = value ? value->trimmed() : QString();
    if (folder.isEmpty())
        throw Error(QStringLiteral("%1 没有写明数据文件夹（[%2] 中的 %3=）")
                            .arg(QDir::toNativeSeparators(file.fileName()), QLatin1StringView(section),
                                 QLatin1StringView(key)));
    return QDir::cleanPath(QDir(programDir).absoluteFilePath(QDir::fromNativeSeparators(folder)));
}

} // namespace tk
