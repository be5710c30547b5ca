#include "server/serverstore.h"

#include "columns.h"
#include "server/serverbook.h"
#include "server/serverschema.h"
#include "store/questionbank.h"
#include "store/questionkey.h"
#include "textrules.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace tk {

namespace {


const QString listTable = QStringLiteral("list");

// A question's seven columns, quoted, in the order of a subject table and of
// a question line: what every statement on a subject selects or inserts.
QString questionColumns()
{
    QString out;
    for (const QString *c : { &col::id, &col::text, &col::answer, &col::a, &col::b, &col::c, &col::d }) {
        if (!out.isEmpty())
            out += QStringLiteral(", ");
        out += quotedName(*c);
    }
    return out;
}

QString selectQuestions(const QString &subject)
{
    return QStringLiteral("SELECT ") + questionColumns() + QStringLiteral(" FROM ")
            + server::table(subject);
}

// The rows whose identifier is id: a bound value when it can be one, else
// none (the table is still named, so that a missing one fails as always).
QString whereId(const std::optional<qint64> &id)
{
    return id ? QStringLiteral(" WHERE ") + quotedName(col::id) + QStringLiteral(" = $1")
              : QStringLiteral(" WHERE false");
}

QStringList idValue(const std::optional<qint64> &id)
{
    return id ? QStringList{ QString::number(*id) } : QStringList{};
}

QString insertQuestion(const QString &subject)
{
    return QStringLiteral("INSERT INTO ") + server::table(subject) + QStringLiteral(" (")
            + questionColumns() + QStringLiteral(") VALUES ($1, $2, $3, $4, $5, $6, $7)");
}

QString resultColumns()
{
    return quotedName(col::name) + QStringLiteral(", ") + quotedName(col::size)
            + QStringLiteral(", ") + quotedName(col::right) + QStringLiteral(", ")
            + quotedName(col::wrong) + QStringLiteral(", ") + quotedName(col::time);
}

qint64 countOf(ServerConnection &con, const QString &table)
{
    const ServerRows rows = con.exec(QStringLiteral("SELECT count(*) FROM ") + table);
    return rows.text(0, 0).toLongLong();
}

// A stored identifier: its number, or nothing for NULL.
std::optional<qint64> idAt(const ServerRows &rows, int row)
{
    if (rows.isNull(row, 0))
        return std::nullopt;
    return rows.utf8(row, 0).toLongLong();
}

} // namespace

ServerStore::ServerStore(const QString &target, ServerLogin login) : m_con(target)
{
    if (login == ServerLogin::Student)
        m_con.setSessionRole(server::studentRole);
}

ServerStore::~ServerStore() = default;

std::optional<qint64> ServerStore::storedId(const QString &id)
{
    // The server's reading of a bigint: blanks, an optional sign, digits, blanks.
    const QString t = id.trimmed();
    qsizetype i = (t.startsWith(u'+') || t.startsWith(u'-')) ? 1 : 0;
    if (i >= t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t[j] < u'0' || t[j] > u'9')
            return std::nullopt;
    // toLongLong takes the sign itself, but not a leading '+' in every version.
    bool ok = false;
    const qint64 n = (t[0] == u'+' ? t.mid(1) : t).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

void ServerStore::open()
{
    m_con.open();
}

bool ServerStore::isOpen() const
{
    return m_con.connected();
}

void ServerStore::close()
{
    m_con.close();
}

// ------------------------------------------------------------------ subjects

QStringList ServerStore::subjects()
{
    const ServerRows rows = m_con.exec(
            QStringLiteral("SELECT c.relname FROM pg_catalog.pg_class c"
                           " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                           " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p')"
                           " AND c.relname <> 'base' AND c.relname <> 'list' AND c.relname <> $2"
                           " AND c.relname <> $3 ORDER BY c.oid"),
            { server::schema, server::bookTable, server::logTable });
    QStringList names;
    names.reserve(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i)
        names.append(rows.text(i, 0));
    return names;
}

bool ServerStore::subjectExists(const QString &subject)
{
    return m_con.exec(QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c"
                                     " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                     " WHERE n.nspname = $1 AND c.relname = $2 AND c.relname <> $3"
                                     " AND c.relname <> $4 AND c.relkind IN ('r', 'p')"),
                      { server::schema, subject, server::bookTable, server::logTable })
                   .rowCount()
            > 0;
}

void ServerStore::createSubject(const QString &subject)
{
    server::createSubject(m_con, subject);
}

