#include "dialogs.h"

#include "textrules.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tk {

namespace {

BoxResponder &responder()
{
    static BoxResponder r;
    return r;
}

const QString promptTitle = QStringLiteral("提 示");

QString &titleStore()
{
    static QString title;
    return title;
}

} // namespace

void setApplicationTitle(const QString &title)
{
    titleStore() = title;
}

QString applicationTitle()
{
    return titleStore().isEmpty() ? QCoreApplication::applicationName() : titleStore();
}

void setBoxResponder(BoxResponder r)
{
    responder() = std::move(r);
}

void showError(QWidget *parent, const QString &message)
{
    const QString text = withFullStop(message);
    if (responder()) {
        responder()(Box{ Box::Error, applicationTitle(), text });
        return;
    }
    // The button's text is ours, not Qt's: with Qt's own translations
    // loaded a standard Ok button would read 确定.
    QMessageBox box(QMessageBox::Critical, applicationTitle(), text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void showMessage(QWidget *parent, const QString &text)
{
    if (responder()) {
        responder()(Box{ Box::Message, promptTitle, text });
        return;
    }
    QMessageBox box(QMessageBox::Question, promptTitle, text, QMessageBox::NoButton, parent);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool askYesNo(QWidget *parent, const QString &text)
{
    if (responder())
        return responder()(Box{ Box::Question, promptTitle, text });
    QMessageBox box(QMessageBox::Question, promptTitle, text, QMessageBox::NoButton, parent);
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace tk
