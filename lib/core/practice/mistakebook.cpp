#include "practice/mistakebook.h"

#include "sqlite/connection.h"
#include "store/questionbank.h"
#include "store/questionkey.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace tk {

namespace {

// The book's one table. A question is known by subject, student and
// identifier; the texts are those it was shown with when it last entered.
const QString createTable = QStringLiteral(
        "CREATE TABLE mistakes ("
        " subject TEXT NOT NULL,"
        " student TEXT NOT NULL,"
        " id TEXT NOT NULL,"
        " question TEXT NOT NULL,"
        " answer TEXT NOT NULL,"
        " a TEXT NOT NULL, b TEXT NOT NULL, c TEXT NOT NULL, d TEXT NOT NULL,"
        " run INTEGER NOT NULL DEFAULT 0,"
        " PRIMARY KEY (subject, student, id)"
        ") WITHOUT ROWID");

const QString selectStudent = QStringLiteral(
        "SELECT id, question, answer, a, b, c, d, run FROM mistakes"
        " WHERE subject = ? AND student = ? ORDER BY id");
const QString selectOne = QStringLiteral(
        "SELECT id, question, answer, a, b, c, d, run FROM mistakes"
        " WHERE subject = ? AND student = ? AND id = ?");
const QString insertEntry = QStringLiteral(
        "INSERT INTO mistakes (subject, student, id, question, answer, a, b, c, d, run)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)");
const QString restartEntry = QStringLiteral(
        "UPDATE mistakes SET question = ?, answer = ?, a = ?, b = ?, c = ?, d = ?, run = 0"
        " WHERE subject = ? AND student = ? AND id = ?");
const QString countEntry = QStringLiteral(
        "UPDATE mistakes SET run = ? WHERE subject = ? AND student = ? AND id = ?");
const QString deleteEntry = QStringLiteral(
        "DELETE FROM mistakes WHERE subject = ? AND student = ? AND id = ?");

// The book's file opened for one operation; closed (every lock let go) when
// it goes out of scope.
class BookFile
{
public:
    explicit BookFile(const QString &path)
    {
        m_connection.setDatabase(path);
        m_connection.open();
    }

    Connection &connection() { return m_connection; }

    // Checks that the file is a book this program can use. Returns false
    // for a file with no table yet (a new, empty book); with makeTable, the
    // table is made then and true returned. Throws tk::Error for a file
    // that is something else or a newer book.
    bool checkSchema(bool makeTable)
    {
        Query q(m_connection);
        q.open(QStringLiteral("PRAGMA user_version"));
        const qint64 version = q.next() ? q.text(0).toLongLong() : 0;
        if (version > MistakeBook::schemaVersion)
            throw Error(QStringLiteral("错题本文件是较新版本 (%1) 的程序写的, 本程序无法使用: %2")
                                .arg(version)
                                .arg(QDir::toNativeSeparators(m_connection.database())));
        if (version == MistakeBook::schemaVersion)
            return true;
        q.open(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (q.next() && q.text(0) != QLatin1String("0"))
            throw Error(QStringLiteral("错题本文件不是错题本: %1")
                                .arg(QDir::toNativeSeparators(m_connection.database())));
        if (!makeTable)
            return false;
        q.execSQL(createTable);
        q.execSQL(QStringLiteral("PRAGMA user_version = %1").arg(MistakeBook::schemaVersion));
        return true;
    }

    // Runs work in one transaction: committed, or rolled back and the error
    // passed on.
    template<typename Work>
    void inTransaction(Work &&work)
    {
        m_connection.startTransaction();
        try {
            work();
            m_connection.commit();
        } catch (...) {
            m_connection.rollback();
            throw;
        }
    }

private:
    Connection m_connection;
};

// The number whose decimal text (as the bank writes it) this is; nothing for
// any other text.
std::optional<qint64> wholeNumber(QStringView text)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = negative ? text.mid(1) : text;
    if (digits.size() > 18) { // near the ends of the range: the slow way
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        return ok && decimalText(value) == text ? std::optional<qint64>(value) : std::nullopt;
    }
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == u'0')
        || (negative && digits == u"0"))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return negative ? -value : value;
}

