// Fuzz target for GIFT files on arbitrary bytes: the reader (decoding,
// blocks, escapes, titles, formats, answers, HTML) never crashes or hangs,
// its questions are of the bank's form, and they and the input's own bytes
// as a question go out through every format and back unchanged or listed.

#include "files/gift.h"
#include "formatcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    fuzzcheck::checkOutcome(tk::files::readGift(bytes));
    fuzzcheck::checkBytesAsQuestion(bytes);
    return 0;
}
