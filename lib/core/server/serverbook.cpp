/*
 * Keeps each student's mistake book in a table on the class server and reaches it through
 * server-side functions. setupBook makes the table and the functions, and must have run before the
 * rest can work. ServerBook then reads by selecting from those functions, and makes its changes
 * through an editor that turns each edit into one function call inside a shared transaction. Rules
 * such as the name checks and the run that takes a question out therefore live in the SQL text,
 * not in the client. moveBookToServer stands apart: it reads a local book file and inserts its
 * rows straight into the table.
 */
#include "server/serverbook.h"

#include "columns.h"
#include "errors.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"
#include "sqlite/connection.h"
#include "store/questionkey.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace tk {

namespace server {

namespace {

// Functions are named by the same rule as tables. The functions run with a search_path of
// pg_catalog and pg_temp, so a name from the bank's schema has to be written out in full in the
// SQL.
QString function(const QString &name)
{
    return table(name);
}

// The checks every change of a student's book passes first: the names the
// practice client has at its login and a question the subject holds.
QString checkBody()
{
    // Without args the message becomes a plain SQL literal; with args it becomes the pattern of
    // PostgreSQL's format(), which fills each %s when the function runs. The message is put
    // between single quotes unescaped, so it must hold none.
    const auto refuse = [](const QString &message, const QString &args = {}) {
        return QStringLiteral("        RAISE EXCEPTION USING ERRCODE = 'check_violation', MESSAGE = ")
                + (args.isEmpty() ? QLatin1Char('\'') + message + QLatin1Char('\'')
                                  : QStringLiteral("format('") + message + QStringLiteral("', ") + args
                                          + QLatin1Char(')'))
                + QStringLiteral(";\n");
    };
    // The text relies on its surroundings: parameters p_subject, p_student and p_id, and a
    // declared boolean named found. The order matters too. The subject must be known to be a table
    // before the EXECUTE names it, and the id must match the pattern before it is cast. At most 18
    // digits always fit a bigint, whose largest value has 19, so the cast cannot overflow. The
    // subject enters the query as an identifier quoted by %I, the id as a parameter.
    return QStringLiteral("    IF p_student IS NULL OR char_length(p_student) NOT BETWEEN 1 AND ")
            + QString::number(maxStudentName)
            + QStringLiteral(" OR p_student ~ '[\\x01-\\x1f\\x7f]|^ | $' THEN\n")
            + refuse(QStringLiteral("错题本没有更新: 姓名须有 1 到 %1 个字符, 前后没有空白, 不含控制字符")
                             .arg(maxStudentName))
            + QStringLiteral("    END IF;\n"
                             "    IF p_subject IS NULL OR p_subject IN ('base', 'list', '")
            + bookTable
            + QStringLiteral("') OR NOT EXISTS (SELECT 1 FROM pg_class c"
                             " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = '")
            + schema
            + QStringLiteral("' AND c.relname = p_subject AND c.relkind IN ('r', 'p')) THEN\n")
            + refuse(QStringLiteral("错题本没有更新: 题库中没有科目 %s"), QStringLiteral("p_subject"))
            + QStringLiteral("    END IF;\n"
                             "    IF p_id IS NULL OR p_id !~ '^-?[0-9]{1,18}$' THEN\n")
            + refuse(QStringLiteral("错题本没有更新: 科目 %s 中没有标识为 %s 的题"),
                     QStringLiteral("p_subject, p_id"))
            + QStringLiteral("    END IF;\n"
                             "    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I.%I WHERE %I = $1::bigint)', '")
            + schema + QStringLiteral("', p_subject, '") + col::id
            + QStringLiteral("') INTO found USING p_id;\n    IF NOT found THEN\n")
            + refuse(QStringLiteral("错题本没有更新: 科目 %s 中没有标识为 %s 的题"),
                     QStringLiteral("p_subject, p_id"))
            + QStringLiteral("    END IF;\n");
}

// CREATE OR REPLACE of one of the book's functions: the teacher role's,
// with its rights, run by students and teachers alone.
QStringList functionStatements(const QString &name, const QString &arguments, const QString &returns,
                               const QString &language, const QString &body)
{
    // The parameter names are part of the CREATE statement, because the function bodies refer to
    // them.
    const QString f = function(name) + QLatin1Char('(') + arguments + QLatin1Char(')');
    QString types = arguments;
    // ALTER, REVOKE and GRANT get the argument types alone: "p_subject text, p_id text" becomes
    // "text, text". The blank after each name keeps "p_a " from matching the start of "p_answer ".
    // A parameter with a new name must be added to one of these two lists, or its name stays in
    // the signature.
    types.replace(QStringLiteral("p_subject "), QString())
            .replace(QStringLiteral("p_student "), QString())
            .replace(QStringLiteral("p_id "), QString());
    for (const QString &p : { QStringLiteral("p_question "), QStringLiteral("p_answer "),
                              QStringLiteral("p_a "), QStringLiteral("p_b "), QStringLiteral("p_c "),
                              QStringLiteral("p_d ") })
        types.replace(p, QString());
    const QString signature = function(name) + QLatin1Char('(') + types + QLatin1Char(')');
    // The statements must run in this order, since the last three need the function to exist.
    // SECURITY DEFINER makes the body run with the owner's rights, which is how a student's call
    // reaches a table the student role may not touch. PostgreSQL lets PUBLIC execute a new
    // function by default, hence the REVOKE before the GRANT.
    return {
        QStringLiteral("CREATE OR REPLACE FUNCTION ") + f + QStringLiteral(" RETURNS ") + returns
                + QStringLiteral(" LANGUAGE ") + language
                + QStringLiteral(" SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $tk$")
                + body + QStringLiteral("$tk$"),
        QStringLiteral("ALTER FUNCTION ") + signature + QStringLiteral(" OWNER TO ")
                + quotedName(teacherRole),
        QStringLiteral("REVOKE ALL ON FUNCTION ") + signature + QStringLiteral(" FROM PUBLIC"),
        QStringLiteral("GRANT EXECUTE ON FUNCTION ") + signature + QStringLiteral(" TO ")
                + quotedName(studentRole),
    };
}

// The order is shared with the VALUES list of the missed function and with the SELECT in
// moveBookToServer, whose ten values are bound by position. Change all three together.
const QString bookColumns = QStringLiteral("subject, student, id, question, answer, a, b, c, d, run");

} // namespace

// The setup can be repeated: an existing table keeps its rows and the functions are replaced.
// CREATE OR REPLACE cannot change a function's result columns, though, so altering a RETURNS list
// needs the old function dropped first. The table comes before the functions because PostgreSQL by
// default checks the body of an sql function when it is created.
QStringList setupBook(ServerConnection &con)
{
    const QString book = table(bookTable);
    con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + book
             + QStringLiteral(" (subject text NOT NULL, student text NOT NULL, id text NOT NULL,"
                              " question text NOT NULL, answer text NOT NULL, a text NOT NULL,"
                              " b text NOT NULL, c text NOT NULL, d text NOT NULL,"
                              " run integer NOT NULL DEFAULT 0 CHECK (run >= 0),"
                              " PRIMARY KEY (subject, student, id))"));
    // A subject of that name made before the book was on the server is in
    // its way: said, nothing changed.
    if (con.exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_attribute WHERE attrelid = $1::regclass"
                                " AND attname = 'run' AND NOT attisdropped"),
                 { book })
                .rowCount()
        == 0)
        throw Error(QStringLiteral("the table %1 of schema %2 is no mistake book (a subject of that"
                                   " name?): rename it, then run the setup again")
                            .arg(bookTable, schema));
    // The table gets the same owner as the functions, so they can read and write it, while
    // students lose direct access to it.
    con.exec(QStringLiteral("ALTER TABLE ") + book + QStringLiteral(" OWNER TO ") + quotedName(teacherRole));
    con.exec(QStringLiteral("REVOKE ALL ON ") + book + QStringLiteral(" FROM PUBLIC, ")
             + quotedName(studentRole));

    QStringList statements;
    // Collation "C" orders ids by their bytes whatever the database's locale, so "10" comes before
    // "9". The client's SELECT adds no order of its own.
    statements << functionStatements(
            bookEntriesFunction, QStringLiteral("p_subject text, p_student text"),
            QStringLiteral("TABLE (id text, question text, answer text, a text, b text, c text,"
                           " d text, run integer)"),
            QStringLiteral("sql STABLE"),
            QStringLiteral("SELECT m.id, m.question, m.answer, m.a, m.b, m.c, m.d, m.run FROM ") + book
                    + QStringLiteral(" m WHERE m.subject = p_subject AND m.student = p_student"
                                     " ORDER BY m.id COLLATE \"C\""));
    // The three conditions cover the whole primary key, so the result is one row or none.
    statements << functionStatements(
            bookEntryFunction, QStringLiteral("p_subject text, p_student text, p_id text"),
            QStringLiteral("TABLE (id text, question text, answer text, a text, b text, c text,"
                           " d text, run integer)"),
            QStringLiteral("sql STABLE"),
            QStringLiteral("SELECT m.id, m.question, m.answer, m.a, m.b, m.c, m.d, m.run FROM ") + book
                    + QStringLiteral(" m WHERE m.subject = p_subject AND m.student = p_student"
                                     " AND m.id = p_id"));
    // A question missed again keeps its single row: the texts are refreshed and the run falls back
    // to 0. The variable found has to be declared, as EXECUTE does not set PL/pgSQL's built-in
    // FOUND and the check would otherwise read that one.
    statements << functionStatements(
            bookMissedFunction,
            QStringLiteral("p_subject text, p_student text, p_id text, p_question text, p_answer text,"
                           " p_a text, p_b text, p_c text, p_d text"),
            QStringLiteral("void"), QStringLiteral("plpgsql"),
            QStringLiteral("DECLARE found boolean;\nBEGIN\n") + checkBody()
                    + QStringLiteral("    INSERT INTO ") + book + QStringLiteral(" AS m (") + bookColumns
                    + QStringLiteral(") VALUES (p_subject, p_student, p_id, p_question, p_answer,"
                                     " p_a, p_b, p_c, p_d, 0)"
                                     " ON CONFLICT (subject, student, id) DO UPDATE SET"
                                     " question = EXCLUDED.question, answer = EXCLUDED.answer,"
                                     " a = EXCLUDED.a, b = EXCLUDED.b, c = EXCLUDED.c, d = EXCLUDED.d,"
                                     " run = 0;\nEND"));
    // If no row matches, now stays NULL, the comparison is not true and nothing happens. Were
    // bookRunToLeave 3, a row at run 1 would go to 2 and stay, and the next count would reach 3
    // and delete it. The updated row stays locked until the transaction ends, so two counts at
    // once add up rather than overwrite each other.
    statements << functionStatements(
            bookCountedFunction, QStringLiteral("p_subject text, p_student text, p_id text"),
            QStringLiteral("void"), QStringLiteral("plpgsql"),
            QStringLiteral("DECLARE now integer;\nBEGIN\n    UPDATE ") + book
                    + QStringLiteral(" m SET run = m.run + 1 WHERE m.subject = p_subject"
                                     " AND m.student = p_student AND m.id = p_id RETURNING m.run INTO now;\n"
                                     "    IF now >= ")
                    + QString::number(bookRunToLeave) + QStringLiteral(" THEN\n        DELETE FROM ")
                    + book
                    + QStringLiteral(" m WHERE m.subject = p_subject AND m.student = p_student"
                                     " AND m.id = p_id;\n    END IF;\nEND"));
    // Removing a question that is not in the book deletes no row and is no error.
    statements << functionStatements(
            bookRemovedFunction, QStringLiteral("p_subject text, p_student text, p_id text"),
            QStringLiteral("void"), QStringLiteral("sql"),
            QStringLiteral("DELETE FROM ") + book
                    + QStringLiteral(" m WHERE m.subject = p_subject AND m.student = p_student"
                                     " AND m.id = p_id"));
    for (const QString &s : std::as_const(statements))
        con.exec(s);
    // The first arg call fills %1 to %6 in one pass; the second then finds %7 as the lowest marker
    // left.
    return { QStringLiteral("mistake book: table %1, the teachers'; students read and change it only"
                            " through the functions %2, %3, %4, %5 and %6 (a subject of the bank, a name"
                            " of 1 to %7 characters, a question the subject holds)")
                     .arg(bookTable, bookEntriesFunction, bookEntryFunction, bookMissedFunction,
                          bookCountedFunction, bookRemovedFunction)
                     .arg(maxStudentName) };
}

} // namespace server

