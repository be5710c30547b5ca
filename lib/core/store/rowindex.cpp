#include "store/rowindex.h"

#include <algorithm>

namespace tk {

void RowIndex::clear()
{
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_unsorted.clear();
    m_unsorted.shrink_to_fit();
    m_ascending = true;
    m_usable = false;
    m_finished = false;
    m_anyRow = false;
    m_largestRowId = 0;
}

void RowIndex::begin()
{
    clear();
    m_usable = true;
}

void RowIndex::addRow(qint64 rowId, std::optional<qint64> number)
{
    if (!m_usable)
        return;
    if (m_anyRow && rowId <= m_largestRowId) {
        // Not in the order of the table's row ids: the walk's first row of a
        // number need not be the scan's.
        clear();
        return;
    }
    m_anyRow = true;
    m_largestRowId = rowId;
    if (!number)
        return;
    if (m_ascending && !m_runs.empty() && *number <= m_runs.back().last) {
        // From here on the numbers are gathered and sorted at the end.
        m_ascending = false;
        for (const Run &r : m_runs)
            for (qint64 n = r.first;; ++n) { // up to last, which may be the largest number
                m_unsorted.push_back({ n, n + r.offset });
                if (n == r.last)
                    break;
            }
        m_runs.clear();
    }
    if (m_ascending)
        appendPair(*number, rowId);
    else
        m_unsorted.push_back({ *number, rowId });
}

void RowIndex::appendPair(qint64 number, qint64 rowId)
{
    if (!m_runs.empty()) {
        Run &last = m_runs.back();
        qint64 next = 0, at = 0;
        if (!__builtin_add_overflow(last.last, 1, &next) && number == next
            && !__builtin_add_overflow(number, last.offset, &at) && rowId == at) {
            last.last = number;
            return;
        }
    }
    qint64 offset = 0;
    if (__builtin_sub_overflow(rowId, number, &offset)) {
        clear(); // an identifier far from every row id: no index for this subject
        return;
    }
    m_runs.push_back({ number, number, offset });
}

void RowIndex::finish()
{
    if (!m_usable)
        return;
    if (!m_ascending) {
        // The first row of each number in the walk's order: a stable sort
        // keeps the rows of one number in that order.
        std::stable_sort(m_unsorted.begin(), m_unsorted.end(),
                         [](const Pair &a, const Pair &b) { return a.number < b.number; });
        m_runs.clear();
        std::vector<Pair> pairs;
        pairs.swap(m_unsorted);
        for (std::size_t i = 0; i < pairs.size() && m_usable; ++i)
            if (i == 0 || pairs[i].number != pairs[i - 1].number)
                appendPair(pairs[i].number, pairs[i].rowId);
        if (!m_usable)
            return;
        m_unsorted.shrink_to_fit();
        m_ascending = true;
    }
    m_runs.shrink_to_fit();
    m_finished = true;
}

std::optional<qint64> RowIndex::firstRow(qint64 number) const
{
    if (!usable())
        return std::nullopt;
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), number,
                                     [](qint64 n, const Run &r) { return n < r.first; });
    if (it == m_runs.begin())
        return std::nullopt;
    const Run &r = *(it - 1);
    if (number > r.last)
        return std::nullopt;
    return number + r.offset;
}

void RowIndex::erase(qint64 number)
{
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), number,
                               [](qint64 n, const Run &r) { return n < r.first; });
    if (it == m_runs.begin())
        return;
    --it;
    if (number > it->last)
        return;
    const Run r = *it;
    if (r.first == r.last) {
        m_runs.erase(it);
    } else if (number == r.first) {
        it->first = number + 1;
    } else if (number == r.last) {
        it->last = number - 1;
    } else {
        it->last = number - 1;
        m_runs.insert(it + 1, Run{ number + 1, r.last, r.offset });
    }
}

void RowIndex::replace(qint64 number, qint64 rowId)
{
    if (!usable())
        return;
    inserted(rowId);
    if (!usable())
        return;
    qint64 offset = 0;
    if (__builtin_sub_overflow(rowId, number, &offset)) {
        clear();
        return;
    }
    erase(number);
    const auto at = std::upper_bound(m_runs.begin(), m_runs.end(), number,
                                     [](qint64 n, const Run &r) { return n < r.first; });
    m_runs.insert(at, Run{ number, number, offset });
}

void RowIndex::inserted(qint64 rowId)
{
    if (!usable())
        return;
    if (m_anyRow && rowId <= m_largestRowId) {
        clear();
        return;
    }
    m_anyRow = true;
    m_largestRowId = rowId;
}

} // namespace tk
