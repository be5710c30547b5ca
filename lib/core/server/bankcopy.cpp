#include "server/bankcopy.h"

#include "care/bankbackups.h"
#include "care/filesync.h"
#include "columns.h"
#include "server/serverconnection.h"
#include "server/serverschema.h"
#include "server/serverstore.h"
#include "sqlite/connection.h"
#include "store/logfile.h"
#include "store/schema.h"
#include "store/sqlitestatements.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRandomGenerator>

#include <algorithm>
#include <optional>
#include <vector>

namespace tk {

namespace {


const QString baseTable = QStringLiteral("base");
const QString listTable = QStringLiteral("list");

// The columns of a subject or of the results, in table order, and which of
// them hold whole numbers (bigint on the server, integer affinity in a file).
struct TableShape
{
    QStringList columns;
    QList<bool> whole;

    // The columns quoted and separated by commas: the same text in both dialects.
    QString columnList() const
    {
        QStringList quoted;
        for (const QString &c : columns)
            quoted << quotedName(c);
        return quoted.join(QStringLiteral(", "));
    }
    qsizetype size() const { return columns.size(); }
};

const TableShape &questionShape()
{
    static const TableShape shape{ { col::id, col::text, col::answer, col::a, col::b, col::c, col::d },
                                   { true, false, false, false, false, false, false } };
    return shape;
}

const TableShape &resultShape()
{
    static const TableShape shape{ { col::name, col::size, col::right, col::wrong, col::time },
                                   { false, true, true, true, false } };
    return shape;
}

// The problems found before a copy, each one line; the copy is refused with
// all of them (the first ones when there are very many).
class Problems
{
public:
    void add(const QString &line)
    {
        if (m_lines.size() < shownAtMost)
            m_lines << line;
        ++m_count;
    }
    bool isEmpty() const { return m_count == 0; }
    // Throws the refusal when there is any problem.
    void refuseIfAny(const QString &heading) const
    {
        if (m_count == 0)
            return;
        QString message = heading;
        for (const QString &line : m_lines)
            message += QStringLiteral("\n  ") + line;
        if (m_count > m_lines.size())
            message += QStringLiteral("\n  ... and %1 more").arg(m_count - m_lines.size());
        throw Error(message);
    }

private:
    static constexpr qsizetype shownAtMost = 20;
    QStringList m_lines;
    qint64 m_count = 0;
};

// A text in a message: in double quotes, cut short when long, a U+0000 shown
// as \0 so that the message stays one text.
QString shown(const QString &text)
{
    static constexpr qsizetype longest = 40;
    QString s = text.size() > longest ? text.left(longest) + QStringLiteral("…") : text;
    s.replace(QChar(0), QStringLiteral("\\0"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// ----------------------------------------------------------- the bank file

// A value of the file as a message shows it.
QString shownFileValue(const Query &q, int column)
{
    const Query::Stored v = q.stored(column);
    switch (v.type) {
    case Query::Type::Null:
        return QStringLiteral("NULL");
    case Query::Type::Integer:
        return decimalText(v.integer);
    case Query::Type::Float:
        return QString::fromUtf8(q.engineUtf8(column));
    case Query::Type::Bytes:
        return QStringLiteral("(binary data of %1 bytes)").arg(v.bytes.size());
    case Query::Type::Text:
        break;
    }
    return shown(textFromUtf8(v.bytes));
}

// A value of the file as it goes to the server: out is nothing for NULL.
// Returns why the value would not come back from the server as it is, or
// nothing when it would.
QString toServerValue(const Query &q, int column, bool whole, std::optional<QString> &out)
{
    out.reset();
    const Query::Stored v = q.stored(column);
    switch (v.type) {
    case Query::Type::Null:
        return {};
    case Query::Type::Integer:
        out = decimalText(v.integer);
        return {};
    case Query::Type::Float:
        return whole ? QStringLiteral("is no whole number in the server's range")
                     : QStringLiteral("is a floating-point number, which has no exact text");
    case Query::Type::Bytes:
        return QStringLiteral("is binary data, not text");
    case Query::Type::Text:
        break;
    }
    const QByteArrayView bytes = v.bytes;
    if (bytes.contains('\0'))
        return QStringLiteral("holds the character U+0000, which the server cannot hold");
    QString text = textFromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return QStringLiteral("is no valid UTF-8 text");
    if (whole) {
        bool ok = false;
        const qint64 n = bytes.toLongLong(&ok, 10);
        if (!ok || decimalText(n) != text)
            return QStringLiteral("would not come back as it is: the server keeps it as a whole number"
                                  " and writes it without leading zeros, sign or blanks");
    }
    out = std::move(text);
    return {};
}

// What the file's catalogue holds: the subjects in the programs' order.
struct FileCatalogue
{
    QStringList subjects;
    bool hasBase = false;
    bool hasList = false;
};

FileCatalogue readCatalogue(Connection &file, Problems &problems)
{
    FileCatalogue out;
    Query q(file);
    q.open(QStringLiteral("SELECT type, name FROM sqlite_master ORDER BY rowid"));
    while (q.next()) {
        const QString type = QString::fromUtf8(q.engineUtf8(0));
        const QByteArrayView nameBytes = q.engineUtf8(1);
        const QString name = textFromUtf8(nameBytes);
        if (type == QLatin1String("table") && name == baseTable) {
            out.hasBase = true;
            continue;
        }
        if (type == QLatin1String("table") && name == listTable) {
            out.hasList = true;
            continue;
        }
        if (type != QLatin1String("table")) {
            problems.add(QStringLiteral("catalogue entry %1 (%2) is no table: the programs list it"
                                        " as a subject, the server cannot hold it as one")
                                 .arg(shown(name), type));
            continue;
        }
        if (name.toUtf8() != nameBytes)
            problems.add(QStringLiteral("subject %1: its name is no valid UTF-8 text").arg(shown(name)));
        else if (name.isEmpty())
            problems.add(QStringLiteral("a subject without a name: the server cannot hold one"));
        else if (nameBytes.size() > server::maxNameBytes)
            problems.add(QStringLiteral("subject %1: its name is %2 bytes long (UTF-8); the server"
                                        " keeps %3 at most")
                                 .arg(shown(name))
                                 .arg(nameBytes.size())
                                 .arg(server::maxNameBytes));
        out.subjects << name;
    }
    return out;
}

// Are the table's columns those of the shape, in its order?
bool checkColumns(Connection &file, const QString &table, const TableShape &shape,
                  const QString &what, Problems &problems)
{
    const QStringList columns = file.fieldNames(table);
    if (columns == shape.columns)
        return true;
    problems.add(QStringLiteral("%1 has the columns %2, not %3")
                         .arg(what, columns.join(QStringLiteral(", ")),
                              shape.columns.join(QStringLiteral(", "))));
    return false;
}

// Walks the rows of a table of the file in their stored order, each as the
// values that go to the server; visit gets the row's number (from 1) and,
// for a value at fault, the column's position and why.
void walkFileRows(Connection &file, const QString &table, const TableShape &shape,
                  const std::function<void(qint64 row, const Query &q,
                                            const std::vector<std::optional<QString>> &values,
                                            int faultColumn, const QString &why)> &visit)
{
    Query q(file);
    q.open(QStringLiteral("SELECT ") + shape.columnList() + QStringLiteral(" FROM ") + quotedName(table)
           + QStringLiteral(" ORDER BY rowid"));
    std::vector<std::optional<QString>> values(std::size_t(shape.size()));
    qint64 row = 0;
    while (q.next()) {
        ++row;
        for (int c = 0; c < shape.size(); ++c) {
            const QString why = toServerValue(q, c, shape.whole[c], values[std::size_t(c)]);
            if (!why.isEmpty())
                visit(row, q, values, c, why);
        }
        visit(row, q, values, -1, {});
    }
}

// ------------------------------------------------------------- the server

// Inserts rows into a table of the server, many in one statement. A NULL
// goes in as the keyword; every other value is bound.
class ServerInsert
{
public:
    ServerInsert(ServerConnection &con, const QString &table, const TableShape &shape)
        : m_con(con),
          m_head(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + shape.columnList()
                 + QStringLiteral(") VALUES "))
    {
    }

    void add(const std::vector<std::optional<QString>> &row)
    {
        m_text += m_rows ? QStringLiteral(", (") : QStringLiteral("(");
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                m_text += QStringLiteral(", ");
            if (row[i]) {
                m_values << *row[i];
                m_text += QLatin1Char('$') + QString::number(m_values.size());
            } else {
                m_text += QStringLiteral("NULL");
            }
        }
        m_text += QLatin1Char(')');
        if (++m_rows == rowsPerStatement)
            flush();
    }

    void flush()
    {
        if (m_rows == 0)
            return;
        m_con.exec(m_head + m_text, m_values);
        m_text.clear();
        m_values.clear();
        m_rows = 0;
    }

private:
    // Well below the server's limit of 65535 parameters per statement.
    static constexpr int rowsPerStatement = 1000;
    ServerConnection &m_con;
    QString m_head;
    QString m_text;
    QStringList m_values;
    int m_rows = 0;
};

// The relations of the bank's schema by name (tables, indexes, ...), with
// their kinds.
QHash<QString, QString> serverRelations(ServerConnection &con)
{
    const ServerRows rows = con.exec(QStringLiteral("SELECT c.relname, c.relkind FROM pg_catalog.pg_class c"
                                                    " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                                                    " WHERE n.nspname = $1"),
                                     { server::schema });
    QHash<QString, QString> out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out.insert(rows.text(i, 0), rows.text(i, 1));
    return out;
}

void refuseUnlessSetUp(const QHash<QString, QString> &relations)
{
    if (relations.value(baseTable) != QLatin1String("r") || relations.value(listTable) != QLatin1String("r"))
        throw Error(QStringLiteral("the server's bank is not set up (no tables base and list in"
                                   " schema %1): run mkbank --server ... --setup first")
                            .arg(server::schema));
}

// Every table's columns in the bank's schema, as "name type" in column order.
QHash<QString, QStringList> serverColumns(ServerConnection &con)
{
    const ServerRows rows = con.exec(
            QStringLiteral("SELECT c.relname, a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod)"
                           " FROM pg_catalog.pg_attribute a"
                           " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
                           " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                           " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p')"
                           " AND a.attnum > 0 AND NOT a.attisdropped ORDER BY c.oid, a.attnum"),
            { server::schema });
    QHash<QString, QStringList> out;
    for (int i = 0; i < rows.rowCount(); ++i)
        out[rows.text(i, 0)] << rows.text(i, 1) + QLatin1Char(' ') + rows.text(i, 2);
    return out;
}

QStringList typedColumns(const TableShape &shape)
{
    QStringList out;
    for (int c = 0; c < shape.size(); ++c)
        out << shape.columns[c] + (shape.whole[c] ? QStringLiteral(" bigint") : QStringLiteral(" text"));
    return out;
}

// A name as the file's engine compares table names: Latin letters in one case.
QString engineFolded(const QString &name)
{
    QString out = name;
    for (QChar &ch : out)
        if (ch >= u'A' && ch <= u'Z')
            ch = QChar(ch.unicode() + ('a' - 'A'));
    return out;
}

// Copies the rows of a table of the server into the file's table, in the
// order orderBy gives; returns how many.
qint64 copyServerRows(ServerConnection &con, const QString &serverTable, Connection &file,
                      const QString &fileTable, const TableShape &shape, const QString &orderBy)
{
    QString placeholders;
    for (int c = 0; c < shape.size(); ++c)
        placeholders += c ? QStringLiteral(", ?") : QStringLiteral("?");
    Query insert(file);
    insert.prepare(QStringLiteral("INSERT INTO ") + quotedName(fileTable) + QStringLiteral(" (")
                   + shape.columnList() + QStringLiteral(") VALUES (") + placeholders + QLatin1Char(')'));
    const QString cursor = QStringLiteral("tk_bank_copy");
    con.exec(QStringLiteral("DECLARE ") + quotedName(cursor) + QStringLiteral(" NO SCROLL CURSOR FOR SELECT ")
             + shape.columnList() + QStringLiteral(" FROM ") + serverTable + QStringLiteral(" ORDER BY ") + orderBy);
    const QString fetch = QStringLiteral("FETCH FORWARD 5000 FROM ") + quotedName(cursor);
    qint64 copied = 0;
    for (;;) {
        const ServerRows rows = con.exec(fetch);
        if (rows.rowCount() == 0)
            break;
        for (int r = 0; r < rows.rowCount(); ++r) {
            for (int c = 0; c < shape.size(); ++c) {
                if (rows.isNull(r, c))
                    insert.bindNull(c);
                else if (shape.whole[c])
                    insert.bindInteger(c, rows.utf8(r, c).toLongLong());
                else
                    insert.bindText(c, rows.utf8(r, c));
            }
            insert.execPrepared();
            ++copied;
        }
    }
    con.exec(QStringLiteral("CLOSE ") + quotedName(cursor));
    return copied;
}

} // namespace

// ------------------------------------------------------ the answer log

// Every exercise of a log, subject by subject, each in the order it began.
void walkWholeLog(LogStore &log, const std::function<void(const QString &, const LogStore::RowView &)> &each)
{
    for (const QString &subject : log.subjects()) {
        LogStore::Range range;
        range.subject = subject;
        range.kinds = { 0, 1, 2 };
        log.walk(range, [&](const LogStore::RowView &row) { each(subject, row); });
    }
}

// The answer log beside the bank file onto the server, inside the copy's
// transaction; returns how many exercises. Each row goes in as a teacher
// stores one: the row's columns, the login and the time the server's own.
qint64 copyLogToServer(const QString &bankFile, ServerConnection &con)
{
    const QString path = answerLogPath(bankFile);
    if (!QFileInfo::exists(path))
        return 0;
    LogFile log(path, bankFile);
    const QString insert = QStringLiteral("INSERT INTO ") + server::table(server::logTable)
            + QStringLiteral(" (subject, student, kind, started, ended, questions, answers)"
                             " VALUES ($1, $2, $3, $4, $5, $6, $7)");
    qint64 copied = 0;
    walkWholeLog(log, [&](const QString &subject, const LogStore::RowView &row) {
        // The packed answers are carried as they are.
        con.execPrepared(insert, { subject, QString::fromUtf8(row.student), QString::number(row.kind),
                                   QString::number(row.started), QString::number(row.ended),
                                   QString::number(row.questions),
                                   QStringLiteral("\\x") + QString::fromLatin1(row.answers.toByteArray().toHex()) });
        ++copied;
    });
    return copied;
}

// ------------------------------------------------------ file to the server

BankCopyCounts copyBankToServer(const QString &bankFile, const QString &serverTarget)
{
    const QString path = QDir::toNativeSeparators(bankFile);
    if (!QFileInfo(bankFile).isFile())
        throw Error(QStringLiteral("%1: no such bank file").arg(path));
    const QString refused = QStringLiteral("%1 is not copied to the server:").arg(path);

    Connection file;
    file.setDatabase(bankFile);
    file.open();
    BankCopyCounts counts;
    // One read of the file from the first check to the last row copied.
    file.startTransaction();
    try {
        // Everything the file holds is checked before the server is asked.
        Problems problems;
        const FileCatalogue catalogue = readCatalogue(file, problems);
        if (!catalogue.hasBase || !catalogue.hasList)
            throw Error(QStringLiteral("%1 is no question bank: it has no tables base and list").arg(path));
        for (const QString &subject : catalogue.subjects) {
            // The values of a subject of other columns are not looked at.
            if (!checkColumns(file, subject, questionShape(),
                              QStringLiteral("subject %1").arg(shown(subject)), problems))
                continue;
            walkFileRows(file, subject, questionShape(),
                         [&](qint64 row, const Query &q, const auto &, int fault, const QString &why) {
                             if (fault < 0)
                                 return;
                             problems.add(QStringLiteral("subject %1, question %2 (row %3): %4 %5 %6")
                                                  .arg(shown(subject), shownFileValue(q, 0))
                                                  .arg(row)
                                                  .arg(questionShape().columns[fault],
                                                       shownFileValue(q, fault), why));
                         });
        }
        if (checkColumns(file, listTable, resultShape(), QStringLiteral("the results table list"),
                         problems)) {
            walkFileRows(file, listTable, resultShape(),
                         [&](qint64 row, const Query &q, const auto &, int fault, const QString &why) {
                             if (fault < 0)
                                 return;
                             problems.add(QStringLiteral("result row %1 (%2 %3): %4 %5 %6")
                                                  .arg(row)
                                                  .arg(col::name, shownFileValue(q, 0),
                                                       resultShape().columns[fault],
                                                       shownFileValue(q, fault), why));
                         });
        }
        problems.refuseIfAny(refused);

        ServerStore store(serverTarget);
        ServerConnection &con = store.connection();
        con.transaction([&] {
            const QHash<QString, QString> relations = serverRelations(con);
            refuseUnlessSetUp(relations);
            for (const QString &subject : catalogue.subjects) {
                const QString kind = relations.value(subject);
                if (kind == QLatin1String("r") || kind == QLatin1String("p"))
                    problems.add(QStringLiteral("subject %1: the server has a subject of this name already")
                                         .arg(shown(subject)));
                else if (!kind.isEmpty())
                    problems.add(QStringLiteral("subject %1: the server's schema %2 holds something"
                                                " else of this name already")
                                         .arg(shown(subject), server::schema));
            }
            problems.refuseIfAny(refused);

            // Nothing was written so far; from here on everything is one transaction.
            for (const QString &subject : catalogue.subjects) {
                for (const QString &statement : server::createSubjectStatements(subject))
                    con.exec(statement);
                ServerInsert insert(con, server::table(subject), questionShape());
                walkFileRows(file, subject, questionShape(),
                             [&](qint64, const Query &, const auto &values, int fault, const QString &) {
                                 if (fault >= 0)
                                     throw Error(QStringLiteral("%1 changed while it was copied").arg(path));
                                 insert.add(values);
                                 ++counts.questions;
                             });
                insert.flush();
                ++counts.subjects;
            }
            ServerInsert insert(con, server::table(listTable), resultShape());
            walkFileRows(file, listTable, resultShape(),
                         [&](qint64, const Query &, const auto &values, int fault, const QString &) {
                             if (fault >= 0)
                                 throw Error(QStringLiteral("%1 changed while it was copied").arg(path));
                             insert.add(values);
                             ++counts.results;
                         });
            insert.flush();
            counts.exercises = copyLogToServer(bankFile, con);
        });
    } catch (...) {
        file.rollback();
        throw;
    }
    file.rollback(); // nothing was written to the file
    return counts;
}

// ------------------------------------------------------ the server to a file

BankCopyCounts copyBankFromServer(const QString &serverTarget, const QString &bankFile)
{
    const QFileInfo target(bankFile);
    const QString path = QDir::toNativeSeparators(bankFile);
    if (target.exists() || target.isSymLink())
        throw Error(QStringLiteral("%1 exists already; not replaced").arg(path));
    const QString logPath = answerLogPath(bankFile);
    if (QFileInfo::exists(logPath) || QFileInfo(logPath).isSymLink())
        throw Error(QStringLiteral("%1 exists already beside it; not replaced").arg(QDir::toNativeSeparators(logPath)));
    const QString refused = QStringLiteral("the server's bank is not copied to %1:").arg(path);

    ServerStore store(serverTarget);
    ServerConnection &con = store.connection();
    BankCopyCounts counts;
    con.startTransaction();
    try {
        // One snapshot of the whole bank, however long the copy takes.
        con.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        refuseUnlessSetUp(serverRelations(con));
        const QStringList subjects = store.subjects();

        Problems problems;
        const QHash<QString, QStringList> columns = serverColumns(con);
        QHash<QString, QString> taken{ { baseTable, baseTable }, { listTable, listTable } };
        for (const QString &subject : subjects) {
            const QString folded = engineFolded(subject);
            if (const auto other = taken.constFind(folded); other != taken.cend())
                problems.add(QStringLiteral("subject %1: the bank file cannot hold it beside %2, its"
                                            " engine does not tell table names apart by the case of"
                                            " Latin letters")
                                     .arg(shown(subject), shown(*other)));
            else
                taken.insert(folded, subject);
            if (folded.startsWith(QLatin1String("sqlite_")))
                problems.add(QStringLiteral("subject %1: the bank file keeps names starting with"
                                            " sqlite_ for its engine")
                                     .arg(shown(subject)));
            if (columns.value(subject) != typedColumns(questionShape()))
                problems.add(QStringLiteral("subject %1 has the columns %2, not %3")
                                     .arg(shown(subject), columns.value(subject).join(QStringLiteral(", ")),
                                          typedColumns(questionShape()).join(QStringLiteral(", "))));
        }
        // The server numbers its results in the order they were stored: that
        // number is the order the copy keeps, not a column of the file; nor
        // are the login and the time the server recorded for each.
        QStringList listColumns = columns.value(listTable);
        listColumns.removeIf([](const QString &c) {
            return std::any_of(server::serverResultColumns.cbegin(), server::serverResultColumns.cend(),
                               [&](const QString &own) { return c.startsWith(own + QLatin1Char(' ')); });
        });
        if (listColumns != typedColumns(resultShape()))
            problems.add(QStringLiteral("the results table list has the columns %1, not %2")
                                 .arg(listColumns.join(QStringLiteral(", ")),
                                      typedColumns(resultShape()).join(QStringLiteral(", "))));
        problems.refuseIfAny(refused);

        const QString folder = target.absolutePath();
        if (!QDir().mkpath(folder))
            throw Error(QStringLiteral("cannot make the folder %1").arg(QDir::toNativeSeparators(folder)));
        // The copy is made under a name of its own beside the bank, and takes
        // the bank's name only when it is whole. The engine makes the file,
        // so that it gets the permissions of any new bank.
        QString partPath;
        do {
            partPath = folder + QLatin1Char('/') + target.fileName() + QLatin1Char('.')
                    + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".part");
        } while (QFileInfo::exists(partPath) || QFileInfo(partPath).isSymLink());
        const QString logPart = partPath + QStringLiteral(".log");
        const auto removeLeftovers = [&] {
            QFile::remove(partPath + QStringLiteral("-journal"));
            QFile::remove(partPath);
            QFile::remove(logPart + QStringLiteral("-journal"));
            QFile::remove(logPart);
        };
        try {
            Connection file;
            file.setDatabase(partPath);
            file.open();
            // The commit puts the whole copy on the disk before it is renamed.
            Query(file).execSQL(QStringLiteral("PRAGMA synchronous = FULL"));
            file.startTransaction();
            schema::create(file);
            for (const QString &subject : subjects) {
                Query(file).execSQL(sql::createSubject(subject));
                counts.questions +=
                        copyServerRows(con, server::table(subject), file, subject, questionShape(),
                                       QStringLiteral("ctid"));
                ++counts.subjects;
            }
            counts.results = copyServerRows(con, server::table(listTable), file, listTable, resultShape(),
                                            quotedName(server::resultOrderColumn));
            file.commit();
            file.close();
            QFile::remove(partPath + QStringLiteral("-journal"));

            // The answer log of the same snapshot, into its own file beside
            // the bank, when the server's holds any exercise.
            LogFile log(logPart, partPath);
            std::vector<LogStore::Row> rows;
            walkWholeLog(*store.answerLog(), [&](const QString &subject, const LogStore::RowView &row) {
                LogStore::Row r;
                r.subject = subject;
                r.student = QString::fromUtf8(row.student);
                r.kind = row.kind;
                r.started = row.started;
                r.ended = row.ended;
                r.questions = row.questions;
                r.answers = row.answers.toByteArray();
                rows.push_back(std::move(r));
            });
            if (!rows.empty()) {
                std::size_t next = 0;
                log.storeAll([&](LogStore::Row &row) {
                    if (next == rows.size())
                        return false;
                    row = std::move(rows[next++]);
                    return true;
                });
                counts.exercises = qint64(rows.size());
                if (!QFile::rename(logPart, logPath))
                    throw Error(QStringLiteral("cannot rename %1 to %2")
                                        .arg(QDir::toNativeSeparators(logPart), QDir::toNativeSeparators(logPath)));
            }
            if (!QFile::rename(partPath, bankFile)) {
                QFile::remove(logPath);
                if (QFileInfo::exists(bankFile) || QFileInfo(bankFile).isSymLink())
                    throw Error(QStringLiteral("%1 exists already; not replaced").arg(path));
                throw Error(QStringLiteral("cannot rename %1 to %2")
                                    .arg(QDir::toNativeSeparators(partPath), path));
            }
            syncFolder(folder);
        } catch (...) {
            removeLeftovers();
            throw;
        }
    } catch (...) {
        con.rollback();
        throw;
    }
    con.rollback(); // the snapshot was only read
    return counts;
}

} // namespace tk