QStringList ServerStore::columnNames(const QString &subject)
{
    const ServerRows rows = m_con.exec(
            QStringLiteral("SELECT a.attname FROM pg_catalog.pg_attribute a"
                           " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
                           " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                           " WHERE n.nspname = $1 AND c.relname = $2 AND c.relkind IN ('r', 'p')"
                           " AND a.attnum > 0 AND NOT a.attisdropped"
                           " AND NOT (c.relname = $3 AND a.attname IN ($4, $5, $6)) ORDER BY a.attnum"),
            { server::schema, subject, listTable, server::resultOrderColumn, server::storedByColumn,
              server::storedAtColumn });
    QStringList names;
    for (int i = 0; i < rows.rowCount(); ++i)
        names.append(rows.text(i, 0));
    return names;
}

// ----------------------------------------------------------------- questions

Identifiers ServerStore::questionIds(const QString &subject)
{
    const ServerRows rows = m_con.exec(QStringLiteral("SELECT ") + quotedName(col::id)
                                       + QStringLiteral(" FROM ") + server::table(subject));
    Identifiers ids;
    ids.reserve(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i) {
        if (const std::optional<qint64> n = idAt(rows, i))
            ids.append(*n);
        else
            ids.append(QString());
    }
    return ids;
}

void ServerStore::questionIdsInTextOrder(const QString &subject, QStringList &ids)
{
    ids.clear();
    const ServerRows rows = m_con.exec(QStringLiteral("SELECT ") + quotedName(col::id)
                                       + QStringLiteral(" FROM ") + server::table(subject));
    ids.reserve(rows.rowCount());
    for (int i = 0; i < rows.rowCount(); ++i)
        ids.append(rows.isNull(i, 0) ? QString() : rows.text(i, 0));
    std::sort(ids.begin(), ids.end());
}

QString ServerStore::questionCount(const QString &subject)
{
    return QString::number(countOf(m_con, server::table(subject)));
}

std::optional<Question> ServerStore::question(const QString &subject, const QString &id)
{
    const std::optional<qint64> n = storedId(id);
    // Prepared: a practising student lays out one question after another.
    const ServerRows rows = m_con.execPrepared(
            selectQuestions(subject) + whereId(n) + QStringLiteral(" LIMIT 1"), idValue(n));
    if (rows.rowCount() == 0)
        return std::nullopt;
    Question question;
    question.id = rows.text(0, 0);
    question.text = rows.text(0, 1);
    question.answer = rows.text(0, 2);
    for (int i = 0; i < 4; ++i)
        question.options[std::size_t(i)] = rows.text(0, 3 + i);
    return question;
}

qint64 ServerStore::largestQuestionId(const QString &subject)
{
    const ServerRows rows = m_con.exec(QStringLiteral("SELECT max(") + quotedName(col::id)
                                       + QStringLiteral(") FROM ") + server::table(subject));
    return rows.isNull(0, 0) ? 0 : rows.utf8(0, 0).toLongLong();
}

