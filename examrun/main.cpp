// examrun: the practice client.

#include "datam.h"
#include "dialogs.h"
#include "examrunmain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    tk::setApplicationTitle(QStringLiteral("通用选择题练习--答题端"));

    Tdm dm; // first: opens data/tk.db beside the executable
    Tfrmmain frmmain(dm);
    frmmain.FormCreate(); // the student login, then the subject's questions
    if (frmmain.terminationRequested())
        return 0;
    frmmain.show();
    return app.exec();
}
