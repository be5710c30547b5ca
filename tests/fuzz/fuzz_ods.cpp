// Fuzz target for the OpenDocument spreadsheet reader (.ods). An input that
// begins with "PK" is a whole package (the seeds from real files); any other
// is the content.xml of a package that holds nothing more. The checks are those every sheet reader gets
// (sheetchecks.h). Seeds: tests/fuzz/ods-corpus/.

#include "files/odsreader.h"
#include "files/zipcontainer.h"
#include "sheetchecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray bytes = input;
    if (!input.startsWith("PK")) {
        tk::files::ZipWriter zip;
        zip.add(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet", false);
        zip.add(QStringLiteral("content.xml"), input, false);
        bytes = zip.finish();
    }
    tk::files::ZipLimits limits;
    limits.unpackedBytes = 16 * 1024 * 1024;
    std::unique_ptr<tk::files::OdsReader> reader;
    try {
        reader = std::make_unique<tk::files::OdsReader>(bytes, QStringLiteral("fuzz.ods"), limits);
    } catch (const tk::Error &e) {
        if (e.message().isEmpty())
            tkfuzz::fail("a refusal says why");
        return 0;
    }
    tkfuzz::checkSource(*reader, true);
    return 0;
}
