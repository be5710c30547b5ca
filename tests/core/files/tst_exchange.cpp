// The exchange file as bytes and text: encodings written and read, line and
// field splitting, spreadsheet quoting, the header and question lines, the
// files themselves, files a spreadsheet saved imported into a real bank, and
// what the user is told afterwards.

#include "errors.h"
#include "files/exchange.h"
#include "legacytext.h"
#include "nothrow.h"
#include "store/questionbank.h"
#include "store/subjectfile.h"
#include "testbank.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace ex = tk::exchange;

namespace {

// fromHex skips characters that are not hex digits, so callers may space the digits as in "31 7c
// d6d0cec4" or split them into adjacent literals, one group for each character or field, without
// changing the bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Works through the text one UTF-16 code unit at a time, so a character outside the BMP comes out
// as its two surrogates in order. No byte-order mark is added; the rows of decodeBytes_data put
// "fffe" or "feff" in front themselves.
QByteArray utf16(const QString &text, bool littleEndian)
{
    QByteArray out;
    for (QChar ch : text) {
        // For 中 (U+4E2D) lo is 0x2d and hi is 0x4e, which gives 2d 4e in little-endian order and
        // 4e 2d in big-endian order.
        const char lo = char(ch.unicode() & 0xff), hi = char(ch.unicode() >> 8);
        // The length of 1 is passed because a lone char has no terminating NUL, and because a zero
        // byte must be kept: 'a' has to become 61 00, not just 61.
        out += littleEndian ? QByteArray{ &lo, 1 } + QByteArray{ &hi, 1 }
                            : QByteArray{ &hi, 1 } + QByteArray{ &lo, 1 };
    }
    return out;
}

// This text and headerGb below are two forms of the same line, and the encoding and decoding rows
// compare one with the other. A change to one needs the same change in the other.
const QString header = QStringLiteral("标识|题目|标准答案|A|B|C|D");
// The header above in GB18030 (and GBK): every Chinese character two bytes.
const QByteArray headerGb = hex("b1eacab6" "7c" "cce2c4bf" "7c" "b1ead7bcb4f0b0b8" "7c417c427c437c44");

// In a QString this one character takes two code units, a surrogate pair, so it also shows whether
// code that walks over QChars keeps the pair together.
const QString extB = QString::fromUcs4(U"\U00020000"); // outside the BMP and outside GBK

// Hands the whole text to the encoder as if it were one line, so the line breaks inside it pass
// through as ordinary characters and only one CR LF is added at the very end. "a\r\nb" becomes
// "a\r\nb\r\n" and is cut back to "a\r\nb", so a file without a final break can be built too.
QByteArray gb18030(const QString &text)
{
    QByteArray out = ex::encode({ text });
    out.chop(2); // the encoder's CR LF
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name; that test then runs once for each row. A new test must therefore be
// declared here as a slot, and the names given to QFETCH must match the column names in its table.
// The tests share only the constants of this file, so they can run alone or in another order.
class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    void encodeBytes_data();
    void encodeBytes();
    void encoderPiecesMatchEncode_data();
    void encoderPiecesMatchEncode();
    void decodeBytes_data();
    void decodeBytes();
    void utf8ThatIsAlsoGb18030_data();
    void utf8ThatIsAlsoGb18030();
    void roundTrip_data();
    void roundTrip();
    void lines_data();
    void lines();
    void fields_data();
    void fields();
    void records_data();
    void records();
    void headerAndQuestionLines();
    void faithful_data();
    void faithful();
    void faithfulUtf8AtEveryPosition();
    void fileFromChineseWindows();
    void unreadableFiles_data();
    void unreadableFiles();
    void writeReplacesAndFails();
    void importSpreadsheetFile_data();
    void importSpreadsheetFile();
    void importUnquotedLineNumbers();
    void importEmptyOptions_data();
    void importEmptyOptions();
    void importAnswerLetters_data();
    void importAnswerLetters();
    void kindsGoOutAndBackIn();
    void defaultSuffix_data();
    void defaultSuffix();
    void importReports_data();
    void importReports();
    void exportReports();
};

// ------------------------------------------------------------------ writing

void TestExchange::encodeBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");

    // A CR LF is written after each line, not between lines. So no line at all gives no bytes,
    // while a single empty line, two rows down, gives one CR LF.
    QTest::newRow("no line") << QStringList{} << QByteArray();
    QTest::newRow("header only, no mark, CR LF") << QStringList{ header } << headerGb + "\r\n";
    QTest::newRow("one empty line") << QStringList{ "" } << QByteArray("\r\n");
    QTest::newRow("CR LF after every line")
            << QStringList{ "a", "", "b" } << QByteArray("a\r\n\r\nb\r\n");
    QTest::newRow("blanks and lower case kept")
            << QStringList{ " 1 |x | a" } << QByteArray(" 1 |x | a\r\n");
    QTest::newRow("two-byte GBK") << QStringList{ "中文\u3000" } << hex("d6d0cec4a1a1" "0d0a");
    // The runs of 15, 16 and 17 letters lie just below, at and just above 16, each next to a
    // two-byte character. A mistake in where a run starts or ends would lose or repeat a byte at
    // one of these joins.
    QTest::newRow("ASCII runs around the shortest copied as they are")
            << QStringList{ "中" + QString(15, 'a') + "中" + QString(16, 'b') + "中" + QString(17, 'c') }
            << hex("d6d0") + QByteArray(15, 'a') + hex("d6d0") + QByteArray(16, 'b') + hex("d6d0")
                    + QByteArray(17, 'c') + "\r\n";
    // What the legacy encoding can carry differs between platforms, so the expected bytes do too.
    // Rows that hold under both encodings stay outside this branch.
    if (tk::test::legacyIsGb18030()) {
        // U+20000 becomes 95 32 82 36, and U+0080, the first character after ASCII, becomes 81 30
        // 81 30. The two stand side by side, so a wrong length for the first would also spoil the
        // second.
        QTest::newRow("four-byte sequences outside GBK")
                << QStringList{ extB + QChar(0x80) } << hex("95328236" "81308130" "0d0a");
        QTest::newRow("euro and private use")
                << QStringList{ QString(QChar(0x20ac)) + QChar(0xe5e5) } << hex("a2e3" "a3a0" "0d0a");
    } else {
        // Code page 936 (Windows): the euro sign is the single byte 0x80.
        QTest::newRow("euro, code page 936") << QStringList{ QString(QChar(0x20ac)) + "中" }
                                             << hex("80" "d6d0" "0d0a");
        // A character outside GBK becomes the code page's '?', never a
        // look-alike (ß is no "ss", ŋ no "n").
        QTest::newRow("outside GBK: a question mark, no look-alike")
                << QStringList{ QString("a") + QChar(0xdf) + QChar(0x14b) + "b" }
                << QByteArray("a??b\r\n");
    }
    // A lone surrogate is no character at all: it becomes the encoding's
    // substitution, the single byte 0x1A of GB18030 or '?' of code page 936.
    const char *const sub = tk::test::legacyIsGb18030() ? "\x1a" : "?";
    // The substitute is a string of its own, joined at run time. Written in one literal, "\x1ab"
    // would be read as a single longer hex escape, because b is a hex digit too.
    QTest::newRow("unencodable becomes substitution")
            << QStringList{ QString("a") + QChar(0xd800) + "b" } << QByteArray("a") + sub + "b\r\n";
    // U+DBFF is the first half of a pair, and its line ends before a second half comes. The
    // substitute must be written before the CR LF; an encoder that kept the half waiting would put
    // it into the next line or lose it.
    QTest::newRow("unencodable at a line's end")
            << QStringList{ QString("a") + QChar(0xdbff), "b" } << QByteArray("a") + sub + "\r\nb\r\n";
}

void TestExchange::encodeBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    // Both sides are compared as spaced hex, so a failure prints the bytes themselves instead of
    // text in an encoding the console may not show.
    QCOMPARE(ex::encode(lines).toHex(' '), bytes.toHex(' '));
}

