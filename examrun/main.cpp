// examrun: the practice client.

#include "bankstart.h"
#include "dialogs.h"
#include "qttranslations.h"
#include "practicewindow.h"
#include "questionbank.h"

#include <QApplication>
#include <QDate>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tk::installQtTranslations(); // Qt's own dialogs in Chinese
    tk::setApplicationTitle(QStringLiteral("通用选择题练习--答题端"));

    // data/tk.db beside the executable. A damaged bank is never used: the
    // newest good backup is offered, and refusing ends the program.
    tk::QuestionBank bank(QCoreApplication::applicationDirPath());
    if (!tk::offerRestoreAtStart(bank.databasePath()))
        return 1;
    const tk::BankRun run(bank, QStringLiteral("examrun"));

    // A bank that cannot be opened is reported and start-up goes on: every
    // later operation tries again.
    tk::guarded(nullptr, [&] { bank.open(); });

    // One backup a day, at the first start of the day; a failure is said
    // and the practice goes on.
    if (bank.isOpen() && !tk::BankBackups(bank.databasePath()).hasBackupOn(QDate::currentDate())) {
        const tk::BackupOutcome backup = bank.makeBackup();
        if (backup.failed())
            tk::showMessage(nullptr, tk::backupFailureMessage(backup));
    }

    PracticeWindow window(bank);
    if (!window.logIn())
        return 0;
    window.show();
    return app.exec();
}
