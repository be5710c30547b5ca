#include "store/questionimport.h"

#include "errors.h"
#include "files/exchange.h"
#include "files/formatdetect.h"
#include "files/texts.h"
#include "store/questionbank.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <variant>

namespace tk {

using namespace files;

namespace {

// An identifier the bank keeps as a whole number: the text of one, as the
// bank's integer column reads it (blanks around it, a sign, leading zeros).
std::optional<qint64> wholeNumber(QStringView identifier)
{
    const QStringView s = identifier.trimmed();
    if (s.isEmpty() || s.size() > 20)
        return std::nullopt;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (!(c >= u'0' && c <= u'9') && !(i == 0 && (c == u'-' || c == u'+') && s.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 n = s.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// What a reading hands over to the import, in batches, between the thread
// that reads the file and the one that writes the bank (a sheet's rows, a
// reader's questions). Bounded, so that a reader far ahead of the bank waits
// instead of filling memory. End is what the reading says at its end.
template<typename Item, typename End>
class BatchQueue
{
public:
    static constexpr qsizetype batchSize = 256;
    static constexpr std::size_t batches = 8;

    // The reader's side: false once the import wants no more.
    bool push(QList<Item> &&batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_queue.size() < batches; });
        if (m_stopped)
            return false;
        m_queue.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    void finish(const End &end, std::exception_ptr error)
    {
        std::lock_guard lock(m_mutex);
        m_end = end;
        m_error = error;
        m_finished = true;
        m_changed.notify_all();
    }

    // The import's side: false once the reading has finished and every
    // batch is taken.
    bool pop(QList<Item> &batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_finished || !m_queue.empty(); });
        if (m_queue.empty())
            return false;
        batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_changed.notify_all();
        return true;
    }
    void stop()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_queue.clear();
        m_changed.notify_all();
    }
    // After the reader's thread has ended.
    const End &end() const { return m_end; }
    std::exception_ptr error() const { return m_error; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QList<Item>> m_queue;
    bool m_stopped = false;
    bool m_finished = false;
    End m_end{};
    std::exception_ptr m_error;
};

// One thing a reader found, in file order.
using ReadItem = std::variant<ReadQuestion, LeftOut, QString>;

// Thrown through a reader, from its sink, once the import wants no more: the
// reading thread ends there.
struct ReadingStopped
{
};

// The reader's sink on its own thread: what it finds, batched into the queue.
class QueueSink : public ReadSink
{
public:
    explicit QueueSink(BatchQueue<ReadItem, std::monostate> &queue) : m_queue(queue)
    {
        m_batch.reserve(BatchQueue<ReadItem, std::monostate>::batchSize);
    }
    void question(ReadQuestion &&question) override { add(std::move(question)); }
    void leftOut(LeftOut &&leftOut) override { add(std::move(leftOut)); }
    void fileNote(const QString &note) override { add(note); }
    void flush()
    {
        if (!m_batch.isEmpty() && !m_queue.push(std::move(m_batch)))
            throw ReadingStopped();
        m_batch = QList<ReadItem>();
        m_batch.reserve(BatchQueue<ReadItem, std::monostate>::batchSize);
    }

private:
    void add(ReadItem &&item)
    {
        m_batch.append(std::move(item));
        if (m_batch.size() >= BatchQueue<ReadItem, std::monostate>::batchSize)
            flush();
    }

    BatchQueue<ReadItem, std::monostate> &m_queue;
    QList<ReadItem> m_batch;
};

} // namespace

QuestionImport::QuestionImport(QuestionBank &bank, const QString &subject, ExistingIdentifiers policy,
                               const QuestionImportProgress &progress, int total)
    : m_bank(bank), m_subject(subject), m_policy(policy), m_progress(progress), m_total(total)
{
    m_largest = bank.largestQuestionId(subject);
    const Identifiers ids = bank.questionIds(subject);
    m_numbers.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (ids.isNumber(i)) {
            m_numbers.insert(ids.number(i));
            m_largest = std::max(m_largest, ids.number(i));
        } else {
            remember(ids.text(i));
        }
    }
}

bool QuestionImport::known(const QString &identifier) const
{
    if (const std::optional<qint64> n = wholeNumber(identifier))
        return m_numbers.contains(*n);
    return m_texts.contains(identifier);
}

void QuestionImport::remember(const QString &identifier)
{
    if (const std::optional<qint64> n = wholeNumber(identifier)) {
        m_numbers.insert(*n);
        m_largest = std::max(m_largest, *n);
    } else {
        m_texts.insert(identifier);
    }
}

