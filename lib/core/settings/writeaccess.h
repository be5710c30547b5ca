#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tk {

// What a program may write of the files it keeps beside it, found out once
// at start-up, before it opens the bank: a folder the user may not write
// (the program folder under Program Files for a student, a read-only share,
// wrong modes) is then said once, before any work is done, instead of
// failing at the end of an exercise or after a question was typed.
//
// Each place is tried the way the program will use it: a file by opening it
// for writing (nothing is written, nothing changes), a folder by making a
// file of its own in it and removing it again. Nothing asks the system for
// permission bits (access(), the mode, the owner): those say nothing of a
// read-only mount or share, of access lists, of a file system that refuses
// the user, or of Windows' security settings, and access() answers for the
// real user, not the one the program runs as.
//
// The places, for the embedded bank (data/ beside the programs):
// - the bank data/tk.db, opened for writing (when it is there);
// - its folder data/, where every change writes its journal tk.db-journal
//   and where running/, backup/ and the mistake book are made when missing;
// - data/running/ (the run's note) and data/backup/, when they are there;
// - for the practice client, the mistake book data/错题本.db (when it is
//   there) and config.ini, which it makes at its first start (the file it
//   leads to when it is a link: the file itself, or its folder for a new
//   one).
// A missing data folder is not looked at: the bank cannot even be opened
// then, and its opening says so.
//
// On the class server the bank, its notes and its backups are the server's:
// only the practice client's own files are tried, the mistake book (it stays
// a file of each computer) and config.ini; the authoring tool writes no file
// there and is not probed at all.
//
// The probe makes and removes a file in each folder and opens two or three
// files: well under a millisecond on a local disk. Run it before the bank is
// opened: on POSIX systems closing any descriptor of a file lets go of every
// lock this process holds on it, the bank's included.
enum class WriteUse { Practice, PracticeOnServer, Authoring };

struct WriteAccess
{
    // What the run cannot keep.
    enum class Loss {
        Bank,        // results (practice) or every change (authoring)
        MistakeBook, // the mistake book is not updated
        Backups,     // no backup of the bank
        RunNote,     // the note of the running program: an unclean end goes unnoticed
        Settings,    // the exercise size cannot be saved
    };
    // A place that refused, the system's reason, and what it costs.
    struct Refusal
    {
        QString path;
        QString reason;
        bool folder = false;
        QList<Loss> costs;
    };

    WriteUse use = WriteUse::Practice;
    // The data lives apart from the programs (datafolder.ini names its
    // folder: an installed copy), so that moving the program folder would
    // not help; the message then does not suggest it.
    bool dataApart = false;
    QList<Refusal> refusals; // in the order they were tried
    QList<Loss> losses;      // each once, in the order of Loss

    bool complete() const { return refusals.isEmpty(); }
    bool keeps(Loss loss) const { return !losses.contains(loss); }
    // The folders the administrator must open for writing: each refusing
    // folder, and the folder of each refusing file, each once, a folder
    // inside another of them left out (it goes with it).
    QStringList folders() const;

    // Adds a refusal; its costs join the losses.
    void refuse(const QString &path, const QString &reason, bool folder, const QList<Loss> &costs);
};

WriteAccess probeWriteAccess(const QString &programDir, WriteUse use);

// Why a file cannot be opened for writing, or no file be made in a folder;
// nothing when it can. A file held open by another program without sharing
// (Windows) counts as writable: the refusal is the other program's, for now.
std::optional<QString> refusesWriting(const QString &file);
std::optional<QString> refusesNewFiles(const QString &folder);

// What the user is told at start-up when not everything can be written (the
// prompt box, once): what will not be kept and what still works, every place
// that refused with the system's reason, and what the administrator must
// change. Empty when everything can be written.
QString writeAccessMessage(const WriteAccess &access);
// The reason every change of a bank that cannot be written is refused with
// (tk::QuestionBank::refuseWrites); empty when the bank can be written.
QString bankWriteRefusal(const WriteAccess &access);

} // namespace tk
