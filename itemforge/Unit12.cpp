#include "Unit12.h"

#include "dialogs.h"
#include "exchange.h"
#include "statements.h"
#include "textrules.h"

#include <algorithm>
#include <array>
#include <vector>

TDataModule12::TDataModule12(const QString &programDir) : tk::BankModule(programDir)
{
    DataModuleCreate();
}

void TDataModule12::DataModuleCreate()
{
    tk::guarded(nullptr, [this] { openBank(); });
}

// ------------------------------------------------------------------ subjects

bool TDataModule12::subjectExists(const QString &subject)
{
    fdqry1.open(tk::sql::tableExists(subject));
    return fdqry1.next();
}

void TDataModule12::createSubject(const QString &subject)
{
    fdqry1.execSQL(tk::sql::createSubject(subject));
}

// ----------------------------------------------------------------- questions

void TDataModule12::forEachQuestionId(const QString &subject,
                                      const std::function<void(const QString &)> &visit)
{
    fdqry1.open(tk::sql::selectAll(subject));
    const int idColumn = fdqry1.column(tk::sql::col::id);
    while (fdqry1.next())
        visit(fdqry1.text(idColumn));
}

namespace {

// Identifiers stored as whole numbers, put in text order without making a
// text of each first. The digits of a number of at most 19 digits, padded on
// the right with zeros to 19, sort as its text does; on a tie one text is the
// other followed by zeros, and the shorter, the smaller number, comes first.
class NumbersInTextOrder
{
public:
    void add(quint64 value) { m_keys.push_back({ padded(value), value }); }
    bool isEmpty() const { return m_keys.empty(); }

