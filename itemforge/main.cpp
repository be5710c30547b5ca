// itemforge: the authoring tool.

#include "Unit12.h"
#include "dialogs.h"
#include "main.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端"));

    TDataModule12 DataModule12; // first: opens data/tk.db beside the executable
    TForm11 Form11(DataModule12);
    Form11.FormCreate(); // the subject chooser, then the question list
    if (Form11.terminationRequested())
        return 0;
    Form11.show();
    return app.exec();
}
