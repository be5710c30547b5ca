#include "server/serverlogins.h"

#include "server/serverconnection.h"
#include "server/serverschema.h"

#include <QRandomGenerator>

#include <algorithm>

#include <libpq-fe.h>

namespace tk::server {

QStringList loginNames(const QString &prefix, int count)
{
    const int width = std::max(2, int(QString::number(count).size()));
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << prefix + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

QString randomPassword()
{
    static const char letters[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr int choices = int(sizeof letters) - 1;
    QString out;
    for (int i = 0; i < 20; ++i)
        out += QLatin1Char(letters[QRandomGenerator::system()->bounded(choices)]);
    return out;
}

namespace {

// A SCRAM verifier holds letters, digits and "+/=$:-" only; quoted all the
// same, as a literal of the statement (a role's password takes no bound value).
QString literal(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString verifier(ServerConnection &con, const QString &login, const QString &password)
{
    char *made = PQencryptPasswordConn(con.handle(), password.toUtf8().constData(), login.toUtf8().constData(),
                                       "scram-sha-256");
    if (!made)
        throw Error(QStringLiteral("cannot work out the password's verifier: %1")
                            .arg(QString::fromUtf8(PQerrorMessage(con.handle())).trimmed()));
    const QString out = QString::fromUtf8(made);
    PQfreemem(made);
    return out;
}

} // namespace

QList<NewLogin> makeLogins(ServerConnection &con, const QStringList &names, const QString &role)
{
    if (role != teacherRole && role != studentRole)
        throw Error(QStringLiteral("no role of the bank: %1").arg(role));
    QList<NewLogin> made;
    con.transaction([&] {
        made.clear();
        for (const QString &name : names) {
            if (name.toUtf8().size() > maxNameBytes)
                throw Error(QStringLiteral("login %1: longer than %2 bytes").arg(name).arg(maxNameBytes));
            const ServerRows found = con.exec(
                    QStringLiteral("SELECT r.rolcanlogin, r.rolsuper, pg_catalog.pg_has_role(r.oid, $2, 'MEMBER'),"
                                   " pg_catalog.pg_has_role(r.oid, $3, 'MEMBER')"
                                   " FROM pg_catalog.pg_roles r WHERE r.rolname = $1"),
                    { name, role, teacherRole });
            NewLogin login{ name, randomPassword(), found.rowCount() > 0 };
            const QString password = QStringLiteral(" PASSWORD ") + literal(verifier(con, name, login.password));
            if (login.existed) {
                // A teacher's login is a member of tk_student too (through
                // tk_teacher): a student login must not be a teacher's.
                const bool ours = found.text(0, 0) == u"t" && found.text(0, 1) == u"f"
                        && found.text(0, 2) == u"t" && (role == teacherRole || found.text(0, 3) == u"f");
                if (!ours)
                    throw Error(QStringLiteral("login %1 is there already and is no login of %2 alone:"
                                               " nothing made (choose another prefix)")
                                        .arg(name, role));
                con.exec(QStringLiteral("ALTER ROLE ") + quotedName(name) + password);
            } else {
                con.exec(QStringLiteral("CREATE ROLE ") + quotedName(name) + QStringLiteral(" LOGIN") + password);
                con.exec(QStringLiteral("GRANT ") + quotedName(role) + QStringLiteral(" TO ") + quotedName(name));
            }
            made << login;
        }
    });
    return made;
}

QByteArray serviceFile(const QString &host, const QString &port, const QString &database,
                       const QString &login, const QString &sslMode, const QString &sslRootCert)
{
    QByteArray out = "[tk]\nhost=" + host.toUtf8() + "\nport=" + port.toUtf8() + "\ndbname="
            + database.toUtf8() + "\nuser=" + login.toUtf8() + "\nsslmode=" + sslMode.toUtf8() + '\n';
    if (!sslRootCert.isEmpty())
        out += "sslrootcert=" + sslRootCert.toUtf8() + '\n';
    return out;
}

QByteArray passwordLine(const QString &host, const QString &port, const QString &database,
                        const NewLogin &login)
{
    // ':' and '\' would need a backslash in a password file.
    const auto field = [](const QString &text) {
        QString out = text;
        out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        out.replace(QLatin1Char(':'), QStringLiteral("\\:"));
        return out.toUtf8();
    };
    return field(host) + ':' + field(port) + ':' + field(database) + ':' + field(login.name) + ':'
            + field(login.password) + '\n';
}

} // namespace tk::server
