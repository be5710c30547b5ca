#pragma once

#include <QtGlobal>

#include <limits>
#include <optional>
#include <vector>

namespace tk {

// Where a subject's questions lie in its table, as one walk over every row
// found them: for each whole number stored as an identifier, the row id of
// the first row (in the walk's order) that holds it. A question's row is
// then read by its row id instead of a scan of the subject.
//
// Only what the walk saw is known: a number it did not meet is not in the
// index (nothing is guessed), and the index is given up (usable() false)
// when the walk did not come in ascending row ids, since then "the first
// row" of the walk need not be the first the engine's scan finds.
//
// Kept compactly: numbers that follow each other at row ids that follow
// each other form one run, so a subject numbered 1 to n in the order of its
// rows takes a few bytes whatever n is.
class RowIndex
{
public:
    // ---- the walk

    // Starts a new walk; what was known before is dropped.
    void begin();
    // The next row of the walk: its row id and the whole number it holds as
    // its identifier, or nothing for any other identifier (a text, a NULL).
    void add(qint64 rowId, std::optional<qint64> number)
    {
        // The common row: the next number at the next row id, which only
        // lengthens the last run.
        if (number && m_ascending && !m_runs.empty() && m_anyRow && rowId == m_largestRowId + 1) {
            Run &last = m_runs.back();
            if (last.last != std::numeric_limits<qint64>::max() && *number == last.last + 1
                && m_largestRowId == last.last + last.offset) {
                last.last = *number;
                m_largestRowId = rowId;
                return;
            }
        }
        addRow(rowId, number);
    }
    // The walk has ended; the numbers are put in order.
    void finish();

    // Was there a walk, in ascending row ids, since the last clear()?
    bool usable() const { return m_usable && m_finished; }
    void clear();

    // The row id of the first row holding number, when the walk met it.
    std::optional<qint64> firstRow(qint64 number) const;

    // ---- the writes of the program itself, which keep the index current

    // Every row holding number was deleted and one new row holding it was
    // inserted at rowId (a question saved).
    void replace(qint64 number, qint64 rowId);
    // A row was inserted at rowId. Rows are appended after the largest row
    // id, so what is known stays true; an insert at a row id the walk did
    // not see the end of (a row id used again) gives the index up.
    void inserted(qint64 rowId);

    // The number of runs kept (for the tests of its size).
    qsizetype runCount() const { return qsizetype(m_runs.size()); }

private:
    // The numbers first .. last (all of them present) lie at row ids
    // number + offset.
    struct Run
    {
        qint64 first;
        qint64 last;
        qint64 offset;
    };
    struct Pair
    {
        qint64 number;
        qint64 rowId;
    };
    void addRow(qint64 rowId, std::optional<qint64> number);
    void appendPair(qint64 number, qint64 rowId);
    void erase(qint64 number);

    std::vector<Run> m_runs;      // by first, not overlapping
    std::vector<Pair> m_unsorted; // while the walk's numbers do not ascend
    bool m_ascending = true;
    bool m_usable = false;
    bool m_finished = false;
    bool m_anyRow = false;
    qint64 m_largestRowId = 0;
};

} // namespace tk
