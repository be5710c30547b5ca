// Fuzz target for the workbook reader (.xlsx). An input that begins with
// "PK" is a whole package (the seeds from real workbooks); any other is one
// part of a fixed workbook whose other parts are sound, the part chosen by
// the first byte modulo 5: 1 the sheet, 2 the shared strings, 3 the styles,
// 4 the workbook part, 0 its relationships. Beside the checks every sheet reader gets
// (sheetchecks.h), each cell's text written with the workbook escapes reads
// back the same. Seeds: tests/fuzz/xlsx-corpus/.

#include "files/xlsxreader.h"
#include "files/xlsxwriter.h"
#include "files/zipcontainer.h"
#include "sheetchecks.h"

#include <cstddef>
#include <cstdint>

namespace {

QByteArray head()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
}

QByteArray package(int part, const QByteArray &bytes)
{
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    QByteArray parts[5] = {
        head() + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
                "</Relationships>",
        head() + "<worksheet " + ns + "><sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c><c s=\"1\"><v>46392</v></c>"
                "</row></sheetData></worksheet>",
        head() + "<sst " + ns + "><si><t>题目</t></si><si><r><t>A</t></r></si></sst>",
        head() + "<styleSheet " + ns + "><numFmts><numFmt numFmtId=\"176\" formatCode=\"yyyy/m/d\"/></numFmts>"
                "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"176\"/></cellXfs></styleSheet>",
        head() + "<workbook " + ns + "><sheets><sheet name=\"一\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>",
    };
    parts[part] = bytes;
    const char *names[5] = { "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                             "xl/styles.xml", "xl/workbook.xml" };
    tk::files::ZipWriter zip;
    for (int i = 0; i < 5; ++i)
        zip.add(QLatin1String(names[i]), parts[i], false);
    return zip.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray bytes = input.startsWith("PK") ? input : package(data[0] % 5, input.mid(1));
    tk::files::ZipLimits limits;
    limits.unpackedBytes = 16 * 1024 * 1024;
    std::unique_ptr<tk::files::XlsxReader> reader;
    try {
        reader = std::make_unique<tk::files::XlsxReader>(bytes, QStringLiteral("fuzz.xlsx"), limits);
    } catch (const tk::Error &e) {
        if (e.message().isEmpty())
            tkfuzz::fail("a refusal says why");
        return 0;
    }
    tkfuzz::checkSource(*reader, true, [](const tk::files::SheetRow &row) {
        for (const tk::files::SheetCell &c : row.cells)
            if (tk::files::decodeXlsxText(tk::files::escapeXlsxText(c.text)) != c.text)
                tkfuzz::fail("a text written with the workbook's escapes reads back the same");
    });
    return 0;
}