bool QuestionImport::add(const ReadQuestion &question)
{
    if (m_over) {
        ++m_outcome.notReached;
        return false;
    }
    const SourcePlace &place = question.place;
    if (m_progress.before && !m_progress.before(m_done, m_total)) {
        m_over = true;
        m_outcome.firstNotReached = place;
        ++m_outcome.notReached;
        return false;
    }
    ++m_done;

    QStringList notes = question.notes;
    QString identifier = question.identifier;
    std::optional<QString> skipped;
    if (identifier.isEmpty()) {
        identifier = QString::number(m_largest + 1);
    } else if (known(identifier)) {
        if (m_policy == ExistingIdentifiers::Ask) {
            const bool beside = !m_progress.existing || m_progress.existing(identifier, place);
            m_outcome.addedBeside = beside;
            m_policy = beside ? ExistingIdentifiers::AddBeside : ExistingIdentifiers::Skip;
        }
        if (m_policy == ExistingIdentifiers::Skip)
            skipped = texts::identifierInSubject(identifier);
        else
            notes.prepend(texts::identifierInSubject(identifier));
    }

    if (!skipped) {
        const QStringView values[exchange::questionFields] = {
            identifier,          question.text,       question.answer,    question.options[0],
            question.options[1], question.options[2], question.options[3],
        };
        try {
            skipped = m_bank.importQuestion(m_subject, values);
        } catch (const Error &e) {
            // Not even a transaction could be begun: no later question can go in.
            m_over = true;
            m_outcome.stoppedBy = e.message();
            m_outcome.firstNotReached = place;
            ++m_outcome.notReached;
            return false;
        }
    }
    if (skipped) {
        m_outcome.skipped.append({ place, *skipped });
    } else {
        ++m_outcome.imported;
        remember(identifier);
        if (!notes.isEmpty())
            m_outcome.noted.append({ place, notes.join(QStringLiteral("；")) });
    }
    if (m_progress.after)
        m_progress.after(place, skipped);
    return true;
}

bool QuestionImport::skip(const SourcePlace &place, const QString &why)
{
    if (m_over)
        return false;
    if (m_progress.before && !m_progress.before(m_done, m_total)) {
        m_over = true;
        m_outcome.firstNotReached = place;
        return false;
    }
    ++m_done;
    m_outcome.skipped.append({ place, why });
    if (m_progress.after)
        m_progress.after(place, why);
    return true;
}

QuestionImportOutcome importQuestions(QuestionBank &bank, const QString &subject,
                                      const ReadOutcome &read, ExistingIdentifiers policy,
                                      const QuestionImportProgress &progress)
{
    QuestionImport import(bank, subject, policy, progress, int(read.questions.size()));
    for (const ReadQuestion &q : read.questions)
        import.add(q);
    for (const LeftOut &l : read.leftOut)
        import.leftOut(l);
    import.fileNotes(read.fileNotes);
    return import.outcome();
}

QuestionImportOutcome importSheet(QuestionBank &bank, const QString &subject, SheetSource &source,
                                  int sheet, const ColumnMapping &mapping, ExistingIdentifiers policy,
                                  const QuestionImportProgress &progress)
{
    const QList<SheetInfo> sheets = source.sheets();
    if (sheet < 0 || sheet >= sheets.size())
        throw Error(texts::noSuchSheet(sheet));
    const SheetInfo &info = sheets.at(sheet);
    // Rows above and at the header are no questions: the hint counts the rest.
    QuestionImport import(bank, subject, policy, progress,
                          std::max(info.rowCountHint - mapping.headerRow, 0));
    // The file is read on a thread of its own while this one writes the
    // bank (each on its own core where there are two): the import then
    // takes about as long as its transactions. The bank and the callbacks
    // stay on this thread; the source is used by the reader's thread alone
    // until it ends.
    using RowQueue = BatchQueue<SheetRow, SheetReadEnd>;
    RowQueue queue;
    std::thread reader([&] {
        QList<SheetRow> batch;
        batch.reserve(RowQueue::batchSize);
        try {
            const SheetReadEnd end = source.readRows(sheet, [&](const SheetRow &row) {
                batch.append(row);
                if (batch.size() < RowQueue::batchSize)
                    return true;
                const bool more = queue.push(std::move(batch));
                batch = QList<SheetRow>();
                batch.reserve(RowQueue::batchSize);
                return more;
            });
            if (!batch.isEmpty())
                queue.push(std::move(batch));
            queue.finish(end, nullptr);
        } catch (...) {
            queue.finish({}, std::current_exception());
        }
    });
    QList<SheetRow> batch;
    bool going = true;
    while (going && queue.pop(batch)) {
        for (const SheetRow &row : std::as_const(batch)) {
            const MappedRow mapped = mapRow(row, mapping, info.name);
            if (mapped.leftOut)
                going = import.skip(mapped.leftOut->place, mapped.leftOut->why);
            else if (mapped.question)
                going = import.add(*mapped.question);
            if (!going)
                break;
        }
    }
    queue.stop();
    reader.join();
    if (queue.error())
        std::rethrow_exception(queue.error());
    const SheetReadEnd &end = queue.end();
    import.fileNotes(end.notes);
    if (!end.failure.isEmpty())
        import.fileFailure(end.failure);
    QuestionImportOutcome outcome = import.outcome();
    // The rows after a stop are not read, so not counted.
    outcome.notReached = 0;
    return outcome;
}

