#include "store/sqlitestore.h"

#include "store/questionbank.h"
#include "store/questionkey.h"

#include "columns.h"
#include "sqlite/connection.h"
#include "store/sqlitestatements.h"
#include "textrules.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace tk {

namespace {


// A question's seven columns in the order of a subject table, of a question
// line of the exchange file and of the insert statements.
const std::array<const QString *, exchange::questionFields> questionColumns{
    &col::id, &col::text, &col::answer, &col::a, &col::b, &col::c, &col::d,
};

// The seven values of a question, in column order.
QStringList columnValues(const Question &question)
{
    return { question.id,         question.text,       question.answer,    question.options[0],
             question.options[1], question.options[2], question.options[3] };
}

// The positions of the seven columns in a query's result.
std::array<int, exchange::questionFields> columnPositions(const Query &query)
{
    std::array<int, exchange::questionFields> positions{};
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = query.column(*questionColumns[i]);
    return positions;
}

// Do two names name the same table? The engine folds the letters A to Z
// in table names, and nothing else.
bool sameTable(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + (u'a' - u'A'));
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + (u'a' - u'A'));
        if (x != y)
            return false;
    }
    return true;
}

// Identifiers stored as whole numbers, put in text order without making a
// text of each first. The digits of a number of at most 19 digits, padded on
// the right with zeros to 19, sort as its text does; on a tie one text is the
// other followed by zeros, and the shorter, the smaller number, comes first.
class NumbersInTextOrder
{
public:
    void add(quint64 value) { m_keys.push_back({ padded(value), value }); }

    // The texts of the numbers, in text order, after those already in out.
    void appendSorted(QStringList &out)
    {
        std::sort(m_keys.begin(), m_keys.end(), [](const Key &a, const Key &b) {
            return a.padded != b.padded ? a.padded < b.padded : a.value < b.value;
        });
        out.reserve(out.size() + qsizetype(m_keys.size()));
        for (const Key &k : m_keys)
            out.append(decimalText(qint64(k.value)));
        m_keys.clear();
    }

private:
    struct Key
    {
        quint64 padded;
        quint64 value;
    };
    static quint64 padded(quint64 value)
    {
        static constexpr int width = 19;
        static const auto powers = [] {
            std::array<quint64, width + 1> p{};
            p[0] = 1;
            for (int i = 1; i <= width; ++i)
                p[i] = p[i - 1] * 10;
            return p;
        }();
        int digits = 1;
        while (digits < width && value >= powers[digits])
            ++digits;
        return value * powers[width - digits];
    }
    std::vector<Key> m_keys;
};

// A hash of a short run of bytes, eight at a time: the results' names and
// times are a few bytes each and are hashed once per row.
quint32 hashOfBytes(QByteArrayView bytes)
{
    constexpr quint64 odd = 0x9E3779B97F4A7C15ull;
    quint64 h = quint64(bytes.size()) * odd;
    const char *p = bytes.data();
    qsizetype n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * odd;
        h ^= h >> 32;
    }
    if (n > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, std::size_t(n));
        h = (h ^ word) * odd;
    }
    // Every byte reaches the low bits, which pick the place in the table.
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return quint32(h);
}

} // namespace

SqliteStore::SqliteStore(const QString &databasePath)
    : m_databasePath(databasePath), m_connection(std::make_unique<Connection>())
{
    m_connection->setDatabase(m_databasePath);
}

SqliteStore::~SqliteStore()
{
    // The kept statements go before the connection they run on.
    m_insert.reset();
    m_lookup.reset();
    m_boardQuery.reset();
}

void SqliteStore::open()
{
    m_connection->open();
}

bool SqliteStore::isOpen() const
{
    return m_connection->connected();
}

void SqliteStore::close()
{
    m_connection->close();
}

// ------------------------------------------- a question's row by its row id
//
// The layout's statement finds the first row, in the order of a scan of the
// table, whose identifier equals the one asked for; in a subject without an
// index that is a walk in ascending row ids. The identifier walk notes each
// whole number's first row (tk::RowIndex), and a question is read by that row
// id and its identifier together: the row comes back only when its
// identifier equals the one asked for under the same comparison. When it
// does, and the engine holds that identifier as the whole number the index
// was asked about, the comparison turned the text asked for into a number
// (a text never equals a whole number without that), so every row it
// matches holds that number, and the index holds the first of them: the
// scan would find the same row. In every other case (a text identifier, a
// number the walk did not meet, a row gone) the scan runs as before.

