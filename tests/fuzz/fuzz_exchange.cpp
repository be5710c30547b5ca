// Fuzz target for exchange files on arbitrary bytes. Reading: the decoder
// (byte-order marks, UTF-8 detection, the legacy encoding, the NUL stop), the
// line splitter and the field splitter. Writing: the same bytes handed to the
// encoder as a bank's UTF-8 text give what encoding their decoded text gives,
// and the check for line-breaking bytes agrees with the check on the text.

#include "exchange.h"
#include "textrules.h"

#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "exchange fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    const QString text = tk::exchange::decode(bytes);
    if (text.contains(QChar(0)))
        fail("reading stops at the first NUL");
    qsizetype total = 0;
    for (const QString &line : tk::exchange::splitLines(text)) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            fail("a line never holds a line break");
        const QStringList fields = tk::exchange::splitFields(line);
        if (!line.isEmpty() && fields.join(QLatin1Char('|')) != line)
            fail("splitting loses nothing");
        if (tk::exchange::leadingFields(line, tk::exchange::questionFields)
            != fields.mid(0, tk::exchange::questionFields))
            fail("the first fields are cut as the whole line is");
        total += fields.size();
    }

    const QString asBankText = tk::textFromUtf8(bytes);
    QStringDecoder qt(QStringDecoder::Utf8,
                      QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    if (asBankText != QString(qt.decode(bytes)))
        fail("the bank's text is decoded as Qt decodes UTF-8, keeping a leading U+FEFF");
    tk::exchange::Encoder encoder;
    encoder.utf8() += bytes;
    encoder.endLine();
    if (encoder.finish() != tk::exchange::encode({ asBankText }))
        fail("the bank's bytes are encoded as their text is");
    if (tk::exchange::carriesFaithfully(QByteArrayView(bytes))
        != tk::exchange::carriesFaithfully(QStringList{ asBankText }))
        fail("the check for line-breaking bytes agrees on bytes and text");
    return total < 0 ? 1 : 0;
}