void TestExchange::encoderPiecesMatchEncode_data()
{
    // Lines handed to the encoder as UTF-8 bytes, the way an export hands
    // it the bank's texts, repeated so that the pieces it encodes at a time
    // end in different places.
    QTest::addColumn<QList<QByteArray>>("lines");
    // The same short lines are repeated to grow past the size of one piece. A single pass checks
    // how each line is encoded, and many passes check the joins between pieces.
    QTest::addColumn<int>("repeats");

    // The escapes sit on the edges of the UTF-8 forms: U+07FF is the last of two bytes, U+E000 the
    // first after the surrogates, U+FFFF the last of three bytes and U+10FFFF the last of all. The
    // line with a NUL passes its length of 10, since the constructor would otherwise stop at the
    // zero byte.
    const QList<QByteArray> wellFormed{
        "1|What is 2+2?|A|four|five|six|seven",
        "2|计算机的核心部件是什么?|C|内存|硬盘|中央处理器|显示器",
        "3|\xc3\xa9\xc2\xa9\xc3\xbc|B|\xce\xb1|\xd0\x96|\xdf\xbf|x",   // two-byte sequences
        "4|\xf0\x9f\x98\x80\xf0\xa0\x80\x80|D|\xf4\x8f\xbf\xbf|\xef\xbf\xbf|\xee\x80\x80|", // four-byte, edges
        "",
        "\xef\xbb\xbf" "7|a line that starts with U+FEFF|A",
        QByteArray("5|a\0b|A|||", 10),
        "6|" + QByteArray(15, 'a') + "中" + QByteArray(16, 'b') + "中" + QByteArray(40, 'c') + "|A",
    };
    // For each of these the encoder must choose the same substitutes, and the same number of them,
    // as tk::textFromUtf8 followed by encode. Literals such as "a\xc0\xaf" "b" are split because a
    // hex escape takes in all the hex digits that follow it.
    const QList<QByteArray> malformed{
        "\x80",                          // a lone continuation byte
        "a\xc0\xaf" "b",                 // overlong two-byte form
        "\xe0\x80\x80|\xe0\x9f\xbf",     // overlong three-byte forms
        "\xed\xa0\x80|\xed\xbf\xbf",     // surrogates
        "\xf0\x8f\xbf\xbf",              // overlong four-byte form
        "\xf4\x90\x80\x80",              // beyond U+10FFFF
        "\xf5\x80\x80\x80|\xf8|\xff",    // bytes that never start a character
        "中\xe4\xb8",                    // cut short at the line's end
        "\xe4\xb8\xe4\xb8\xad",          // cut short before a whole one
        "\xc3",                          // a two-byte form cut short
    };

    QTest::newRow("well-formed, once") << wellFormed << 1;
    QTest::newRow("well-formed, many pieces") << wellFormed << 3000;
    // Each malformed line stands between two good ones, so damage that spreads to the line before
    // or after shows up as well. The row is named by the line's hex digits, as the bytes
    // themselves are not printable text.
    for (const QByteArray &line : malformed)
        QTest::addRow("malformed %s", line.toHex().constData())
                << QList<QByteArray>{ "1|前", line, "2|后" } << 1;
    // Here the malformed sequences also meet the ends of pieces, where a sequence cut short by its
    // line must not be mistaken for one that goes on in the next piece.
    QTest::newRow("malformed among many pieces") << wellFormed + malformed << 1500;
}

void TestExchange::encoderPiecesMatchEncode()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(int, repeats);

    // The same lines take two routes: as UTF-8 bytes through this encoder, and as QStrings
    // collected in texts and encoded in one go. The second route is the reference, so the test
    // needs no table of expected bytes.
    ex::Encoder encoder;
    QStringList texts;
    for (int r = 0; r < repeats; ++r) {
        for (const QByteArray &line : lines) {
            // utf8() gives access to the encoder's own buffer, so the bytes are added in place. A
            // line counts as finished only with endLine(), and until then more bytes or text can
            // be added to it.
            encoder.utf8() += line;
            encoder.endLine();
            texts << tk::textFromUtf8(line);
        }
        // Text appended between lines goes in order with the gathered bytes.
        encoder.append(u"头|");
        encoder.utf8() += "尾";
        encoder.endLine();
        texts << QStringLiteral("头|尾");
    }
    const QByteArray pieces = encoder.finish();
    const QByteArray whole = ex::encode(texts);
    // The sizes are compared first, as two numbers that can be read in a failure. The contents are
    // then only checked for equality, because these arrays are far too long to print usefully.
    QCOMPARE(pieces.size(), whole.size());
    QVERIFY(pieces == whole);
    // The encoder is empty afterwards and can be used again.
    QVERIFY(encoder.finish().isEmpty());
}

// ------------------------------------------------------------------ reading

void TestExchange::decodeBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // One sample holds characters of one, three and four UTF-8 bytes, the last of which is a
    // surrogate pair in UTF-16, and a CR LF, which decode must leave as it is.
    const QString sample = QStringLiteral("中文|a\r\n") + extB;

    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("UTF-8 mark skipped") << hex("efbbbf") + sample.toUtf8() << sample;
    QTest::newRow("UTF-16 LE mark skipped") << hex("fffe") + utf16(sample, true) << sample;
    QTest::newRow("UTF-16 BE mark skipped") << hex("feff") + utf16(sample, false) << sample;
    QTest::newRow("mark only") << hex("efbbbf") << QString();
    // The mark settles the encoding even when the bytes after it do not fit. D6 asks for a
    // continuation byte and D0 is none, and D0 itself is cut off by the end, so each gives one
    // U+FFFD instead of the two together giving 中.
    QTest::newRow("UTF-8 mark before GBK bytes: still UTF-8")
            << hex("efbbbf" "d6d0") << QString(QChar(0xfffd)) + QChar(0xfffd);
    QTest::newRow("UTF-8 without a mark") << sample.toUtf8() << sample;
    QTest::newRow("ASCII") << QByteArray("1|q|A|a|b|c|d") << QStringLiteral("1|q|A|a|b|c|d");
    // The first byte, B1, can only continue a UTF-8 character and never start one. The bytes are
    // therefore not valid UTF-8, and the legacy encoding is used.
    QTest::newRow("GBK without a mark") << headerGb + hex("0d0a" "d6d0cec4") << header + "\r\n中文";
    if (tk::test::legacyIsGb18030())
        QTest::newRow("GB18030 four-byte sequences")
                << hex("d6d0" "95328236" "81308130" "a3a0")
                << QStringLiteral("中") + extB + QChar(0x80) + QChar(0xe5e5);
    else
        QTest::newRow("euro, code page 936") << hex("80" "d6d0") << QStringLiteral("€中");
    // Encodings are never mixed within a file: the four ASCII bytes would pass as UTF-8, but D6 D0
    // would not, so all of it is read as legacy text. ASCII reads the same either way.
    QTest::newRow("one GBK character makes the whole file legacy")
            << QByteArray("abc ") + hex("d6d0") << QStringLiteral("abc 中");
    // The length is passed so that the array reaches beyond the zero byte. The literal is split
    // after \0 because "\03" would be read as one octal escape.
    QTest::newRow("NUL stops the read") << QByteArray("1|a\r\n2|b\0" "3|c", 11) << "1|a\r\n2|b";
    QTest::newRow("NUL first") << QByteArray("\0abc", 4) << QString();
    // The text has to be cut at the NUL before the encoding is chosen. If D6 D0 FF were looked at
    // too, the file would no longer be valid UTF-8, and 中 would be read as legacy bytes.
    QTest::newRow("bytes after the NUL do not decide the encoding")
            << QStringLiteral("中").toUtf8() + QByteArray(1, '\0') + hex("d6d0ff")
            << QStringLiteral("中");
    QTest::newRow("NUL after a UTF-8 mark") << hex("efbbbf" "41" "00" "42") << "A";
    // "ab" is 61 00 62 00 here, so a search for a zero byte would stop after the first letter.
    // With a UTF-16 mark the end is a whole code unit of zero, as the next two rows show for both
    // byte orders.
    QTest::newRow("UTF-16: zero bytes are not NUL")
            << hex("fffe") + utf16("ab", true) << QStringLiteral("ab");
    QTest::newRow("UTF-16 LE: NUL character stops")
            << hex("fffe") + utf16(QString("ab") + QChar(0) + "cd", true) << QStringLiteral("ab");
    QTest::newRow("UTF-16 BE: NUL character stops")
            << hex("feff") + utf16(QString("ab") + QChar(0) + "cd", false) << QStringLiteral("ab");
}

void TestExchange::decodeBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ex::decode(bytes), text);
}