// The walk over a subject's identifiers that both programs make: every row,
// in the order the engine returns them. An identifier the engine holds as a
// whole number goes to number() without becoming a text; any other goes to
// other(), which reads it from the query's column.
template<typename Number, typename Other>
void SqliteStore::walkIdentifiers(Query &query, const QString &subject, Number number, Other other)
{
    m_rows.clear();
    m_rowsSubject.clear();
    int rowIdColumn = -1;
    if (rowIdsReadable(subject)) {
        try {
            query.open(sql::selectAllWithRowId(subject));
            // A column of the table named like the row id: the plain walk then.
            rowIdColumn = SqliteStore::rowIdColumn(query);
        } catch (const Error &) {
            // A table the catalogue did not tell apart (a module's): the
            // plain walk says whatever is wrong, if anything.
            rowIdColumn = -1;
        }
    }
    if (rowIdColumn < 0)
        query.open(sql::selectAll(subject));
    const int idColumn = query.column(col::id);
    if (rowIdColumn >= 0)
        m_rows.begin();
    while (query.next()) {
        const std::optional<qint64> n = query.storedInteger(idColumn);
        if (rowIdColumn >= 0)
            m_rows.add(query.storedInteger(rowIdColumn).value_or(0), n);
        if (n)
            number(*n);
        else
            other(idColumn);
    }
    if (rowIdColumn >= 0) {
        m_rows.finish();
        m_rowsSubject = subject;
        m_rowsOpening = m_connection->openings();
    }
}

int SqliteStore::rowIdColumn(const Query &query)
{
    // The engine names the row id's column "rowid"; a column of the table
    // named so, or "_rowid_" or "oid", would hide it.
    const int last = query.columnCount() - 1;
    if (last < 0 || query.column(QStringLiteral("_rowid_")) >= 0
        || query.column(QStringLiteral("oid")) >= 0 || query.column(QStringLiteral("rowid")) != last)
        return -1;
    return last;
}

// A plain table of that name (no view, no virtual table, none without row
// ids) with no index: its scan is in ascending row ids, and so is the
// layout's statement's.
bool SqliteStore::rowIdsReadable(const QString &subject, bool indexesAllowed)
{
    Query q(*m_connection);
    q.openBound(sql::catalogueOfTable(), { subject });
    int tables = 0;
    while (q.next()) {
        const QString type = q.text(0);
        if (type == QLatin1String("trigger") || (indexesAllowed && type == QLatin1String("index")))
            continue;
        if (type != QLatin1String("table") || !sameTable(q.text(1), subject))
            return false; // an index, or a view of that name
        const QString definition = q.text(2).toUpper();
        if (definition.contains(QLatin1String("VIRTUAL")) || definition.contains(QLatin1String("WITHOUT")))
            return false;
        ++tables;
    }
    return tables == 1;
}

std::optional<Question> SqliteStore::questionAtRow(const QString &subject, const QString &id)
{
    if (m_rowsSubject.isNull() || m_rowsSubject != subject
        || m_rowsOpening != m_connection->openings() || !m_connection->connected())
        return std::nullopt;
    bool isNumber = false;
    const qint64 number = id.toLongLong(&isNumber, 10);
    if (!isNumber)
        return std::nullopt;
    const std::optional<qint64> row = m_rows.firstRow(number);
    if (!row)
        return std::nullopt;
    if (!m_lookup)
        m_lookup = std::make_unique<Query>(*m_connection);
    Query &q = *m_lookup;
    q.openBound(sql::selectQuestionAtRow(subject), { decimalText(*row), id });
    std::optional<Question> found;
    if (q.next()) {
        const auto at = columnPositions(q);
        if (q.storedInteger(at[0]) == number) {
            Question question;
            question.id = q.text(at[0]);
            question.text = q.text(at[1]);
            question.answer = q.text(at[2]);
            for (std::size_t i = 0; i < question.options.size(); ++i)
                question.options[i] = q.text(at[3 + i]);
            found = std::move(question);
        }
    }
    q.close();
    return found;
}

