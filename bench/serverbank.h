#pragma once

// The bank the class server's benchmarks start from, made the same way for
// each of them.

#include "pglink.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"

#include <QStringList>

namespace pglink {

// The logins the benchmarks use; the test server's peer map lets them in.
inline const QString teacherLogin = QStringLiteral("tk_test_teacher");
inline const QString studentLogin = QStringLiteral("tk_test_student");

// The database made afresh on the server target names, with the bank's
// schema and roles, the subjects (empty), and the teacher's and the
// student's logins (made when missing) in their roles. A failure ends the
// run with the program's name.
inline void freshBank(const char *program, const QString &serverTarget, const QString &database,
                      const QStringList &subjects)
{
    {
        Link postgres(target(serverTarget, QStringLiteral("dbname=postgres")));
        postgres.run(QStringLiteral("DROP DATABASE IF EXISTS ") + tk::quotedName(database)
                     + QStringLiteral(" WITH (FORCE)"));
        postgres.run(QStringLiteral("CREATE DATABASE ") + tk::quotedName(database));
    }
    try {
        tk::ServerConnection con(target(serverTarget, QStringLiteral("dbname=") + database));
        tk::server::setup(con);
        for (const QString &subject : subjects)
            tk::server::createSubject(con, subject);
    } catch (const tk::Error &e) {
        die(program, QStringLiteral("setting up the bank: ") + e.message());
    }
    Link admin(target(serverTarget, QStringLiteral("dbname=") + database));
    for (const auto &[login, role] : { std::pair{ teacherLogin, tk::server::teacherRole },
                                       std::pair{ studentLogin, tk::server::studentRole } }) {
        if (admin.value(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = $1"),
                        { login.toUtf8() })
            == QLatin1String("0"))
            admin.run(QStringLiteral("CREATE ROLE ") + tk::quotedName(login) + QStringLiteral(" LOGIN"));
        admin.run(QStringLiteral("GRANT ") + tk::quotedName(role) + QStringLiteral(" TO ")
                  + tk::quotedName(login));
    }
    // Again with the logins there, as an administrator does after making
    // them: the student login gets its connection limit and timeouts.
    try {
        tk::ServerConnection con(target(serverTarget, QStringLiteral("dbname=") + database));
        tk::server::setup(con);
    } catch (const tk::Error &e) {
        die(program, QStringLiteral("setting up the bank: ") + e.message());
    }
}

} // namespace pglink
