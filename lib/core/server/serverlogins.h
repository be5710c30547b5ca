#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tk {

class ServerConnection;

namespace server {

// Login users for a lab, made in one go: names of a prefix and a number
// (lab01, lab02 ...), each a member of one of the bank's group roles, each
// with a random password that only its service and password files hold.
struct NewLogin
{
    QString name;
    QString password;
    bool existed = false; // it was there already: only its password is new
};

// The names: prefix and 1 to count, the numbers as wide as the largest
// (at least two digits).
QStringList loginNames(const QString &prefix, int count);

// A password of 20 letters and digits from the system's random source,
// without those that read alike (0 O 1 l I); nothing in it needs quoting in
// a password file.
QString randomPassword();

// Makes the logins on the server the connection is on, in one transaction,
// each a member of role: a new one with LOGIN and its password; one there
// already, when it is a login of that role and no other (not a superuser, no
// member of the other group role), gets a new password. Any other login of
// one of the names refuses the whole, naming it, with nothing made. The
// password reaches the server only as its SCRAM-SHA-256 verifier, worked
// out here (nothing a server log could show). Needs a superuser or a role
// with CREATEROLE.
QList<NewLogin> makeLogins(ServerConnection &con, const QStringList &names, const QString &role);

// The service file of one login, as a lab machine reads it: the service
// "tk" naming the server, the database and the login, and the TLS it asks
// for (sslmode; sslrootcert when not libpq's default place).
QByteArray serviceFile(const QString &host, const QString &port, const QString &database,
                       const QString &login, const QString &sslMode, const QString &sslRootCert);
// The password file's line for it.
QByteArray passwordLine(const QString &host, const QString &port, const QString &database,
                        const NewLogin &login);

} // namespace server
} // namespace tk
