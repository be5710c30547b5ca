/*
 * Turns practice sessions into log rows and back, packing the answers of an exercise into one
 * compact byte string. fromSession() translates the slots shown into the bank's columns, store()
 * packs the answers, and the row goes to m_rows, which is either the file store owned here or one
 * lent by the bank. Reading runs the other way: walkPacked() passes on views of each row, walk()
 * decodes them with PackedReader, and exercises() gathers copies. pack() and PackedReader::next()
 * must agree on the order and width of the fields, as the bytes carry no field tags.
 */
#include "practice/answerlog.h"

#include "care/bankbackups.h"
#include "errors.h"
#include "store/questionbank.h"
#include "store/questionkey.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <cstring>

namespace tk {

namespace {

QString sortedLetters(QString letters)
{
    std::sort(letters.begin(), letters.end());
    return letters;
}

// The columns the slot letters of a choice name, in alphabetical order.
QString columnsOf(const QString &slotLetters, const QStringList &order)
{
    // With the order C, A, D, B the slots "AB" name C and A, giving "AC". A slot beyond the order
    // becomes "?", which maskOf() skips when the answer is packed.
    QString columns;
    for (const QChar slot : slotLetters)
        columns += order.value(slot.unicode() - u'A', QStringLiteral("?"));
    return sortedLetters(columns);
}

// An invalid time is stored as 0, which walk() reads back as the start of 1970.
qint64 secondsOf(const QDateTime &t)
{
    return t.isValid() ? t.toSecsSinceEpoch() : 0;
}

// "AC" gives 1 + 4 = 5, and lettersOf(5) gives "AC" again. The order of the letters and any
// repeats are lost, and characters outside A to D are ignored.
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
    // 300 becomes 0xAC 0x02: its low seven bits are 0x2C, sent with the high bit set because 300
    // >> 7 leaves 2 to follow.
    while (v >= 0x80) {
        out.append(char((v & 0x7f) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

LogStore::Range rangeOf(const AnswerLog::Selection &s)
{
    LogStore::Range r;
    r.subject = s.subject;
    // An end left open keeps the default that the Range starts with.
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
    m_file = std::make_unique<LogFile>(m_path, QDir(programDir).filePath(QStringLiteral("data/tk.db")));
    m_rows = m_file.get();
}

AnswerLog::AnswerLog(QuestionBank &bank) : AnswerLog(bank.programDir())
{
    // The delegated constructor has already set up the file store. Dropping it is what makes
    // onServer() true, and m_rows has to be pointed elsewhere at once, since it would otherwise
    // dangle.
    if (LogStore *server = bank.answerLogStore()) {
        m_file.reset();
        m_rows = server;
    }
}

AnswerLog::~AnswerLog() = default;

qint64 AnswerLog::textKey(const Question &question)
{
    // The key is the first 8 of the 20 bytes of a SHA-1 digest. Changing which texts go in, or
    // their order, would stop new keys from matching those already stored.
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
        // A question not found in the bank is named by its place in the session's deck, and its
        // right letters stay empty.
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
    // One object is refilled for every row and its views point into that row, so a callback must
    // copy whatever it wants to keep.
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
        // If the bytes break off, the loop ends there and the exercise is still passed on with the
        // answers decoded so far.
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
        // A kind of 1 with the right letters "AC" gives 1 | (5 << 4) = 0x51.
        out.append(char((int(a.kind) & 0x3) | (maskOf(a.right) << 4)));
        const QByteArray shown = a.shown.toLatin1().left(4);
        out.append(char(shown.size()));
        out.append(shown);
        appendVarint(out, quint64(a.choices.size()));
        for (const QString &choice : a.choices)
            out.append(char(maskOf(choice)));
        // Varints are unsigned, so the count is moved up by one: no peek (-1) is written as 0, and
        // a peek before any answer as 1. A negative time is written as 0.
        appendVarint(out, quint64(a.peekedAfter + 1));
        appendVarint(out, quint64(qMax(0, a.ms)));
    }
    return out;
}

bool AnswerLog::PackedReader::varint(quint64 &value)
{
    value = 0;
    // Shifts run from 0 to 63, so a value takes ten bytes at most; a longer run is refused, as is
    // one cut off by the end of the data.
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
    // The ordinary end of the data shows up here, when no byte is left for another length. The 10
    // stands for the fixed bytes after the identifier: eight of the text key, one for kind and
    // right letters, one for the length of the option order. When this returns false, out may be
    // partly overwritten and must not be used.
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
    // With no answer marked, m_at may already stand at the end, so the byte is read only when n is
    // not 0.
    out.firstChoice = n ? uchar(*m_at) : 0;
    if (m_allChoices) {
        m_choices.clear();
        for (quint64 i = 0; i < n; ++i)
            m_choices.append(uchar(m_at[i]));
    }
    m_at += n;
    if (!varint(n))
        return false;
    // Undoes the shift made in pack(): 0 becomes -1, no peek.
    out.peekedAfter = int(n) - 1;
    if (!varint(n))
        return false;
    out.ms = qint32(n);
    return true;
}

QList<AnswerLog::Exercise> AnswerLog::exercises(const Selection &selection)
{
    QList<Exercise> out;
    // walk() refills the same object for the next exercise, so the list has to take a copy.
    walk(selection, [&](const Exercise &e) { out.append(e); });
    return out;
}

int AnswerLog::clear(const QString &subject)
{
    return m_rows->clear(subject);
}

} // namespace tk