MistakeBook::Entry entryOf(const Query &q)
{
    MistakeBook::Entry e;
    e.question.id = q.text(0);
    e.question.text = q.text(1);
    e.question.answer = q.text(2);
    for (int i = 0; i < 4; ++i)
        e.question.options[std::size_t(i)] = q.text(3 + i);
    e.run = int(q.storedInteger(7).value_or(0));
    return e;
}

QStringList textsOf(const Question &q)
{
    return { q.text, q.answer, q.options[0], q.options[1], q.options[2], q.options[3] };
}

// The book kept in a file beside the bank (data/错题本.db).
class FileBook final : public BookStore
{
public:
    FileBook(QString path, QString bankPath) : m_path(std::move(path)), m_bankPath(std::move(bankPath)) {}

    QString place() const override { return QDir::toNativeSeparators(m_path); }

    QList<BookEntry> entries(const QString &subject, const QString &student) override
    {
        QList<BookEntry> out;
        // A book never written is empty; reading it makes no file.
        if (!QFileInfo::exists(m_path))
            return out;
        BookFile book(m_path);
        if (!book.checkSchema(false))
            return out;
        Query q(book.connection());
        q.openBound(selectStudent, { subject, student });
        while (q.next())
            out.append(entryOf(q));
        return out;
    }

    void entryKeys(const QString &subject, const QString &student,
                   const std::function<void(const QString &id, QByteArray &&key)> &visit) override
    {
        if (!QFileInfo::exists(m_path))
            return;
        BookFile book(m_path);
        if (!book.checkSchema(false))
            return;
        Query q(book.connection());
        q.openBound(selectStudent, { subject, student });
        while (q.next()) {
            QByteArray key;
            key.reserve(256);
            for (int c = 1; c <= 6; ++c)
                appendTextKey(key, q, c);
            visit(q.text(0), std::move(key));
        }
    }

    void change(const QString &subject, const QString &student,
                const std::function<void(Editor &)> &work) override
    {
        const bool made = !QFileInfo::exists(m_path);
        BookFile book(m_path);
        if (made)
            shareLikeTheBank();
        Connection &c = book.connection();

        class FileEditor final : public Editor
        {
        public:
            FileEditor(Connection &c, const QString &subject, const QString &student)
                : m_find(c), m_insert(c), m_restart(c), m_count(c), m_remove(c), m_subject(subject),
                  m_student(student)
            {
            }
            std::optional<BookEntry> find(const QString &id) override
            {
                m_find.openBound(selectOne, { m_subject, m_student, id });
                std::optional<BookEntry> stored;
                if (m_find.next())
                    stored = entryOf(m_find);
                m_find.close();
                return stored;
            }
            void missed(const Question &q, bool inBook) override
            {
                if (inBook)
                    m_restart.execBound(restartEntry, textsOf(q) + QStringList{ m_subject, m_student, q.id });
                else
                    m_insert.execBound(insertEntry, QStringList{ m_subject, m_student, q.id } + textsOf(q));
            }
            void counted(const QString &id, int run) override
            {
                m_count.execBound(countEntry, { QString::number(run), m_subject, m_student, id });
            }
            void removed(const QString &id) override
            {
                m_remove.execBound(deleteEntry, { m_subject, m_student, id });
            }

        private:
            Query m_find, m_insert, m_restart, m_count, m_remove;
            const QString &m_subject;
            const QString &m_student;
        } editor(c, subject, student);

        book.inTransaction([&] {
            book.checkSchema(true);
            work(editor);
        });
    }

private:
    // Whoever may write the bank may write the book: a book made by one user
    // of a shared computer is not read-only for the next. (SQLite gives its
    // journal the book's mode in turn.)
    void shareLikeTheBank() const
    {
        if (QFileInfo::exists(m_bankPath))
            QFile::setPermissions(m_path, QFile::permissions(m_bankPath));
    }

    QString m_path;
    QString m_bankPath;
};

} // namespace

