#include "practice/answerlog.h"

#include "care/bankbackups.h"
#include "errors.h"
#include "sqlite/connection.h"
#include "store/questionbank.h"
#include "store/questionkey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace tk {

namespace {

// The log's one table: an exercise a row, its answers packed (pack()).
// Times are seconds since 1970 (UTC).
const QStringList createTables = {
    QStringLiteral("CREATE TABLE exercises ("
                   " id INTEGER PRIMARY KEY,"
                   " subject TEXT NOT NULL,"
                   " student TEXT NOT NULL,"
                   " kind INTEGER NOT NULL,"
                   " started INTEGER NOT NULL,"
                   " ended INTEGER NOT NULL,"
                   " questions INTEGER NOT NULL,"
                   " answers BLOB NOT NULL)"),
    QStringLiteral("CREATE INDEX exercises_by_subject ON exercises (subject, started)"),
};

const QString insertExercise = QStringLiteral(
        "INSERT INTO exercises (subject, student, kind, started, ended, questions, answers)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)");

// The log's file opened for one operation; closed when it goes out of scope.
class LogFile
{
public:
    explicit LogFile(const QString &path)
    {
        m_connection.setDatabase(path);
        m_connection.open();
        // The bank's settings, but synced: nothing checks the log at the
        // next start, so a power cut must leave it whole.
        Query(m_connection).execSQL(QStringLiteral("PRAGMA synchronous = NORMAL"));
    }

    Connection &connection() { return m_connection; }

