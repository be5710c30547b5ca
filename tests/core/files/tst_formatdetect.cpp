// The format of a question file told by its name and first bytes, and the
// Moodle formats read from files on disk.

#include "errors.h"
#include "files/exchange.h"
#include "files/formatdetect.h"
#include "files/formattexts.h"
#include "outcometext.h"
#include "testbank.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace files = tk::files;
using tk::files::FileFormat;

// Registers the enum with Qt's meta-type system, through which the data tables store a FileFormat
// column and QFETCH hands it back. The macro has to stand outside any namespace and take the fully
// qualified name.
Q_DECLARE_METATYPE(tk::files::FileFormat)

class TestFormatDetect : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs slots by name: a slot ending in _data runs first and fills the table, then the
    // slot without the suffix runs once per row. Renaming one of the pair alone leaves the other
    // without its rows.
    void detect_data();
    void detect();
    void documentedFixtures_data();
    void documentedFixtures();
    void readFromDisk();
};

// The rows fix which evidence wins. Names such as .xlsx, .xml and .gift decide even against the
// content, while .txt, .csv, .zip or no extension leave it to the first bytes.
void TestFormatDetect::detect_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<FileFormat>("format");
    // The length is given because the bytes hold NULs; without it QByteArray would stop at the
    // first one and keep five bytes of the eight.
    const QByteArray zip("PK\x03\x04\x14\x00\x00\x00", 8);
    QTest::newRow("xlsx") << "题库.xlsx" << zip + "[Content_Types].xml" << FileFormat::Xlsx;
    QTest::newRow("xlsx by its content") << "题库.zip" << zip + "[Content_Types].xml" << FileFormat::Xlsx;
    QTest::newRow("ods by its mimetype entry")
            << "题库" << zip + "mimetypeapplication/vnd.oasis.opendocument.spreadsheet" << FileFormat::Ods;
    // With nothing after the zip signature only the name can tell, and its extension matches in
    // capitals too.
    QTest::newRow("ods by name") << "题库.ODS" << zip << FileFormat::Ods;
    QTest::newRow("a Word document by its content") << "a.zip" << zip + "word/document.xml" << FileFormat::Docx;
    QTest::newRow("a Word document by name") << "试卷.DOCX" << zip << FileFormat::Docx;
    QTest::newRow("an old .doc, for its reader to say so")
            << "试卷.doc" << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << FileFormat::Docx;
    // A zip whose name and entry are both unfamiliar is Unknown; it does not fall through to
    // DelimitedText as plain text does.
    QTest::newRow("another zip") << "a.zip" << zip + "META-INF/manifest.xml" << FileFormat::Unknown;
    QTest::newRow("a file named .xlsx that is none") << "a.xlsx" << QByteArray("标识,题目\n") << FileFormat::Xlsx;
    QTest::newRow("Moodle XML") << "a.txt" << QByteArray("\xEF\xBB\xBF  <?xml version=\"1.0\"?>\n<quiz>")
                                << FileFormat::MoodleXml;
    QTest::newRow("Moodle XML without declaration") << "a" << QByteArray("\n<quiz>") << FileFormat::MoodleXml;
    QTest::newRow(".xml whatever it holds") << "a.XML" << QByteArray("Q{=a ~b}") << FileFormat::MoodleXml;
    // Twelve bytes: two of byte-order mark, then two for each of the five characters of <?xml. The
    // explicit length keeps the NUL halves.
    QTest::newRow("UTF-16 XML") << "a" << QByteArray("\xFF\xFE<\x00?\x00x\x00m\x00l\x00", 12) << FileFormat::MoodleXml;
    QTest::newRow("exchange file, GB18030 header")
            << "a.csv" << tk::exchange::encode({"标识|题目|标准答案|A|B|C|D", "1|x|A|a|b|c|d"})
            << FileFormat::Exchange;
    QTest::newRow("exchange header quoted by a spreadsheet")
            << "a.txt" << QByteArray("\"标识\"|\"题目\"|\"标准答案\"|A|B|C|D\r\n") << FileFormat::Exchange;
    QTest::newRow("exchange header with a note column after D")
            << "a.txt" << QByteArray("标识|题目|标准答案|A|B|C|D|备注\r\n") << FileFormat::Exchange;
    // A note column after D leaves the header an exchange header, but a column named E is one more
    // option than A to D, so the same line becomes a sheet.
    QTest::newRow("exchange header with a fifth option: a sheet")
            << "a.txt" << QByteArray("标识|题目|标准答案|A|B|C|D|E\r\n") << FileFormat::DelimitedText;
    QTest::newRow("a '|' sheet with other columns")
            << "a.csv" << QByteArray("题号|题干|答案|A|B|C|D\n1|x|A|a|b|c|d") << FileFormat::DelimitedText;
    // Braces alone do not make GIFT: {1,2} and {x} hold neither an answer sign nor a true/false
    // word, unlike {=a ~b}, {T} and {false} in the rows below.
    QTest::newRow("CSV with braces in texts")
            << "a.csv" << QByteArray("id,text\n1,\"集合{1,2}\"\n2,\"{x}\"") << FileFormat::DelimitedText;
    QTest::newRow("GIFT by name") << "a.gift" << QByteArray("anything") << FileFormat::Gift;
    QTest::newRow("GIFT answers") << "a.txt" << QByteArray("Q?{=a ~b}") << FileFormat::Gift;
    QTest::newRow("GIFT true/false only") << "a.txt" << QByteArray("Q.{T}\n\nR.{false}") << FileFormat::Gift;
    QTest::newRow("GIFT title") << "a.txt" << QByteArray("::Q1:: text") << FileFormat::Gift;
    QTest::newRow("GIFT category") << "a.txt" << QByteArray("$CATEGORY: x\n") << FileFormat::Gift;
    QTest::newRow("Aiken") << "a.txt" << QByteArray("Q?\nA. a\nB) b\nANSWER: B\n") << FileFormat::Aiken;
    // The escaped brace opens no answers, so the option lines and ANSWER: decide.
    QTest::newRow("Aiken with an escaped GIFT brace in it")
            << "a.txt" << QByteArray("Q \\{?\nA. a\nB. b\nANSWER: B\n\nR\nA. a\nANSWER: A") << FileFormat::Aiken;
    // DelimitedText is what readable text falls back to when no other format fits; the empty head
    // below ends there as well.
    QTest::newRow("ANSWER: without options is no Aiken")
            << "a.txt" << QByteArray("Q?\nANSWER: B\n") << FileFormat::DelimitedText;
    QTest::newRow("a paper") << "a.txt"
                             << QByteArray("一、选择题\n1．中国的首都是（　　）\nA．北京　B．上海\n答案：A\n"
                                           "2．下列说法正确的是\nA．甲\nB．乙\n")
                             << FileFormat::PaperText;
    QTest::newRow("a paper of one question") << "a.txt" << QByteArray("1. 2+3=（ ） A．4 B．5") << FileFormat::PaperText;
    // A number and a point at the line start are not enough for PaperText; here no lettered
    // options follow them.
    QTest::newRow("numbered rows of a sheet")
            << "a.csv" << QByteArray("1.,题目,A\n2.,题目,B\n") << FileFormat::DelimitedText;
    QTest::newRow("empty") << "a.txt" << QByteArray() << FileFormat::DelimitedText;
    // The literal is split after \x7f because E is a hexadecimal digit and would be taken into the
    // escape. The length of nine keeps the two closing NULs.
    QTest::newRow("binary") << "a.txt" << QByteArray("\x7f" "ELF\x02\x01\x01\x00\x00", 9) << FileFormat::Unknown;
    // The head ends with two of the three bytes of 中. A head is cut at a byte count, so such a
    // torn last character must not spoil the detection.
    QTest::newRow("a UTF-8 character cut at the end of the head")
            << "a.txt" << QByteArray("Q?{=中 ~b}\n").repeated(10) + QByteArray("\xE4\xB8") << FileFormat::Gift;
}

