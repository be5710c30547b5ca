#include "settings/importsetting.h"

#include "settings/configfile.h"
#include "settings/inifile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace tk {

namespace {

constexpr QLatin1StringView section("import");
constexpr QLatin1StringView columnsKey("columns");
constexpr QLatin1StringView namesKey("names");

} // namespace

ImportSetting::ImportSetting(const QString &programDir) : m_path(configfile::path(programDir)) {}

std::optional<RememberedMapping> ImportSetting::read() const
{
    const QByteArray content = configfile::read(m_path);
    const std::optional<QString> columns = ini::value(content, section, columnsKey);
    const std::optional<QString> names = ini::value(content, section, namesKey);
    if (!columns || !names)
        return std::nullopt;
    const std::optional<files::ColumnMapping> mapping = files::ColumnMapping::fromString(*columns);
    if (!mapping)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(names->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    RememberedMapping remembered{ *mapping, {} };
    for (const QJsonValue &v : document.array()) {
        if (!v.isString())
            return std::nullopt;
        remembered.names << v.toString();
    }
    return remembered;
}

void ImportSetting::write(const RememberedMapping &remembered) const
{
    const QJsonArray names = QJsonArray::fromStringList(remembered.names);
    configfile::write(m_path, section,
                      { { columnsKey, remembered.mapping.toString() },
                        { namesKey, QString::fromUtf8(QJsonDocument(names).toJson(QJsonDocument::Compact)) } });
}

QStringList headerNames(const QList<files::SheetRow> &firstRows, int headerRow)
{
    if (headerRow <= 0)
        return {};
    for (const files::SheetRow &row : firstRows) {
        if (row.number != headerRow)
            continue;
        QStringList names;
        for (int c = 0; c < row.columnCount(); ++c)
            names << row.text(c);
        return names;
    }
    return {};
}

StartingMapping startingMapping(const QList<files::SheetRow> &firstRows,
                                const std::optional<RememberedMapping> &remembered)
{
    const files::ColumnMapping detected = files::detectMapping(firstRows);
    if (remembered) {
        const int header = remembered->mapping.headerRow;
        const bool fits = header > 0
                ? !remembered->names.isEmpty() && headerNames(firstRows, header) == remembered->names
                : detected.headerRow == 0;
        if (fits)
            return { remembered->mapping, true };
    }
    return { detected, false };
}

} // namespace tk
