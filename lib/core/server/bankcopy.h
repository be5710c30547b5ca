#pragma once

#include <QString>
#include <QtGlobal>

namespace tk {

// What a copy of a whole bank carried.
struct BankCopyCounts
{
    qint64 subjects = 0;
    qint64 questions = 0;
    qint64 results = 0;
    qint64 exercises = 0; // of the answer log
};

// Moving a whole question bank between an embedded bank file and the class
// server, exactly: every subject in its order, every question with its seven
// columns and every result, each in the order it is stored (the leaderboard's
// last tie-break); identifiers and texts byte for byte, NULL as NULL; and
// the answer log with it (the file data/答题记录.db beside the bank, the
// server's table 答题记录), every exercise as stored, subject by subject.
//
// Every refusal and failure throws tk::Error with the message the user sees;
// a refused or failed copy leaves nothing behind (see each function).

// Copies the bank file (which must be a bank: "base" and "list") onto the
// class server named by the libpq target, whose bank must be set up
// (mkbank --server ... --setup). The subjects are made on the server in the
// file's order, after those already there; the results are stored after
// those already there, in the file's order.
//
// Everything is checked before anything is written, and the copy is refused,
// naming every subject, question and value at fault, when any of it would
// not come back from the server as it is:
// - an identifier or a count that is no whole number in the server's range,
//   or not written the way the server writes it back (leading zeros, a sign,
//   blanks), a floating-point number, binary data;
// - a text holding U+0000 or bytes that are no UTF-8, or a floating-point
//   number or binary data in a text column;
// - a subject name that is empty or longer than the server keeps whole, a
//   subject with other columns than the template's, a catalogue entry that
//   is no table (the programs list it as a subject);
// - a subject of the same name on the server already.
// The writes then run in one transaction: anything the server refuses on
// the way rolls all of them back, the answer log's among them (stored as a
// teacher stores a row: the login and the time are the server's). The file
// is only read; it stays locked against writers while it is read.
BankCopyCounts copyBankToServer(const QString &bankFile, const QString &serverTarget);

// Copies the class server's bank into a new bank file (its folder is made
// when missing), the same kind of file mkbank makes: the fixed tables, then
// every subject as the programs make one, in the server's order. An existing
// file is never replaced: the copy is refused. The server's bank is read as
// one snapshot, while others may go on working on it.
//
// Refused before any file is made: a server whose bank is not set up;
// subject names the file cannot hold apart ("base" and "list" in other
// letter case, a name starting with "sqlite_", two names that differ only in
// the case of Latin letters); a subject whose columns are not the
// template's; an answer log file beside it already. The copy is written to a
// temporary file beside the bank and renamed to its name only when complete
// and on the disk, so that a failed copy never leaves a half bank under that
// name; the answer log of the same snapshot likewise beside it (none when
// the server's log is empty).
BankCopyCounts copyBankFromServer(const QString &serverTarget, const QString &bankFile);

} // namespace tk