bool SqliteStore::rowsOf(const QString &table) const
{
    return !m_rowsSubject.isNull() && sameTable(m_rowsSubject, table);
}

void SqliteStore::noteInsert(const QString &table)
{
    if (rowsOf(table))
        m_rows.inserted(m_connection->lastInsertRowId());
}

// A question saved: every row of its identifier deleted, one inserted. The
// delete and the insert compare and convert the same text the same way, so
// when the new row holds a whole number, no other row holds it any more.
void SqliteStore::noteReplace(const QString &subject)
{
    if (!rowsOf(subject))
        return;
    const qint64 row = m_connection->lastInsertRowId();
    Query q(*m_connection);
    q.openBound(sql::selectRow(subject), { decimalText(row) });
    std::optional<qint64> number;
    if (q.next())
        number = q.storedInteger(q.column(col::id));
    if (number)
        m_rows.replace(*number, row);
    else
        m_rows.inserted(row);
}

void SqliteStore::touchedTable(const QString &table)
{
    // The results table written through a subject's operations (its name in
    // other letter case stands in the subject list).
    if (sameTable(table, QStringLiteral("list")))
        m_board.valid = false;
}

void SqliteStore::noteNewTable(const QString &table)
{
    if (rowsOf(table)) {
        m_rows.clear();
        m_rowsSubject.clear();
    }
}

// ------------------------------------------------------------------ subjects

QStringList SqliteStore::subjects()
{
    Query q(*m_connection);
    q.open(sql::catalogue());
    const int nameColumn = q.column(QStringLiteral("name"));
    QStringList names;
    while (q.next()) {
        QString name = q.text(nameColumn);
        if (name != QLatin1String("base") && name != QLatin1String("list"))
            names.append(std::move(name));
    }
    return names;
}

bool SqliteStore::subjectExists(const QString &subject)
{
    Query q(*m_connection);
    q.open(sql::tableExists(subject));
    return q.next();
}

void SqliteStore::createSubject(const QString &subject)
{
    Query(*m_connection).execSQL(sql::createSubject(subject));
    noteNewTable(subject);
    touchedTable(subject);
}

QStringList SqliteStore::columnNames(const QString &subject)
{
    return m_connection->fieldNames(subject);
}

// ----------------------------------------------------------------- questions

Identifiers SqliteStore::questionIds(const QString &subject)
{
    Identifiers ids;
    Query q(*m_connection);
    walkIdentifiers(
            q, subject, [&](qint64 number) { ids.append(number); },
            [&](int idColumn) { ids.append(q.text(idColumn)); });
    return ids;
}