void TestFormatDetect::detect()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(FileFormat, format);
    QCOMPARE(files::detectFormat(name, head), format);
}

void TestFormatDetect::documentedFixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<FileFormat>("format");
    QTest::newRow("GIFT") << "gift-documented.txt" << FileFormat::Gift;
    QTest::newRow("Aiken") << "aiken-documented.txt" << FileFormat::Aiken;
    QTest::newRow("Moodle XML") << "moodlexml-documented.xml" << FileFormat::MoodleXml;
    QTest::newRow("Word") << "writer-typed.docx" << FileFormat::Docx;
}

void TestFormatDetect::documentedFixtures()
{
    QFETCH(QString, file);
    QFETCH(FileFormat, format);
    // TK_SOURCE_DIR must be a string literal, since it is joined to the path at compile time.
    const QString path = QStringLiteral(TK_SOURCE_DIR "/tests/core/files/fixtures/") + file;
    QCOMPARE(files::detectFileFormat(path), format);
    // Renamed to .txt, the content still tells.
    QTemporaryDir dir;
    const QString txt = dir.filePath("renamed.txt");
    // QFile::copy returns false when the source is missing or the target exists; the directory is
    // new for each row, so a failure points at the fixture.
    QVERIFY(QFile::copy(path, txt));
    QCOMPARE(files::detectFileFormat(txt), format);
}

