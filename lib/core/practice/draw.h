#pragma once

#include "store/identifiers.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace tk {

// Draws t entries of st, no two equal as text, in random order. Every order of
// distinct texts is equally likely when the entries of st are distinct.
//
// The draw never asks for more than st holds: with fewer distinct texts than
// t (a subject whose identifiers repeat), the result holds every distinct text
// once. t of 0 or less gives an empty list.
//
// Cost: linear in t while t is small against st (rejected draws are cheap
// with the hash set of drawn texts); at most one extra pass over st when the
// draw runs out of fresh entries, so a draw of all of st stays linear too.
QStringList getrandom(qint32 t, const Identifiers &st, QRandomGenerator &rng);
QStringList getrandom(qint32 t, const QStringList &st, QRandomGenerator &rng);

// The four option columns, the constant list the option order is drawn from.
QStringList optionColumns();

// The display slot letters ("A" to "D", in slot order) under which the right
// options are shown: optorder[k] is the column shown in slot k. The right
// options are those the stored letter names (tk::rightLetters): one for a
// single answer, so "a" or " B " still count, several for 多选; a value that
// names none gives "" (no slot is correct).
QString answerSlot(const QStringList &optorder, const QString &storedLetter);

} // namespace tk