void TestExchange::utf8ThatIsAlsoGb18030_data()
{
    // Chinese UTF-8 text, no byte-order mark, whose bytes also happen to be
    // well-formed GB18030 (most such text is: three-byte characters read as
    // pairs of bytes). It must be read as UTF-8.
    QTest::addColumn<QString>("text");
    QTest::newRow("the header") << header;
    QTest::newRow("a question sheet")
            << header + QStringLiteral("\r\n1|键盘是输入设备|A|对|错|不知道|其他\r\n"
                                       "2|操作系统是什么软件|A|系统软件|应用软件|工具|游戏\r\n"
                                       "3|显示器属于什么设备|B|输入|输出|存储|运算\r\n");
}

void TestExchange::utf8ThatIsAlsoGb18030()
{
    QFETCH(QString, text);
    const QByteArray bytes = text.toUtf8();
    // Checks the sample before the behaviour. If an edit to the text made its bytes malformed as
    // legacy text, decode would have no choice to make and the test would prove nothing, so it
    // fails with this message instead.
    const std::optional<QString> asGb18030 = tk::test::strictlyAsLegacy(bytes);
    QVERIFY2(asGb18030.has_value(), "the sample must be well-formed GB18030 as well");
    // The two readings must also differ, or the comparison below could not tell which encoding
    // decode had chosen.
    QVERIFY(*asGb18030 != text);
    QCOMPARE(ex::decode(bytes), text);
}

void TestExchange::roundTrip_data()
{
    QTest::addColumn<QStringList>("lines");
    // The header puts bytes into the file that are not valid UTF-8, so decode turns to the legacy
    // encoding for all lines. The empty line at the end checks that it comes back as a line and is
    // not taken for the end of the file.
    QTest::newRow("questions") << QStringList{
        header,
        QStringLiteral("1|中文题目|A|甲|乙|丙|丁"),
        QStringLiteral("2| blanks kept |b|x||  |"),
        // GB18030 carries every character; code page 936 those of GBK.
        tk::test::legacyIsGb18030()
                ? QString("3|") + extB + QChar(0xe5e5) + QChar(0x3000) + QChar(0x20ac) + "|C|é|ü|ß|ñ"
                : QString("3|") + QChar(0x3000) + QChar(0x20ac) + "|C|é|ü|ê|ǘ",
        QString(),
    };
    // With ASCII alone both encodings give the same bytes, so the lines must survive whichever one
    // decode picks.
    QTest::newRow("ASCII only, which also reads as UTF-8") << QStringList{ "a|b", "c" };
}

void TestExchange::roundTrip()
{
    QFETCH(QStringList, lines);
    // encode writes a break after each line, and splitLines takes a break as the end of a line,
    // not the start of another. Only because both follow this rule does the number of lines stay
    // the same.
    QCOMPARE(ex::splitLines(ex::decode(ex::encode(lines))), lines);
}

void TestExchange::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // A break ends a line, and text after the last break is a line too. So empty text has no line,
    // "\r\n" has one empty line, "a\r\nb" has two lines, and "a\r\n\r\n" has "a" and an empty one.
    QTest::newRow("empty text, no line") << "" << QStringList{};
    QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{ "a", "b" };
    QTest::newRow("LF") << "a\nb\n" << QStringList{ "a", "b" };
    QTest::newRow("CR") << "a\rb\r" << QStringList{ "a", "b" };
    QTest::newRow("mixed") << "a\r\nb\nc\rd" << QStringList{ "a", "b", "c", "d" };
    QTest::newRow("no final break") << "a\r\nb" << QStringList{ "a", "b" };
    // Only CR followed by LF counts as a single break. In the other order the LF ends "a" and the
    // CR ends an empty line, so "b" is the third line.
    QTest::newRow("LF CR is two breaks") << "a\n\rb" << QStringList{ "a", "", "b" };
    QTest::newRow("empty lines kept") << "a\r\n\r\n\nb\r\n" << QStringList{ "a", "", "", "b" };
    QTest::newRow("only a break") << "\r\n" << QStringList{ "" };
    QTest::newRow("two breaks at the end") << "a\r\n\r\n" << QStringList{ "a", "" };
    QTest::newRow("blanks kept") << " a \r\n\t" << QStringList{ " a ", "\t" };
}

void TestExchange::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ex::splitLines(text), lines);
    // lineCount must follow the same rules as splitLines, or a count of lines would not agree with
    // the line numbers given to the user.
    QCOMPARE(ex::lineCount(text), lines.size());
}

void TestExchange::fields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("seven") << "1|q|A|a|b|c|d" << QStringList{ "1", "q", "A", "a", "b", "c", "d" };
    QTest::newRow("six") << "1|q|A|a|b|c" << QStringList{ "1", "q", "A", "a", "b", "c" };
    // The splitter returns all the fields it finds. Keeping only the first seven, or refusing a
    // line with fewer, is left to the code that uses it.
    QTest::newRow("eight and more")
            << "1|q|A|a|b|c|d|x|y" << QStringList{ "1", "q", "A", "a", "b", "c", "d", "x", "y" };
    QTest::newRow("empty field between bars")
            << "1|q|A|a||c|d" << QStringList{ "1", "q", "A", "a", "", "c", "d" };
    QTest::newRow("empty first field") << "|q" << QStringList{ "", "q" };
    // The bar at the end starts one more field, so this line has seven and not six. Without this,
    // a question whose option D is empty would be skipped as too short.
    QTest::newRow("trailing empty field counts")
            << "1|q|A|a|b|c|" << QStringList{ "1", "q", "A", "a", "b", "c", "" };
    QTest::newRow("only bars") << "||" << QStringList{ "", "", "" };
    // An empty line is the exception to counting the bars and adding one: it gives an empty list,
    // while a single blank gives one field and a single bar two.
    QTest::newRow("empty line has no field") << "" << QStringList{};
    QTest::newRow("blank line is one field") << " " << QStringList{ " " };
    QTest::newRow("blanks and lower case kept")
            << " 1 | q |a| x" << QStringList{ " 1 ", " q ", "a", " x" };
}

void TestExchange::fields()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QCOMPARE(ex::splitFields(line), fields);
}

// ------------------------------------------------------ spreadsheet quoting

