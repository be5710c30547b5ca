#include "settings/sizesetting.h"

#include "settings/configfile.h"
#include "settings/inifile.h"

#include "textrules.h"

#include <QFile>
#include <QFileInfo>

namespace tk {

namespace {

constexpr QLatin1StringView section("base");
constexpr QLatin1StringView key("num");

} // namespace

SizeSetting::SizeSetting(const QString &programDir) : m_path(configfile::path(programDir)) {}

bool SizeSetting::exists() const
{
    return QFileInfo(m_path).isFile();
}

QString SizeSetting::read() const
{
    const QString fallback = QString::number(defaultSize);
    if (!exists())
        return fallback;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return fallback;
    return ini::value(file.readAll(), section, key).value_or(fallback);
}

QString SizeSetting::fileWritten() const
{
    return configfile::fileWritten(m_path);
}

void SizeSetting::write(const QString &text) const
{
    configfile::write(m_path, section, { { key, text } });
}

qint32 SizeSetting::sizeOf(const QString &stored)
{
    const std::optional<qint32> number = toInt32(stored);
    if (!number || *number < 1)
        return defaultSize;
    return *number;
}

} // namespace tk
