#pragma once

#include "store/bookstore.h"

#include <QString>
#include <QStringList>

namespace tk {

class ServerConnection;

namespace server {

// The mistake book's table in the bank's schema: one row per subject,
// student and question, as in the book file. It is no subject: the lists of
// subjects leave it out.
inline const QString bookTable = QStringLiteral("错题本");

// The book's functions in the bank's schema, the only way a student reaches
// the table: each runs with the teacher role's rights and does one of the
// practice client's operations (read a student's book, or one question of
// it; a question missed; a question right at the first choice, out of the
// book at the second in a row; a question out of the book).
inline const QString bookEntriesFunction = QStringLiteral("book_entries");
inline const QString bookEntryFunction = QStringLiteral("book_entry");
inline const QString bookMissedFunction = QStringLiteral("book_missed");
inline const QString bookCountedFunction = QStringLiteral("book_counted");
inline const QString bookRemovedFunction = QStringLiteral("book_removed");

// Makes, or brings up to date, the book's table and functions (part of
// tk::server::setup, inside its transaction). The table is the teacher
// role's; students have no right on it but to run the functions, which
// refuse (SQLSTATE 23514) a subject that is none of the bank's, a student
// name that no result could carry, and a question the subject does not
// hold. Returns the line setup reports.
QStringList setupBook(ServerConnection &con);

} // namespace server

// The mistake book on the class server (see tk::MistakeBook for the rules),
// through the book's functions alone, on the bank's connection.
class ServerBook final : public BookStore
{
public:
    explicit ServerBook(ServerConnection &con) : m_con(con) {}

    QString place() const override;
    QList<BookEntry> entries(const QString &subject, const QString &student) override;
    void entryKeys(const QString &subject, const QString &student,
                   const std::function<void(const QString &id, QByteArray &&key)> &visit) override;
    void change(const QString &subject, const QString &student,
                const std::function<void(Editor &)> &work) override;

private:
    ServerConnection &m_con;
};

// What moving a book file onto the server did.
struct BookMoveCounts
{
    qint64 moved = 0;    // entries now on the server
    qint64 kept = 0;     // already on the server (same subject, student, question): the server's kept
    qint64 students = 0; // students (by subject) with an entry in the file
};

// Puts every entry of the book file (data/错题本.db of a lab machine) into
// the server's book, in one transaction; an entry the server's book has
// already stays as it is there. The file is only read. Needs a teacher's
// login or the bank's owner. Throws tk::Error for a file that is no book,
// and with the server's message.
BookMoveCounts moveBookToServer(const QString &bookFile, const QString &serverTarget);

} // namespace tk
