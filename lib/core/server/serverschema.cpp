#include "server/serverschema.h"

#include "columns.h"
#include "server/serverbook.h"
#include "server/serverconnection.h"
#include "server/serverlog.h"

#include <algorithm>

namespace tk::server {

namespace {

const QString baseTable = QStringLiteral("base");
const QString listTable = QStringLiteral("list");

// The columns of a subject (and of the template "base"): the identifier a
// whole number, as the embedded bank's integer affinity keeps it, every other
// column text.
QString questionColumns()
{
    QString out = quotedName(col::id) + QStringLiteral(" bigint");
    for (const QString &c : { col::text, col::answer, col::a, col::b, col::c, col::d })
        out += QStringLiteral(", ") + quotedName(c) + QStringLiteral(" text");
    return out;
}

QString resultColumns()
{
    return quotedName(col::name) + QStringLiteral(" text, ") + quotedName(col::size)
            + QStringLiteral(" bigint, ") + quotedName(col::right) + QStringLiteral(" bigint, ")
            + quotedName(col::wrong) + QStringLiteral(" bigint, ") + quotedName(col::time)
            + QStringLiteral(" text");
}

bool roleExists(ServerConnection &con, const QString &role)
{
    return con.exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = $1"), { role })
                   .rowCount()
            > 0;
}

// The tables of the bank's schema other than "base" and "list", in creation order.
QStringList subjects(ServerConnection &con)
{
    const ServerRows rows = con.exec(
            QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c"
                           " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                           " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p')"
                           " AND c.relname <> $2 AND c.relname <> $3 AND c.relname <> $4 AND c.relname <> $5"
                           " ORDER BY c.oid"),
            { schema, baseTable, listTable, bookTable, logTable });
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.text(i, 0);
    return out;
}

} // namespace

QString table(const QString &name)
{
    return quotedName(schema) + QLatin1Char('.') + quotedName(name);
}

QStringList createSubjectStatements(const QString &subject)
{
    if (subject.toUtf8().size() > maxNameBytes)
        throw Error(QStringLiteral("科目名称太长:服务器上的科目名称最多 %1 个字节 (UTF-8)")
                            .arg(maxNameBytes));
    if (subject == logTable)
        throw Error(QStringLiteral("科目名称“%1”在服务器上是答题记录的表, 请换一个名称").arg(logTable));
    return {
        QStringLiteral("SET LOCAL ROLE ") + quotedName(teacherRole),
        QStringLiteral("CREATE TABLE ") + table(subject) + QStringLiteral(" (") + questionColumns()
                + QLatin1Char(')'),
        QStringLiteral("CREATE INDEX ON ") + table(subject) + QStringLiteral(" (")
                + quotedName(col::id) + QLatin1Char(')'),
    };
}

void createSubject(ServerConnection &con, const QString &subject)
{
    const QStringList statements = createSubjectStatements(subject);
    con.transaction([&] {
        for (const QString &s : statements)
            con.exec(s);
    });
}

bool hasIdIndex(ServerConnection &con, const QString &subject)
{
    const ServerRows rows = con.exec(
            QStringLiteral("SELECT 1 FROM pg_catalog.pg_index i"
                           " JOIN pg_catalog.pg_class t ON t.oid = i.indrelid"
                           " JOIN pg_catalog.pg_namespace n ON n.oid = t.relnamespace"
                           " JOIN pg_catalog.pg_attribute a ON a.attrelid = t.oid"
                           " AND a.attnum = i.indkey[0]"
                           " WHERE n.nspname = $1 AND t.relname = $2 AND a.attname = $3"
                           " AND i.indnatts = 1 AND i.indisvalid AND i.indpred IS NULL"
                           " AND i.indexprs IS NULL"),
            { schema, subject, col::id });
    return rows.rowCount() > 0;
}

