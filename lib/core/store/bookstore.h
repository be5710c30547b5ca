#pragma once

#include "question.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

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

// Where a mistake book keeps its entries: a file beside the bank, or the
// class server (each store's own statements). The rules are
// tk::MistakeBook's; a store only reads and writes. Subject and student are
// keys exactly as given; identifiers are compared as texts. Every failure
// throws tk::Error with the store's own message; the book is then as it was.
class BookStore
{
public:
    virtual ~BookStore() = default;

    // Where the book is, as a message names it.
    virtual QString place() const = 0;
    // The student's entries for the subject, in identifier order (as bytes of
    // UTF-8). A book never written is empty; reading makes none.
    virtual QList<BookEntry> entries(const QString &subject, const QString &student) = 0;
    // The same entries as keys of their six texts (tk::appendTextKey, from
    // the bytes the store holds, nothing decoded): for the walk that checks
    // them against the bank.
    virtual void entryKeys(const QString &subject, const QString &student,
                           const std::function<void(const QString &id, QByteArray &&key)> &visit) = 0;

    // The changes of one exercise to one student's book, inside change().
    class Editor
    {
    public:
        virtual ~Editor() = default;
        // The entry of the question, if the book holds it.
        virtual std::optional<BookEntry> find(const QString &id) = 0;
        // A question missed: in the book with the texts shown and a run of 0
        // (inBook: as find() said).
        virtual void missed(const Question &shown, bool inBook) = 0;
        // Right at the first choice, still in the book: its run one up.
        virtual void counted(const QString &id, int run) = 0;
        // Out of the book.
        virtual void removed(const QString &id) = 0;
    };
    // Runs work in one transaction on the student's book of the subject;
    // committed when work returns, rolled back when it throws. Makes the
    // book when there is none yet.
    virtual void change(const QString &subject, const QString &student,
                        const std::function<void(Editor &)> &work) = 0;
};

} // namespace tk
