#pragma once

#include <QString>

// Where the programs keep what they write: data/ (the bank, its run notes,
// its backups, the mistake book) and config.ini. That is the programs' own
// folder, so that a copy of the folder anywhere (a USB stick, a share, a
// teacher's D:) carries its bank with it; unless datafolder.ini beside the
// programs names another folder. The Windows installer puts the programs
// under Program Files, which only administrators may write, and writes that
// file naming the folder every user of the PC may write:
//
//     [data]
//     folder=C:\ProgramData\tiku
//
// (The Debian package reaches the same with symbolic links beside the
// programs instead.) The file is read by the rules of tk::ini; it may be
// UTF-16 with its byte-order mark, as the installer writes it. A relative
// folder is taken from the programs' folder; blanks around it are dropped.
namespace tk::datafolder {

inline constexpr char fileName[] = "datafolder.ini";
inline constexpr char section[] = "data";
inline constexpr char key[] = "folder";

// The data folder of the programs in programDir, without a trailing
// separator. Throws tk::Error with the message for the user when
// datafolder.ini is there but cannot be read or names no folder: the
// programs must then not guess one.
QString of(const QString &programDir);

} // namespace tk::datafolder
