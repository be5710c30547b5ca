#pragma once

#include <Qt>

// The title bar every window of both programs asks for: the title and
// the close button, no minimise or maximise button.
//
// The close button stays because the window system's close command (Alt+F4,
// "Close" in the title bar's menu) goes with it: a window that asks for no
// close button loses the command too, on X11 window managers that follow the
// Motif hints (the close function is withheld) and on Windows (the menu's
// "Close" is greyed, which also stops Alt+F4). Every window must stay
// closable.
inline Qt::WindowFlags closableTitleBar(Qt::WindowType type)
{
    return type | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}
