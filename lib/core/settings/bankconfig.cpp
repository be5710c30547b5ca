#include "settings/bankconfig.h"

#include "errors.h"
#include "server/servermodule.h"
#include "settings/inifile.h"
#include "settings/sizesetting.h"
#include "store/questionbank.h"

#include <QDir>
#include <QFile>

namespace tk {

std::optional<QString> bankconfig::serverTarget(const QString &programDir)
{
    QFile file(QDir(programDir).filePath(QStringLiteral("config.ini")));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QString> value =
            ini::value(file.readAll(), QLatin1StringView(section), QLatin1StringView(key));
    if (!value)
        return std::nullopt;
    const QString target = value->trimmed();
    if (target.isEmpty())
        return std::nullopt;
#ifdef TK_WITH_SERVER
    // Where this system's libpq looks for the password file by default; a
    // Windows client has no Unix socket, so no peer authentication either.
#ifdef Q_OS_WIN
    if (servermodule::targetHoldsPassword(target))
        throw Error(QStringLiteral("config.ini 的 [server] 中的连接含有密码。密码不能写在 config.ini 里："
                                   "请改用 PostgreSQL 的密码文件 (%APPDATA%\\postgresql\\pgpass.conf)、"
                                   "服务文件，或证书认证"));
#else
    if (servermodule::targetHoldsPassword(target))
        throw Error(QStringLiteral("config.ini 的 [server] 中的连接含有密码。密码不能写在 config.ini 里："
                                   "请改用 PostgreSQL 的密码文件 (.pgpass)、服务文件，或对等、证书认证"));
#endif
    return target;
#else
    throw Error(QStringLiteral("config.ini 的 [server] 指定了题库服务器，但这个版本的程序不能连接服务器"));
#endif
}

std::unique_ptr<QuestionBank> programBank(const QString &programDir, ServerLogin login)
{
    // serverTarget throws, where this build has no server, when one is named.
    return programBank(programDir, bankconfig::serverTarget(programDir), login);
}

std::unique_ptr<QuestionBank> programBank(const QString &programDir,
                                          const std::optional<QString> &serverTarget,
                                          ServerLogin login)
{
#ifdef TK_WITH_SERVER
    if (serverTarget)
        return std::make_unique<QuestionBank>(programDir, servermodule::makeStore(*serverTarget, login));
#else
    Q_UNUSED(login);
    if (serverTarget)
        throw Error(QStringLiteral("config.ini 的 [server] 指定了题库服务器，但这个版本的程序不能连接服务器"));
#endif
    return std::make_unique<QuestionBank>(programDir);
}

} // namespace tk