    // Checks that the file is a log this program can use: false for a file
    // without tables yet; with makeTables, they are made then and true
    // returned. Throws tk::Error for another file or a newer log.
    bool checkSchema(bool makeTables)
    {
        Query q(m_connection);
        q.open(QStringLiteral("PRAGMA user_version"));
        const qint64 version = q.next() ? q.text(0).toLongLong() : 0;
        if (version > AnswerLog::schemaVersion)
            throw Error(QStringLiteral("答题记录文件是较新版本 (%1) 的程序写的, 本程序无法使用: %2")
                                .arg(version)
                                .arg(QDir::toNativeSeparators(m_connection.database())));
        if (version == AnswerLog::schemaVersion)
            return true;
        q.open(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (q.next() && q.text(0) != QLatin1String("0"))
            throw Error(QStringLiteral("答题记录文件不是答题记录: %1")
                                .arg(QDir::toNativeSeparators(m_connection.database())));
        if (!makeTables)
            return false;
        for (const QString &sql : createTables)
            q.execSQL(sql);
        q.execSQL(QStringLiteral("PRAGMA user_version = %1").arg(AnswerLog::schemaVersion));
        return true;
    }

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

QString sortedLetters(QString letters)
{
    std::sort(letters.begin(), letters.end());
    return letters;
}

// The columns the slot letters of a choice name, in alphabetical order.
QString columnsOf(const QString &slotLetters, const QStringList &order)
{
    QString columns;
    for (const QChar slot : slotLetters)
        columns += order.value(slot.unicode() - u'A', QStringLiteral("?"));
    return sortedLetters(columns);
}

qint64 secondsOf(const QDateTime &t)
{
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

QString rangeSql(const LogStore::Range &r, QStringList *values)
{
    QString sql = QStringLiteral("SELECT id, student, kind, started, ended, answers FROM exercises WHERE subject = ?");
    *values << r.subject;
    if (r.from) {
        sql += QStringLiteral(" AND started >= ?");
        *values << QString::number(*r.from);
    }
    if (r.to) {
        sql += QStringLiteral(" AND started < ?");
        *values << QString::number(*r.to);
    }
    QStringList kinds;
    for (const int k : r.kinds)
        kinds << QString::number(k);
    // The subject's index gives the rows in this order: no sort.
    sql += QStringLiteral(" AND kind IN (%1) ORDER BY started, id")
                   .arg(kinds.isEmpty() ? QStringLiteral("-1") : kinds.join(QLatin1Char(',')));
    return sql;
}

int maskOf(QStringView letters)
{
    int mask = 0;
    for (const QChar c : letters) {
        const int i = c.unicode() - u'A';
        if (i >= 0 && i < 4)
            mask |= 1 << i;
    }
    return mask;
}

QString lettersOf(int mask)
{
    QString out;
    for (int i = 0; i < 4; ++i)
        if (mask & (1 << i))
            out += QChar(u'A' + i);
    return out;
}

void appendVarint(QByteArray &out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

// Binds a text, the empty one as empty text (not NULL).
void bindTextOf(Query &q, int parameter, const QString &text)
{
    static const char empty[] = "";
    const QByteArray utf8 = text.toUtf8();
    q.bindText(parameter, utf8.isEmpty() ? QByteArrayView(empty, 0) : QByteArrayView(utf8));
}

// The log's rows in its own file beside the bank, opened per operation.
class FileRows final : public LogStore
{
public:
    FileRows(QString path, QString bankPath) : m_path(std::move(path)), m_bankPath(std::move(bankPath)) {}

    qint64 store(const Row &row) override
    {
        const bool made = !QFileInfo::exists(m_path);
        LogFile log(m_path);
        if (made && QFileInfo::exists(m_bankPath))
            QFile::setPermissions(m_path, QFile::permissions(m_bankPath));
        Connection &c = log.connection();
        Query q(c);
        qint64 id = 0;
        log.inTransaction([&] {
            log.checkSchema(true);
            q.prepare(insertExercise);
            bindTextOf(q, 0, row.subject);
            bindTextOf(q, 1, row.student);
            q.bindInteger(2, row.kind);
            q.bindInteger(3, row.started);
            q.bindInteger(4, row.ended);
            q.bindInteger(5, row.questions);
            q.bindBytes(6, row.answers);
            q.execPrepared();
            Query last(c);
            last.open(QStringLiteral("SELECT last_insert_rowid()"));
            id = last.next() ? last.storedInteger(0).value_or(0) : 0;
        });
        return id;
    }

    QStringList subjects() override
    {
        QStringList out;
        if (!QFileInfo::exists(m_path))
            return out;
        LogFile log(m_path);
        if (!log.checkSchema(false))
            return out;
        Query q(log.connection());
        q.open(QStringLiteral("SELECT DISTINCT subject FROM exercises ORDER BY subject"));
        while (q.next())
            out << q.text(0);
        return out;
    }

    void walk(const Range &range, const std::function<void(const RowView &)> &each) override
    {
        if (!QFileInfo::exists(m_path))
            return;
        LogFile log(m_path);
        if (!log.checkSchema(false))
            return;
        QStringList values;
        const QString sql = rangeSql(range, &values);
        Query q(log.connection());
        q.openBound(sql, values);
        RowView e;
        while (q.next()) {
            e.id = q.storedInteger(0).value_or(0);
            e.student = q.stored(1).bytes;
            e.kind = int(q.storedInteger(2).value_or(0));
            e.started = q.storedInteger(3).value_or(0);
            e.ended = q.storedInteger(4).value_or(0);
            e.answers = q.stored(5).bytes;
            each(e);
        }
    }

    int clear(const QString &subject) override
    {
        if (!QFileInfo::exists(m_path))
            return 0;
        LogFile log(m_path);
        int removed = 0;
        log.inTransaction([&] {
            if (!log.checkSchema(false))
                return;
            Query q(log.connection());
            const QString where = subject.isEmpty() ? QString() : QStringLiteral(" WHERE subject = ?");
            const QStringList values = subject.isEmpty() ? QStringList() : QStringList{ subject };
            q.openBound(QStringLiteral("SELECT count(*) FROM exercises") + where, values);
            removed = q.next() ? int(q.storedInteger(0).value_or(0)) : 0;
            q.close();
            q.execBound(QStringLiteral("DELETE FROM exercises") + where, values);
        });
        return removed;
    }

private:
    QString m_path;
    QString m_bankPath;
};

LogStore::Range rangeOf(const AnswerLog::Selection &s)
{
    LogStore::Range r;
    r.subject = s.subject;
    if (s.from.isValid())
        r.from = s.from.toSecsSinceEpoch();
    if (s.to.isValid())
        r.to = s.to.toSecsSinceEpoch();
    for (const AnswerLog::ExerciseKind k : s.kinds)
        r.kinds << int(k);
    return r;
}

} // namespace

AnswerLog::AnswerLog(const QString &programDir)
    : m_path(answerLogPath(QDir(programDir).filePath(QStringLiteral("data/tk.db"))))
{
    m_file = std::make_unique<FileRows>(m_path, QDir(programDir).filePath(QStringLiteral("data/tk.db")));
    m_rows = m_file.get();
}

AnswerLog::AnswerLog(QuestionBank &bank) : AnswerLog(bank.programDir())
{
    if (LogStore *server = bank.answerLogStore()) {
        m_file.reset();
        m_rows = server;
    }
}

AnswerLog::~AnswerLog() = default;

qint64 AnswerLog::textKey(const Question &question)
{
    QByteArray key;
    for (const QString *text : { &question.text, &question.answer, &question.options[0],
                                 &question.options[1], &question.options[2], &question.options[3] })
        appendTextKey(key, text->toUtf8());
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
    qint64 value = 0;
    std::memcpy(&value, digest.constData(), sizeof value);
    return value;
}

AnswerLog::Exercise AnswerLog::fromSession(const PracticeSession &session, ExerciseKind kind,
                                           const QDateTime &ended)
{
    Exercise e;
    e.subject = session.subject();
    e.student = session.studentName();
    e.kind = kind;
    e.started = session.startedAt();
    e.ended = ended;
    for (const PracticeSession::QuestionRecord &record : session.records()) {
        Answer a;
        a.question = record.found ? record.stored.id : session.deck().value(record.position);
        a.textKey = textKey(record.stored);
        a.kind = record.kind;
        a.right = record.found ? record.stored.key().right : QString();
        a.shown = record.order.join(QString());
        for (const QString &choice : record.choices)
            a.choices << columnsOf(choice, record.order);
        a.peekedAfter = record.peekedAfter;
        a.ms = record.ms;
        e.answers.append(a);
    }
    return e;
}

qint64 AnswerLog::store(const Exercise &exercise)
{
    LogStore::Row row;
    row.subject = exercise.subject;
    row.student = exercise.student;
    row.kind = int(exercise.kind);
    row.started = secondsOf(exercise.started);
    row.ended = secondsOf(exercise.ended);
    row.questions = int(exercise.answers.size());
    row.answers = pack(exercise.answers);
    return m_rows->store(row);
}

QStringList AnswerLog::subjects()
{
    return m_rows->subjects();
}

void AnswerLog::walkPacked(const Selection &selection, const std::function<void(const PackedExercise &)> &each)
{
    PackedExercise e;
    m_rows->walk(rangeOf(selection), [&](const LogStore::RowView &row) {
        e.id = row.id;
        e.student = row.student;
        e.kind = ExerciseKind(row.kind);
        e.started = row.started;
        e.ended = row.ended;
        e.answers = row.answers;
        e.storedBy = row.storedBy;
        each(e);
    });
}

void AnswerLog::walk(const Selection &selection, const std::function<void(const Exercise &)> &each)
{
    Exercise e;
    e.subject = selection.subject;
    walkPacked(selection, [&](const PackedExercise &p) {
        e.id = p.id;
        e.student = QString::fromUtf8(p.student);
        e.kind = p.kind;
        e.started = QDateTime::fromSecsSinceEpoch(p.started);
        e.ended = QDateTime::fromSecsSinceEpoch(p.ended);
        e.answers.clear();
        PackedReader reader(p.answers, true);
        PackedAnswer a;
        while (reader.next(a)) {
            Answer answer;
            answer.question = QString::fromUtf8(a.question);
            answer.textKey = a.textKey;
            answer.kind = a.kind;
            answer.right = lettersOf(a.rightMask);
            answer.shown = QString::fromLatin1(a.shown);
            for (const int choice : reader.choices())
                answer.choices << lettersOf(choice);
            answer.peekedAfter = a.peekedAfter;
            answer.ms = a.ms;
            e.answers.append(std::move(answer));
        }
        each(e);
    });
}

QByteArray AnswerLog::pack(const QList<Answer> &answers)
{
    QByteArray out;
    out.reserve(answers.size() * 24);
    for (const Answer &a : answers) {
        const QByteArray id = a.question.toUtf8();
        appendVarint(out, quint64(id.size()));
        out.append(id);
        for (int b = 0; b < 8; ++b)
            out.append(char((quint64(a.textKey) >> (8 * b)) & 0xff));
        out.append(char((int(a.kind) & 0x3) | (maskOf(a.right) << 4)));
        const QByteArray shown = a.shown.toLatin1().left(4);
        out.append(char(shown.size()));
        out.append(shown);
        appendVarint(out, quint64(a.choices.size()));
        for (const QString &choice : a.choices)
            out.append(char(maskOf(choice)));
        appendVarint(out, quint64(a.peekedAfter + 1));
        appendVarint(out, quint64(qMax(0, a.ms)));
    }
    return out;
}

bool AnswerLog::PackedReader::varint(quint64 &value)
{
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (m_at == m_end)
            return false;
        const uchar b = uchar(*m_at++);
        value |= quint64(b & 0x7f) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

bool AnswerLog::PackedReader::next(PackedAnswer &out)
{
    quint64 n = 0;
    if (!varint(n) || quint64(m_end - m_at) < n + 10)
        return false;
    out.question = QByteArrayView(m_at, qsizetype(n));
    m_at += n;
    quint64 key = 0;
    for (int b = 0; b < 8; ++b)
        key |= quint64(uchar(m_at[b])) << (8 * b);
    m_at += 8;
    out.textKey = qint64(key);
    const uchar kind = uchar(*m_at++);
    out.kind = QuestionKind(kind & 0x3);
    out.rightMask = kind >> 4;
    const int shown = uchar(*m_at++);
    if (m_end - m_at < shown)
        return false;
    out.shown = QByteArrayView(m_at, shown);
    m_at += shown;
    if (!varint(n) || quint64(m_end - m_at) < n)
        return false;
    out.choiceCount = int(n);
    out.firstChoice = n ? uchar(*m_at) : 0;
    if (m_allChoices) {
        m_choices.clear();
        for (quint64 i = 0; i < n; ++i)
            m_choices.append(uchar(m_at[i]));
    }
    m_at += n;
    if (!varint(n))
        return false;
    out.peekedAfter = int(n) - 1;
    if (!varint(n))
        return false;
    out.ms = qint32(n);
    return true;
}

QList<AnswerLog::Exercise> AnswerLog::exercises(const Selection &selection)
{
    QList<Exercise> out;
    walk(selection, [&](const Exercise &e) { out.append(e); });
    return out;
}

int AnswerLog::clear(const QString &subject)
{
    return m_rows->clear(subject);
}

} // namespace tk