QuestionImportOutcome importReading(QuestionBank &bank, const QString &subject,
                                    const std::function<void(ReadSink &sink)> &read, ExistingIdentifiers policy,
                                    const QuestionImportProgress &progress)
{
    QuestionImport import(bank, subject, policy, progress);
    // As a sheet's import: the reading on a thread of its own, the bank and
    // the callbacks on this one.
    BatchQueue<ReadItem, std::monostate> queue;
    std::thread reader([&] {
        std::exception_ptr error;
        try {
            QueueSink sink(queue);
            try {
                read(sink);
            } catch (const ReadingStopped &) {
                throw;
            } catch (...) {
                // What was found before the failure still goes in.
                error = std::current_exception();
            }
            sink.flush();
        } catch (const ReadingStopped &) {
        } catch (...) {
            error = std::current_exception();
        }
        queue.finish({}, error);
    });
    QList<ReadItem> batch;
    bool going = true;
    while (going && queue.pop(batch)) {
        for (ReadItem &item : batch) {
            if (const auto *q = std::get_if<ReadQuestion>(&item))
                going = import.add(*q);
            else if (auto *l = std::get_if<LeftOut>(&item))
                import.leftOut(std::move(*l));
            else
                import.fileNotes({ std::get<QString>(item) });
            if (!going)
                break;
        }
    }
    queue.stop();
    reader.join();
    QuestionImportOutcome outcome = import.outcome();
    // What came after a stop was not read, so not counted.
    outcome.notReached = 0;
    if (const std::exception_ptr error = queue.error()) {
        // A file that could not be read at all changed nothing: the caller
        // hears of it as of any file that cannot be read. One that broke
        // off after questions went in says so in the outcome.
        if (outcome.imported == 0 && outcome.skipped.isEmpty())
            std::rethrow_exception(error);
        try {
            std::rethrow_exception(error);
        } catch (const Error &e) {
            outcome.fileFailure = e.message();
        }
    }
    return outcome;
}

QuestionImportOutcome importMoodleFile(QuestionBank &bank, const QString &subject, FileFormat format,
                                       const QString &path, ExistingIdentifiers policy,
                                       const QuestionImportProgress &progress)
{
    return importReading(
            bank, subject, [&](ReadSink &sink) { readMoodleFormat(format, path, sink); }, policy, progress);
}

QString importReport(const QuestionImportOutcome &o, int listLimit)
{
    // One part for every place: named once at the top instead of on each line.
    QStringList parts;
    const auto collect = [&](const SourcePlace &p) {
        if (!parts.contains(p.part))
            parts << p.part;
    };
    for (const PlaceNote &n : o.skipped)
        collect(n.place);
    for (const PlaceNote &n : o.noted)
        collect(n.place);
    for (const LeftOut &l : o.leftOut)
        collect(l.place);
    if (o.firstNotReached)
        collect(*o.firstNotReached);
    const bool onePart = parts.size() == 1;
    const auto where = [&](const SourcePlace &p) {
        return texts::placeText(onePart ? QString() : p.part, p.line, p.name);
    };
    const auto list = [&](const QStringList &lines) {
        const int shown = std::min<int>(int(lines.size()), std::max(listLimit, 0));
        QString text = lines.mid(0, shown).join(u'\n');
        if (lines.size() > shown)
            text += u'\n' + texts::listCut(int(lines.size()) - shown);
        return text;
    };

    const bool clean = o.skipped.isEmpty() && o.noted.isEmpty() && o.leftOut.isEmpty()
            && o.fileNotes.isEmpty() && !o.firstNotReached && o.fileFailure.isEmpty();
    if (clean && o.imported > 0)
        return QStringLiteral("导入成功");

    QStringList sections;
    QString head = texts::reportSummary(o.imported, int(o.skipped.size()), int(o.noted.size()));
    if (onePart && !parts.first().isEmpty())
        head = texts::placeText(parts.first(), 0, QString()) + QStringLiteral("：") + head;
    sections << head;
    if (o.firstNotReached)
        sections << (o.stoppedBy ? texts::reportStoppedBy(*o.stoppedBy) + u'\n' : QString())
                        + texts::reportStopped(where(*o.firstNotReached));
    if (!o.fileFailure.isEmpty())
        sections << texts::reportFileBroken(o.fileFailure);
    if (!o.skipped.isEmpty()) {
        QStringList lines;
        for (const PlaceNote &n : o.skipped)
            lines << where(n.place) + QStringLiteral("：") + n.text;
        sections << texts::notImportedHeading(int(o.skipped.size())) + u'\n' + list(lines);
    }
    if (!o.noted.isEmpty()) {
        QStringList lines;
        for (const PlaceNote &n : o.noted)
            lines << where(n.place) + QStringLiteral("：") + n.text;
        sections << texts::notesHeading(int(o.noted.size())) + u'\n' + list(lines);
    }
    if (!o.leftOut.isEmpty()) {
        QStringList lines;
        for (const LeftOut &l : o.leftOut)
            lines << where(l.place) + QStringLiteral("：") + (l.what.isEmpty() ? QString() : l.what + QStringLiteral("，"))
                            + l.why;
        sections << texts::leftOutHeading(int(o.leftOut.size())) + u'\n' + list(lines);
    }
    if (!o.fileNotes.isEmpty())
        sections << list(o.fileNotes);
    return sections.join(QStringLiteral("\n\n"));
}

} // namespace tk
