// itemforge: the authoring tool.

#include "dialogs.h"
#include "qttranslations.h"
#include "questionbank.h"
#include "questioneditorwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tk::installQtTranslations(); // Qt's own dialogs in Chinese
    tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端"));

    // data/tk.db beside the executable. A failed opening is shown and start-up
    // goes on: every later operation tries to open the bank again.
    tk::QuestionBank bank(QCoreApplication::applicationDirPath());
    tk::guarded(nullptr, [&bank] { bank.open(); });

    QuestionEditorWindow editor(bank);
    if (!editor.chooseSubject()) // the subject chooser, then the question list
        return 0;
    editor.show();
    return app.exec();
}