void TestExchange::records_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fieldCount");
    // The line in the file on which each record starts, counted from 1. After a record that spans
    // several lines the numbers jump, so they cannot be worked out from a record's place in the
    // list.
    QTest::addColumn<QList<int>>("lineNumbers");
    QTest::addColumn<QStringList>("texts"); // each record as it stands
    QTest::addColumn<QList<QStringList>>("fields");
    QTest::addColumn<QList<bool>>("quoted");

    using Fields = QList<QStringList>;
    QTest::newRow("no quotes: the lines and fields of the plain split")
            << "a|b\r\n\r\nc|\n|" << 7 << QList<int>{ 1, 2, 3, 4 }
            << QStringList{ "a|b", "", "c|", "|" }
            << Fields{ { "a", "b" }, {}, { "c", "" }, { "", "" } }
            << QList<bool>{ false, false, false, false };
    QTest::newRow("every text quoted")
            << QStringLiteral("\"标识\"|\"题目\"\r\n1|\"题\"|\"A\"") << 7 << QList<int>{ 1, 2 }
            << QStringList{ QStringLiteral("\"标识\"|\"题目\""), QStringLiteral("1|\"题\"|\"A\"") }
            << Fields{ { "标识", "题目" }, { "1", "题", "A" } } << QList<bool>{ true, true };
    // Within a quoted field two quotes stand for one. In the last field, four quotes in a row, the
    // outer two enclose a doubled one, so its value is a single quote; the field before it is just
    // the enclosing pair and so is empty.
    QTest::newRow("doubled quotes, an empty quoted field, a quote alone")
            << QStringLiteral("\"他说：\"\"你好\"\"\"|\"\"|\"\"\"\"") << 7 << QList<int>{ 1 }
            << QStringList{ QStringLiteral("\"他说：\"\"你好\"\"\"|\"\"|\"\"\"\"") }
            << Fields{ { "他说：\"你好\"", "", "\"" } } << QList<bool>{ true };
    QTest::newRow("a quoted bar") << "1|\"a|b\"|c" << 7 << QList<int>{ 1 }
                                  << QStringList{ "1|\"a|b\"|c" } << Fields{ { "1", "a|b", "c" } }
                                  << QList<bool>{ true };
    QTest::newRow("line breaks inside become CR LF; records start on the file's lines")
            << "1|\"x\ny\"|A\r\n2|\"p\r\nq\rr\"|B\n3|\"\n\""
            << 7 << QList<int>{ 1, 3, 6 }
            << QStringList{ "1|\"x\ny\"|A", "2|\"p\r\nq\rr\"|B", "3|\"\n\"" }
            << Fields{ { "1", "x\r\ny", "A" }, { "2", "p\r\nq\r\nr", "B" }, { "3", "\r\n" } }
            << QList<bool>{ true, true, true };
    QTest::newRow("a break after the last record adds none")
            << "\"a\"\r\n" << 7 << QList<int>{ 1 } << QStringList{ "\"a\"" } << Fields{ { "a" } }
            << QList<bool>{ true };
    // A quote opens a quoted field only as the field's first character. These quotes come later,
    // so they are part of the value and the record does not count as quoted.
    QTest::newRow("quotes inside a field are not quoting")
            << "a\"b\"|c\"" << 7 << QList<int>{ 1 } << QStringList{ "a\"b\"|c\"" }
            << Fields{ { "a\"b\"", "c\"" } } << QList<bool>{ false };
    // A closing quote must be followed directly by a bar, a line break or the end of the text. A
    // letter or even a blank there means the field was not quoted at all, and it keeps all its
    // quotes.
    QTest::newRow("text after the closing quote: not quoted")
            << "\"a\"b|c\n\"x\" |y" << 7 << QList<int>{ 1, 2 }
            << QStringList{ "\"a\"b|c", "\"x\" |y" } << Fields{ { "\"a\"b", "c" }, { "\"x\" ", "y" } }
            << QList<bool>{ false, false };
    // The first quote finds no partner: the only later one has an x behind it, so it cannot close
    // the field. The field falls back to plain reading, where the bar and the line break separate
    // again, and the rest of the file is not swallowed.
    QTest::newRow("never closed: read as it stands, the line ends it")
            << "\"a|b\r\nc|\"x" << 7 << QList<int>{ 1, 2 } << QStringList{ "\"a|b", "c|\"x" }
            << Fields{ { "\"a", "b" }, { "c", "\"x" } } << QList<bool>{ false, false };
    QTest::newRow("a quote that pairs up lines later closes there")
            << "\"a|b\r\nc|\"\"\"" << 7 << QList<int>{ 1 } << QStringList{ "\"a|b\r\nc|\"\"\"" }
            << Fields{ { "a|b\r\nc|\"" } } << QList<bool>{ true };
    QTest::newRow("a quote alone") << "\"|x" << 7 << QList<int>{ 1 } << QStringList{ "\"|x" }
                                   << Fields{ { "\"", "x" } } << QList<bool>{ false };
    QTest::newRow("only the first fields kept; a later quoted one still joins lines")
            << "a|b|\"c\nd\"|e\nf" << 2 << QList<int>{ 1, 3 } << QStringList{ "a|b|\"c\nd\"|e", "f" }
            << Fields{ { "a", "b" }, { "f" } } << QList<bool>{ true, false };
    QTest::newRow("empty text") << "" << 7 << QList<int>{} << QStringList{} << Fields{}
                                << QList<bool>{};
}

void TestExchange::records()
{
    QFETCH(QString, text);
    QFETCH(int, fieldCount);
    QFETCH(QList<int>, lineNumbers);
    QFETCH(QStringList, texts);
    QFETCH(QList<QStringList>, fields);
    QFETCH(QList<bool>, quoted);

    const QList<ex::Record> records = ex::splitRecords(text, fieldCount);
    QList<int> gotLines;
    QStringList gotTexts;
    QList<QStringList> gotFields;
    QList<bool> gotQuoted;
    // The members are gathered into one list each, so that a failed comparison names the property
    // that differs instead of only saying that two records are unequal.
    for (const ex::Record &r : records) {
        gotLines << r.lineNumber;
        gotTexts << r.text.toString();
        gotFields << r.fields;
        gotQuoted << r.quoted;
    }
    QCOMPARE(gotLines, lineNumbers);
    QCOMPARE(gotTexts, texts);
    QCOMPARE(gotFields, fields);
    QCOMPARE(gotQuoted, quoted);
    // holdsQuotedField takes no field count and must still agree with the split: true as soon as
    // one record is quoted, and false for quotes that do not enclose a whole field.
    QCOMPARE(ex::holdsQuotedField(text), quoted.contains(true));
}

void TestExchange::headerAndQuestionLines()
{
    QCOMPARE(ex::headerLine({ "标识", "题目", "标准答案", "A", "B", "C", "D" }), header);
    // Quotes are removed from header names wherever they stand, not doubled. A name made up of one
    // quote becomes empty but keeps its place, which is why the line ends in a bar.
    QCOMPARE(ex::headerLine({ "\"标识\"", "a\"\"b", "\"" }), QStringLiteral("标识|ab|"));
    QCOMPARE(ex::headerLine({}), QString());

    // Unlike header names, the values go out untouched: the answer stays in lower case and the
    // blanks around x remain.
    const QStringList values{ "7", "题", "a", " x ", "", "c", "" };
    QCOMPARE(ex::questionLine(values), QStringLiteral("7|题|a| x ||c|"));
    // What the line carries is what a reader gets back, the empty D included.
    QCOMPARE(ex::splitFields(ex::questionLine(values)), values);
}

void TestExchange::faithful_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<bool>("faithful");
    QTest::newRow("plain") << QStringList{ "1", "题", "A", "a", "b", "c", "d" } << true;
    QTest::newRow("empty values") << QStringList{ "1", "", "", "", "", "", "" } << true;
    // Blanks, tabs and quotes are carried as they are because a plain line is split at bars and
    // line breaks only.
    QTest::newRow("blanks, tabs, quotes") << QStringList{ " 1", "\t'\"", "A" } << true;
    // The values refused from here on would be read back differently: a bar adds a field, CR or LF
    // ends the line early, and a NUL ends the reading of the file. One such value is enough to
    // make the whole row unfaithful.
    QTest::newRow("bar") << QStringList{ "1", "a|b" } << false;
    QTest::newRow("CR LF in the text") << QStringList{ "1", "a\r\nb" } << false;
    QTest::newRow("LF in D") << QStringList{ "1", "q", "A", "a", "b", "c", "d\n" } << false;
    QTest::newRow("CR alone") << QStringList{ "1", "\r" } << false;
    QTest::newRow("NUL") << QStringList{ "1", QString(QChar(0)) } << false;
}

void TestExchange::faithful()
{
    QFETCH(QStringList, values);
    QFETCH(bool, faithful);
    QCOMPARE(ex::carriesFaithfully(values), faithful);
    // The UTF-8 form, value by value, says the same.
    bool each = true;
    // carriesFaithfully also takes a single value as UTF-8 bytes, and both forms must give the
    // same answer. The array made by toUtf8() lives until the end of the statement, so the view
    // into it is valid during the call.
    for (const QString &value : values)
        each = each && ex::carriesFaithfully(QByteArrayView(value.toUtf8()));
    QCOMPARE(each, faithful);
}

void TestExchange::faithfulUtf8AtEveryPosition()
{
    // Bytes next to the ones that break a line, and the bytes of Chinese
    // text, at every length up to a few words: nothing breaks. Then each
    // breaking byte put at every position of each of them.
    const QByteArray near = QByteArray("}{\x0b\x0c\xfc\x8d\x8a\x01\x80\xff", 10)
                            + QStringLiteral("中文题目").toUtf8() + "\x0e\x09\x7b";
    // near holds the neighbours of '|', CR, LF and NUL, and the same four with the top bit set
    // (fc, 8d, 8a, 80), which a check of several bytes at a time could confuse with them. It is 25
    // bytes long, so the prefixes run from 0 to 25 bytes. A cut in the middle of a Chinese
    // character does not matter, since only bytes are tested.
    for (int size = 0; size <= near.size(); ++size) {
        const QByteArray value = near.left(size);
        QVERIFY2(ex::carriesFaithfully(QByteArrayView(value)), value.toHex().constData());
        for (int at = 0; at < value.size(); ++at) {
            for (char breaker : { '|', '\r', '\n', '\0' }) {
                QByteArray broken = value;
                // The byte is replaced, not inserted, so the length stays the same and each pair
                // of length and position is tried: 325 places with four breaking bytes each.
                broken[at] = breaker;
                QVERIFY2(!ex::carriesFaithfully(QByteArrayView(broken)), broken.toHex().constData());
            }
        }
    }
}

// -------------------------------------------------------------------- files

