#pragma once

#include "practice/practicesession.h"
#include "question.h"
#include "store/bookstore.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tk {

class QuestionBank;

// The mistake book (错题本): for each subject and student, the questions the
// student got wrong or peeked at, kept until the student has answered them
// right at the first choice in two later exercises in a row.
//
// On the embedded bank it is a file of its own, data/错题本.db beside the
// bank, never a table of the bank (whose every table other than base and
// list is a subject); on the class server it is the server's (table
// tk.错题本, see server/serverbook.h), so that a student's book is the same
// on every machine of the lab. The rules below are the same for both. The
// file is opened for each operation and closed again at its end, so no lock
// on it outlives an operation; it is made, with its table, by the first
// operation that writes. Subject and student are keys exactly as given (the
// login's texts, untrimmed). Every failure (no data folder, a file that is
// not a book, a newer book, a read-only file, a lock held elsewhere) throws
// tk::Error with the engine's message or one of the book's own; the book is
// then as it was.
//
// The rules, for every completed exercise, from the book or not:
// - a question missed (a wrong choice, or the answer peeked at) enters the
//   book with the texts it was shown with; already in the book, its run of
//   right answers starts again from 0 and its texts are those shown now;
// - a question of the book answered right at the first choice, nothing
//   peeked, adds one to its run; the second in a row takes it out;
// - a question of the book whose stored texts no longer match the bank
//   (changed or deleted since) leaves the book quietly, when it is next
//   drawn or answered.
class MistakeBook
{
public:
    // The book's schema version, kept in the file's user_version.
    static constexpr int schemaVersion = bookFileVersion;
    // Right first choices in a row that take a question out of the book.
    static constexpr int runToLeave = bookRunToLeave;

    // The book of the program in programDir: programDir/data/错题本.db.
    // Nothing is opened yet. A book file it makes gets the permissions of
    // the bank beside it (data/tk.db), so that every user who may write the
    // bank may write the book.
    explicit MistakeBook(const QString &programDir);
    // The book of the bank: the server's when the bank is on the class
    // server (it uses the bank's connection, so the bank must outlive it),
    // else the file in the bank's programDir().
    explicit MistakeBook(QuestionBank &bank);
    ~MistakeBook();
    MistakeBook(MistakeBook &&) noexcept;

    // The book's file (also on a server: the file that is not used there).
    QString path() const { return m_path; }
    // Is the book the class server's?
    bool onServer() const { return m_onServer; }
    // Where the book is, as a message names it.
    QString place() const { return m_store->place(); }

    // One question of the book as stored.
    using Entry = BookEntry;
    // The student's entries for the subject, by identifier. A book file that
    // does not exist yet is an empty book (nothing is made).
    QList<Entry> entries(const QString &subject, const QString &student);

    // What one exercise changed.
    struct Change
    {
        int entered = 0;  // new in the book
        int restarted = 0; // in the book and missed again: run back to 0
        int counted = 0;  // in the book and right: run one up, still in
        int left = 0;     // right for the second time in a row: out
        int dropped = 0;  // changed in the bank since it entered: out
    };
    // Applies the outcomes of one completed exercise, in one transaction.
    Change record(const QString &subject, const QString &student,
                  const QList<PracticeSession::Outcome> &outcomes);

    // The identifiers of the student's questions of the subject that the
    // bank still holds as they were stored, in identifier order: the pool a
    // book exercise is drawn from. The others leave the book now (one
    // transaction; nothing is written when none has changed). dropped, when
    // given, is set to their number.
    QStringList questionsToPractise(QuestionBank &bank, const QString &subject,
                                    const QString &student, int *dropped = nullptr);

private:
    QString m_path;
    std::unique_ptr<BookStore> m_store;
    bool m_onServer = false;
};

} // namespace tk
