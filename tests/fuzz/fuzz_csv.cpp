// Fuzz target for delimited text (.csv, .tsv, .txt): the input read with
// the encoding and separator detected, and with a separator given. Beside
// the checks every sheet reader gets (sheetchecks.h): a line break inside a
// field is always CR LF, and the fields of every row, quoted again and read
// back, are the same fields. Seeds: tests/fuzz/csv-corpus/.

#include "files/textsheet.h"
#include "sheetchecks.h"

#include <cstddef>
#include <cstdint>

namespace {

void checkText(const tk::files::TextSheet &sheet, const QList<tk::files::SheetRow> &rows)
{
    using namespace tk::files;
    const QChar sep = sheet.separator();
    QString again;
    for (const SheetRow &row : rows) {
        int column = 0;
        for (const SheetCell &c : row.cells) {
            const qsizetype pairs = c.text.count(QStringView(u"\r\n"));
            if (c.text.count(u'\r') != pairs || c.text.count(u'\n') != pairs)
                tkfuzz::fail("every line break inside a field is CR LF");
            for (; column < c.column; ++column)
                again += sep;
            again += u'"' + QString(c.text).replace(u'"', QStringLiteral("\"\"")) + u'"';
        }
        again += QStringLiteral("\r\n");
    }
    if (!QStringView(again).isValidUtf16())
        return; // a lone surrogate has no UTF-8 bytes to write it in
    TextOptions options;
    options.separator = sep;
    options.encoding = TextEncoding::Utf8;
    TextSheet read(again.toUtf8(), options);
    qsizetype i = 0;
    read.readRows(0, [&](const SheetRow &row) {
        if (i >= rows.size() || row.cells.size() != rows[i].cells.size())
            tkfuzz::fail("quoted again, the same rows");
        for (qsizetype c = 0; c < row.cells.size(); ++c)
            if (row.cells[c].column != rows[i].cells[c].column || row.cells[c].text != rows[i].cells[c].text)
                tkfuzz::fail("quoted again, the same fields");
        ++i;
        return true;
    });
    if (i != rows.size())
        tkfuzz::fail("quoted again, as many rows");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const char given : { '\0', ',', ';', '\t', '|' }) {
        tk::files::TextOptions options;
        if (given)
            options.separator = QChar(given);
        try {
            tk::files::TextSheet sheet(bytes, options);
            QList<tk::files::SheetRow> rows;
            tkfuzz::checkSource(sheet, false, [&](const tk::files::SheetRow &row) { rows << row; });
            checkText(sheet, rows);
        } catch (const tk::Error &e) {
            if (e.message().isEmpty())
                tkfuzz::fail("a refusal says why");
        }
        if (size > 4096)
            break; // large inputs once, with what is detected
    }
    return 0;
}
