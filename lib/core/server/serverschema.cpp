#include "server/serverschema.h"

#include "columns.h"
#include "server/serverconnection.h"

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
                           " AND c.relname <> $2 AND c.relname <> $3 ORDER BY c.oid"),
            { schema, baseTable, listTable });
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

void setup(ServerConnection &con)
{
    const QString s = quotedName(schema);
    const QString teacher = quotedName(teacherRole);
    const QString student = quotedName(studentRole);
    con.transaction([&] {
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
        const QString fixed = table(baseTable) + QStringLiteral(", ") + table(listTable);
        con.exec(QStringLiteral("REVOKE ALL ON ") + fixed + QStringLiteral(" FROM PUBLIC, ") + teacher
                 + QStringLiteral(", ") + student);
        con.exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ") + fixed
                 + QStringLiteral(" TO ") + teacher);
        con.exec(QStringLiteral("GRANT SELECT ON ") + fixed + QStringLiteral(" TO ") + student);
        con.exec(QStringLiteral("GRANT INSERT ON ") + table(listTable) + QStringLiteral(" TO ") + student);

        // Every subject a teacher makes later (as the teacher role, see
        // createSubjectStatements) is readable by students at once.
        con.exec(QStringLiteral("ALTER DEFAULT PRIVILEGES FOR ROLE ") + teacher + QStringLiteral(" IN SCHEMA ")
                 + s + QStringLiteral(" GRANT SELECT ON TABLES TO ") + student);

        // Subjects already there (made before, or by hand) get the same owner,
        // rights and index as a new one.
        for (const QString &subject : subjects(con)) {
            const QString t = table(subject);
            con.exec(QStringLiteral("ALTER TABLE ") + t + QStringLiteral(" OWNER TO ") + teacher);
            con.exec(QStringLiteral("REVOKE ALL ON ") + t + QStringLiteral(" FROM PUBLIC, ") + student);
            con.exec(QStringLiteral("GRANT SELECT ON ") + t + QStringLiteral(" TO ") + student);
            if (!hasIdIndex(con, subject))
                con.exec(QStringLiteral("CREATE INDEX ON ") + t + QStringLiteral(" (")
                         + quotedName(col::id) + QLatin1Char(')'));
        }
    });
}

} // namespace tk::server
