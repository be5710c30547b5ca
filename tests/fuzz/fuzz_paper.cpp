// Fuzz target for the paper reader on arbitrary bytes: decoded as a text
// file is, read as a paper, and read once more as a Word document's lines
// with Word's numbers and objects on some of them (the first character of
// each line chooses); each checked by paperchecks.h.

#include "files/exchange.h"
#include "files/paperreader.h"
#include "paperchecks.h"

#include <cstddef>
#include <cstdint>

using namespace tk::files;
using paperchecks::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = tk::exchange::decode(bytes);
    check(readPaperText(text));

    // The same lines as a Word document's, the first character of each
    // choosing Word's number and the objects.
    PaperLines lines;
    for (const QStringView line : tk::exchange::splitLineViews(text)) {
        if (!lines.append(line))
            break;
        const char16_t c = line.isEmpty() ? 0 : line.front().unicode();
        switch (c % 11) {
        case 1: lines.setLabel({ PaperLabel::Kind::Number, int(c % 7), QStringLiteral("1.") }); break;
        case 2: lines.setLabel({ PaperLabel::Kind::Letter, int(c % 10), QStringLiteral("A.") }); break;
        case 3: lines.setLabel({ PaperLabel::Kind::Heading, 1, QStringLiteral("一、") }); break;
        case 4: lines.addObjects(1, 0); break;
        case 5: lines.addObjects(0, 2); break;
        default: break;
        }
    }
    check(readPaper(std::move(lines)));
    return 0;
}