void TestExchange::fileFromChineseWindows()
{
    // A file as a Chinese Windows system saves it: code page 936, CR LF, the
    // last line without a break.
    QTemporaryDir dir;
    const QString path = dir.filePath("题库.csv");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The second line reads 1|中文|a|||| and has six bars, so it gives seven fields of which the
    // last four are empty, though no break follows it.
    f.write(headerGb + "\r\n" + hex("31 7c d6d0cec4 7c 61 7c 7c 7c 7c"));
    // Closing writes out what QFile still holds in its buffer; before that, readFile could find
    // the file empty or incomplete.
    f.close();

    QStringList lines;
    TK_VERIFY_NO_THROW(lines = ex::splitLines(ex::decode(ex::readFile(path))));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], header);
    QCOMPARE(ex::splitFields(lines[1]), (QStringList{ "1", "中文", "a", "", "", "", "" }));
}

void TestExchange::unreadableFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "nothing.csv";
    QTest::newRow("a folder") << "folder";
}

void TestExchange::unreadableFiles()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    // The folder is made for both rows: one reads from it, and the write further down needs an
    // existing folder as its target in either case.
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(name);
    try {
        ex::readFile(path);
        QFAIL("read did not fail");
    } catch (const tk::Error &e) {
        // The message has to name the path in the form the platform shows it, so the native
        // separators are needed for the comparison to hold on Windows.
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), qPrintable(e.message()));
    }
    try {
        ex::writeFile(dir.filePath("folder"), "x");
        QFAIL("write into a folder did not fail");
    } catch (const tk::Error &) {
    }
}

void TestExchange::writeReplacesAndFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    {
        // The inner block destroys the QFile and so closes it before writeFile opens the same
        // path. An open handle could block the write on Windows.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The old content is much longer than the four bytes written next. If the file were
        // overwritten without being cut, reading it back would give 1000 bytes and not "ab\r\n".
        f.write(QByteArray(1000, 'x'));
    }
    TK_VERIFY_NO_THROW(ex::writeFile(path, "ab\r\n"));
    TK_VERIFY_NO_THROW(QCOMPARE(ex::readFile(path), QByteArray("ab\r\n")));

    // A missing folder is an error and is not created on the way, so a mistyped path cannot leave
    // new folders behind.
    QVERIFY_THROWS_EXCEPTION(tk::Error, ex::writeFile(dir.filePath("no/such/folder.csv"), "x"));
}

// ------------------------------------------- spreadsheet files into a bank

namespace {

const QString subject = QStringLiteral("练习");

// Question rows as stored: the identifier's storage class, then the seven values.
QList<QStringList> storedRows(const tktest::TestBank &bank)
{
    // typeof shows how SQLite stored the identifier, which the text alone cannot: 1000 as an
    // integer and "1000" as text look alike in a row. Ordering by rowid gives the rows in the
    // order in which they were inserted, which is that of the file.
    return bank.rows(QStringLiteral("SELECT typeof(标识), 标识, 题目, 标准答案, A, B, C, D FROM ")
                     + tk::quoted(subject) + QStringLiteral(" ORDER BY rowid"));
}

// Saved from a spreadsheet with "quote all text cells": every text quoted,
// numbers as they are, an empty cell empty.
const QString allQuoted = QStringLiteral(
        "\"标识\"|\"题目\"|\"标准答案\"|\"A\"|\"B\"|\"C\"|\"D\"\n"
        "1|\"计算机的核心部件是什么？\"|\"C\"|\"内存\"|\"硬盘\"|\"中央处理器\"|\"显示器\"\n"
        "2|\"他说：\"\"你好\"\"\"|\"A\"|\"甲|乙\"|\"乙\"||\"丁\"\n");
// Saved with the least quoting: only a text holding '|', '"' or a line
// break quoted; numbers the spreadsheet reformatted (1000 typed as
// 1.00E+03, 2.5 as 2.50E+00, 007 kept as text).
const QString minimalQuoting = QStringLiteral(
        "标识|题目|标准答案|A|B|C|D\n"
        "1.00E+03|\"他说：\"\"你好\"\"\"|b|甲|乙|丙|丁\n"
        "2.50E+00|\"第一行\n第二行\"|C|\"a|b\"|1.00E+03|0.5|\n"
        "007|x|E|a|b|c|d\n");

QByteArray withCrLf(const QString &text)
{
    // The copy is needed because replace changes the string it is called on. The text must have
    // bare LF breaks only, since an existing CR LF would turn into CR CR LF.
    return QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n")).toUtf8();
}

QString crLf(QString text)
{
    return text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
}

} // namespace

void TestExchange::importSpreadsheetFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("answer"); // -1: nobody to ask; 0: keep the quotes; 1: remove them
    // A null string and an empty one mean different things here: the test asks isNull() to decide
    // whether a question was expected at all.
    QTest::addColumn<QString>("example"); // null: nothing asked
    QTest::addColumn<QStringList>("becomes");
    QTest::addColumn<QList<QStringList>>("stored");
    QTest::addColumn<QString>("report");

    using Rows = QList<QStringList>;
    // The user is shown the first question that has quotes, as it stands in the file, and
    // becomesAll is what its fields turn into. The header of this file is quoted too but is not
    // chosen.
    const QString exampleAll =
            QStringLiteral("1|\"计算机的核心部件是什么？\"|\"C\"|\"内存\"|\"硬盘\"|\"中央处理器\"|\"显示器\"");
    const QStringList becomesAll{ "1", "计算机的核心部件是什么？", "C", "内存", "硬盘", "中央处理器", "显示器" };
    const Rows unquotedAll{ { "integer", "1", "计算机的核心部件是什么？", "C", "内存", "硬盘", "中央处理器", "显示器" },
                            { "integer", "2", "他说：\"你好\"", "A", "甲|乙", "乙", "", "丁" } };
    // In the second row the bar inside "甲|乙" separates when the quotes are kept, so the line has
    // eight fields. The first seven are stored: A is "甲, B is 乙", C is "乙", D is the empty cell,
    // and the 丁 in eighth place is dropped.
    const Rows asReadAll{ { "integer", "1", "\"计算机的核心部件是什么？\"", "\"C\"", "\"内存\"", "\"硬盘\"",
                            "\"中央处理器\"", "\"显示器\"" },
                          { "integer", "2", "\"他说：\"\"你好\"\"\"", "\"A\"", "\"甲", "乙\"", "\"乙\"", "" } };
    // The empty cell is an empty option C; kept, the quotes shift the fields
    // of line 3 and D is empty.
    const QString lettersAll = QStringLiteral(
            "导入成功，但有 2 行的标准答案不是 A–D（已按原样导入）：\n第 2 行：“\"C\"”\n第 3 行：“\"A\"”\n"
            "有 1 行的选项为空（已按原样导入）：\n第 3 行：D");
    const QString emptyAll = QStringLiteral("导入成功，但有 1 行的选项为空（已按原样导入）：\n第 3 行：C");

    QTest::newRow("all text quoted, GB18030, CR LF: quotes removed")
            << gb18030(crLf(allQuoted)) << 1 << exampleAll << becomesAll << unquotedAll << emptyAll;
    QTest::newRow("all text quoted, UTF-8, LF: quotes removed")
            << allQuoted.toUtf8() << 1 << exampleAll << becomesAll << unquotedAll << emptyAll;
    QTest::newRow("all text quoted, GB18030: quotes kept")
            << gb18030(crLf(allQuoted)) << 0 << exampleAll << becomesAll << asReadAll << lettersAll;
    QTest::newRow("all text quoted, UTF-8: nobody asked, quotes kept")
            << allQuoted.toUtf8() << -1 << QString() << QStringList() << asReadAll << lettersAll;

    const QString exampleMinimal = QStringLiteral("1.00E+03|\"他说：\"\"你好\"\"\"|b|甲|乙|丙|丁");
    const QStringList becomesMinimal{ "1.00E+03", "他说：\"你好\"", "b", "甲", "乙", "丙", "丁" };
    // The identifier column has integer affinity: a number in exponent form
    // is stored as the number it stands for, an integer when it is whole;
    // the text columns keep the spreadsheet's text.
    const Rows unquotedMinimal{ { "integer", "1000", "他说：\"你好\"", "b", "甲", "乙", "丙", "丁" },
                                { "real", "2.5", "第一行\r\n第二行", "C", "a|b", "1.00E+03", "0.5", "" },
                                { "integer", "7", "x", "E", "a", "b", "c", "d" } };
    const QString letterMinimal = QStringLiteral(
            "导入成功，但有 1 行的标准答案不是 A–D（已按原样导入）：\n第 5 行：“E”\n"
            "有 1 行的选项为空（已按原样导入）：\n第 3 行：D");
    QTest::newRow("least quoting, UTF-8, LF: quotes removed")
            << minimalQuoting.toUtf8() << 1 << exampleMinimal << becomesMinimal << unquotedMinimal
            << letterMinimal;
    QTest::newRow("least quoting, GB18030, CR LF: quotes removed")
            << gb18030(crLf(minimalQuoting)) << 1 << exampleMinimal << becomesMinimal
            << unquotedMinimal << letterMinimal;
    QTest::newRow("least quoting, UTF-8: quotes kept")
            << withCrLf(minimalQuoting) << 0 << exampleMinimal << becomesMinimal
            << Rows{ { "integer", "1000", "\"他说：\"\"你好\"\"\"", "b", "甲", "乙", "丙", "丁" },
                     { "text", "第二行\"", "C", "\"a", "b\"", "1.00E+03", "0.5", "" },
                     { "integer", "7", "x", "E", "a", "b", "c", "d" } }
            << QStringLiteral("导入了 3 行，跳过 1 行：\n第 3 行：只有 2 个字段，少于 7 个\n"
                              "有 2 行的标准答案不是 A–D（已按原样导入）：\n第 4 行：“\"a”\n第 5 行：“E”\n"
                              "有 1 行的选项为空（已按原样导入）：\n第 4 行：D");

    // Each quoted-looking field here breaks one rule: the quotes come after other text, or text or
    // a blank follows the closing quote. The answer is set to 1 to show that even a user who would
    // agree is not asked.
    QTest::newRow("quotes that are no spreadsheet quoting: nothing asked")
            << QStringLiteral("标识|题目|标准答案|A|B|C|D\r\n1|他说\"你好\"|A|\"甲\"乙|乙\"|\"丙\" |\"\"丁")
                       .toUtf8()
            << 1 << QString() << QStringList()
            << Rows{ { "integer", "1", "他说\"你好\"", "A", "\"甲\"乙", "乙\"", "\"丙\" ", "\"\"丁" } }
            << QStringLiteral("导入成功");
    // When no question is quoted, the header is all there is to show, and its quotes alone are
    // reason enough to ask.
    QTest::newRow("only the header quoted: the header is the example")
            << gb18030(QStringLiteral("\"标识\"|\"题目\"|\"标准答案\"|\"A\"|\"B\"|\"C\"|\"D\"\r\n1|q|A|a|b|c|d"))
            << 1 << QStringLiteral("\"标识\"|\"题目\"|\"标准答案\"|\"A\"|\"B\"|\"C\"|\"D\"")
            << QStringList{ "标识", "题目", "标准答案", "A", "B", "C", "D" }
            << Rows{ { "integer", "1", "q", "A", "a", "b", "c", "d" } } << QStringLiteral("导入成功");
}