MistakeBook::MistakeBook(const QString &programDir)
    : m_path(QDir(programDir).filePath(QStringLiteral("data/错题本.db"))),
      m_store(std::make_unique<FileBook>(m_path, QDir(programDir).filePath(QStringLiteral("data/tk.db"))))
{
}

MistakeBook::MistakeBook(QuestionBank &bank) : MistakeBook(bank.programDir())
{
    if (std::unique_ptr<BookStore> server = bank.mistakeBookStore()) {
        m_store = std::move(server);
        m_onServer = true;
    }
}

MistakeBook::~MistakeBook() = default;
MistakeBook::MistakeBook(MistakeBook &&) noexcept = default;

QList<MistakeBook::Entry> MistakeBook::entries(const QString &subject, const QString &student)
{
    return m_store->entries(subject, student);
}

MistakeBook::Change MistakeBook::record(const QString &subject, const QString &student,
                                        const QList<PracticeSession::Outcome> &outcomes)
{
    Change done;
    if (outcomes.isEmpty())
        return done;
    m_store->change(subject, student, [&](BookStore::Editor &book) {
        done = Change();
        for (const PracticeSession::Outcome &o : outcomes) {
            const Question &q = o.question;
            const std::optional<BookEntry> stored = book.find(q.id);
            if (o.missed) {
                book.missed(q, stored.has_value());
                ++(stored ? done.restarted : done.entered);
            } else if (stored) {
                if (stored->question != q) {
                    book.removed(q.id);
                    ++done.dropped;
                } else if (stored->run + 1 >= runToLeave) {
                    book.removed(q.id);
                    ++done.left;
                } else {
                    book.counted(q.id, stored->run + 1);
                    ++done.counted;
                }
            }
        }
    });
    return done;
}

QStringList MistakeBook::questionsToPractise(QuestionBank &bank, const QString &subject,
                                             const QString &student, int *dropped)
{
    if (dropped)
        *dropped = 0;
    // The student's entries as keys of their stored texts, in the form the
    // bank's walk gives its rows: compared as bytes, nothing decoded. An
    // entry is found by its text among the rows whose identifier the engine
    // holds as a text (a subject whose identifier column holds texts keeps
    // "7" and "007" as two texts), and, when it is a whole number's text, by
    // the number among the rows that hold a number ("007" is no such text).
    struct Item
    {
        QString id;
        QByteArray key;
        bool settled = false;
        bool current = false;
    };
    std::vector<Item> items;
    QHash<qint64, qsizetype> byNumber;
    QHash<QString, qsizetype> byText;
    m_store->entryKeys(subject, student, [&](const QString &id, QByteArray &&key) {
        Item item;
        item.id = id;
        item.key = std::move(key);
        const qsizetype index = qsizetype(items.size());
        if (const std::optional<qint64> n = wholeNumber(item.id))
            byNumber.insert(*n, index);
        byText.insert(item.id, index);
        items.push_back(std::move(item));
    });
    if (items.empty())
        return {};

    // One walk over the subject: the first row with an identifier is the
    // one an exercise shows, so each entry is settled by the first (of
    // either kind: an entry found by its number is not found by its text
    // again).
    qsizetype unsettled = qsizetype(items.size());
    bank.walkQuestionKeys(
            subject,
            [&](const QuestionBank::RowId &id) {
                return id.number ? byNumber.contains(*id.number) : byText.contains(id.text);
            },
            [&](const QuestionBank::RowId &id, const QByteArray &key) {
                Item &item = items[size_t(id.number ? byNumber.take(*id.number) : byText.take(id.text))];
                if (item.settled)
                    return true;
                item.settled = true;
                item.current = item.key == key;
                return --unsettled > 0;
            });

    QStringList pool;
    QStringList stale;
    pool.reserve(qsizetype(items.size()));
    for (const Item &item : items)
        (item.current ? pool : stale).append(item.id);
    if (!stale.isEmpty()) {
        m_store->change(subject, student, [&](BookStore::Editor &book) {
            for (const QString &id : std::as_const(stale))
                book.removed(id);
        });
    }
    if (dropped)
        *dropped = int(stale.size());
    return pool;
}

} // namespace tk