QString ServerBook::place() const
{
    return QStringLiteral("题库服务器上的错题本");
}

namespace {

// The positions are fixed here for both readers: 0 is the id, 1 to 6 the question's texts, 7 the
// run.
const QString entryColumns = QStringLiteral("SELECT id, question, answer, a, b, c, d, run FROM ");

// Keeps the order of the rows; no rows give an empty list.
QList<BookEntry> entriesOf(const ServerRows &rows)
{
    QList<BookEntry> out;
    out.reserve(rows.rowCount());
    for (int r = 0; r < rows.rowCount(); ++r) {
        BookEntry e;
        e.question.id = rows.text(r, 0);
        e.question.text = rows.text(r, 1);
        e.question.answer = rows.text(r, 2);
        for (int i = 0; i < 4; ++i)
            e.question.options[std::size_t(i)] = rows.text(r, 3 + i);
        e.run = rows.text(r, 7).toInt();
        out.append(e);
    }
    return out;
}

// Shared by entries and entryKeys, so both see the same rows in the same order.
ServerRows studentRows(ServerConnection &con, const QString &subject, const QString &student)
{
    return con.exec(entryColumns + server::table(server::bookEntriesFunction) + QStringLiteral("($1, $2)"),
                    { subject, student });
}

// The book's changes, each one call of its functions.
class ServerEditor final : public BookStore::Editor
{
public:
    ServerEditor(ServerConnection &con, const QString &subject, const QString &student)
        : m_con(con), m_subject(subject), m_student(student)
    {
    }
    std::optional<BookEntry> find(const QString &id) override
    {
        const QList<BookEntry> found = entriesOf(
                m_con.exec(entryColumns + server::table(server::bookEntryFunction) + QStringLiteral("($1, $2, $3)"),
                           { m_subject, m_student, id }));
        return found.isEmpty() ? std::nullopt : std::optional<BookEntry>(found.first());
    }
    // The flag is ignored, because the server's upsert handles a new question and one already in
    // the book alike.
    void missed(const Question &q, bool) override
    {
        m_con.exec(QStringLiteral("SELECT ") + server::table(server::bookMissedFunction)
                           + QStringLiteral("($1, $2, $3, $4, $5, $6, $7, $8, $9)"),
                   { m_subject, m_student, q.id, q.text, q.answer, q.options[0], q.options[1], q.options[2],
                     q.options[3] });
    }
    // The server counts one up itself (and takes the question out at the
    // run that leaves): no run is sent.
    void counted(const QString &id, int) override { call(server::bookCountedFunction, id); }
    void removed(const QString &id) override { call(server::bookRemovedFunction, id); }

private:
    // The function name becomes part of the SQL text, so pass one of the fixed names; the
    // student's values travel as parameters.
    void call(const QString &function, const QString &id)
    {
        m_con.exec(QStringLiteral("SELECT ") + server::table(function) + QStringLiteral("($1, $2, $3)"),
                   { m_subject, m_student, id });
    }

