#pragma once

#include "care/runnote.h"
#include "settings/writeaccess.h"
#include "store/questionbank.h"

#include <QIcon>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace tk {

// What both programs do about the bank before their first window: the look
// at the bank (tk::inspectBankAtStart) and, when it is damaged, the offer of
// the newest good backup in the prompt box. Yes restores it (the damaged
// file kept aside) and says so; No, or no backup to offer, leaves every file
// as it is. A missing bank with a backup is offered the same way; refusing
// then goes on as without one (the opening makes an empty file).
// Returns false when the program must end.
bool offerRestoreAtStart(const QString &bankPath);

// This run's note on the bank (tk::RunNote), made before the bank is
// opened. The clean end is this object's end: it closes the bank, then
// removes the note, unless a statement met a damaged file during the run. A
// run that ends any other way (killed, a crash, the power) leaves the note,
// and the next start checks the bank.
class BankRun
{
public:
    BankRun(QuestionBank &bank, const QString &program);
    ~BankRun();
    BankRun(const BankRun &) = delete;
    BankRun &operator=(const BankRun &) = delete;

    const RunNote &note() const { return m_note; }

private:
    QuestionBank &m_bank;
    RunNote m_note;
};

// What this run may write (tk::probeWriteAccess), looked at before the bank
// is opened and before the first window. What it cannot write is said once,
// in the prompt box: what will not be kept, where, and what the
// administrator must change; a run note that could not be left for another
// reason (run, when the run has one) is said in the same box. A bank that
// cannot be written refuses every change from then on
// (QuestionBank::refuseWrites). The windows take the rest from the outcome,
// and say nothing of it again.
WriteAccess tellWriteAccess(QuestionBank &bank, WriteUse use, const BankRun *run = nullptr);

// How itemforge makes its backup before the first change of a run
// (QuestionBank::BackupRunner): the copy and its check on a thread of their
// own while the change waits, the progress window shown when they take
// longer than a moment (a large bank takes seconds), the user's input held
// back until the backup is checked.
BackupOutcome backupWithProgress(const std::function<BackupOutcome()> &work);

// Before a change the user asks for (action: what it is, as in "不能%1"):
// when the bank refuses every change, says so at once and returns true, so
// that nothing is asked or typed in vain.
bool refusedAsReadOnly(QWidget *parent, const QuestionBank &bank, const QString &action);

// The start both programs make before their first window, in this order:
// - Qt's own dialogs in Chinese, the program's title (the captions of its
//   boxes), its icon for every window, and on Linux its menu entry's name;
// - the data folder: beside the program, or the one its datafolder.ini
//   names (tk::datafolder; a file naming none is shown, and the program
//   ends); the bank's programDir() is that folder from here on;
// - config.ini there is read once: the bank is data/tk.db there, or the
//   class server its [server] names (a refused config.ini is shown, and the
//   program ends);
// - on the embedded bank: the look at the bank and the offer of a backup
//   when it is damaged (refusing ends the program), then this run's note
//   (BankRun); on the server the server's administrator looks after the
//   bank: no look, note or backup here;
// - what this run cannot write is said once (tellWriteAccess), before any
//   work is done: not for the authoring tool on the server, which writes
//   no file of its own there;
// - the authoring tool: the first change of the run is preceded by a backup;
// - the bank is opened: a failure is shown and the start goes on, every
//   later operation tries again;
// - the practice client: one backup a day, at the first start of the day.
// A backup that fails is said once and the work goes on; a backup folder
// that cannot be written was said with the rest, and no backup is tried.
class ProgramStart
{
public:
    enum class Program { Practice, Authoring };

    ProgramStart(Program program, const QString &title);
    ~ProgramStart();
    ProgramStart(const ProgramStart &) = delete;
    ProgramStart &operator=(const ProgramStart &) = delete;

    // False when the program must end before its first window (a refused
    // config.ini, a damaged bank whose restore was refused); what was wrong
    // has been said.
    bool ready() const { return m_bank != nullptr; }
    QuestionBank &bank() { return *m_bank; }
    bool onServer() const { return m_onServer; }
    // What this run may write, as it was said.
    const WriteAccess &writeAccess() const { return m_access; }

private:
    // The bank before the run, so that the run ends first: its end closes
    // the bank, then removes the note.
    std::unique_ptr<QuestionBank> m_bank;
    std::optional<BankRun> m_run;
    WriteAccess m_access;
    bool m_onServer = false;
};

// The program's icon at each size window systems draw it (16 to 256 pixels),
// rendered from its SVG when the programs are built.
QIcon programIcon(ProgramStart::Program program);

// The name of the program's menu entry (packaging/desktop/<name>.desktop),
// by which a Linux desktop finds the program's name and icon for its windows
// (Wayland's application id).
QString desktopFileName(ProgramStart::Program program);

} // namespace tk