    // The texts of the numbers, in text order, after those already in out.
    void appendSorted(QStringList &out)
    {
        std::sort(m_keys.begin(), m_keys.end(), [](const Key &a, const Key &b) {
            return a.padded != b.padded ? a.padded < b.padded : a.value < b.value;
        });
        out.reserve(out.size() + qsizetype(m_keys.size()));
        for (const Key &k : m_keys)
            out.append(tk::decimalText(qint64(k.value)));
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

} // namespace

void TDataModule12::questionIdsAsText(const QString &subject, QStringList &ids)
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
        fdqry1.open(tk::sql::selectAll(subject));
        const int idColumn = fdqry1.column(tk::sql::col::id);
        while (fdqry1.next()) {
            const std::optional<qint64> n = fdqry1.storedInteger(idColumn);
            if (n && *n >= 0)
                numbers.add(quint64(*n));
            else
                others << fdqry1.text(idColumn);
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

qint64 TDataModule12::largestQuestionId(const QString &subject)
{
    fdqry1.open(tk::sql::selectMaxId(subject));
    if (!fdqry1.next())
        return 0;
    return fdqry1.integer(tk::sql::col::id);
}

QStringList TDataModule12::loadQuestion(const QString &subject, const QString &id)
{
    namespace col = tk::sql::col;
    fdqry1.open(tk::sql::selectQuestion(subject, id));
    if (!fdqry1.next())
        return {};
    QStringList row;
    for (const QString &name : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        row << fdqry1.text(name);
    return row;
}

void TDataModule12::saveQuestion(const QString &subject, const QStringList &values)
{
    con1.startTransaction();
    try {
        fdqry1.execSQL(tk::sql::deleteQuestion(subject, values.value(0)));
        fdqry1.execSQL(tk::sql::insertQuestion(subject, values));
        con1.commit();
    } catch (...) {
        con1.rollback();
        throw;
    }
}

// ------------------------------------------------------------- exchange file

QStringList TDataModule12::GetFieldNames(const QString &subject)
{
    return con1.fieldNames(subject);
}

void TDataModule12::forEachExportRow(const QString &subject,
                                     const std::function<bool(const QStringList &)> &visit)
{
    namespace col = tk::sql::col;
    fdqry1.open(tk::sql::exportAll(subject));
    int columns[tk::exchange::questionFields];
    int i = 0;
    for (const QString &name : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        columns[i++] = fdqry1.column(name);
    QStringList values;
    while (fdqry1.next()) {
        values.clear();
        for (int c : columns)
            values << fdqry1.text(c);
        if (!visit(values))
            return;
    }
}

namespace {

// One question line in a transaction of its own: the engine's message when
// it did not go in; throws when not even the transaction could be begun.
std::optional<QString> importRow(tk::Connection &con1, tk::Query &fdqry1, const QString &sql,
                                 const QStringView *fields)
{
    con1.startTransaction();
    try {
        fdqry1.close();
        fdqry1.execBound(sql, fields, tk::exchange::questionFields);
        con1.commit();
        return std::nullopt;
    } catch (const tk::Error &e) {
        con1.rollback();
        return e.message();
    } catch (...) {
        con1.rollback();
        throw;
    }
}

} // namespace

std::optional<QString> TDataModule12::importQuestion(const QString &subject,
                                                     const QStringList &fields)
{
    QStringView views[tk::exchange::questionFields];
    for (int i = 0; i < tk::exchange::questionFields; ++i)
        views[i] = i < fields.size() ? QStringView(fields.at(i)) : QStringView(u"");
    return importRow(con1, fdqry1, tk::sql::insertQuestionBound(subject), views);
}

tk::exchange::ImportOutcome TDataModule12::importFile(const QString &subject, const QString &path,
                                                      const ImportProgress &progress)
{
    namespace ex = tk::exchange;
    const QString text = ex::decode(ex::readFile(path));
    const QList<QStringView> lines = ex::splitLineViews(text);
    const QString sql = tk::sql::insertQuestionBound(subject);

    // Line 1 is the header. Line numbers count from 1, as an editor shows them.
    ex::ImportOutcome outcome;
    const int total = int(std::max<qsizetype>(lines.size() - 1, 0));
    for (int i = 1; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        if (progress.before && !progress.before(i - 1, total)) {
            outcome.firstNotReached = lineNumber;
            outcome.notReached = int(lines.size()) - i;
            break;
        }
        QStringView fields[ex::questionFields];
        const int found = ex::leadingFieldViews(lines.at(i), fields, ex::questionFields);
        std::optional<QString> skipped;
        if (found < ex::questionFields) {
            skipped = ex::tooFewFieldsReason(found);
        } else {
            try {
                skipped = importRow(con1, fdqry1, sql, fields);
            } catch (const tk::Error &e) {
                // Not even a transaction could be begun: no later line can go in.
                outcome.stoppedBy = e.message();
                outcome.firstNotReached = lineNumber;
                outcome.notReached = int(lines.size()) - i;
                break;
            }
        }
        if (skipped)
            outcome.skipped.append({ lineNumber, *skipped });
        else
            ++outcome.imported;
        if (progress.after)
            progress.after(lineNumber, skipped);
    }
    return outcome;
}

int TDataModule12::writeExportRows(const QString &subject, tk::exchange::Encoder &out,
                                   QStringList &unfaithful, const std::function<bool(int)> &step)
{
    namespace col = tk::sql::col;
    fdqry1.open(tk::sql::exportAll(subject));
    int columns[tk::exchange::questionFields];
    int i = 0;
    for (const QString &name : { col::id, col::text, col::answer, col::a, col::b, col::c, col::d })
        columns[i++] = fdqry1.column(name);
    QByteArray &line = out.utf8();
    int rows = 0;
    while (fdqry1.next()) {
        bool faithful = true;
        qsizetype idStart = 0, idEnd = 0;
        for (int c = 0; c < tk::exchange::questionFields; ++c) {
            if (c > 0)
                line += '|';
            const qsizetype from = line.size();
            fdqry1.appendUtf8(columns[c], line);
            if (c == 0) {
                idStart = from;
                idEnd = line.size();
            }
            if (faithful)
                faithful = tk::exchange::carriesFaithfully(QByteArrayView(line).sliced(from));
        }
        if (!faithful)
            unfaithful << tk::textFromUtf8(QByteArrayView(line).sliced(idStart, idEnd - idStart));
        out.endLine();
        ++rows;
        if (!step(rows))
            break;
    }
    return rows;
}