void SqliteStore::questionIdsInTextOrder(const QString &subject, QStringList &ids)
{
    ids.clear();
    NumbersInTextOrder numbers;
    QStringList others; // negative numbers, texts, anything else
    auto finish = [&] {
        numbers.appendSorted(ids);
        if (!others.isEmpty()) {
            ids += others;
            std::sort(ids.begin(), ids.end());
        }
    };
    try {
        Query q(*m_connection);
        walkIdentifiers(
                q, subject,
                [&](qint64 number) {
                    if (number >= 0)
                        numbers.add(quint64(number));
                    else
                        others << decimalText(number);
                },
                [&](int idColumn) { others << q.text(idColumn); });
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

QString SqliteStore::questionCount(const QString &subject)
{
    Query q(*m_connection);
    q.open(sql::countQuestions(subject));
    return q.next() ? q.text(0) : QString();
}

std::optional<Question> SqliteStore::question(const QString &subject, const QString &id)
{
    if (std::optional<Question> found = questionAtRow(subject, id))
        return found;
    ++m_questionScans;
    Query q(*m_connection);
    q.open(sql::selectQuestion(subject, id));
    if (!q.next())
        return std::nullopt;
    const auto at = columnPositions(q);
    Question question;
    question.id = q.text(at[0]);
    question.text = q.text(at[1]);
    question.answer = q.text(at[2]);
    for (std::size_t i = 0; i < question.options.size(); ++i)
        question.options[i] = q.text(at[3 + i]);
    return question;
}

qint64 SqliteStore::largestQuestionId(const QString &subject)
{
    Query q(*m_connection);
    q.open(sql::selectMaxId(subject));
    if (!q.next())
        return 0;
    return q.integer(col::id);
}

void SqliteStore::saveQuestion(const QString &subject, const Question &question)
{
    Query q(*m_connection);
    m_connection->startTransaction();
    try {
        q.execSQL(sql::deleteQuestion(subject, question.id));
        q.execSQL(sql::insertQuestion(subject, columnValues(question)));
        m_connection->commit();
    } catch (...) {
        m_connection->rollback();
        throw;
    }
    noteReplace(subject);
    touchedTable(subject);
}

// ------------------------------------------------------------------- results

QStringList SqliteStore::studentNames()
{
    Query q(*m_connection);
    q.open(sql::distinctNames());
    const int name = q.column(col::name);
    QStringList names;
    while (q.next())
        names.append(q.text(name));
    return names;
}

void SqliteStore::storeResult(const ExerciseResult &result)
{
    Query(*m_connection)
            .execSQL(sql::insertResult(result.name, QString::number(result.size),
                                       QString::number(result.right),
                                       QString::number(result.wrong), result.time));
    noteInsert(QStringLiteral("list"));
    if (m_board.valid)
        m_board.stored.push_back(m_connection->lastInsertRowId());
}

void SqliteStore::readLeaderboard(const std::function<void(const ResultRow &)> &visit)
{
    if (m_board.valid && m_board.opening == m_connection->openings() && m_connection->connected()) {
        if (!m_board.stored.empty()) {
            // The ten shown before and the results stored since, ranked by the
            // engine with the leaderboard's own order.
            std::vector<qint64> among = m_board.rowIds;
            among.insert(among.end(), m_board.stored.begin(), m_board.stored.end());
            QStringList ids;
            for (const qint64 id : among)
                ids << decimalText(id);
            if (!m_boardQuery)
                m_boardQuery = std::make_unique<Query>(*m_connection);
            m_board.valid = false; // until the new ten are read whole
            m_boardQuery->openBound(sql::leaderboardAmong(int(ids.size())), ids);
            readBoardRows(*m_boardQuery, {});
            m_boardQuery->close();
            m_board.stored.clear();
            m_board.valid = true;
        }
        for (const ResultRow &row : m_board.rows)
            visit(row);
        return;
    }

    m_board = KeptBoard();
    ++m_leaderboardScans;
    Query q(*m_connection);
    q.open(sql::countResults());
    const qint64 count = q.next() ? q.text(0).toLongLong() : 0;

    // Ten or more results in a plain table: the ranking orders every row
    // (its last key is the row id), so it can be kept current.
    const bool keep = count > 9 && rowIdsReadable(QStringLiteral("list"), true);
    q.open(keep ? sql::leaderboardWithRowId() : sql::leaderboard(count));
    if (keep && rowIdColumn(q) >= 0) {
        readBoardRows(q, visit);
        m_board.opening = m_connection->openings();
        m_board.valid = true;
        return;
    }
    const int name = q.column(col::name);
    const int size = q.column(col::size);
    const int time = q.column(col::time);
    const int right = q.column(col::right);
    const int wrong = q.column(col::wrong);
    // The leaderboard has room for ten results; the unlimited form only runs
    // when there are at most nine.
    for (int shown = 0; shown < 10 && q.next(); ++shown)
        visit(ResultRow{ q.text(name), q.text(size), q.text(time), q.text(right), q.text(wrong) });
}

// The ranked rows of a leaderboard with row ids, into m_board, each handed
// to visit (when given) as it is read.
void SqliteStore::readBoardRows(Query &q, const std::function<void(const ResultRow &)> &visit)
{
    const int name = q.column(col::name);
    const int size = q.column(col::size);
    const int time = q.column(col::time);
    const int right = q.column(col::right);
    const int wrong = q.column(col::wrong);
    const int rowId = q.columnCount() - 1;
    m_board.rowIds.clear();
    m_board.rows.clear();
    for (int shown = 0; shown < 10 && q.next(); ++shown) {
        m_board.rowIds.push_back(q.storedInteger(rowId).value_or(0));
        m_board.rows.push_back(
                ResultRow{ q.text(name), q.text(size), q.text(time), q.text(right), q.text(wrong) });
        if (visit)
            visit(m_board.rows.back());
    }
}

// ------------------------------------------------------------- exchange file

std::optional<QString> SqliteStore::importQuestion(const QString &subject,
                                                    const QStringView *values)
{
    if (!m_insert)
        m_insert = std::make_unique<Query>(*m_connection);
    // The statement text is made once per subject, so that a run of lines
    // into one subject finds its compiled insert at once.
    if (m_insertSubject.isNull() || m_insertSubject != subject) {
        m_insertSql = sql::insertQuestionBound(subject);
        m_insertSubject = subject;
    }
    m_connection->startTransaction(); // a failure here is thrown: no line can go in
    try {
        m_insert->execBound(m_insertSql, values, exchange::questionFields);
        m_connection->commit();
        noteInsert(subject);
        touchedTable(subject);
        return std::nullopt;
    } catch (const Error &e) {
        m_connection->rollback();
        return e.message();
    } catch (...) {
        m_connection->rollback();
        throw;
    }
}

int SqliteStore::writeExportRows(const QString &subject, exchange::Encoder &out,
                                  QStringList &unfaithful, const std::function<bool(int)> &step)
{
    Query q(*m_connection);
    q.open(sql::exportAll(subject));
    const auto columns = columnPositions(q);
    QByteArray &line = out.utf8();
    int rows = 0;
    while (q.next()) {
        bool faithful = true;
        qsizetype idStart = 0, idEnd = 0;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0)
                line += '|';
            const qsizetype from = line.size();
            q.appendUtf8(columns[c], line);
            if (c == 0) {
                idStart = from;
                idEnd = line.size();
            }
            if (faithful)
                faithful = exchange::carriesFaithfully(QByteArrayView(line).sliced(from));
        }
        if (!faithful)
            unfaithful << textFromUtf8(QByteArrayView(line).sliced(idStart, idEnd - idStart));
        out.endLine();
        ++rows;
        if (step && !step(rows))
            break;
    }
    return rows;
}