void ServerStore::saveQuestion(const QString &subject, const Question &question)
{
    const std::optional<qint64> n = storedId(question.id);
    m_con.transaction([&] {
        // Two teachers saving the same question at once: the second waits
        // here until the first has committed, so that its delete sees the
        // first one's row and the question stays one row. (Without it both
        // deletes find only the old row and both inserts stay.) The lock is
        // the subject's: saves of one subject wait for each other (a save is
        // a few milliseconds), students' reads never wait for it nor it for
        // them, and only a login that may change the subject can take it (a
        // student is refused here, for want of the table's right), so no
        // student can make a save wait.
        m_con.exec(QStringLiteral("LOCK TABLE ") + server::table(subject)
                   + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
        m_con.exec(QStringLiteral("DELETE FROM ") + server::table(subject) + whereId(n), idValue(n));
        m_con.exec(insertQuestion(subject),
                   { question.id, question.text, question.answer, question.options[0],
                     question.options[1], question.options[2], question.options[3] });
    });
}

// ------------------------------------------------------------------- results

QStringList ServerStore::studentNames()
{
    const ServerRows rows = m_con.exec(QStringLiteral("SELECT DISTINCT ") + quotedName(col::name)
                                       + QStringLiteral(" FROM ") + server::table(listTable));
    QStringList names;
    for (int i = 0; i < rows.rowCount(); ++i)
        names.append(rows.text(i, 0));
    return names;
}

void ServerStore::storeResult(const ExerciseResult &result)
{
    const QString insert = QStringLiteral("INSERT INTO ") + server::table(listTable) + QStringLiteral(" (")
            + resultColumns() + QStringLiteral(") VALUES ($1, $2, $3, $4, $5)");
    const QStringList values{ result.name, QString::number(result.size), QString::number(result.right),
                              QString::number(result.wrong), result.time };
    try {
        m_con.execPrepared(insert, values);
    } catch (const ServerError &e) {
        // The server had ended the session (a restart while the student
        // worked) and the insert never went: it goes now, once, on a new
        // session. One that went before the connection broke is not sent
        // again, whatever became of it: a result is never stored twice.
        if (!e.connectionLost() || e.outcomeUnknown())
            throw;
        m_con.execPrepared(insert, values);
    }
}

void ServerStore::readLeaderboard(const std::function<void(const ResultRow &)> &visit)
{
    // The embedded bank's two orders: by the exercise size first once more
    // than nine results are stored, by mistakes and time before that; the
    // order the results were stored in breaks the last ties. One statement,
    // so that the count that chooses the order and the rows it orders are of
    // the same moment while students store results. NULLs and texts sort as
    // in the embedded bank: a NULL before every value, texts by their bytes.
    const QString list = server::table(listTable);
    const QString sql = QStringLiteral("SELECT ") + resultColumns() + QStringLiteral(" FROM ") + list
            + QStringLiteral(" ORDER BY CASE WHEN (SELECT count(*) FROM ") + list
            + QStringLiteral(") > 9 THEN ") + quotedName(col::size)
            + QStringLiteral(" END DESC NULLS LAST, ") + quotedName(col::wrong)
            + QStringLiteral(" NULLS FIRST, ") + quotedName(col::time)
            + QStringLiteral(" COLLATE \"C\" NULLS FIRST, ") + quotedName(server::resultOrderColumn)
            + QStringLiteral(" LIMIT 10");
    const ServerRows rows = m_con.exec(sql);
    for (int i = 0; i < rows.rowCount(); ++i)
        visit(ResultRow{ rows.text(i, 0), rows.text(i, 1), rows.text(i, 4), rows.text(i, 2),
                         rows.text(i, 3) });
}

// ------------------------------------------------------------- exchange file

std::optional<QString> ServerStore::importQuestion(const QString &subject, const QStringView *values)
{
    QStringList bound;
    bound.reserve(exchange::questionFields);
    for (int i = 0; i < exchange::questionFields; ++i)
        bound.append(values[i].toString());
    m_con.startTransaction(); // a failure here is thrown: no line can go in
    try {
        // Prepared: an import inserts line after line.
        m_con.execPrepared(insertQuestion(subject), bound);
        m_con.commit();
        return std::nullopt;
    } catch (const Error &e) {
        m_con.rollback();
        return e.message();
    } catch (...) {
        m_con.rollback();
        throw;
    }
}

int ServerStore::writeExportRows(const QString &subject, exchange::Encoder &out,
                                 QStringList &unfaithful, const std::function<bool(int)> &step)
{
    const ServerRows rows = m_con.exec(selectQuestions(subject));
    QByteArray &line = out.utf8();
    int written = 0;
    for (int r = 0; r < rows.rowCount(); ++r) {
        bool faithful = true;
        for (int c = 0; c < exchange::questionFields; ++c) {
            if (c > 0)
                line += '|';
            const QByteArrayView value = rows.utf8(r, c);
            line += value;
            if (faithful)
                faithful = exchange::carriesFaithfully(value);
        }
        if (!faithful)
            unfaithful << rows.text(r, 0);
        out.endLine();
        ++written;
        if (step && !step(written))
            break;
    }
    return written;
}

// ------------------------------------------------------ mistake book's check

void ServerStore::walkQuestionKeys(
        const QString &subject, const std::function<bool(const BankRowId &)> &wanted,
        const std::function<bool(const BankRowId &, const QByteArray &key)> &visit)
{
    const ServerRows rows = m_con.exec(selectQuestions(subject));
    QByteArray key;
    key.reserve(512);
    BankRowId id;
    for (int r = 0; r < rows.rowCount(); ++r) {
        id.number = idAt(rows, r);
        if (!wanted(id))
            continue;
        key.resize(0);
        for (int c = 1; c < exchange::questionFields; ++c)
            appendTextKey(key, rows.utf8(r, c));
        if (!visit(id, key))
            break;
    }
}

// ------------------------------------------------------- care of the data

BackupOutcome ServerStore::makeBackup(const QDateTime &)
{
    BackupOutcome outcome;
    outcome.failure = QStringLiteral("服务器上的题库由服务器的管理员用服务器自己的工具备份，程序不做备份");
    return outcome;
}

CheckReport ServerStore::check(CheckDepth)
{
    CheckReport report;
    report.outcome = CheckReport::Outcome::NotChecked;
    report.detail = QStringLiteral("服务器上的题库由服务器自己检查，程序不做检查");
    return report;
}

// ---------------------------------------- the results window, deleting, finding

void ServerStore::readResults(StoredResults &out)
{
    out = StoredResults();
    const ServerRows rows = m_con.exec(QStringLiteral("SELECT ") + resultColumns() + QStringLiteral(", ")
                                       + quotedName(server::resultOrderColumn) + QStringLiteral(", ")
                                       + quotedName(server::storedByColumn) + QStringLiteral(" FROM ")
                                       + server::table(listTable) + QStringLiteral(" ORDER BY ")
                                       + quotedName(server::resultOrderColumn));
    out.recordsStoredBy = true;
    // A name or time seen before is not decoded again.
    QHash<QByteArray, qint32> seen;
    auto textAt = [&](int r, int c) {
        const QByteArrayView bytes = rows.utf8(r, c);
        const QByteArray key = bytes.toByteArray();
        const auto found = seen.constFind(key);
        if (found != seen.cend())
            return *found;
        const auto at = qint32(out.texts.size());
        out.texts.append(textFromUtf8(bytes));
        seen.insert(key, at);
        return at;
    };
    out.rows.reserve(std::size_t(rows.rowCount()));
    static constexpr std::array<int, 3> countColumns{ 1, 2, 3 };
    StoredResults::Row row;
    for (int r = 0; r < rows.rowCount(); ++r) {
        row.name = textAt(r, 0);
        row.time = textAt(r, 4);
        row.key = rows.utf8(r, 5).toLongLong();
        row.storedBy = rows.isNull(r, 6) ? -1 : textAt(r, 6);
        bool anyNull = false;
        for (std::size_t i = 0; i < countColumns.size(); ++i) {
            const bool null = rows.isNull(r, countColumns[i]);
            row.counts[i] = null ? 0 : rows.utf8(r, countColumns[i]).toLongLong();
            anyNull = anyNull || null;
        }
        if (anyNull) {
            // NULL reads as empty, but no number either.
            std::array<QString, 3> odd;
            for (std::size_t i = 0; i < countColumns.size(); ++i)
                if (rows.isNull(r, countColumns[i]))
                    odd[i] = QStringLiteral("");
            out.oddCounts.insert(out.size(), odd);
        }
        out.rows.push_back(row);
    }
}

qint64 ServerStore::resultCount()
{
    return countOf(m_con, server::table(listTable));
}

qint64 ServerStore::clearResults()
{
    // What the delete itself removed: a count before it would miss results
    // stored in between, which the delete removes all the same.
    return m_con.exec(QStringLiteral("DELETE FROM ") + server::table(listTable)).affectedRows();
}

qint64 ServerStore::deleteResult(qint64 key)
{
    return m_con.exec(QStringLiteral("DELETE FROM ") + server::table(listTable) + QStringLiteral(" WHERE ")
                              + quotedName(server::resultOrderColumn) + QStringLiteral(" = $1"),
                      { QString::number(key) })
            .affectedRows();
}

void ServerStore::deleteQuestion(const QString &subject, const QString &id)
{
    const std::optional<qint64> n = storedId(id);
    m_con.exec(QStringLiteral("DELETE FROM ") + server::table(subject) + whereId(n), idValue(n));
}

void ServerStore::deleteSubject(const QString &subject)
{
    m_con.exec(QStringLiteral("DROP TABLE ") + server::table(subject));
}

QStringList ServerStore::findQuestions(const QString &subject, const QString &what)
{
    QStringList found;
    if (what.isEmpty())
        return found;
    const ServerRows rows = m_con.exec(selectQuestions(subject));
    for (int r = 0; r < rows.rowCount(); ++r) {
        // The text and the options A to D: columns 1 and 3 to 6.
        for (int c = 1; c < exchange::questionFields; ++c) {
            if (c == 2)
                continue; // the answer letter
            if (rows.text(r, c).contains(what, Qt::CaseInsensitive)) {
                found.append(rows.text(r, 0));
                break;
            }
        }
    }
    return found;
}

} // namespace tk

namespace tk {

std::unique_ptr<BookStore> ServerStore::mistakeBook()
{
    return std::make_unique<ServerBook>(m_con);
}

} // namespace tk