namespace {

// The five result columns, quoted, for a column list of a grant.
QString resultColumnList()
{
    return quotedName(col::name) + QStringLiteral(", ") + quotedName(col::size) + QStringLiteral(", ")
            + quotedName(col::right) + QStringLiteral(", ") + quotedName(col::wrong)
            + QStringLiteral(", ") + quotedName(col::time);
}

// The trigger function of "list": the server's columns filled at every
// insert, whatever the statement said; a result stored by a login that is no
// teacher checked to be one the practice client stores (a name as typed at
// its login, counts, the clock's text, which is empty before its first tick).
QString checkResultBody()
{
    const QString name = QStringLiteral("NEW.") + quotedName(col::name);
    const QString size = QStringLiteral("NEW.") + quotedName(col::size);
    const QString right = QStringLiteral("NEW.") + quotedName(col::right);
    const QString wrong = QStringLiteral("NEW.") + quotedName(col::wrong);
    const QString time = QStringLiteral("NEW.") + quotedName(col::time);
    const auto refuse = [](const QString &message) {
        return QStringLiteral("        RAISE EXCEPTION USING ERRCODE = 'check_violation', MESSAGE = '")
                + message + QStringLiteral("';\n");
    };
    return QStringLiteral("BEGIN\n    NEW.") + quotedName(storedByColumn)
            + QStringLiteral(" := session_user;\n    NEW.") + quotedName(storedAtColumn)
            + QStringLiteral(" := statement_timestamp();\n"
                             "    IF pg_has_role(session_user, '")
            + teacherRole
            + QStringLiteral("', 'MEMBER') THEN\n        RETURN NEW;\n    END IF;\n    IF ") + name
            + QStringLiteral(" IS NULL OR char_length(") + name + QStringLiteral(") NOT BETWEEN 1 AND ")
            + QString::number(maxStudentName) + QStringLiteral(" OR ") + name
            + QStringLiteral(" ~ '[\\x01-\\x1f\\x7f]|^ | $' THEN\n")
            + refuse(QStringLiteral("成绩没有存入: 姓名须有 1 到 %1 个字符, 前后没有空白, 不含控制字符")
                             .arg(maxStudentName))
            + QStringLiteral("    END IF;\n    IF ") + size + QStringLiteral(" IS NULL OR ") + right
            + QStringLiteral(" IS NULL OR ") + wrong + QStringLiteral(" IS NULL OR ") + size
            + QStringLiteral(" < 1 OR ") + right + QStringLiteral(" < 0 OR ") + wrong
            + QStringLiteral(" < 0 THEN\n")
            + refuse(QStringLiteral("成绩没有存入: 完成数量须为正整数, 对题和错题须为不小于 0 的整数"))
            + QStringLiteral("    END IF;\n    IF ") + time + QStringLiteral(" IS NULL OR ") + time
            + QStringLiteral(" !~ '^(([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9])?$' THEN\n")
            + refuse(QStringLiteral("成绩没有存入: 完成时间须为 hh:mm:ss 的形式"))
            + QStringLiteral("    END IF;\n    RETURN NEW;\nEND");
}

// The functions of the server's catalogue named by the pattern (a LIKE of
// their names), each as GRANT and REVOKE name it: name(argument types).
QStringList catalogueFunctions(ServerConnection &con, const QString &like)
{
    const ServerRows rows = con.exec(
            QStringLiteral("SELECT p.oid::pg_catalog.regprocedure::text FROM pg_catalog.pg_proc p"
                           " WHERE p.pronamespace = 'pg_catalog'::pg_catalog.regnamespace"
                           " AND p.proname LIKE $1 ORDER BY 1"),
            { like });
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << QStringLiteral("pg_catalog.") + rows.text(i, 0);
    return out;
}

} // namespace