void TestExchange::importSpreadsheetFile()
{
    QFETCH(QByteArray, file);
    QFETCH(int, answer);
    QFETCH(QString, example);
    QFETCH(QStringList, becomes);
    QFETCH(QList<QStringList>, stored);
    QFETCH(QString, report);

    tktest::TestBank bank;
    bank.addSubject(subject);
    const QString path = QDir(bank.programDir()).filePath(QStringLiteral("题库.csv"));
    tktest::writeFile(path, file);

    QStringList asked;
    QStringList shown;
    tk::ImportProgress progress;
    // With -1 the callback stays unset, as for a caller that has no user to ask. The import must
    // then go through with the quotes kept, and not fail.
    if (answer >= 0) {
        progress.unquote = [&](const QString &line, const QStringList &fields) {
            // Each call is added to the list, so an import that asked twice for one file would
            // fail the comparison with a single example below.
            asked << line;
            shown = fields;
            return answer == 1;
        };
    }
    ex::ImportOutcome outcome;
    {
        // The block ends the life of the QuestionBank before the stored rows are read through
        // TestBank, so the check sees what the import left in the file and not a state still in
        // progress.
        tk::QuestionBank qb(bank.programDir());
        TK_VERIFY_NO_THROW(outcome = tk::importSubject(qb, subject, path, progress));
    }
    QCOMPARE(asked, example.isNull() ? QStringList() : QStringList{ example });
    QCOMPARE(shown, becomes);
    QCOMPARE(storedRows(bank), stored);
    QCOMPARE(ex::importReport(outcome), report);
}

void TestExchange::importUnquotedLineNumbers()
{
    // Records of more than one line, a record of too few fields and a letter
    // that is not A-D: what the import reports counts the file's lines.
    const QString text = QStringLiteral(
            "标识|题目|标准答案|A|B|C|D\n"      // 1
            "1|\"一行\n"                        // 2
            "两行\"|A|a|b|c|d\n"                // 3
            "2|\"太少\"|B\n"                    // 4
            "3|\"x\"|\"e\"|a|b|c|d\n"           // 5
            "4|\"多\r\n"                        // 6
            "行|\"|C|a|b|c|d\r\n"               // 7
            "5|q|D|a|b|c|d");                   // 8
    tktest::TestBank bank;
    bank.addSubject(subject);
    const QString path = QDir(bank.programDir()).filePath(QStringLiteral("题库.csv"));
    tktest::writeFile(path, text.toUtf8());

    QList<int> lines;
    QList<int> totals;
    QStringList skipped;
    tk::ImportProgress progress;
    progress.unquote = [](const QString &, const QStringList &) { return true; };
    progress.before = [&](int, int total) {
        totals << total;
        return true;
    };
    // Called for each record taken up, with the line it starts on. The reason is set only when the
    // record was skipped, so a record that went in adds its line number but nothing to skipped.
    progress.after = [&](int lineNumber, const std::optional<QString> &reason) {
        lines << lineNumber;
        if (reason)
            skipped << *reason;
    };
    ex::ImportOutcome outcome;
    {
        tk::QuestionBank qb(bank.programDir());
        TK_VERIFY_NO_THROW(outcome = tk::importSubject(qb, subject, path, progress));
    }
    QCOMPARE(lines, (QList<int>{ 2, 4, 5, 6, 8 }));
    QCOMPARE(totals, QList<int>(5, 5));
    QCOMPARE(skipped, QStringList{ "只有 3 个字段，少于 7 个" });
    QCOMPARE(outcome.imported, 4);
    QCOMPARE(storedRows(bank),
             (QList<QStringList>{ { "integer", "1", "一行\r\n两行", "A", "a", "b", "c", "d" },
                                  { "integer", "3", "x", "e", "a", "b", "c", "d" },
                                  { "integer", "4", "多\r\n行|", "C", "a", "b", "c", "d" },
                                  { "integer", "5", "q", "D", "a", "b", "c", "d" } }));
    QCOMPARE(ex::importReport(outcome),
             QStringLiteral("导入了 4 行，跳过 1 行：\n第 4 行：只有 3 个字段，少于 7 个\n"
                            "有 1 行的标准答案不是 A–D（已按原样导入）：\n第 5 行：“e”"));

    // Stopped before the record on lines 6 and 7: lines 6 to 8 are not taken up.
    bank.exec(QStringLiteral("DELETE FROM ") + tk::quoted(subject));
    progress.before = [](int done, int) { return done < 3; };
    {
        tk::QuestionBank qb(bank.programDir());
        TK_VERIFY_NO_THROW(outcome = tk::importSubject(qb, subject, path, progress));
    }
    QCOMPARE(outcome.imported, 2);
    QCOMPARE(outcome.firstNotReached, 6);
    QCOMPARE(outcome.notReached, 3);
    QCOMPARE(storedRows(bank).size(), 2);
}

