#pragma once

#include "errors.h"

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace tk {

// The two boxes every window uses.
//
// showError: the application's default error box. Caption = application
// title, error icon, one OK button, the message with a full stop added when
// its last character's code is above that of ".".
//
// showMessage / askYesNo: the prompt box, title "提 示", question-mark icon,
// either one "OK" button or "&Yes" / "&No" with Yes the default and Esc
// answering No. Only Yes counts as yes.
void showError(QWidget *parent, const QString &message);

// The application title: the error box's caption. Kept apart from Qt's
// display name, which some window systems append to every window caption.
void setApplicationTitle(const QString &title);
QString applicationTitle();

void showMessage(QWidget *parent, const QString &text);
bool askYesNo(QWidget *parent, const QString &text);

// Seam for tests: while a responder is set, no box is shown; the responder
// sees what would have been shown and, for a question, gives the answer.
struct Box
{
    enum Kind { Error, Message, Question };
    Kind kind;
    QString title;
    QString text; // as the box would show it (the error box's full stop added)
};
using BoxResponder = std::function<bool(const Box &)>;
void setBoxResponder(BoxResponder responder);

// One guard per handler: runs the handler's body and shows any error that
// escapes it in the default error box, so that no exception ever reaches the
// event loop. Returns false when the body failed.
template<typename Body>
bool guarded(QWidget *parent, Body &&body)
{
    try {
        body();
        return true;
    } catch (const Error &e) {
        showError(parent, e.message());
    } catch (const std::exception &e) {
        showError(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(parent, QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace tk
