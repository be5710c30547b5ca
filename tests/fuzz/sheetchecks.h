#pragma once

// What every sheet reader's fuzz target checks on what a reader gives,
// beside the sanitizers' findings: rows within the sheet's limits, cells in
// rising columns that hold something, a reading stopped after its first row
// giving that same row, and every row through the column mapping.

#include "errors.h"
#include "files/columnmapping.h"
#include "files/sheetsource.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tkfuzz {

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "sheet fuzz check failed: %s\n", what);
    std::abort();
}

inline bool sameRow(const tk::files::SheetRow &a, const tk::files::SheetRow &b)
{
    if (a.number != b.number || a.cells.size() != b.cells.size())
        return false;
    for (qsizetype i = 0; i < a.cells.size(); ++i) {
        const tk::files::SheetCell &x = a.cells[i], &y = b.cells[i];
        if (x.column != y.column || x.text != y.text || x.shownAsDateTime != y.shownAsDateTime || x.note != y.note)
            return false;
    }
    return true;
}

// Reads every sheet of the source, checks its rows, maps them, and hands
// each row to more (when set) for the target's own checks.
inline void checkSource(tk::files::SheetSource &source, bool sheetLimits,
                        const std::function<void(const tk::files::SheetRow &)> &more = {})
{
    using namespace tk::files;
    QList<SheetInfo> sheets;
    try {
        sheets = source.sheets();
    } catch (const tk::Error &e) {
        if (e.message().isEmpty())
            fail("a refusal says why");
        return;
    }
    for (int s = 0; s < sheets.size() && s < 8; ++s) {
        QList<SheetRow> rows;
        SheetReadEnd end;
        try {
            end = source.readRows(s, [&](const SheetRow &row) {
                if (row.cells.isEmpty())
                    fail("no empty row is given");
                if (row.number < 1 || (sheetLimits && row.number > maxSheetRows))
                    fail("rows lie within the sheet");
                int last = -1;
                for (const SheetCell &c : row.cells) {
                    if (c.column <= last || c.column >= maxSheetColumns)
                        fail("cells come in rising columns within the sheet");
                    if (c.text.isEmpty() && c.note.isEmpty())
                        fail("a cell given holds something");
                    last = c.column;
                }
                if (rows.size() < 200)
                    rows << row;
                if (more)
                    more(row);
                return true;
            });
        } catch (const tk::Error &e) {
            if (e.message().isEmpty())
                fail("a refusal says why");
            continue;
        }
        if (end.stopped)
            fail("nothing asked to stop");
        if (!end.failure.isEmpty() && end.failure.trimmed().isEmpty())
            fail("a failure says why");
        // The preview's reading: stopped after the first row, the same row.
        if (!rows.isEmpty()) {
            QList<SheetRow> first;
            const SheetReadEnd again = source.readRows(s, [&](const SheetRow &row) {
                first << row;
                return false;
            });
            if (!again.stopped || first.size() != 1 || !sameRow(first.first(), rows.first()))
                fail("a reading stopped after one row gives the first row");
        }
        const ColumnMapping mapping = detectMapping(rows.mid(0, headerSearchRows));
        if (!(ColumnMapping::fromString(mapping.toString()) == mapping))
            fail("a mapping reads back from its text");
        for (const SheetRow &row : rows) {
            const MappedRow m = mapRow(row, mapping, sheets[s].name);
            if (m.question && m.leftOut)
                fail("a row is a question or left out, not both");
            if (m.question && m.question->text.isEmpty())
                fail("a question has a text");
            if (row.number <= mapping.headerRow && (m.question || m.leftOut))
                fail("the header and the rows above it are no questions");
        }
    }
}

} // namespace tkfuzz
