#include "server/serverlog.h"

#include "errors.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"

namespace tk {

namespace server {

namespace {

// The columns a row is stored through: the function's parameters, the
// teacher's column rights (mkbank's copy), in this order.
const QStringList rowColumns{ QStringLiteral("subject"), QStringLiteral("student"), QStringLiteral("kind"),
                              QStringLiteral("started"), QStringLiteral("ended"), QStringLiteral("questions"),
                              QStringLiteral("answers") };

QString refusal(const QString &message)
{
    return QStringLiteral("        RAISE EXCEPTION USING ERRCODE = 'check_violation', MESSAGE = '") + message
            + QStringLiteral("';\n");
}

// The function's body: a row the practice client stores, or a refusal with
// a message; the login and the time are the columns' defaults, which no
// login can set (the function runs as its owner, session_user stays the
// student's login).
QString storeExerciseBody()
{
    const QString noSubject = QStringLiteral("答题记录没有存入: 题库中没有这个科目");
    return QStringLiteral("DECLARE\n    stored bigint;\nBEGIN\n"
                          "    IF p_subject IS NULL OR p_subject IN ('base', 'list', '")
            + logTable
            + QStringLiteral("') OR NOT EXISTS (SELECT 1 FROM pg_class c"
                             " JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = '")
            + schema
            + QStringLiteral("' AND c.relname = p_subject AND c.relkind IN ('r', 'p')) THEN\n")
            + refusal(noSubject)
            + QStringLiteral("    END IF;\n"
                             "    IF p_student IS NULL OR char_length(p_student) NOT BETWEEN 1 AND ")
            + QString::number(maxStudentName)
            + QStringLiteral(" OR p_student ~ '[\\x01-\\x1f\\x7f]|^ | $' THEN\n")
            + refusal(QStringLiteral("答题记录没有存入: 姓名须有 1 到 %1 个字符, 前后没有空白, 不含控制字符")
                              .arg(maxStudentName))
            + QStringLiteral("    END IF;\n"
                             "    IF p_kind IS NULL OR p_kind NOT IN (0, 1, 2) THEN\n")
            + refusal(QStringLiteral("答题记录没有存入: 练习的种类不明"))
            + QStringLiteral("    END IF;\n"
                             "    IF p_started IS NULL OR p_ended IS NULL OR p_started < 0"
                             " OR p_ended < p_started THEN\n")
            + refusal(QStringLiteral("答题记录没有存入: 开始和结束时间不合理"))
            + QStringLiteral("    END IF;\n"
                             "    IF p_questions IS NULL OR p_questions NOT BETWEEN 1 AND ")
            + QString::number(maxLoggedQuestions)
            + QStringLiteral(" OR p_answers IS NULL OR octet_length(p_answers)::bigint NOT BETWEEN"
                             " 14::bigint * p_questions AND ")
            + QString::number(maxPackedAnswerBytes)
            + QStringLiteral("::bigint * p_questions THEN\n")
            + refusal(QStringLiteral("答题记录没有存入: 题数与作答内容不符"))
            + QStringLiteral("    END IF;\n    INSERT INTO ") + table(logTable)
            + QStringLiteral(" (subject, student, kind, started, ended, questions, answers)"
                             " VALUES (p_subject, p_student, p_kind, p_started, p_ended, p_questions, p_answers)"
                             " RETURNING id INTO stored;\n"
                             "    RETURN stored;\nEND");
}

QString functionSignature()
{
    return table(storeExerciseFunction)
            + QStringLiteral("(text, text, integer, bigint, bigint, integer, bytea)");
}

} // namespace

QStringList setupLog(ServerConnection &con)
{
    const QString log = table(logTable);
    const QString teacher = quotedName(teacherRole);
    const QString student = quotedName(studentRole);
    con.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + log
             + QStringLiteral(" (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
                              " subject text NOT NULL, student text NOT NULL, kind smallint NOT NULL,"
                              " started bigint NOT NULL, ended bigint NOT NULL, questions integer NOT NULL,"
                              " answers bytea NOT NULL,"
                              " stored_by text NOT NULL DEFAULT session_user,"
                              " stored_at timestamptz NOT NULL DEFAULT statement_timestamp())"));
    // A subject's exercises in the order they began: the analysis's reading
    // and its pages, without a sort.
    con.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ")
             + quotedName(logTable + QStringLiteral("_by_subject")) + QStringLiteral(" ON ") + log
             + QStringLiteral(" (subject, started, id)"));

    // Teachers read and clear the log and copy one in (mkbank), through
    // the row's columns only; the server's columns are nobody's to set.
    // Students have no right on the table at all: their exercises go in
    // through the function.
    con.exec(QStringLiteral("REVOKE ALL ON ") + log + QStringLiteral(" FROM PUBLIC, ") + teacher
             + QStringLiteral(", ") + student);
    con.exec(QStringLiteral("GRANT SELECT, DELETE ON ") + log + QStringLiteral(" TO ") + teacher);
    con.exec(QStringLiteral("GRANT INSERT (") + rowColumns.join(QStringLiteral(", ")) + QStringLiteral(") ON ")
             + log + QStringLiteral(" TO ") + teacher);

