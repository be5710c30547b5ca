#include "sizesetting.h"

#include "errors.h"
#include "textrules.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace tk {

namespace {

const QString numKey = QStringLiteral("base/num");

} // namespace

SizeSetting::SizeSetting(const QString &programDir)
    : m_path(QDir(programDir).filePath(QStringLiteral("config.ini")))
{
}

bool SizeSetting::exists() const
{
    return QFileInfo(m_path).isFile();
}

QString SizeSetting::read() const
{
    const QSettings ini(m_path, QSettings::IniFormat);
    const QVariant value = ini.value(numKey);
    if (!value.isValid())
        return QString::number(defaultSize);
    // An unquoted comma makes QSettings read a list; show it as it stands.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

void SizeSetting::write(const QString &text) const
{
    const QFileInfo info(m_path);
    if (info.exists() && !info.isFile())
        throw Error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(m_path)));
    QSettings ini(m_path, QSettings::IniFormat);
    ini.setValue(numKey, text);
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(m_path)));
}

qint32 SizeSetting::sizeOf(const QString &stored)
{
    const std::optional<qint32> number = toInt32(stored);
    if (!number || *number < 1)
        return defaultSize;
    return *number;
}

} // namespace tk