void TestExchange::importEmptyOptions_data()
{
    QTest::addColumn<QString>("line");    // question line 2 of the file
    QTest::addColumn<QString>("empty");   // the letters of its empty options
    QTest::addColumn<QString>("report");

    // The %1 stays in the text for each row to fill with its letters, which the report joins with
    // "、" while the outcome holds them without a separator.
    const QString listed = QStringLiteral("导入成功，但有 1 行的选项为空（已按原样导入）：\n第 2 行：%1");
    // Three options from a spreadsheet: the line ends in '|'.
    QTest::newRow("D empty") << "7|q|A|a|b|c|" << "D" << listed.arg("D");
    // A and B filled, C and D empty: a question of two options, which shows
    // no C and D; with C or D right, it shows all four, and C and D are empty.
    QTest::newRow("C and D empty: two options") << "7|q|A|a|b||" << "" << "导入成功";
    QTest::newRow("true/false") << "7|q|B|对|错||" << "" << "导入成功";
    QTest::newRow("C and D empty, the answer C") << "7|q|C|a|b||" << "CD" << listed.arg("C、D");
    QTest::newRow("B empty") << "7|q|A|a||c|d" << "B" << listed.arg("B");
    QTest::newRow("every option empty") << "7|q|A||||" << "ABCD" << listed.arg("A、B、C、D");
    // Blanks, tabs and other characters up to U+0020 show as nothing.
    QTest::newRow("blanks only") << "7|q|A| |b|c|\t \x01" << "AD" << listed.arg("A、D");
    QTest::newRow("the ideographic blank is a text") << "7|q|A|\u3000|b|c|d" << "" << "导入成功";
    QTest::newRow("four options") << "7|q|A|a|b|c|d" << "" << "导入成功";
    // A line of six fields is skipped, not listed as empty.
    QTest::newRow("six fields") << "7|q|A|a|b|c" << ""
                                << "导入了 0 行，跳过 1 行：\n第 2 行：只有 6 个字段，少于 7 个";
}

void TestExchange::importEmptyOptions()
{
    // Such a line still goes in as it stands (skipping it would lose a
    // question), and the report says which options it left empty.
    QFETCH(QString, line);
    QFETCH(QString, empty);
    QFETCH(QString, report);
    tktest::TestBank bank;
    bank.addSubject(subject);
    const QString path = QDir(bank.programDir()).filePath(QStringLiteral("题库.csv"));
    tktest::writeFile(path, QString(header + QStringLiteral("\r\n") + line).toUtf8());
    ex::ImportOutcome outcome;
    {
        tk::QuestionBank qb(bank.programDir());
        TK_VERIFY_NO_THROW(outcome = tk::importSubject(qb, subject, path));
    }
    const QStringList fields = ex::splitFields(line);
    // A row with fewer than seven fields takes the other branch: nothing is stored, and its
    // missing option is not reported as an empty one.
    if (fields.size() == ex::questionFields) {
        // The expected values come from splitting the line itself, which shows that blanks, tabs
        // and control characters in an option are stored unchanged even where the report calls the
        // option empty.
        QCOMPARE(storedRows(bank), (QList<QStringList>{ QStringList{ "integer" } + fields }));
        QCOMPARE(outcome.emptyOptions.size(), empty.isEmpty() ? 0 : 1);
        if (!empty.isEmpty()) {
            QCOMPARE(outcome.emptyOptions.first().lineNumber, 2);
            QCOMPARE(outcome.emptyOptions.first().letters, empty);
        }
    } else {
        QCOMPARE(storedRows(bank), QList<QStringList>());
        QVERIFY(outcome.emptyOptions.isEmpty());
    }
    QCOMPARE(ex::importReport(outcome), report);
}

void TestExchange::importAnswerLetters_data()
{
    QTest::addColumn<QString>("letter"); // the correct letter of question line 2
    QTest::addColumn<bool>("listed");    // as "标准答案不是 A–D"

    QTest::newRow("A") << "A" << false;
    QTest::newRow("d") << "d" << false;
    QTest::newRow("blanks and a tab around") << " \tC " << false;
    QTest::newRow("E") << "E" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("blank") << " " << true;
    // This test passes no progress object to importSubject, so nobody is asked about quotes. They
    // stay part of the answer, and "A" in quotes is not the letter A.
    QTest::newRow("quoted") << "\"A\"" << true;
    QTest::newRow("full-width Ａ") << QStringLiteral("Ａ") << true;
    QTest::newRow("ideographic blank is no blank") << QStringLiteral("\u3000B") << true;
    QTest::newRow("Cyrillic а") << QStringLiteral("\u0430") << true;
    // Several letters are a 多选 answer, no longer listed; what is not one
    // still is.
    QTest::newRow("two letters") << "AB" << false;
    // A blank, a comma or "、" may separate the letters, and lower case is accepted. The rows below
    // mark the limits: no letter twice, none outside A to D, no separator left at the end, and no
    // full-width comma.
    QTest::newRow("多选 as teachers type it") << "a, c、D" << false;
    QTest::newRow("a letter twice") << "AA" << true;
    QTest::newRow("a letter outside A-D") << "ACE" << true;
    QTest::newRow("comma at the end") << "A,C," << true;
    QTest::newRow("full-width comma") << QStringLiteral("A，C") << true;
}

void TestExchange::importAnswerLetters()
{
    // Every line goes in as it stands; the report lists those whose correct
    // letter names no option, as the windows read it.
    QFETCH(QString, letter);
    QFETCH(bool, listed);
    tktest::TestBank bank;
    bank.addSubject(subject);
    const QString path = QDir(bank.programDir()).filePath(QStringLiteral("题库.csv"));
    tktest::writeFile(path, QString(header + QStringLiteral("\r\n7|q|") + letter + QStringLiteral("|a|b|c|d"))
                                    .toUtf8());
    ex::ImportOutcome outcome;
    {
        tk::QuestionBank qb(bank.programDir());
        outcome = tk::importSubject(qb, subject, path);
    }
    // The answer is stored as it was typed in each row, listed or not. The check affects only what
    // the user is told.
    QCOMPARE(storedRows(bank), (QList<QStringList>{ { "integer", "7", "q", letter, "a", "b", "c", "d" } }));
    QCOMPARE(outcome.unusualAnswers.size(), listed ? 1 : 0);
    QCOMPARE(ex::importReport(outcome),
             listed ? QStringLiteral("导入成功，但有 1 行的标准答案不是 A–D（已按原样导入）：\n第 2 行：“%1”").arg(letter)
                    : QStringLiteral("导入成功"));
}

void TestExchange::kindsGoOutAndBackIn()
{
    // The kinds need no column: a 多选 answer as typed and the empty C and D
    // of a question of two options are written and read back as they are,
    // and neither the export nor the import finds anything to say.
    const QList<QStringList> rows{ { "1", "哪些是偶数?", "A、c", "2", "3", "4", "5" },
                                   { "2", "水是湿的。", "A", "对", "错", "", "" },
                                   { "3", "选一个", "B", "是", "否", "", "" },
                                   { "4", "都选", "a b,C d", "甲", "乙", "丙", "丁" },
                                   { "5", "单选", "D", "甲", "乙", "丙", "丁" } };
    tktest::TestBank bank;
    bank.addSubject(subject, rows);
    // The second subject starts empty, so the rows found in it at the end can only come from the
    // exported file.
    bank.addSubject(QStringLiteral("物理"));
    const QString path = QDir(bank.programDir()).filePath(QStringLiteral("题库.csv"));
    ex::ImportOutcome outcome;
    {
        // Export and import go through the same open bank, so writing one subject out must not get
        // in the way of filling another.
        tk::QuestionBank qb(bank.programDir());
        const tk::SubjectExport out = tk::exportSubject(qb, subject);
        QCOMPARE(ex::exportReport(out.written, out.unfaithful), QStringLiteral("导出成功"));
        ex::writeFile(path, out.bytes);
        outcome = tk::importSubject(qb, QStringLiteral("物理"), path);
    }
    QCOMPARE(ex::importReport(outcome), QStringLiteral("导入成功"));
    QList<QStringList> stored;
    for (const QStringList &row : rows)
        stored << QStringList{ "integer" } + row;
    // The star relies on the columns of the table standing in the same order as the seven values
    // of a row. The identifiers went in as text like "1" and are expected back as integers.
    QCOMPARE(bank.rows(QStringLiteral("SELECT typeof(标识), * FROM 物理")), stored);
}

void TestExchange::defaultSuffix_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("path");
    QTest::newRow("no extension") << "/t/题库" << "/t/题库.csv";
    QTest::newRow("csv kept") << "/t/a.csv" << "/t/a.csv";
    QTest::newRow("other extension kept") << "/t/a.txt" << "/t/a.txt";
    // Only the last part of the path decides. The dot in "/t.d" belongs to a folder, so the file
    // "a" still has no extension and gets one.
    QTest::newRow("dot in the folder only") << "/t.d/a" << "/t.d/a.csv";
    // An empty path means that no file was chosen, and it must stay empty; with a suffix added it
    // would look like a file named ".csv".
    QTest::newRow("nothing chosen") << "" << "";
}

void TestExchange::defaultSuffix()
{
    QFETCH(QString, typed);
    QFETCH(QString, path);
    QCOMPARE(ex::withDefaultSuffix(typed), path);
}

// ------------------------------------------------------------------ reports