    const QString function = functionSignature();
    con.exec(QStringLiteral("CREATE OR REPLACE FUNCTION ") + table(storeExerciseFunction)
             + QStringLiteral("(p_subject text, p_student text, p_kind integer, p_started bigint,"
                              " p_ended bigint, p_questions integer, p_answers bytea)"
                              " RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER"
                              " SET search_path = pg_catalog, pg_temp AS $tk$")
             + storeExerciseBody() + QStringLiteral("$tk$"));
    // It runs with the teacher role's rights (an insert through the row's
    // columns), never a superuser's.
    con.exec(QStringLiteral("ALTER FUNCTION ") + function + QStringLiteral(" OWNER TO ") + teacher);
    con.exec(QStringLiteral("REVOKE ALL ON FUNCTION ") + function + QStringLiteral(" FROM PUBLIC"));
    con.exec(QStringLiteral("GRANT EXECUTE ON FUNCTION ") + function + QStringLiteral(" TO ") + student
             + QStringLiteral(", ") + teacher);
    return { QStringLiteral("answer log: the table %1 (no subject); students store exercises only through"
                            " %2.%3(), which records the login (stored_by) and the time (stored_at) and"
                            " refuses an exercise the practice client does not store; teachers read and"
                            " clear it")
                     .arg(logTable, schema, storeExerciseFunction) };
}

} // namespace server

namespace {

QString bytesValue(const QByteArray &bytes)
{
    return QStringLiteral("\\x") + QString::fromLatin1(bytes.toHex());
}

// bytea as the server sends it in text form: \x and hex digits.
QByteArray bytesOf(QByteArrayView text)
{
    if (text.startsWith("\\x"))
        text = text.sliced(2);
    return QByteArray::fromHex(text.toByteArray());
}

} // namespace

qint64 ServerLogStore::store(const Row &row)
{
    const ServerRows rows = m_con.execPrepared(
            QStringLiteral("SELECT ") + server::table(server::storeExerciseFunction)
                    + QStringLiteral("($1, $2, $3, $4, $5, $6, $7)"),
            { row.subject, row.student, QString::number(row.kind), QString::number(row.started),
              QString::number(row.ended), QString::number(row.questions), bytesValue(row.answers) });
    return rows.text(0, 0).toLongLong();
}

QStringList ServerLogStore::subjects()
{
    // By their bytes, as the file's engine orders them.
    const ServerRows rows = m_con.exec(QStringLiteral("SELECT DISTINCT subject COLLATE \"C\" AS s FROM ")
                                       + server::table(server::logTable) + QStringLiteral(" ORDER BY s"));
    QStringList out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out << rows.text(i, 0);
    return out;
}

void ServerLogStore::walk(const Range &range, const std::function<void(const RowView &)> &each)
{
    QStringList kinds;
    for (const int k : range.kinds)
        kinds << QString::number(k);
    // Page after page by the index's order, each page after the last row of
    // the one before.
    const QString sql = QStringLiteral("SELECT id, student, kind, started, ended, answers, stored_by, questions FROM ")
            + server::table(server::logTable)
            + QStringLiteral(" WHERE subject = $1 AND started >= $2 AND started < $3"
                             " AND kind = ANY ($4::smallint[]) AND (started, id) > ($5, $6)"
                             " ORDER BY subject, started, id LIMIT %1")
                      .arg(pageRows);
    const QString from = QString::number(range.from.value_or(std::numeric_limits<qint64>::min()));
    const QString to = QString::number(range.to.value_or(std::numeric_limits<qint64>::max()));
    const QString kindArray = QLatin1Char('{') + kinds.join(QLatin1Char(',')) + QLatin1Char('}');
    qint64 lastStarted = std::numeric_limits<qint64>::min();
    qint64 lastId = std::numeric_limits<qint64>::min();
    RowView view;
    for (;;) {
        const ServerRows rows = m_con.exec(sql, { range.subject, from, to, kindArray, QString::number(lastStarted),
                                                   QString::number(lastId) });
        for (int i = 0; i < rows.rowCount(); ++i) {
            const QByteArray answers = bytesOf(rows.utf8(i, 5));
            view.id = rows.text(i, 0).toLongLong();
            view.student = rows.utf8(i, 1);
            view.kind = rows.text(i, 2).toInt();
            view.started = rows.text(i, 3).toLongLong();
            view.ended = rows.text(i, 4).toLongLong();
            view.answers = answers;
            view.storedBy = rows.utf8(i, 6);
            view.questions = rows.text(i, 7).toInt();
            each(view);
            lastStarted = view.started;
            lastId = view.id;
        }
        if (rows.rowCount() < pageRows)
            return;
    }
}

int ServerLogStore::clear(const QString &subject)
{
    const QString log = server::table(server::logTable);
    if (subject.isEmpty())
        return int(m_con.exec(QStringLiteral("DELETE FROM ") + log).affectedRows());
    return int(m_con.exec(QStringLiteral("DELETE FROM ") + log + QStringLiteral(" WHERE subject = $1"), { subject })
                       .affectedRows());
}

} // namespace tk
