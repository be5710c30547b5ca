#include "practice/answerlog.h"

#include "care/bankbackups.h"
#include "errors.h"
#include "sqlite/connection.h"
#include "store/questionkey.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace tk {

namespace {

// The log's two tables: an exercise per row, and its answers under its
// number, stored together so that an exercise's answers are read in one run.
// Times are seconds since 1970 (UTC).
const QStringList createTables = {
    QStringLiteral("CREATE TABLE exercises ("
                   " id INTEGER PRIMARY KEY,"
                   " subject TEXT NOT NULL,"
                   " student TEXT NOT NULL,"
                   " kind INTEGER NOT NULL,"
                   " started INTEGER NOT NULL,"
                   " ended INTEGER NOT NULL)"),
    QStringLiteral("CREATE INDEX exercises_by_subject ON exercises (subject, started)"),
    QStringLiteral("CREATE TABLE answers ("
                   " exercise INTEGER NOT NULL,"
                   " position INTEGER NOT NULL,"
                   " question TEXT NOT NULL,"
                   " textkey INTEGER NOT NULL,"
                   " kind INTEGER NOT NULL,"
                   " answer TEXT NOT NULL,"
                   " shown TEXT NOT NULL,"
                   " choices TEXT NOT NULL,"
                   " peeked INTEGER,"
                   " ms INTEGER NOT NULL,"
                   " PRIMARY KEY (exercise, position)"
                   ") WITHOUT ROWID"),
};

const QString insertExercise = QStringLiteral(
        "INSERT INTO exercises (subject, student, kind, started, ended) VALUES (?, ?, ?, ?, ?)");
const QString insertAnswer = QStringLiteral(
        "INSERT INTO answers (exercise, position, question, textkey, kind, answer, shown, choices,"
        " peeked, ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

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

QString selectionSql(const AnswerLog::Selection &s, QStringList *values)
{
    QString sql = QStringLiteral(
            "SELECT e.id, e.student, e.kind, e.started, e.ended, a.question, a.textkey, a.kind,"
            " a.answer, a.shown, a.choices, a.peeked, a.ms"
            " FROM exercises e JOIN answers a ON a.exercise = e.id WHERE e.subject = ?");
    *values << s.subject;
    if (s.from.isValid()) {
        sql += QStringLiteral(" AND e.started >= ?");
        *values << QString::number(s.from.toSecsSinceEpoch());
    }
    if (s.to.isValid()) {
        sql += QStringLiteral(" AND e.started < ?");
        *values << QString::number(s.to.toSecsSinceEpoch());
    }
    QStringList kinds;
    for (const AnswerLog::ExerciseKind k : s.kinds)
        kinds << QString::number(int(k));
    sql += QStringLiteral(" AND e.kind IN (%1) ORDER BY e.started, e.id, a.position")
                   .arg(kinds.isEmpty() ? QStringLiteral("-1") : kinds.join(QLatin1Char(',')));
    return sql;
}

// Binds a text, the empty one as empty text (not NULL).
void bindTextOf(Query &q, int parameter, const QString &text)
{
    static const char empty[] = "";
    const QByteArray utf8 = text.toUtf8();
    q.bindText(parameter, utf8.isEmpty() ? QByteArrayView(empty, 0) : QByteArrayView(utf8));
}

QString textOf(const Query &q, int column)
{
    const std::optional<QByteArrayView> bytes = q.storedText(column);
    return bytes ? QString::fromUtf8(*bytes) : q.text(column);
}

} // namespace

AnswerLog::AnswerLog(const QString &programDir)
    : m_path(answerLogPath(QDir(programDir).filePath(QStringLiteral("data/tk.db")))),
      m_bankPath(QDir(programDir).filePath(QStringLiteral("data/tk.db")))
{
}

void AnswerLog::shareLikeTheBank() const
{
    if (QFileInfo::exists(m_bankPath))
        QFile::setPermissions(m_path, QFile::permissions(m_bankPath));
}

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
    const bool made = !QFileInfo::exists(m_path);
    LogFile log(m_path);
    if (made)
        shareLikeTheBank();
    Connection &c = log.connection();
    Query q(c);
    qint64 id = 0;
    log.inTransaction([&] {
        log.checkSchema(true);
        q.prepare(insertExercise);
        bindTextOf(q, 0, exercise.subject);
        bindTextOf(q, 1, exercise.student);
        q.bindInteger(2, int(exercise.kind));
        q.bindInteger(3, secondsOf(exercise.started));
        q.bindInteger(4, secondsOf(exercise.ended));
        q.execPrepared();
        Query last(c);
        last.open(QStringLiteral("SELECT last_insert_rowid()"));
        id = last.next() ? last.storedInteger(0).value_or(0) : 0;
        last.close();
        q.prepare(insertAnswer);
        for (qsizetype i = 0; i < exercise.answers.size(); ++i) {
            const Answer &a = exercise.answers.at(i);
            q.bindInteger(0, id);
            q.bindInteger(1, i);
            bindTextOf(q, 2, a.question);
            q.bindInteger(3, a.textKey);
            q.bindInteger(4, int(a.kind));
            bindTextOf(q, 5, a.right);
            bindTextOf(q, 6, a.shown);
            bindTextOf(q, 7, a.choices.join(QLatin1Char(',')));
            if (a.peekedAfter >= 0)
                q.bindInteger(8, a.peekedAfter);
            q.bindInteger(9, a.ms);
            q.execPrepared();
        }
    });
    return id;
}

QStringList AnswerLog::subjects()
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

void AnswerLog::walk(const Selection &selection, const std::function<void(const Exercise &)> &each)
{
    if (!QFileInfo::exists(m_path))
        return;
    LogFile log(m_path);
    if (!log.checkSchema(false))
        return;
    QStringList values;
    const QString sql = selectionSql(selection, &values);
    Query q(log.connection());
    q.openBound(sql, values);
    Exercise e;
    e.subject = selection.subject;
    bool open = false;
    while (q.next()) {
        const qint64 id = q.storedInteger(0).value_or(0);
        if (!open || id != e.id) {
            if (open)
                each(e);
            open = true;
            e.id = id;
            e.student = textOf(q, 1);
            e.kind = ExerciseKind(q.storedInteger(2).value_or(0));
            e.started = QDateTime::fromSecsSinceEpoch(q.storedInteger(3).value_or(0));
            e.ended = QDateTime::fromSecsSinceEpoch(q.storedInteger(4).value_or(0));
            e.answers.clear();
        }
        Answer a;
        a.question = textOf(q, 5);
        a.textKey = q.storedInteger(6).value_or(0);
        a.kind = QuestionKind(q.storedInteger(7).value_or(0));
        a.right = textOf(q, 8);
        a.shown = textOf(q, 9);
        const QString choices = textOf(q, 10);
        if (!choices.isEmpty())
            a.choices = choices.split(QLatin1Char(','));
        a.peekedAfter = int(q.storedInteger(11).value_or(-1));
        a.ms = qint32(q.storedInteger(12).value_or(0));
        e.answers.append(std::move(a));
    }
    if (open)
        each(e);
}

QList<AnswerLog::Exercise> AnswerLog::exercises(const Selection &selection)
{
    QList<Exercise> out;
    walk(selection, [&](const Exercise &e) { out.append(e); });
    return out;
}

int AnswerLog::clear(const QString &subject)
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
        q.execBound(QStringLiteral("DELETE FROM answers WHERE exercise IN (SELECT id FROM exercises%1)")
                            .arg(where),
                    values);
        q.execBound(QStringLiteral("DELETE FROM exercises") + where, values);
    });
    return removed;
}

} // namespace tk