void TestExchange::importReports_data()
{
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("notReached");
    QTest::addColumn<int>("unusual"); // lines that went in with a letter other than A-D
    QTest::addColumn<int>("empty");   // lines that went in with empty options (C and D)
    // The test looks for each part from the place where the one before was found, so the parts
    // must be listed in the order in which the report shows them.
    QTest::addColumn<QStringList>("expected"); // parts, in order
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("all in") << 3 << 0 << 0 << 0 << 0 << QStringList{ "导入成功" } << QStringList{ "跳过" };
    QTest::newRow("nothing in the file")
            << 0 << 0 << 0 << 0 << 0 << QStringList{ "没有题目" } << QStringList{ "导入成功" };
    QTest::newRow("one skipped")
            << 2 << 1 << 0 << 0 << 0 << QStringList{ "导入了 2 行，跳过 1 行", "第 2 行：reason 2" }
            << QStringList{ "导入成功", "另有", "中断", "标准答案" };
    QTest::newRow("all skipped") << 0 << 3 << 0 << 0 << 0
                                 << QStringList{ "导入了 0 行，跳过 3 行", "第 2 行", "第 3 行",
                                                 "第 4 行：reason 4" }
                                 << QStringList{ "导入成功" };
    QTest::newRow("twenty listed, then how many more")
            << 1 << 25 << 0 << 0 << 0
            << QStringList{ "跳过 25 行", "第 21 行", "第 21 行：reason 21\n……另有 5 行未列出" }
            << QStringList{ "第 22 行", "导入成功" };
    QTest::newRow("stopped by the user")
            << 4 << 0 << 7 << 0 << 0 << QStringList{ "中断", "第 40 行起的 7 行", "此前导入了 4 行" }
            << QStringList{ "导入成功" };
    // When a stopped import has also skipped lines, the sentence on what went in before takes the
    // longer form, with both counts.
    QTest::newRow("stopped after a skipped line")
            << 4 << 1 << 7 << 0 << 0 << QStringList{ "中断", "第 40 行起的 7 行", "导入了 4 行，跳过 1 行" }
            << QStringList{ "导入成功" };
    QTest::newRow("all in, some letters not A-D")
            << 3 << 0 << 0 << 2 << 0
            << QStringList{ "导入成功，但有 2 行的标准答案不是 A–D（已按原样导入）：\n",
                            "第 102 行：“letter 102”\n第 103 行：“letter 103”" }
            << QStringList{ "跳过", "另有" };
    QTest::newRow("skipped lines, then letters not A-D")
            << 2 << 1 << 0 << 1 << 0
            << QStringList{ "导入了 2 行，跳过 1 行：\n第 2 行：reason 2\n",
                            "有 1 行的标准答案不是 A–D", "第 102 行：“letter 102”" }
            << QStringList{ "导入成功" };
    QTest::newRow("stopped, then letters not A-D")
            << 4 << 0 << 7 << 1 << 0
            << QStringList{ "第 40 行起的 7 行", "此前导入了 4 行。\n有 1 行的标准答案不是 A–D",
                            "第 102 行" }
            << QStringList{ "导入成功" };
    // The letters have a limit of twenty of their own: the lines are numbered 102 to 126, and the
    // last one shown is 121.
    QTest::newRow("twenty letters listed, then how many more")
            << 30 << 0 << 0 << 25 << 0
            << QStringList{ "有 25 行的标准答案不是 A–D", "第 121 行：“letter 121”\n……另有 5 行未列出" }
            << QStringList{ "第 122 行" };
    QTest::newRow("all in, some options empty")
            << 3 << 0 << 0 << 0 << 2
            << QStringList{ "导入成功，但有 2 行的选项为空（已按原样导入）：\n",
                            "第 202 行：C、D\n第 203 行：C、D" }
            << QStringList{ "跳过", "另有", "标准答案" };
    QTest::newRow("skipped, letters not A-D, then empty options")
            << 2 << 1 << 0 << 1 << 1
            << QStringList{ "导入了 2 行，跳过 1 行：\n第 2 行：reason 2\n",
                            "有 1 行的标准答案不是 A–D（已按原样导入）：\n第 102 行：“letter 102”\n",
                            "有 1 行的选项为空（已按原样导入）：\n第 202 行：C、D" }
            << QStringList{ "导入成功" };
    QTest::newRow("stopped, then empty options")
            << 4 << 0 << 7 << 0 << 1
            << QStringList{ "第 40 行起的 7 行", "此前导入了 4 行。\n有 1 行的选项为空", "第 202 行" }
            << QStringList{ "导入成功", "标准答案" };
    // The same limit holds for the empty options, numbered 202 to 226, so 221 is the last one
    // listed.
    QTest::newRow("twenty empty listed, then how many more")
            << 30 << 0 << 0 << 0 << 25
            << QStringList{ "有 25 行的选项为空", "第 221 行：C、D\n……另有 5 行未列出" }
            << QStringList{ "第 222 行" };
}

void TestExchange::importReports()
{
    QFETCH(int, imported);
    QFETCH(int, skipped);
    QFETCH(int, notReached);
    QFETCH(int, unusual);
    QFETCH(int, empty);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    ex::ImportOutcome outcome;
    outcome.imported = imported;
    // Each of the three lists gets line numbers from a range of its own, starting at 2, 102 and
    // 202. A number in the report therefore shows which list it came from, and the expected parts
    // cannot match the wrong section.
    for (int i = 0; i < skipped; ++i)
        outcome.skipped.append({ i + 2, QStringLiteral("reason %1").arg(i + 2) });
    for (int i = 0; i < unusual; ++i)
        outcome.unusualAnswers.append({ i + 102, QStringLiteral("letter %1").arg(i + 102) });
    for (int i = 0; i < empty; ++i)
        outcome.emptyOptions.append({ i + 202, QStringLiteral("CD") });
    // The first line not reached is set only together with a count, as a finished import has none.
    if (notReached > 0) {
        outcome.firstNotReached = 40;
        outcome.notReached = notReached;
    }
    const QString report = ex::importReport(outcome);
    qsizetype at = 0;
    for (const QString &part : expected) {
        const qsizetype found = report.indexOf(part, at);
        QVERIFY2(found >= 0, qPrintable(report));
        // The search goes on from the start of the part just found, not from its end, so that two
        // parts may overlap. In the row with 25 skipped lines, "第 21 行" and the longer part after
        // it begin at the same place.
        at = found;
    }
    for (const QString &part : absent)
        QVERIFY2(!report.contains(part), qPrintable(report));
    QCOMPARE(ex::tooFewFieldsReason(6), QStringLiteral("只有 6 个字段，少于 7 个"));

    // A long letter is shown cut short.
    ex::ImportOutcome longLetter;
    longLetter.imported = 1;
    // Of the 30 letters the report shows 20, followed by "……" inside the quotation marks, so one
    // overlong field cannot fill the whole message.
    longLetter.unusualAnswers.append({ 2, QString(30, QLatin1Char('x')) });
    QCOMPARE(ex::importReport(longLetter),
             QStringLiteral("导入成功，但有 1 行的标准答案不是 A–D（已按原样导入）：\n第 2 行：“")
                     + QString(20, QLatin1Char('x')) + QStringLiteral("……”"));
}

void TestExchange::exportReports()
{
    QCOMPARE(ex::exportReport(5, {}), QStringLiteral("导出成功"));
    QCOMPARE(ex::exportReport(0, {}), QStringLiteral("导出成功"));

    // The list holds the identifiers of the questions that could not be carried faithfully. The 2
    // in the report is its length, while the 5 counts all questions written, these two included.
    const QString two = ex::exportReport(5, { "3", "12" });
    QVERIFY2(two.contains("已导出 5 道题") && two.contains("其中 2 道题") && two.endsWith("3，12"),
             qPrintable(two));

    QStringList many;
    // Of 23 identifiers the report names 20 and gives the other three as a number. The identifiers
    // are the plain numbers 1 to 23, so finding no "21" anywhere shows that the list stopped in
    // time.
    for (int i = 1; i <= 23; ++i)
        many << QString::number(i);
    const QString capped = ex::exportReport(30, many);
    QVERIFY2(capped.contains("其中 23 道题") && capped.contains("，20，……另有 3 道未列出")
                     && !capped.contains("21"),
             qPrintable(capped));
}

// The guiless form sets up only a QCoreApplication, so the tests run without a display. The
// include after it is needed because a class with Q_OBJECT is declared in this .cpp file, and its
// generated code has to be compiled here.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
