#pragma once

#include "question.h"

#include <QList>
#include <QString>
#include <functional>

namespace tk {

// Right first choices in a row that take a question out of a mistake book.
inline constexpr int bookRunToLeave = 2;
// The schema version of a book file (data/错题本.db), in its user_version.
inline constexpr int bookFileVersion = 1;

// One question of a mistake book as stored.
struct BookEntry
{
    Question question; // identifier, texts, stored letter as shown when it entered
    int run = 0;       // right first choices in a row since
};

// One change to a student's book, as tk::MistakeBook decides it.
struct BookEdit
{
    enum class Kind {
        Missed,  // enters the book with the texts shown, or is in it and starts again from 0
        Counted, // in the book and right at the first choice: its run one up
        Removed, // leaves the book (right again, or changed in the bank since)
    };
    Kind kind = Kind::Missed;
    Question question; // Missed: the question as shown; else only its identifier
};

// Where a mistake book keeps its entries: a file beside the bank, or the
// class server (each store's own statements). The rules are
// tk::MistakeBook's; a store only reads and writes. Subject and student are
// keys exactly as given. Every failure throws tk::Error with the store's
// own message; the book is then as it was.
class BookStore
{
public:
    virtual ~BookStore() = default;

    // Where the book is, as a message names it.
    virtual QString place() const = 0;
    // The student's entries for the subject, by identifier (compared as
    // bytes of UTF-8 text). A book never written is empty; reading makes none.
    virtual QList<BookEntry> entries(const QString &subject, const QString &student) = 0;
    // In one transaction: the student's entries are read, plan makes the
    // edits from them, and the edits are made in order. Makes the book when
    // there is none yet.
    virtual void change(const QString &subject, const QString &student,
                        const std::function<QList<BookEdit>(const QList<BookEntry> &)> &plan) = 0;
};

} // namespace tk
