// Fuzz target for the Word document's reader on arbitrary bytes, within
// small unpacking limits: a file it refuses says why (tk::Error); what it
// reads is a paper that passes paperchecks.h. The seeds are documents
// LibreOffice Writer wrote and document parts of every kind the reader
// knows, each packed as the only content of a document.

#include "errors.h"
#include "files/docxreader.h"
#include "paperchecks.h"

#include <cstddef>
#include <cstdint>

using namespace tk::files;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    ZipLimits limits;
    limits.entries = 200;
    limits.unpackedBytes = 8 * 1024 * 1024;
    try {
        paperchecks::check(readDocxPaper(bytes, QStringLiteral("fuzz.docx"), limits));
    } catch (const tk::Error &e) {
        if (e.message().isEmpty())
            paperchecks::fail("a refused document says why");
    }
    return 0;
}
