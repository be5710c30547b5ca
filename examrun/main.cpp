// examrun: the practice client.

#include "dialogs.h"
#include "qttranslations.h"
#include "practicewindow.h"
#include "questionbank.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tk::installQtTranslations(); // Qt's own dialogs in Chinese
    tk::setApplicationTitle(QStringLiteral("通用选择题练习--答题端"));

    // data/tk.db beside the executable. A bank that cannot be opened is
    // reported and start-up goes on: every later operation tries again.
    tk::QuestionBank bank(QCoreApplication::applicationDirPath());
    tk::guarded(nullptr, [&] { bank.open(); });

    PracticeWindow window(bank);
    if (!window.logIn())
        return 0;
    window.show();
    return app.exec();
}
