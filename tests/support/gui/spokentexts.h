#pragma once

// What a screen reader is told of the texts a window shows. Every control
// of the window that is on screen and shows a text (labels, buttons, fields,
// number boxes, lists and boxes, group titles, the cells of lists and
// tables) is read twice: as it is drawn, and through its accessible interface (QAccessible), as a
// screen reader reads it. A control is silent when none of its accessible
// name, value and description is the text it draws: a label named for what
// it is ("题号") while it shows a number, say. Pictures draw no text and are
// not walked.

#include <QString>
#include <QStringList>

class QWidget;

namespace tktest {

struct SpokenWalk
{
    // "window / control" for each, with what it draws and what is said of
    // it; empty when every control is read out by what it shows.
    QStringList silent;
    // Every text the walk found drawn, in the order walked (the window's
    // data among them).
    QStringList drawn;
    // The controls compared.
    int controls = 0;
};

SpokenWalk walkSpokenTexts(QWidget *window);

// The walk's findings as one message for a failing test.
QString describe(const SpokenWalk &walk);

} // namespace tktest
