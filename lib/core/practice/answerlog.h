#pragma once

#include "practice/practicesession.h"
#include "questionkind.h"
#include "store/logfile.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace tk {

class QuestionBank;

// The answer log (答题记录): every completed exercise of the practice client
// and, for each question shown in it, what the student did, for the
// teacher's analysis of questions and students.
//
// Like the mistake book it is a file of its own, data/答题记录.db beside the
// bank, never a table of the bank (every table of the bank other than base
// and list is a subject); the backups of the bank hold it too
// (care/bankbackups.h). The file is opened for each operation and closed at
// its end; it is made, with its tables, by the first exercise stored. Every
// failure (no data folder, a file that is not a log, a newer log, a
// read-only file, a lock held elsewhere) throws tk::Error; the log is then
// as it was. Its writes are synced to the disk: a power cut loses at most
// the exercise being stored, and never damages what was stored before.
//
// Every letter in the log is a column's letter (A to D as the bank holds the
// options), not the slot the option was shown in: option A of a question is
// A in every exercise, whatever order it was shown in.
//
// An exercise is one row, its answers packed in one blob (pack()): a
// subject's hundred thousand exercises are read as that many rows, not as
// millions, and a row of 30 answers takes about 20 bytes an answer.
//
// On the class server the rows lie in the server's table instead (see
// server/serverlog.h): a log made for a bank on the server keeps them there,
// on the bank's own connection, and never touches a file.
class AnswerLog
{
public:
    // The log's schema version, kept in the file's user_version.
    static constexpr int schemaVersion = LogFile::schemaVersion;

    enum class ExerciseKind {
        Practice = 0,    // an exercise drawn from the whole subject
        MistakeBook = 1, // drawn from the student's mistake book
        Exam = 2,        // reserved for exams
    };

    // One question of an exercise as the student met it.
    struct Answer
    {
        QString question;  // its identifier
        // A key of the texts shown (question, stored letter, options A-D):
        // the same texts give the same key, so a question changed since is
        // told apart from its earlier form.
        qint64 textKey = 0;
        QuestionKind kind = QuestionKind::Single;
        QString right;     // the right letters (AnswerKey::right), "" for none
        QString shown;     // the option order shown, slot A first ("CADB", or "BA")
        // Every answer marked, in order: a letter, or for 多选 the letters
        // marked at once, in alphabetical order ("AC")
        QStringList choices;
        int peekedAfter = -1; // answers marked before the first peek; -1: no peek
        qint32 ms = 0;        // from the layout to the last answer
    };

    // One exercise.
    struct Exercise
    {
        qint64 id = 0; // the log's number for it (given by store())
        QString subject;
        QString student; // as typed at the login
        ExerciseKind kind = ExerciseKind::Practice;
        QDateTime started;
        QDateTime ended;
        QList<Answer> answers; // in asking order
    };

    // The log of the program in programDir: programDir/data/答题记录.db.
    // Nothing is opened yet. A log file it makes gets the bank's
    // permissions, as the mistake book's does.
    explicit AnswerLog(const QString &programDir);
    // The log of the bank: where its store keeps it (the class server), or
    // the file beside it. The bank must outlive the log.
    explicit AnswerLog(QuestionBank &bank);
    ~AnswerLog();
    AnswerLog(const AnswerLog &) = delete;
    AnswerLog &operator=(const AnswerLog &) = delete;

    // The file (also for a log on the server: where it would be).
    QString path() const { return m_path; }
    // Are the rows on the class server?
    bool onServer() const { return !m_file; }

    // The key of a question's texts (Answer::textKey).
    static qint64 textKey(const Question &question);
    // A completed exercise of the session as the log keeps it: every
    // question laid out, found in the bank or not, chosen on or not.
    static Exercise fromSession(const PracticeSession &session, ExerciseKind kind,
                                const QDateTime &ended = QDateTime::currentDateTime());

    // Stores one exercise and its answers in one transaction; returns its
    // number.
    qint64 store(const Exercise &exercise);

    // The subjects the log holds exercises of, in the engine's text order.
    QStringList subjects();

    // What a reading takes: the exercises of a subject begun within
    // [from, to) (an invalid time leaves that end open), of the given kinds.
    struct Selection
    {
        QString subject;
        QDateTime from;
        QDateTime to;
        QList<ExerciseKind> kinds{ ExerciseKind::Practice, ExerciseKind::Exam };
    };
    // The selected exercises with their answers, in the order they began
    // (in the order stored within a second): the subject's index gives
    // them in that order, and no sort runs. A log file that does not exist
    // yet is an empty log.
    QList<Exercise> exercises(const Selection &selection);
    // The same one exercise at a time, for a reading of many: the callback
    // gets each exercise in turn (the same object, refilled).
    void walk(const Selection &selection, const std::function<void(const Exercise &)> &each);

    // Removes the subject's exercises (all of them for an empty subject);
    // returns how many.
    int clear(const QString &subject = QString());

    // ---- the packed answers, for readings of many

    // The answers of an exercise as the log stores them, one after the
    // other, each:
    //   the identifier: its UTF-8 length (a varint), then its bytes;
    //   the text key: 8 bytes, least significant first;
    //   one byte: the kind (bits 0-1), the right letters (bits 4-7, A = 1);
    //   the option order: its length (a byte), then its letters;
    //   the answers marked: their number (a varint), then each as a byte of
    //   its letters (A = 1, B = 2, C = 4, D = 8);
    //   the answers before the first peek plus one, 0 for none (a varint);
    //   the milliseconds (a varint).
    // A varint is 7 bits a byte, least significant first, the high bit set
    // on every byte but the last.
    static QByteArray pack(const QList<Answer> &answers);

    // One answer read from the packed bytes, the identifier viewed in them.
    struct PackedAnswer
    {
        QByteArrayView question;
        qint64 textKey = 0;
        QuestionKind kind = QuestionKind::Single;
        int rightMask = 0;
        QByteArrayView shown;
        int choiceCount = 0;
        int firstChoice = 0; // the letters of the first answer marked, as bits
        int peekedAfter = -1;
        qint32 ms = 0;
    };
    // Reads the packed answers one at a time; next() is false at the end
    // and on bytes that are not whole (a file written by something else).
    class PackedReader
    {
    public:
        // With allChoices, every answer marked is kept for choices().
        explicit PackedReader(QByteArrayView bytes, bool allChoices = false)
            : m_at(bytes.data()), m_end(bytes.data() + bytes.size()), m_allChoices(allChoices)
        {
        }
        bool next(PackedAnswer &out);
        // Every answer marked of the last answer read, as bits.
        const QList<int> &choices() const { return m_choices; }

    private:
        bool varint(quint64 &value);
        const char *m_at;
        const char *m_end;
        bool m_allChoices;
        QList<int> m_choices;
    };

    // One exercise as stored, its texts and answers viewed in the engine's
    // row (valid for the call only).
    struct PackedExercise
    {
        qint64 id = 0;
        QByteArrayView student; // UTF-8
        ExerciseKind kind = ExerciseKind::Practice;
        qint64 started = 0; // seconds since 1970
        qint64 ended = 0;
        QByteArrayView answers;
        QByteArrayView storedBy; // the login, on the class server
    };
    // The selected exercises, in the order of exercises(), without a text
    // decoded: the analysis's reading.
    void walkPacked(const Selection &selection, const std::function<void(const PackedExercise &)> &each);

private:
    QString m_path;
    std::unique_ptr<LogStore> m_file; // the file's rows, when the log is the file
    LogStore *m_rows = nullptr;       // where the rows are
};

} // namespace tk
