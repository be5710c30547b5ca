// Imports an exchange file into a subject from a process of its own, line by
// line exactly as the editor's import does, and tells how far it got:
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

    namespace ex = tk::exchange;
    TDataModule12 dm(args.at(1));
    const QString subject = args.at(2);
    try {
        const QStringList lines = ex::splitLines(ex::decode(ex::readFile(args.at(3))));
        for (int i = 1; i < lines.size(); ++i) {
            const int lineNumber = i + 1;
            const QStringList fields = ex::leadingFields(lines.at(i), ex::questionFields);
            if (fields.size() < ex::questionFields) {
                std::printf("skipped %d %s\n", lineNumber,
                            ex::tooFewFieldsReason(int(fields.size())).toUtf8().constData());
            } else if (const std::optional<QString> failure = dm.importQuestion(subject, fields)) {
                std::printf("skipped %d %s\n", lineNumber, failure->toUtf8().constData());
            } else {
                std::printf("committed %d\n", lineNumber);
            }
            std::fflush(stdout);
        }
    } catch (const tk::Error &e) {
        std::printf("error %s\n", e.message().toUtf8().constData());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