QStringList setup(ServerConnection &con)
{
    const QString s = quotedName(schema);
    const QString teacher = quotedName(teacherRole);
    const QString student = quotedName(studentRole);
    QStringList report;
    con.transaction([&] {
        report.clear();
        for (const QString &role : { teacherRole, studentRole }) {
            if (!roleExists(con, role))
                con.exec(QStringLiteral("CREATE ROLE ") + quotedName(role) + QStringLiteral(" NOLOGIN"));
            else
                con.exec(QStringLiteral("ALTER ROLE ") + quotedName(role) + QStringLiteral(" NOLOGIN"));
        }
        // A teacher may take the student role (the practice client always
        // does): it gives a teacher nothing a teacher lacks.
        con.exec(QStringLiteral("GRANT ") + student + QStringLiteral(" TO ") + teacher);
        const QString database = con.exec(QStringLiteral("SELECT current_database()")).text(0, 0);
        const QString db = quotedName(database);

        // Nobody but the roles' members (and the owner) may make anything in
        // this database: no schema, no temporary table, nothing in "public".
        con.exec(QStringLiteral("REVOKE CREATE, TEMPORARY ON DATABASE ") + db + QStringLiteral(" FROM PUBLIC"));
        con.exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        con.exec(QStringLiteral("GRANT CONNECT ON DATABASE ") + db + QStringLiteral(" TO ") + teacher
                 + QStringLiteral(", ") + student);

        con.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + s);
        con.exec(QStringLiteral("REVOKE ALL ON SCHEMA ") + s + QStringLiteral(" FROM PUBLIC"));
        con.exec(QStringLiteral("GRANT USAGE, CREATE ON SCHEMA ") + s + QStringLiteral(" TO ") + teacher);
        con.exec(QStringLiteral("REVOKE CREATE ON SCHEMA ") + s + QStringLiteral(" FROM ") + student);
        con.exec(QStringLiteral("GRANT USAGE ON SCHEMA ") + s + QStringLiteral(" TO ") + student);

        con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table(baseTable) + QStringLiteral(" (")
                 + questionColumns() + QLatin1Char(')'));
        con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table(listTable) + QStringLiteral(" (")
                 + resultColumns() + QLatin1Char(')'));
        // A row's place on disk is no record of when it came: an UPDATE,
        // VACUUM FULL or CLUSTER moves it. Results already there are numbered
        // in the order they are found, which is their stored order as long as
        // none was moved.
        con.exec(QStringLiteral("ALTER TABLE ") + table(listTable) + QStringLiteral(" ADD COLUMN IF NOT EXISTS ")
                 + quotedName(resultOrderColumn) + QStringLiteral(" bigint GENERATED ALWAYS AS IDENTITY"));
        // Who stored each result and when, as the server knows it; results
        // already there keep neither (NULL).
        con.exec(QStringLiteral("ALTER TABLE ") + table(listTable) + QStringLiteral(" ADD COLUMN IF NOT EXISTS ")
                 + quotedName(storedByColumn) + QStringLiteral(" text"));
        con.exec(QStringLiteral("ALTER TABLE ") + table(listTable) + QStringLiteral(" ADD COLUMN IF NOT EXISTS ")
                 + quotedName(storedAtColumn) + QStringLiteral(" timestamptz"));
        const QString function = table(checkResultFunction) + QStringLiteral("()");
        con.exec(QStringLiteral("CREATE OR REPLACE FUNCTION ") + function
                 + QStringLiteral(" RETURNS trigger LANGUAGE plpgsql SET search_path = pg_catalog AS $tk$")
                 + checkResultBody() + QStringLiteral("$tk$"));
        con.exec(QStringLiteral("REVOKE ALL ON FUNCTION ") + function + QStringLiteral(" FROM PUBLIC"));
        con.exec(QStringLiteral("DROP TRIGGER IF EXISTS ") + quotedName(checkResultFunction)
                 + QStringLiteral(" ON ") + table(listTable));
        con.exec(QStringLiteral("CREATE TRIGGER ") + quotedName(checkResultFunction)
                 + QStringLiteral(" BEFORE INSERT ON ") + table(listTable)
                 + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION ") + function);

        const QString fixed = table(baseTable) + QStringLiteral(", ") + table(listTable);
        con.exec(QStringLiteral("REVOKE ALL ON ") + fixed + QStringLiteral(" FROM PUBLIC, ") + teacher
                 + QStringLiteral(", ") + student);
        con.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ") + table(baseTable)
                 + QStringLiteral(" TO ") + teacher);
        con.exec(QStringLiteral("GRANT SELECT ON ") + fixed + QStringLiteral(" TO ") + student);
        // The server's columns of "list" are written by nobody but the
        // server: a teacher changes and deletes results, a student only
        // adds them, each through the five result columns alone (so that no
        // OVERRIDING SYSTEM VALUE sets the stored order either).
        const QString results = QStringLiteral(" (") + resultColumnList() + QStringLiteral(") ON ")
                + table(listTable) + QStringLiteral(" TO ");
        con.exec(QStringLiteral("GRANT SELECT, DELETE ON ") + table(listTable) + QStringLiteral(" TO ") + teacher);
        con.exec(QStringLiteral("GRANT INSERT") + results + teacher);
        con.exec(QStringLiteral("GRANT UPDATE") + results + teacher);
        con.exec(QStringLiteral("GRANT INSERT") + results + student);
        report << QStringLiteral("schema %1 with the tables base and list; the roles %2 and %3")
                          .arg(schema, teacherRole, studentRole)
               << QStringLiteral("results: students add them through the five result columns only; the"
                                 " server records the login (%1) and the time (%2) of each, and refuses"
                                 " a student's result with a name of more than %3 characters, a count"
                                 " below 0 or NULL, or a time not written hh:mm:ss")
                          .arg(storedByColumn, storedAtColumn)
                          .arg(maxStudentName);

        // The mistake book and the answer log: before the subjects below, so
        // that a subject in the place of either is said rather than given a
        // subject's rights.
        report << setupBook(con);
        report << setupLog(con);

        // Every subject a teacher makes later (as the teacher role, see
        // createSubjectStatements) is readable by students at once.
        con.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE ") + teacher + QStringLiteral(" IN SCHEMA ")
                 + s + QStringLiteral(" GRANT SELECT ON TABLES TO ") + student);

        // Subjects already there (made before, or by hand) get the same owner,
        // rights and index as a new one.
        const QStringList made = subjects(con);
        for (const QString &subject : made) {
            const QString t = table(subject);
            con.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" OWNER TO ") + teacher);
            con.exec(QStringLiteral("REVOKE ALL ON ") + t + QStringLiteral(" FROM PUBLIC, ") + student);
            con.exec(QStringLiteral("GRANT SELECT ON ") + t + QStringLiteral(" TO ") + student);
            if (!hasIdIndex(con, subject))
                con.exec(QStringLiteral("CREATE INDEX ON ") + t + QStringLiteral(" (")
                         + quotedName(col::id) + QLatin1Char(')'));
        }
        report << QStringLiteral("subjects: %1, each owned by %2 with an index on %3")
                          .arg(made.size())
                          .arg(teacherRole, col::id);

        // The locks a teacher's save takes (advisory locks) are the
        // teachers' alone: a student holding one would make a save wait.
        // No program uses large objects; nobody makes any in this database.
        const QStringList advisory = catalogueFunctions(con, QStringLiteral("pg\\_advisory\\_%"))
                + catalogueFunctions(con, QStringLiteral("pg\\_try\\_advisory\\_%"));
        for (const QString &f : advisory) {
            con.exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION ") + f + QStringLiteral(" FROM PUBLIC"));
            con.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION ") + f + QStringLiteral(" TO ") + teacher);
        }
        const QStringList largeObjects = catalogueFunctions(con, QStringLiteral("lo\\_creat%"))
                + catalogueFunctions(con, QStringLiteral("lo\\_from\\_bytea"))
                + catalogueFunctions(con, QStringLiteral("lo\\_import"));
        for (const QString &f : largeObjects)
            con.exec(QStringLiteral("REVOKE EXECUTE ON FUNCTION ") + f + QStringLiteral(" FROM PUBLIC"));
        report << QStringLiteral("locks: the advisory locks for %1 only; no large objects for anybody")
                          .arg(teacherRole);

        // No statement on the bank waits for a lock, or runs, without end.
        con.exec(QStringLiteral("ALTER DATABASE ") + db + QStringLiteral(" SET lock_timeout = '")
                 + lockTimeout + QLatin1Char('\''));
        con.exec(QStringLiteral("ALTER DATABASE ") + db + QStringLiteral(" SET statement_timeout = '")
                 + statementTimeout + QLatin1Char('\''));
        report << QStringLiteral("timeouts in database %1: lock_timeout %2, statement_timeout %3")
                          .arg(database, lockTimeout, statementTimeout);

        // The student logins: each a share of the connections that leaves
        // teacherSlots free, and their idle transactions ended. A group
        // role's settings are not its members', so each login gets its own;
        // a login made later gets them at the next setup.
        const ServerRows logins = con.exec(QStringLiteral(
                "SELECT r.rolname FROM pg_catalog.pg_roles r WHERE r.rolcanlogin AND NOT r.rolsuper"
                " AND pg_catalog.pg_has_role(r.oid, $1, 'MEMBER')"
                " AND NOT pg_catalog.pg_has_role(r.oid, $2, 'MEMBER') ORDER BY r.rolname"),
                { studentRole, teacherRole });
        const ServerRows limits = con.exec(QStringLiteral(
                "SELECT current_setting('max_connections')::int,"
                " current_setting('superuser_reserved_connections')::int"));
        const int maxConnections = limits.text(0, 0).toInt();
        const int budget = maxConnections - limits.text(0, 1).toInt() - teacherSlots;
        const int n = logins.rowCount();
        const int each = n > 0 ? std::max(1, budget / n) : 0;
        for (int i = 0; i < n; ++i) {
            const QString login = quotedName(logins.text(i, 0));
            con.exec(QStringLiteral("ALTER ROLE ") + login + QStringLiteral(" CONNECTION LIMIT ")
                     + QString::number(each));
            con.exec(QStringLiteral("ALTER ROLE ") + login + QStringLiteral(" IN DATABASE ") + db
                     + QStringLiteral(" SET idle_in_transaction_session_timeout = '") + idleTimeout
                     + QLatin1Char('\''));
        }
        if (n == 0)
            report << QStringLiteral("student logins: none yet (run the setup again after making them)");
        else
            report << QStringLiteral("student logins: %1, each at most %2 connections, idle transactions"
                                     " ended after %3; %4 of the server's %5 connections left for"
                                     " teachers%6")
                              .arg(n)
                              .arg(each)
                              .arg(idleTimeout)
                              .arg(std::max(0, budget + teacherSlots - each * n))
                              .arg(maxConnections)
                              .arg(each * n > budget ? QStringLiteral(
                                           " (too few: raise max_connections or use a pooler)")
                                                     : QString());
    });
    return report;
}

} // namespace tk::server
