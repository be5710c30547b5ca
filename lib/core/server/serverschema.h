#pragma once

#include <QString>
#include <QStringList>

namespace tk {

class ServerConnection;

// The question bank on the class server: its schema, its two group roles and
// the statements that make a subject. Every name in a statement's text passes
// through tk::quotedName; every value is bound.
namespace server {

// The schema that holds the bank's tables: "base" (the template), "list"
// (the results) and one table per subject.
inline const QString schema = QStringLiteral("tk");
// The group roles (NOLOGIN); each login user is made a member of one.
// Teachers create subjects and change questions and results; students read
// subjects, questions and results and store results, nothing else.
inline const QString teacherRole = QStringLiteral("tk_teacher");
inline const QString studentRole = QStringLiteral("tk_student");

// The column of "list" that numbers the results in the order they were
// stored (an identity column: the server fills it, nobody writes it). The
// leaderboard's last tie-break and the results window read it; it is none of
// the columns the programs show, import or export.
inline const QString resultOrderColumn = QStringLiteral("存入次序");
// Two more columns of "list" the server fills itself at every insert, which
// no login can set: the login that stored the result (the session's user,
// whatever role it took) and when. The results window shows the login;
// results stored before the server recorded them have neither.
inline const QString storedByColumn = QStringLiteral("存入者");
inline const QString storedAtColumn = QStringLiteral("存入时间");
// The server's own columns of "list", in their order behind the five of the
// embedded bank: none of them is a result column the programs show, import
// or export, and only the server writes them.
inline const QStringList serverResultColumns{ resultOrderColumn, storedByColumn, storedAtColumn };

// The longest student name a student's login may store, in characters.
constexpr int maxStudentName = 64;

// What the setup sets for the sessions on the bank's database. No statement
// of a teacher's waits longer than lockTimeout for a lock another session
// holds, nor runs longer than statementTimeout; a student's session left
// inside a transaction is ended by the server after idleTimeout.
inline const QString lockTimeout = QStringLiteral("5s");
inline const QString statementTimeout = QStringLiteral("60s");
inline const QString idleTimeout = QStringLiteral("30s");
// The connections the student logins together leave free for teachers (and
// the server keeps superuser_reserved_connections beyond these).
constexpr int teacherSlots = 10;

// The longest table name the server keeps whole, in UTF-8 bytes; a longer
// one it would cut short.
constexpr int maxNameBytes = 63;

// A table of the bank, schema-qualified and quoted: "tk"."name".
QString table(const QString &name);

// The statements that make a new, empty subject with the template's columns,
// run in this order inside one transaction: the teacher role takes over for
// the rest of the transaction (so that the table is the role's, whichever
// teacher made it, and the role's default privileges let students read it),
// the table, and its index on 标识. Throws tk::Error for a name the server
// cannot hold whole.
QStringList createSubjectStatements(const QString &subject);
// Runs them in a transaction of their own.
void createSubject(ServerConnection &con, const QString &subject);

// Has the subject an index on 标识 alone (read from the catalogue)?
bool hasIdIndex(ServerConnection &con, const QString &subject);

// Makes, or brings up to date, the bank on the database the connection is
// on: the schema, the two roles and their rights, "base" and "list", and the
// index and rights of every subject already there. Safe to run again. Needs
// a superuser (it creates roles and sets rights on the database).
//
// Beyond the tables' rights it also:
// - lets students insert into "list" only its five result columns; the
//   server records the login and the time of each result itself, and refuses
//   a student's result that is no result the practice client stores (see
//   checkResultFunction);
// - keeps the advisory locks (with which teachers' saves wait for each
//   other) and large objects from every login but the teachers' (the
//   latter from everybody: no program uses them);
// - sets lockTimeout and statementTimeout for every session on the
//   database, and for each student login idleTimeout and a connection limit
//   that leaves teacherSlots free (each login's share of what the server
//   allows, at least one).
// Returns what it made and set, a line each, as mkbank --setup tells it.
QStringList setup(ServerConnection &con);

// The trigger function that fills the server's columns of "list" and checks
// a student's result (in schema "tk").
inline const QString checkResultFunction = QStringLiteral("check_result");

} // namespace server
} // namespace tk