void TestFormatDetect::readFromDisk()
{
    QTemporaryDir dir;
    // The blank and the Chinese characters check that such a path reaches the reader whole.
    const QString xml = dir.filePath(QStringLiteral("题 库.xml"));
    tktest::writeFile(xml, "<quiz><question type=\"multichoice\"><questiontext><text>Q</text></questiontext>"
                           "<answer fraction=\"100\"><text>a</text></answer><answer><text>b</text></answer>"
                           "</question></quiz>");
    // The fields are identifier, text, right letters and options A to D. Here there is no
    // identifier, A is right, and C and D are empty. The second answer has no fraction attribute
    // and counts as wrong.
    QCOMPARE(tktest::questionTexts(files::readMoodleFormat(FileFormat::MoodleXml, xml)),
             QStringList{"|Q|A|a|b||"});
    const QString gift = dir.filePath(QStringLiteral("a.txt"));
    tktest::writeFile(gift, "Q{=a ~b}");
    QCOMPARE(tktest::questionTexts(files::readMoodleFormat(FileFormat::Gift, gift)), QStringList{"|Q|A|a|b||"});
    // The same path now holds Aiken: the format passed in picks the reader, not the file's name.
    tktest::writeFile(gift, "Q\nA. a\nB. b\nANSWER: B");
    QCOMPARE(tktest::questionTexts(files::readMoodleFormat(FileFormat::Aiken, gift)), QStringList{"|Q|B|a|b||"});

    for (const FileFormat f : {FileFormat::MoodleXml, FileFormat::Gift, FileFormat::Aiken}) {
        QVERIFY_THROWS_EXCEPTION(tk::Error, files::readMoodleFormat(f, dir.filePath("missing.xml")));
        // A directory exists but cannot be read as a file, so it is tried beside the missing path.
        // Both have to throw and not come back as an empty outcome.
        QVERIFY_THROWS_EXCEPTION(tk::Error, files::readMoodleFormat(f, dir.path()));
    }
    // The path is readable here, so the error can only come from asking for a format that is not
    // one of Moodle's.
    QVERIFY_THROWS_EXCEPTION(tk::Error, files::readMoodleFormat(FileFormat::Xlsx, gift));
    QVERIFY_THROWS_EXCEPTION(tk::Error, files::detectFileFormat(dir.filePath("missing.xml")));
    QVERIFY_THROWS_EXCEPTION(tk::Error, files::detectFileFormat(dir.path()));
}

QTEST_APPLESS_MAIN(TestFormatDetect)
#include "tst_formatdetect.moc"