// ------------------------------------------------------ mistake book's check

void SqliteStore::walkQuestionKeys(
        const QString &subject, const std::function<bool(const BankRowId &)> &wanted,
        const std::function<bool(const BankRowId &, const QByteArray &key)> &visit)
{
    Query q(*m_connection);
    q.open(sql::selectAll(subject));
    const auto at = columnPositions(q);
    QByteArray key;
    key.reserve(512);
    BankRowId id;
    while (q.next()) {
        id.number = q.storedInteger(at[0]);
        id.text = id.number ? QString() : q.text(at[0]);
        if (!wanted(id))
            continue;
        key.resize(0); // keeps its room: one buffer for the whole walk
        for (std::size_t c = 1; c < at.size(); ++c)
            appendTextKey(key, q, at[c]);
        if (!visit(id, key))
            break;
    }
}


BackupOutcome SqliteStore::makeBackup(const QDateTime &now)
{
    BankBackups backups(m_databasePath);
    try {
        return backups.make(m_connection->handle(), now);
    } catch (const Error &e) {
        BackupOutcome outcome;
        outcome.failure = e.message();
        outcome.folder = backups.folder();
        return outcome;
    }
}

CheckReport SqliteStore::check(CheckDepth depth)
{
    try {
        if (!m_connection->connected())
            m_connection->open();
    } catch (const Error &e) {
        CheckReport report; // a bank that cannot be opened is not checked
        report.detail = e.message();
        return report;
    }
    return checkConnection(*m_connection, depth);
}

// ---------------------------------------- the results window, deleting, finding

