// Fuzz target for Moodle XML files on arbitrary bytes: the reader (the
// encoding's choice, QXmlStreamReader's tokens, DTDs refused, text formats,
// HTML) never crashes or hangs, its questions are of the bank's form, and
// they and the input's own bytes as a question go out through every format
// and back unchanged or listed.

#include "files/moodlexml.h"
#include "formatcheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    fuzzcheck::checkOutcome(tk::files::readMoodleXml(QByteArray(bytes)));
    fuzzcheck::checkBytesAsQuestion(bytes);
    return 0;
}
