#include "programstart.h"

#include "care/bankbackups.h"
#include "care/bankstartup.h"
#include "dialogs.h"
#include "longrun.h"
#include "qttranslations.h"
#include "settings/bankconfig.h"
#include "settings/datafolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>

namespace tk {

namespace {

// Restores the offered backup and says how it went. False when it could
// not: the error box says why, and every file is as it was.
bool restore(const StartupFinding &found)
{
    return guarded(nullptr, [&] { showMessage(nullptr, restoredMessage(restoreAtStart(found))); });
}

} // namespace

bool offerRestoreAtStart(const QString &bankPath)
{
    const StartupFinding found = inspectBankAtStart(bankPath);
    if (found.damaged()) {
        if (!found.offer) {
            showMessage(nullptr, damageMessage(found));
            return false;
        }
        return askYesNo(nullptr, damageMessage(found)) && restore(found);
    }
    if (found.bankMissing && found.offer && askYesNo(nullptr, missingMessage(found)))
        restore(found);
    return true;
}

BankRun::BankRun(QuestionBank &bank, const QString &program)
    : m_bank(bank), m_note(bank.databasePath(), program)
{
    setDamageObserver([this](const QString &) { m_note.damageSeen(); });
}

BankRun::~BankRun()
{
    m_bank.close();
    setDamageObserver(nullptr);
    m_note.endCleanly();
}

BackupOutcome backupWithProgress(const std::function<BackupOutcome()> &work)
{
    BackupOutcome outcome;
    runOffTheGuiThread(QApplication::activeWindow(), 300, QStringLiteral("正在备份题库，请稍候……"),
                       [&] { outcome = work(); });
    return outcome;
}

WriteAccess tellWriteAccess(QuestionBank &bank, WriteUse use, const BankRun *run)
{
    WriteAccess access = probeWriteAccess(bank.programDir(), use);
    access.dataApart = QDir::cleanPath(bank.programDir())
            != QDir::cleanPath(QCoreApplication::applicationDirPath());
    if (run && !run->note().isLeft() && access.keeps(WriteAccess::Loss::RunNote))
        access.refuse(RunNote::folderOf(bank.databasePath()), run->note().failure(), true,
                      { WriteAccess::Loss::RunNote });
    if (!access.complete())
        showMessage(nullptr, writeAccessMessage(access));
    bank.refuseWrites(bankWriteRefusal(access));
    return access;
}

bool refusedAsReadOnly(QWidget *parent, const QuestionBank &bank, const QString &action)
{
    if (!bank.writesRefused())
        return false;
    showMessage(parent, QStringLiteral("%1。\n现在只能查看，不能%2。").arg(bank.writeRefusal(), action));
    return true;
}

ProgramStart::ProgramStart(Program program, const QString &title)
{
    installQtTranslations();
    setApplicationTitle(title);
    QApplication::setWindowIcon(programIcon(program));
#ifndef Q_OS_WIN
    QGuiApplication::setDesktopFileName(desktopFileName(program));
#endif
    const bool practice = program == Program::Practice;
    std::unique_ptr<QuestionBank> bank;
    if (!guarded(nullptr, [&] {
            const QString dir = datafolder::of(QCoreApplication::applicationDirPath());
            const std::optional<QString> target = bankconfig::serverTarget(dir);
            m_onServer = target.has_value();
            bank = programBank(dir, target, practice ? ServerLogin::Student : ServerLogin::Own);
        }))
        return;

    if (!m_onServer) {
        // A damaged bank is never used: refusing its restore ends the program.
        if (!offerRestoreAtStart(bank->databasePath()))
            return;
        m_run.emplace(*bank, practice ? QStringLiteral("examrun") : QStringLiteral("itemforge"));
    }
    if (practice)
        m_access = tellWriteAccess(*bank, m_onServer ? WriteUse::PracticeOnServer : WriteUse::Practice,
                                   m_run ? &*m_run : nullptr);
    else if (!m_onServer)
        m_access = tellWriteAccess(*bank, WriteUse::Authoring, &*m_run);

    if (!practice && !m_onServer && m_access.keeps(WriteAccess::Loss::Backups))
        bank->backUpBeforeFirstWrite([](const QString &failure) { showMessage(nullptr, failure); },
                                     backupWithProgress);

    guarded(nullptr, [&] { bank->open(); });

    if (practice && !m_onServer && bank->isOpen() && m_access.keeps(WriteAccess::Loss::Backups)
        && !BankBackups(bank->databasePath()).hasBackupOn(QDate::currentDate())) {
        const BackupOutcome backup = bank->makeBackup();
        if (backup.failed())
            showMessage(nullptr, backupFailureMessage(backup));
    }
    m_bank = std::move(bank);
}

QIcon programIcon(ProgramStart::Program program)
{
    const QString name = program == ProgramStart::Program::Practice ? QStringLiteral("examrun")
                                                                   : QStringLiteral("itemforge");
    QIcon icon;
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 })
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size), QSize(size, size));
    return icon;
}

QString desktopFileName(ProgramStart::Program program)
{
    return program == ProgramStart::Program::Practice ? QStringLiteral("org.tiku.examrun")
                                                      : QStringLiteral("org.tiku.itemforge");
}

ProgramStart::~ProgramStart()
{
    // The run's end closes the bank and removes the note; the bank goes after.
    m_run.reset();
}

} // namespace tk
