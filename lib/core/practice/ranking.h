#pragma once

#include "question.h"

#include <QList>
#include <QString>

namespace tk {

// The attempt the leaderboard looks for: the texts that were stored.
struct Attempt
{
    QString name;
    QString time;
    int right = 0;
    int wrong = 0;
};

// Does a shown row hold this attempt? Name, time and both counts (written as
// decimal numbers) are compared as whole texts, letter case included.
bool matchesAttempt(const ResultRow &row, const Attempt &attempt);

// The row the leaderboard selects: the index of the last row holding the
// attempt, so that among identical results the newest shown one wins;
// -1 when none does.
qsizetype currentRow(const QList<ResultRow> &rows, const Attempt &attempt);

} // namespace tk
