// Imports an exchange file into a subject from a process of its own, through
// the editor's own import (TDataModule12::importFile), and tells how far it got:
//   importer <program folder> <subject> <file>
// prints "committed <line number>" after each line that went in,
// "skipped <line number> <reason>" for each that did not, then "done".

#include "Unit12.h"
#include "dialogs.h"
#include "exchange.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    // No box can be answered here: every one is printed instead.
    tk::setBoxResponder([](const tk::Box &box) {
        std::printf("box %s\n", box.text.toUtf8().constData());
        std::fflush(stdout);
        return false;
    });

    TDataModule12 dm(args.at(1));
    TDataModule12::ImportProgress progress;
    progress.after = [](int lineNumber, const std::optional<QString> &skipped) {
        if (skipped)
            std::printf("skipped %d %s\n", lineNumber, skipped->toUtf8().constData());
        else
            std::printf("committed %d\n", lineNumber);
        std::fflush(stdout);
    };
    try {
        // The editor's own import loop.
        const tk::exchange::ImportOutcome outcome = dm.importFile(args.at(2), args.at(3), progress);
        if (outcome.stoppedBy) {
            std::printf("error %s\n", outcome.stoppedBy->toUtf8().constData());
            return 1;
        }
    } catch (const tk::Error &e) {
        std::printf("error %s\n", e.message().toUtf8().constData());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