    ServerConnection &m_con;
    // References, not copies: the strings given to the constructor must outlive the editor. In
    // change they are the caller's arguments, which last for the whole call.
    const QString &m_subject;
    const QString &m_student;
};

} // namespace

QList<BookEntry> ServerBook::entries(const QString &subject, const QString &student)
{
    return entriesOf(studentRows(m_con, subject, student));
}

// Each key is built from the question, its answer and the four options, in that order; id and run
// stay out, so a changed run leaves the key the same. The key is moved to the visitor, which is
// why each row starts a new one.
void ServerBook::entryKeys(const QString &subject, const QString &student,
                           const std::function<void(const QString &id, QByteArray &&key)> &visit)
{
    const ServerRows rows = studentRows(m_con, subject, student);
    for (int r = 0; r < rows.rowCount(); ++r) {
        QByteArray key;
        key.reserve(256);
        for (int c = 1; c <= 6; ++c)
            appendTextKey(key, rows.utf8(r, c));
        visit(rows.text(r, 0), std::move(key));
    }
}

// All edits made by work share one transaction, so they take effect together or not at all. The
// editor ends with this call, so work must not keep a reference to it.
void ServerBook::change(const QString &subject, const QString &student,
                        const std::function<void(Editor &)> &work)
{
    ServerEditor editor(m_con, subject, student);
    m_con.transaction([&] { work(editor); });
}

