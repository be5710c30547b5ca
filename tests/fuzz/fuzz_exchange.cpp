// Fuzz target for reading exchange files: the decoder (byte-order marks,
// UTF-8 detection, the legacy encoding, the NUL stop), the line splitter and
// the field splitter, on arbitrary bytes.

#include "exchange.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    const QString text = tk::exchange::decode(bytes);
    if (text.contains(QChar(0)))
        __builtin_trap(); // reading stops at the first NUL
    qsizetype total = 0;
    for (const QString &line : tk::exchange::splitLines(text)) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            __builtin_trap(); // a line never holds a line break
        const QStringList fields = tk::exchange::splitFields(line);
        if (!line.isEmpty() && fields.join(QLatin1Char('|')) != line)
            __builtin_trap(); // splitting loses nothing
        total += fields.size();
    }
    return total < 0 ? 1 : 0;
}