void SqliteStore::readResults(StoredResults &out)
{
    out.clear();
    Query q(*m_connection);
    q.open(sql::selectResults());
    const int name = q.column(col::name);
    const std::array<int, 3> counts{ q.column(col::size), q.column(col::right),
                                     q.column(col::wrong) };
    const int time = q.column(col::time);
    const int key = 5; // the rowid, behind the five columns

    // A name or time seen before is not decoded again: an open-addressing
    // table keyed by a hash of the engine's UTF-8 bytes remembers each text,
    // with where its bytes lie in one buffer of all of them, to compare. A
    // text that finds no room within a few steps of its place (or would make
    // that buffer too large) is simply taken anew, so the table never grows.
    // A value held as anything but text is taken as text() gives it.
    struct Slot
    {
        quint32 hash = 0;
        qint32 text = -1;
        quint32 from = 0; // its bytes in known
        quint32 size = 0;
    };
    static constexpr quint32 slotCount = 1u << 15;
    static constexpr quint32 maxSteps = 8;
    static constexpr qsizetype knownLimit = qsizetype(1) << 26;
    std::vector<Slot> seen(slotCount);
    QByteArray known;
    known.reserve(qsizetype(1) << 16);
    auto textAt = [&](int column) {
        const auto at = qint32(out.texts.size());
        const std::optional<QByteArrayView> bytes = q.storedText(column);
        if (!bytes) {
            QString text = q.text(column);
            out.texts.append(text.isNull() ? QStringLiteral("") : std::move(text));
            return at;
        }
        const quint32 hash = hashOfBytes(*bytes);
        const auto size = quint32(bytes->size());
        Slot *free = nullptr;
        for (quint32 step = 0; step < maxSteps; ++step) {
            Slot &slot = seen[(hash + step) & (slotCount - 1)];
            if (slot.text < 0) {
                free = &slot;
                break;
            }
            if (slot.hash == hash && slot.size == size
                && std::memcmp(known.constData() + slot.from, bytes->data(), size) == 0)
                return slot.text;
        }
        out.texts.append(textFromUtf8(*bytes));
        if (free && known.size() + bytes->size() <= knownLimit) {
            *free = Slot{ hash, at, quint32(known.size()), size };
            known.append(*bytes);
        }
        return at;
    };

    StoredResults::Row row;
    while (q.next()) {
        row.name = textAt(name);
        bool anyOdd = false;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const std::optional<qint64> n = q.storedInteger(counts[i]);
            row.counts[i] = n.value_or(0);
            anyOdd = anyOdd || !n;
        }
        row.time = textAt(time);
        row.key = q.storedInteger(key).value_or(0);
        if (anyOdd) {
            // Kept as text, null for the counts that are whole numbers; NULL
            // reads as empty, but no number either.
            std::array<QString, 3> odd;
            for (std::size_t i = 0; i < counts.size(); ++i) {
                if (q.storedInteger(counts[i]))
                    continue;
                odd[i] = q.text(counts[i]);
                if (odd[i].isNull())
                    odd[i] = QStringLiteral("");
            }
            out.oddCounts.insert(out.size(), odd);
        }
        out.rows.push_back(row);
    }
}

qint64 SqliteStore::resultCount()
{
    Query q(*m_connection);
    q.open(sql::countResults());
    return q.next() ? q.text(0).toLongLong() : 0;
}

qint64 SqliteStore::clearResults()
{
    Query q(*m_connection);
    m_connection->startTransaction();
    try {
        q.open(sql::countResults());
        const qint64 count = q.next() ? q.text(0).toLongLong() : 0;
        q.close();
        q.execSQL(sql::deleteResults());
        m_connection->commit();
        noteNewTable(QStringLiteral("list"));
        m_board.valid = false;
        return count;
    } catch (...) {
        m_connection->rollback();
        throw;
    }
}

qint64 SqliteStore::deleteResult(qint64 key)
{
    Query q(*m_connection);
    q.prepare(sql::deleteResult());
    q.bindInteger(0, key);
    q.execPrepared();
    return sqlite3_changes64(m_connection->handle());
}

void SqliteStore::deleteQuestion(const QString &subject, const QString &id)
{
    Query(*m_connection).execSQL(sql::deleteQuestion(subject, id));
    touchedTable(subject);
}

void SqliteStore::deleteSubject(const QString &subject)
{
    Query(*m_connection).execSQL(sql::dropSubject(subject));
    noteNewTable(subject);
    touchedTable(subject);
}

QStringList SqliteStore::findQuestions(const QString &subject, const QString &what)
{
    QStringList found;
    if (what.isEmpty())
        return found;
    Query q(*m_connection);
    q.open(sql::selectAll(subject));
    const auto at = columnPositions(q);
    while (q.next()) {
        // The text and the options A to D: columns 1 and 3 to 6.
        for (std::size_t c = 1; c < at.size(); ++c) {
            if (c == 2)
                continue; // the answer letter
            if (q.text(at[c]).contains(what, Qt::CaseInsensitive)) {
                found.append(q.text(at[0]));
                break;
            }
        }
    }
    return found;
}

} // namespace tk