// The file is read whole into memory and closed before the server is contacted, and it is opened
// read-only, so the local book stays as it was after a move.
BookMoveCounts moveBookToServer(const QString &bookFile, const QString &serverTarget)
{
    if (!QFileInfo(bookFile).isFile())
        throw Error(QStringLiteral("%1: no such file").arg(QDir::toNativeSeparators(bookFile)));
    Connection file(OpenMode::ReadOnly);
    file.setDatabase(bookFile);
    file.open();
    Query q(file);
    q.open(QStringLiteral("PRAGMA user_version"));
    // SQLite reports 0 for a database whose user_version was never set, so such a file is refused
    // here unless 0 is the expected version.
    const qint64 version = q.next() ? q.text(0).toLongLong() : 0;
    q.close();
    if (version != bookFileVersion)
        throw Error(QStringLiteral("%1 is no mistake book of this version (user_version %2, not %3)")
                            .arg(QDir::toNativeSeparators(bookFile))
                            .arg(version)
                            .arg(bookFileVersion));
    QList<QStringList> rows;
    QSet<QString> students;
    q.open(QStringLiteral("SELECT subject, student, id, question, answer, a, b, c, d, run FROM mistakes"
                          " ORDER BY subject, student, id"));
    while (q.next()) {
        QStringList values;
        for (int c = 0; c < 10; ++c)
            values << q.text(c);
        // Counts pairs of subject and student, so a student with mistakes in two subjects counts
        // twice. The U+0000 between them keeps "ab" with "c" apart from "a" with "bc".
        students.insert(values[0] + QChar(0) + values[1]);
        rows.append(values);
    }
    q.close();
    file.close();

    BookMoveCounts counts;
    counts.students = students.size();
    ServerConnection con(serverTarget);
    con.transaction([&] {
        // Reset inside the transaction body, so the counts start from zero each time the body
        // runs.
        counts.moved = counts.kept = 0;
        for (const QStringList &values : std::as_const(rows)) {
            // This writes to the table directly, so the login needs rights on it that the student
            // role lacks, and the checks of the missed function do not apply. A row already on the
            // server wins: the insert then affects 0 rows and counts as kept, otherwise 1 and
            // moved. Moving the same file again, with the server's rows unchanged, thus moves
            // nothing and keeps all. A negative run breaks the table's CHECK and fails the insert.
            const qint64 n = con.exec(QStringLiteral("INSERT INTO ") + server::table(server::bookTable)
                                              + QStringLiteral(" (") + server::bookColumns
                                              + QStringLiteral(") VALUES ($1, $2, $3, $4, $5, $6, $7,"
                                                               " $8, $9, $10::integer)"
                                                               " ON CONFLICT (subject, student, id) DO NOTHING"),
                                      values)
                                     .affectedRows();
            (n > 0 ? counts.moved : counts.kept) += 1;
        }
    });
    return counts;
}

} // namespace tk
