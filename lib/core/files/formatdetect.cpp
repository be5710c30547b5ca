/*
 * Decides from a file's name and first bytes which kind of question file it is, and hands Moodle's
 * formats to their readers. The tests run from the surest sign to the loosest: the zip signature,
 * the extensions of binary formats, marks in the decoded text, then a paper's layout, with
 * delimited text as what remains. Their order therefore settles a file that several tests would
 * claim. detectFileFormat reads the head from disk for detectFormat, and readMoodleFormat sends
 * the questions to a sink or gathers them in one outcome.
 */
#include "files/formatdetect.h"

#include "errors.h"
#include "files/aiken.h"
#include "files/exchange.h"
#include "files/formattexts.h"
#include "files/gift.h"
#include "files/moodlexml.h"
#include "files/paperreader.h"
#include "files/textsheet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace tk::files {

namespace {

// The result is a view into s and must not outlive the text behind it. Everything up to U+0020
// counts as blank, control characters included; a text of blanks alone gives an empty view.
QStringView trimmedView(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 0x20)
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.sliced(b, e - b);
}

// The bytes without a UTF-8 sequence cut off at their end, so that a valid
// UTF-8 file's first bytes are valid UTF-8 too.
QByteArray withoutCutCharacter(const QByteArray &head)
{
    qsizetype end = head.size();
    // Four bytes are the longest UTF-8 sequence, so the last lead byte lies within them. With E6
    // 96 at the end, the lead at back 2 announces three bytes and both go; with E6 96 87 it stands
    // at back 3 and all stay.
    for (qsizetype back = 1; back <= 4 && back <= head.size(); ++back) {
        const uchar b = uchar(head.at(head.size() - back));
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > back)
            end = head.size() - back;
        break;
    }
    return head.first(end);
}

// GIFT's marks in the text: answer blocks of GIFT's own kinds, titles and
// category lines.
int giftMarks(QStringView text, const QList<QStringView> &lines)
{
    int marks = 0;
    for (const QStringView line : lines) {
        const QStringView bare = trimmedView(line);
        // A title needs at least one character between its marks: "::Q1::" counts, "::::" does
        // not.
        if (bare.startsWith(u"$CATEGORY:"))
            ++marks;
        else if (bare.startsWith(u"::") && bare.indexOf(u"::", 2) > 2)
            ++marks;
    }
    qsizetype open = -1;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c == u'\\') {
            ++k;
        } else if (c == u'{') {
            // A later { replaces an earlier one, so a pair is judged from the opening brace
            // nearest to its }.
            open = k;
        } else if (c == u'}' && open >= 0) {
            const QStringView inner = trimmedView(text.sliced(open + 1, k - open - 1));
            if (inner.startsWith(u'=') || inner.startsWith(u'~') || inner.startsWith(u'#')
                || inner.contains(u"->") || inner.compare(u"T", Qt::CaseInsensitive) == 0
                || inner.compare(u"F", Qt::CaseInsensitive) == 0
                || inner.compare(u"TRUE", Qt::CaseInsensitive) == 0
                || inner.compare(u"FALSE", Qt::CaseInsensitive) == 0)
                ++marks;
            open = -1;
        }
    }
    return marks;
}

// An ANSWER line counts only directly after an option line and with a letter; any other kind of
// line between the two breaks the pair.
int aikenMarks(const QList<QStringView> &lines)
{
    int marks = 0;
    AikenLineKind previous = AikenLineKind::Blank;
    for (const QStringView line : lines) {
        const AikenLine l = aikenLine(line);
        if (l.kind == AikenLineKind::Answer && previous == AikenLineKind::Option && !l.letter.isNull())
            ++marks;
        previous = l.kind;
    }
    return marks;
}

} // namespace

FileFormat detectFormat(const QString &fileName, const QByteArray &head)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The signature is tested before the names, so a workbook renamed to .csv is still known by
    // its content.
    if (head.startsWith("PK\x03\x04")) {
        if (suffix == u"ods" || head.contains("mimetypeapplication/vnd.oasis.opendocument.spreadsheet"))
            return FileFormat::Ods;
        // The name .xlsx outweighs a word/ found in the head, so such a file stays a workbook.
        if (suffix == u"docx" || (suffix != u"xlsx" && head.contains("word/")))
            return FileFormat::Docx;
        if (suffix == u"xlsx" || head.contains("[Content_Types].xml") || head.contains("xl/"))
            return FileFormat::Xlsx;
        return FileFormat::Unknown;
    }
    if (suffix == u"xlsx")
        return FileFormat::Xlsx;
    if (suffix == u"ods")
        return FileFormat::Ods;
    if (suffix == u"docx" || suffix == u"doc")
        return FileFormat::Docx;

    const QByteArray bytes = withoutCutCharacter(head.first(std::min(head.size(), detectionBytes)));
    // In UTF-16 every ASCII character has a zero byte, so a text with either byte order mark is
    // spared the NUL test below.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16 && bytes.first(std::min<qsizetype>(bytes.size(), 4096)).contains('\0'))
        return FileFormat::Unknown;
    const QString text = exchange::decode(bytes);
    const QStringView start = trimmedView(text);
    if (suffix == u"xml" || start.startsWith(u"<?xml") || start.startsWith(u"<quiz"))
        return FileFormat::MoodleXml;
    // The views point into text, which must stay unchanged while they are used.
    const QList<QStringView> lines = exchange::splitLineViews(text);
    if (isExchangeFile(bytes))
        return FileFormat::Exchange;
    if (suffix == u"gift")
        return FileFormat::Gift;
    const int gift = giftMarks(text, lines);
    const int aiken = aikenMarks(lines);
    if (gift > 0 || aiken > 0)
        return gift >= aiken ? FileFormat::Gift : FileFormat::Aiken;
    if (looksLikePaper(text))
        return FileFormat::PaperText;
    return FileFormat::DelimitedText;
}

FileFormat detectFileFormat(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isDir())
        throw Error(texts::fileIsFolder(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(texts::fileNotRead(shown, file.errorString()));
    const QByteArray head = file.read(detectionBytes);
    // A failed read may still return some bytes, so only the file's error state tells a broken
    // read from a short file.
    if (file.error() != QFileDevice::NoError)
        throw Error(texts::fileNotRead(shown, file.errorString()));
    return detectFormat(path, head);
}

QString formatName(FileFormat format)
{
    return texts::formatName(format);
}

void readMoodleFormat(FileFormat format, const QString &path, ReadSink &sink)
{
    switch (format) {
    case FileFormat::Gift:
        readGift(exchange::decode(exchange::readFile(path)), sink);
        return;
    case FileFormat::Aiken:
        readAiken(exchange::decode(exchange::readFile(path)), sink);
        return;
    case FileFormat::MoodleXml: {
        const QString shown = QDir::toNativeSeparators(path);
        if (QFileInfo(path).isDir())
            throw Error(texts::fileIsFolder(shown));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(texts::fileNotRead(shown, file.errorString()));
        readMoodleXml(file, sink);
        // A failure midway shows only here, after the parser has stopped. A caller that gets this
        // error may already have questions in its sink.
        if (file.error() != QFileDevice::NoError)
            throw Error(texts::fileNotRead(shown, file.errorString()));
        return;
    }
    default:
        throw Error(texts::notAMoodleFormat(formatName(format)));
    }
}

ReadOutcome readMoodleFormat(FileFormat format, const QString &path)
{
    OutcomeSink sink;
    readMoodleFormat(format, path, sink);
    // A member of a local object is not moved on return by itself, so the move is spelled out to
    // spare a copy.
    return std::move(sink.outcome);
}

} // namespace tk::files
