// The sheet readers on real files: workbooks and CSV that LibreOffice Calc
// wrote (fixtures/make-fixtures.sh), workbooks built the way Excel and WPS
// write them, delimited text in every encoding and separator, and damaged
// or hostile files, which end with a reason and never crash or hang.

#include "errors.h"
#include "nothrow.h"
#include "files/odsreader.h"
#include "files/sheetsource.h"
#include "files/textsheet.h"
#include "files/xlsxreader.h"
#include "workbookparts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace tk::files;
using tktest::WorkbookSheet;

namespace {

// TK_FIXTURES has to be a quoted string from the build, because the compiler joins it with "/" as
// adjacent literals. The name goes through QLatin1String, so fixture names must stay within
// Latin-1.
QString fixture(const char *name)
{
    return QStringLiteral(TK_FIXTURES "/") + QLatin1String(name);
}

QByteArray fixtureBytes(const char *name)
{
    QFile f(fixture(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return f.readAll();
}

// What one reading gave: the rows in the order they were delivered, and the end state that tells a
// complete reading from a stopped or failed one. Rows delivered before a failure stay here beside
// it.
struct Read
{
    QList<SheetRow> rows;
    SheetReadEnd end;
};

// Collects the rows through the reader's callback, whose return value says whether to go on. A
// negative stopAfter reads to the end. The row is appended before the count is compared, so 2
// gives exactly two rows, and 0 would still give one.
Read readSheet(SheetSource &source, int sheet = 0, int stopAfter = -1)
{
    Read r;
    // The end state is assigned only when readRows returns. If it throws, the caller's Read keeps
    // its old value, so a test that goes on must have checked for the exception first.
    r.end = source.readRows(sheet, [&](const SheetRow &row) {
        r.rows.append(row);
        return stopAfter < 0 || r.rows.size() < stopAfter;
    });
    return r;
}

// A row as its number, then each column's text up to the last that holds
// something; a cell shown as a date or time gets "@" after its text.
QStringList shown(const SheetRow &row)
{
    QStringList out{ QString::number(row.number) };
    for (int c = 0; c < row.columnCount(); ++c) {
        // A column without a cell gives a null pointer and is listed as an empty string, just like
        // a cell with empty text. Tests that need to tell the two apart look at the notes or at
        // the cells themselves.
        const SheetCell *cell = row.cell(c);
        out << (cell ? cell->text + (cell->shownAsDateTime ? QStringLiteral("@") : QString()) : QString());
    }
    return out;
}

// Rows that the reader did not deliver leave no entry. Gaps in a sheet are therefore checked
// through the row number at the head of each list, not through its position.
QList<QStringList> shown(const QList<SheetRow> &rows)
{
    QList<QStringList> out;
    for (const SheetRow &r : rows)
        out << shown(r);
    return out;
}

// Lists the notes as cell reference and text, row by row and in the order of the cells within a
// row, for instance "E7 " and then the note. The note is put in last, so a percent sign with a
// digit inside it is not taken for a place marker.
QStringList notesOf(const QList<SheetRow> &rows)
{
    QStringList out;
    for (const SheetRow &r : rows)
        for (const SheetCell &c : r.cells)
            if (!c.note.isEmpty())
                out << QStringLiteral("%1%2 %3").arg(columnLetters(c.column)).arg(r.number).arg(c.note);
    return out;
}

// The first sheet of the Calc workbook as every workbook format gives it.
QList<QStringList> calcWorkbookRows()
{
    // Rows 2, 6 and 7 are empty and so not delivered, while the others keep their sheet numbers.
    // Line breaks within a cell are expected as CR LF, and blanks around a text are kept. The
    // empty string in row 10 holds the place of column D, so that the options after it stay in E
    // and F.
    return {
        { "1", "高一数学 期末复习" },
        { "3", "编号", "题干", "选项A", "选项 B", "选项Ｃ", "Option D", "正确答案" },
        { "4", "1", "集合$M\\cap N$表示什么?", "交集", "并集", "补集", "差集", "A" },
        { "5", "2", "竖线|逗号,和\"引号\"", "a|b", "c,d", "\"e\"", "'f'", "B" },
        { "8", "3", "第一行\r\n第二行", "00001100", "01/05/27@", "02:03:00 AM@", "  前后空格  ", "C" },
        { "9", "4", "公式与数", "2", "甲乙", "0.1", "12.5%", "D" },
        // The cell under the merge holds "被遮住" in both files; it is not shown.
        { "10", "5", "合并的选项", "跨两列", "", "丙", "丁", "AC" },
    };
}

// The Excel-like workbook of the tests below: shared strings with rich text
// runs, a phonetic guide, escapes and kept blanks; styles with Chinese
// built-in date formats and a custom one; a header in row 3; sparse rows
// and cells; inline strings, formulas, booleans, errors, a merge.
QByteArray excelStyleWorkbook(const QByteArray &workbookPr = QByteArray())
{
    // Cells refer to these entries by position, counted from 0 as noted at the right, so a new
    // entry belongs at the end. Entry 5 must give its two runs joined, without the phonetic text.
    // In entry 6 both the escaped CR with its LF and the lone LF become CR LF. In entry 7 the
    // escaped underscore keeps "_x0041_" literal, while the second one becomes "A".
    const QByteArray shared =
            "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"9\" uniqueCount=\"9\">"
            "<si><t>题库（第三行是表头）</t></si>"                                  // 0
            "<si><t>题号</t></si>"                                                  // 1
            "<si><t>题目</t></si>"                                                  // 2
            "<si><r><t>选项</t></r><r><rPr><b/></rPr><t>A</t></r></si>"              // 3
            "<si><t>答案</t></si>"                                                  // 4
            "<si><r><t xml:space=\"preserve\">  北京 </t></r><r><rPr><i/></rPr><t>是首都</t></r>"
            "<rPh sb=\"0\" eb=\"2\"><t>ベイジン</t></rPh><phoneticPr fontId=\"1\"/></si>" // 5
            "<si><t>一行_x000D_\n两行\n三行</t></si>"                              // 6
            "<si><t>字面 _x005F_x0041_ 与 _x0041_</t></si>"                        // 7
            "<si><t>B</t></si>"                                                    // 8
            "</sst>";
    // The s attribute of a cell is a position in cellXfs, counted from 0. The first entry points
    // through xfId at a cell style with date format 14 but has numFmtId 0 itself, so a reader that
    // followed the cell style would show plain numbers as dates. Format 176 is found through
    // numFmts, while 14, 22, 58, 10 and 49 have no entry there and must be known to the reader.
    const QByteArray styles =
            "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<numFmts count=\"1\"><numFmt numFmtId=\"176\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/></numFmts>"
            "<fonts count=\"1\"><font/></fonts><fills count=\"1\"><fill/></fills><borders count=\"1\"><border/></borders>"
            // Styles of cell styles, not of cells: their date format counts for nothing.
            "<cellStyleXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellStyleXfs>"
            "<cellXfs count=\"7\">"
            "<xf numFmtId=\"0\" xfId=\"1\"/>"                                // 0 General
            "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"                  // 1 yyyy/m/d
            "<xf numFmtId=\"22\" applyNumberFormat=\"1\"/>"                  // 2 yyyy/m/d h:mm
            "<xf numFmtId=\"176\" applyNumberFormat=\"1\"><alignment wrapText=\"1\"/></xf>" // 3
            "<xf numFmtId=\"58\" applyNumberFormat=\"1\"/>"                  // 4 m月d日
            "<xf numFmtId=\"10\" applyNumberFormat=\"1\"/>"                  // 5 0.00%
            "<xf numFmtId=\"49\" applyNumberFormat=\"1\"/>"                  // 6 text
            "</cellXfs></styleSheet>";
    WorkbookSheet intro{ QStringLiteral("说明"),
                         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>见下一页</t></is></c></row></sheetData>",
                         {}, {}, "A1" };
    // Row 4 has no cell references, so its eight cells fall to A to H, and the empty styled cell
    // still takes up G. Serial 46392 is 5 January 2027, and the fraction 0.0854166667 of a day is
    // 123 minutes, so 2:03. In row 8 the merge C8:D8 hides the text of D8, E8 asks for shared
    // string 99 where the last is 8, and F8 is absent.
    WorkbookSheet questions{
        QStringLiteral("题目"),
        "<sheetData>"
        "<row r=\"1\" spans=\"1:6\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\" t=\"s\"><v>2</v></c>"
        "<c r=\"C3\" t=\"s\"><v>3</v></c><c r=\"D3\" t=\"inlineStr\"><is><t>B</t></is></c>"
        "<c r=\"E3\" t=\"inlineStr\"><is><t>C</t></is></c><c r=\"F3\" t=\"inlineStr\"><is><t>D</t></is></c>"
        "<c r=\"G3\" t=\"s\"><v>4</v></c></row>"
        // Cells without references follow each other; an empty styled cell holds nothing.
        "<row r=\"4\"><c><v>1</v></c><c t=\"s\"><v>5</v></c><c s=\"1\"><v>46392</v></c>"
        "<c s=\"2\"><v>46392.0854166667</v></c><c s=\"3\"><v>46392</v></c><c s=\"4\"><v>46392</v></c>"
        "<c s=\"6\"/><c t=\"s\"><v>8</v></c></row>"
        "<row r=\"7\"><c r=\"A7\"><v>2</v></c><c r=\"B7\" t=\"s\"><v>6</v></c>"
        "<c r=\"C7\" t=\"str\"><f>A7&amp;\"x\"</f><v>2x</v></c><c r=\"D7\" t=\"b\"><v>1</v></c>"
        "<c r=\"E7\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"F7\" s=\"5\"><v>0.125</v></c>"
        "<c r=\"G7\" t=\"inlineStr\"><is><r><t>A</t></r><r><t>C</t></r></is></c></row>"
        "<row r=\"8\"><c r=\"A8\"><v>1.1000000000000001</v></c><c r=\"B8\" t=\"s\"><v>7</v></c>"
        "<c r=\"C8\" t=\"inlineStr\"><is><t>合并</t></is></c><c r=\"D8\" t=\"inlineStr\"><is><t>藏在合并下</t></is></c>"
        "<c r=\"E8\" s=\"6\" t=\"s\"><v>99</v></c><c r=\"G8\" t=\"d\" s=\"1\"><v>2027-01-05T00:00:00</v></c></row>"
        "</sheetData>",
        "<mergeCells count=\"1\"><mergeCell ref=\"C8:D8\"/></mergeCells>", {}, "A1:G8"
    };
    // A sheet with no rows and the state "hidden". It must still be listed, with its flag set, and
    // reading it must end normally with nothing.
    WorkbookSheet hidden{ QStringLiteral("隐藏"), "<sheetData/>", {}, QStringLiteral("hidden"), {} };
    // The order of the list is the sheet index used by the tests: 0 is the introduction, 1 the
    // questions, 2 the hidden sheet. The workbookPr argument lets excelStyle1904 switch the date
    // system without a second copy of the data.
    return tktest::workbook({ intro, questions, hidden }, shared, styles, workbookPr);
}

// Converts nothing: the caller passes bytes that are already encoded, and the name only marks them
// as such where they are used. The length is found by the terminating NUL, so the bytes must not
// contain one.
QByteArray gb18030(const char *bytes)
{
    return QByteArray(bytes);
}

// Encodes by hand, always with a byte order mark in front, so the byte order of the result does
// not depend on the machine running the tests.
QByteArray utf16(const QString &text, bool bigEndian)
{
    QByteArray out(bigEndian ? "\xFE\xFF" : "\xFF\xFE");
    // The loop goes over UTF-16 code units, so a character outside the basic plane would be
    // written as its two surrogates, which is what UTF-16 wants. For U+7B54 the high byte is 7B
    // and the low byte 54, giving 54 7B in little endian and 7B 54 in big endian.
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        out += bigEndian ? hi : lo;
        out += bigEndian ? lo : hi;
    }
    return out;
}

// A zip whose only part expands far: bytes of blanks inside a sheet.
QByteArray bombPart(qint64 blanks)
{
    // The blanks stand before the only row and are legal XML there. A reader that stops at its
    // unpacking limit therefore has not reached a row yet, and the test can expect exactly none.
    QByteArray xml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
    xml += QByteArray(blanks, ' ');
    xml += "<row r=\"1\"><c t=\"inlineStr\"><is><t>x</t></is></c></row></sheetData></worksheet>";
    return xml;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot ending in _data
// fills the table for the test of the same name. The names and types of the columns added there
// must match the QFETCH lines of the test, as a mismatch shows up only when the test runs.
class TestSheetReaders : public QObject
{
    Q_OBJECT

private slots:
    void calcWorkbooks_data();
    void calcWorkbooks();
    void calcSecondSheet_data();
    void calcSecondSheet();
    void calcTyped_data();
    void calcTyped();
    void calcCsv();
    void excelStyle();
    void excelStyle1904();
    void stopEarly_data();
    void stopEarly();

    void text_data();
    void text();
    void textEncodings_data();
    void textEncodings();
    void exchangeFiles_data();
    void exchangeFiles();

    void refused_data();
    void refused();
    void brokenOff_data();
    void brokenOff();
    void millionEmptyRows_data();
    void millionEmptyRows();
    void longCells_data();
    void longCells();
    void beyondLimits();
};

// ------------------------------------------------------ LibreOffice's files

void TestSheetReaders::calcWorkbooks_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "calc-workbook.xlsx";
    QTest::newRow("ods") << "calc-workbook.ods";
}

void TestSheetReaders::calcWorkbooks()
{
    QFETCH(QString, file);
    // Declared ahead of the checked statement, which only assigns to it, so that the reader is
    // still there for the checks that follow. The same pattern is used for the sheets and the
    // rows.
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetFile(fixture(file.toUtf8().constData())));
    QList<SheetInfo> sheets;
    TK_VERIFY_NO_THROW(sheets = source->sheets());
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets[0].name, QStringLiteral("题库"));
    QCOMPARE(sheets[1].name, QStringLiteral("第二页"));
    // A workbook says how far its sheet reaches; an OpenDocument file does not.
    QCOMPARE(sheets[0].rowCountHint, file.endsWith(QLatin1String(".xlsx")) ? 10 : 0);
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(*source));
    QVERIFY2(r.end.complete(), qPrintable(r.end.failure));
    // Both formats are held against one table, so a difference between the two readers in
    // numbering, date text or merged cells fails for the format that departs from it.
    QCOMPARE(shown(r.rows), calcWorkbookRows());
    QVERIFY(r.end.notes.isEmpty());
    // The comment on B9 is left out, the text beside it kept.
    QVERIFY(notesOf(r.rows).isEmpty());
}

void TestSheetReaders::calcSecondSheet_data()
{
    // Shares the file list of calcWorkbooks, so a format added there is tested on the second sheet
    // as well.
    calcWorkbooks_data();
}

void TestSheetReaders::calcSecondSheet()
{
    QFETCH(QString, file);
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetFile(fixture(file.toUtf8().constData())));
    Read r;
    // Sheet indexes count from 0, so 1 is the second sheet. Row numbers start again from 1 there,
    // as the expected rows show.
    TK_VERIFY_NO_THROW(r = readSheet(*source, 1));
    QVERIFY(r.end.complete());
    const QList<QStringList> expected{ { "1", "标识", "题目", "标准答案", "A", "B", "C", "D" },
                                       { "2", "101", "第二页的题", "B", "甲", "乙", "丙", "丁" } };
    QCOMPARE(shown(r.rows), expected);
}

void TestSheetReaders::calcTyped_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "calc-typed.xlsx";
    QTest::newRow("ods") << "calc-typed.ods";
}

// What Calc made of a typed CSV with its detection on: 1/5 a date, 2:3 a
// time, 00001100 a number; given as Calc shows them, the first two listed.
void TestSheetReaders::calcTyped()
{
    QFETCH(QString, file);
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetFile(fixture(file.toUtf8().constData())));
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(*source));
    QVERIFY(r.end.complete());
    // In these files 00001100 was stored as a number, so the leading zeros are gone and 1100 is
    // right. In the other workbook the same digits are text and keep their zeros.
    const QList<QStringList> expected{ { "1", "题目", "A", "B", "C", "D", "答案" },
                                       { "2", "分数是几?", "01/05/27@", "02:03:00 AM@", "1100", "含,逗号", "A" },
                                       { "3", "多行\r\n文本", "甲", "乙", "丙", "丁", "B" } };
    QCOMPARE(shown(r.rows), expected);
}

void TestSheetReaders::calcCsv()
{
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetFile(fixture("calc-workbook.csv")));
    // The separator and the encoding are asked of TextSheet, hence the cast. It also checks that a
    // .csv name leads to the text reader. The pointer is only borrowed, as source still owns the
    // object.
    auto *text = dynamic_cast<TextSheet *>(source.get());
    // Ends the test on a null pointer, before the lines below use it.
    QVERIFY(text);
    QCOMPARE(text->separator(), QChar(u','));
    QCOMPARE(text->encoding(), TextEncoding::Utf8);
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(*source));
    QVERIFY(r.end.complete());
    // Text holds what Calc showed: no date flags, the hidden cell's text, the
    // record with a line break two lines long.
    const QList<QStringList> expected{
        { "1", "高一数学 期末复习" },
        { "3", "编号", "题干", "选项A", "选项 B", "选项Ｃ", "Option D", "正确答案" },
        { "4", "1", "集合$M\\cap N$表示什么?", "交集", "并集", "补集", "差集", "A" },
        { "5", "2", "竖线|逗号,和\"引号\"", "a|b", "c,d", "\"e\"", "'f'", "B" },
        { "8", "3", "第一行\r\n第二行", "00001100", "01/05/27", "02:03:00 AM", "  前后空格  ", "C" },
        { "10", "4", "公式与数", "2", "甲乙", "0.1", "12.5%", "D" },
        { "11", "5", "合并的选项", "跨两列", "被遮住", "丙", "丁", "AC" },
    };
    QCOMPARE(shown(r.rows), expected);
}

// ---------------------------------------------- as Excel and WPS write them

void TestSheetReaders::excelStyle()
{
    // Builds the reader directly from bytes in memory, without the choice of format that
    // openSheetFile makes.
    XlsxReader reader(excelStyleWorkbook(), QStringLiteral("excel.xlsx"));
    QList<SheetInfo> sheets;
    TK_VERIFY_NO_THROW(sheets = reader.sheets());
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets[0].name, QStringLiteral("说明"));
    QCOMPARE(sheets[1].name, QStringLiteral("题目"));
    // The sheet was given the range A1:G8, whose last row is 8. Only five of those rows hold
    // anything, so the hint is a bound on the row numbers, not a count of the rows delivered.
    QCOMPARE(sheets[1].rowCountHint, 8);
    QCOMPARE(sheets[2].name, QStringLiteral("隐藏"));
    QVERIFY(!sheets[1].hidden);
    QVERIFY(sheets[2].hidden);

    Read intro;
    TK_VERIFY_NO_THROW(intro = readSheet(reader, 0));
    QCOMPARE(shown(intro.rows), (QList<QStringList>{ { "1", "见下一页" } }));

    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(reader, 1));
    QVERIFY2(r.end.complete(), qPrintable(r.end.failure));
    // The styled cell F7 uses the built-in format 0.00% but is expected as "12.5%", without
    // filling up the decimals. A true value comes as TRUE and a formula as its stored result. The
    // last digit of 1.1000000000000001 is noise of the binary number and must not show.
    const QList<QStringList> expected{
        { "1", "题库（第三行是表头）" },
        { "3", "题号", "题目", "选项A", "B", "C", "D", "答案" },
        { "4", "1", "  北京 是首都", "2027/1/5@", "2027/1/5 2:03@", "2027年1月5日@", "1月5日@", "", "B" },
        { "7", "2", "一行\r\n两行\r\n三行", "2x", "TRUE", "#DIV/0!", "12.5%", "AC" },
        { "8", "1.1", "字面 _x0041_ 与 A", "合并", "", "", "", "2027/1/5@" },
    };
    QCOMPARE(shown(r.rows), expected);
    // A faulty cell does not end the reading. E7 keeps its error text beside the note, while E8
    // has empty text and would look like a gap in the rows above, so only its note proves that the
    // missing shared string was noticed.
    const QStringList notes{ QStringLiteral("E7 公式的错误值“#DIV/0!”"),
                             QStringLiteral("E8 引用的第 99 个共享文本不存在，按空导入") };
    QCOMPARE(notesOf(r.rows), notes);
    TK_VERIFY_NO_THROW(QVERIFY(readSheet(reader, 2).rows.isEmpty()));
}

void TestSheetReaders::excelStyle1904()
{
    XlsxReader reader(excelStyleWorkbook("<workbookPr date1904=\"1\"/>"), QStringLiteral("mac.xlsx"));
    QVERIFY(reader.date1904());
    Read r;
    // The checks below use positions among the delivered rows, not sheet rows. These are 1, 3, 4,
    // 7 and 8, so position 2 is row 4 and position 4 is row 8. Columns count from 0, which makes 2
    // column C and 6 column G. The 1904 system moves a serial by 1462 days.
    TK_VERIFY_NO_THROW(r = readSheet(reader, 1));
    // The same serial four years and a day later.
    QCOMPARE(r.rows.at(2).text(2), QStringLiteral("2031/1/6"));
    // A date written as such stays that date.
    QCOMPARE(r.rows.at(4).text(6), QStringLiteral("2027/1/5"));
}

void TestSheetReaders::stopEarly_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("xlsx") << "calc-workbook.xlsx";
    QTest::newRow("ods") << "calc-workbook.ods";
    QTest::newRow("csv") << "calc-workbook.csv";
}

// The preview's first rows: the reading stops when asked, and a second
// reading starts from the top again.
void TestSheetReaders::stopEarly()
{
    QFETCH(QString, file);
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetFile(fixture(file.toUtf8().constData())));
    Read first;
    TK_VERIFY_NO_THROW(first = readSheet(*source, 0, 2));
    // A stop asked for by the callback has a flag of its own and is not a failure, so the failure
    // text must stay empty.
    QVERIFY(first.end.stopped);
    QVERIFY(first.end.failure.isEmpty());
    QCOMPARE(first.rows.size(), 2);
    // The second row delivered is number 3 because row 2 is empty. Empty rows do not count towards
    // the two rows asked for.
    QCOMPARE(first.rows.at(1).number, 3);
    Read again;
    // Reads from the same object on purpose: a position left over from the stopped reading would
    // give fewer than seven rows here.
    TK_VERIFY_NO_THROW(again = readSheet(*source, 0));
    QVERIFY(again.end.complete());
    QCOMPARE(again.rows.size(), 7);
}

// ----------------------------------------------------------- delimited text

void TestSheetReaders::text_data()
{
    // Each row gives the raw bytes, the separator to set, the one the sheet must report, the rows
    // as shown() lists them and the notes of the whole reading. Trailing empty fields do not
    // appear, since shown() ends at the last column that holds something.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator"); // empty: detected
    QTest::addColumn<QString>("detected");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QStringList>("notes");

    // A doubled quote inside a quoted field is one quote. The comma, the bar and the line break in
    // quoted fields belong to the text, and the lone LF comes out as CR LF.
    QTest::newRow("comma, RFC 4180 quoting")
            << QByteArray("题目,A,B\r\n\"他说：\"\"你好\"\"\",\"a,b\",\"两\nc|d\"\r\n")
            << "" << ","
            << QList<QStringList>{ { "1", "题目", "A", "B" }, { "2", "他说：\"你好\"", "a,b", "两\r\nc|d" } }
            << QStringList();
    // Each line has two semicolons, while the commas number 0, 2 and 0.
    QTest::newRow("semicolon, commas in fields")
            << QByteArray("q;a;b\nx,y;1,5;2\nz;3;4\n") << "" << ";"
            << QList<QStringList>{ { "1", "q", "a", "b" }, { "2", "x,y", "1,5", "2" }, { "3", "z", "3", "4" } }
            << QStringList();
    // The last field is a pair of quotes with nothing between them. It counts as empty, so the row
    // ends at the semicolon in its second column.
    QTest::newRow("tab, commas and bars in fields")
            << QByteArray("q\ta\tb\n1,2|3\t;\t\"\"\n") << "" << "\t"
            << QList<QStringList>{ { "1", "q", "a", "b" }, { "2", "1,2|3", ";" } } << QStringList();
    // The first line has two bars and two commas and so settles nothing by count. In the second
    // there are two bars against one comma.
    QTest::newRow("bar, commas in every text")
            << QByteArray("a,1|b,2|c\nd|e,3|f\n") << "" << "|"
            << QList<QStringList>{ { "1", "a,1", "b,2", "c" }, { "2", "d", "e,3", "f" } } << QStringList();
    // Both lines hold one comma and one semicolon, so the bytes favour neither, and the given
    // separator must decide.
    QTest::newRow("given separator over the detected one")
            << QByteArray("a,b;c\nd,e;f\n") << ";" << ";"
            << QList<QStringList>{ { "1", "a,b", "c" }, { "2", "d,e", "f" } } << QStringList();
    // With no separator in the text there is nothing to detect, and the comma is reported.
    QTest::newRow("one column")
            << QByteArray("只有一列\n第二行\n") << "" << ","
            << QList<QStringList>{ { "1", "只有一列" }, { "2", "第二行" } } << QStringList();
    QTest::newRow("empty lines and fields, line numbers after a long record")
            << QByteArray("a,,c\r\n\r\n\"x\r\ny\",\r\n,,\r\nz") << "" << ","
            << QList<QStringList>{ { "1", "a", "", "c" }, { "3", "x\r\ny" }, { "6", "z" } } << QStringList();
    // A quote opens a quoted field only at the very start of the field. Further on it is an
    // ordinary character.
    QTest::newRow("blanks kept, quotes inside a plain field kept")
            << QByteArray(" a ,b\"c\"\n") << "" << ","
            << QList<QStringList>{ { "1", " a ", "b\"c\"" } } << QStringList();
    QTest::newRow("text after a closing quote kept")
            << QByteArray("\"ab\"c,d\n") << "" << ","
            << QList<QStringList>{ { "1", "abc", "d" } } << QStringList();
    QTest::newRow("a separator at the very end")
            << QByteArray("a,b\nc,") << "" << ","
            << QList<QStringList>{ { "1", "a", "b" }, { "2", "c" } } << QStringList();
    QTest::newRow("an unclosed quote runs to the end")
            << QByteArray("a,b\n\"c,d\ne,f\n") << "" << ","
            << QList<QStringList>{ { "1", "a", "b" }, { "2", "c,d\r\ne,f\r\n" } }
            << QStringList{ QStringLiteral("第 2 行的引号没有结束，其后到文件末尾都读作一个字段") };
    // The length of 12 is given because QByteArray would otherwise stop at the NUL itself, and the
    // reader would never see it. The field before the NUL is still delivered.
    QTest::newRow("a NUL ends the text")
            << QByteArray("a,b\nc,d\0e,f\n", 12) << "" << ","
            << QList<QStringList>{ { "1", "a", "b" }, { "2", "c", "d" } }
            << QStringList{ QStringLiteral("文件在第 2 行有空字符（NUL），其后的内容没有读取") };
}

void TestSheetReaders::text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QString, detected);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QStringList, notes);
    TextOptions options;
    // An option that is not set asks for detection, so an empty column must leave it alone rather
    // than set an empty character.
    if (!separator.isEmpty())
        options.separator = separator.at(0);
    TextSheet sheet(bytes, options);
    QCOMPARE(QString(sheet.separator()), detected);
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(sheet));
    QCOMPARE(shown(r.rows), rows);
    QCOMPARE(r.end.notes, notes);
}

void TestSheetReaders::textEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("given"); // -1: detected
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QStringList>("firstRow");

    const QString text = QStringLiteral("题目,答案\r\n你好,甲\r\n");
    const QStringList first{ "1", "题目", "答案" };
    // The encodings travel through the test table as plain integers, which leaves -1 free to mean
    // that none was chosen.
    const int utf8 = int(TextEncoding::Utf8), le = int(TextEncoding::Utf16LE),
              be = int(TextEncoding::Utf16BE), legacy = int(TextEncoding::Legacy);
    const QByteArray gb = gb18030("\xCC\xE2\xC4\xBF\x2C\xB4\xF0\xB0\xB8\x0D\x0A\xC4\xE3\xBA\xC3\x2C\xBC\xD7\x0D\x0A");
    QTest::newRow("UTF-8") << text.toUtf8() << -1 << utf8 << first;
    // The mark is not part of the text. If it were kept, the first cell would begin with U+FEFF
    // and differ from the expected name.
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << -1 << utf8 << first;
    QTest::newRow("UTF-16 LE with a mark") << utf16(text, false) << -1 << le << first;
    QTest::newRow("UTF-16 BE with a mark") << utf16(text, true) << -1 << be << first;
    QTest::newRow("GB18030") << gb << -1 << legacy << first;
    QTest::newRow("GB18030 chosen") << gb << legacy << legacy << first;
    // Choosing the encoding by hand must not turn the mark into text either.
    QTest::newRow("UTF-8 with a mark, chosen") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << utf8 << utf8
                                               << first;
    // Not valid UTF-8: read as the legacy encoding, whatever it makes of it.
    QTest::newRow("invalid UTF-8") << QByteArray("\xE9\xA2\x98\xFF,x\n") << -1 << legacy << QStringList();
    // UTF-16 with a lone surrogate and an odd last byte: replaced, not lost.
    QTest::newRow("invalid UTF-16")
            << QByteArray("\xFF\xFE" "a\x00" "\x00\xD8" ",\x00" "b\x00" "c", 11) << -1 << le
            << QStringList{ "1", QStringLiteral("a\uFFFD"), QStringLiteral("b\uFFFD") };
    // Five bytes make two code units, 0x6261 and 0x632C, and one byte left over. The chosen
    // encoding stands even though the bytes were meant otherwise, and the empty list means that
    // the exact text is not checked.
    QTest::newRow("UTF-16 LE chosen for UTF-8 bytes") << QByteArray("ab,cd") << le << le << QStringList();
}

void TestSheetReaders::textEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, given);
    QFETCH(int, encoding);
    QFETCH(QStringList, firstRow);
    TextOptions options;
    if (given >= 0)
        options.encoding = TextEncoding(given);
    TextSheet sheet(bytes, options);
    QCOMPARE(int(sheet.encoding()), encoding);
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(sheet));
    // Guards the calls to first() below, which must not be made on an empty list.
    QVERIFY(!r.rows.isEmpty());
    if (firstRow.isEmpty()) {
        // Bytes not of the encoding: garbled, as the teacher sees in the
        // preview, but read; the comma still separates.
        QVERIFY(r.rows.first().columnCount() >= 1);
        return;
    }
    QCOMPARE(shown(r.rows.first()), firstRow);
}

void TestSheetReaders::exchangeFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exchange");
    // Seven names separated by bars, then one record. The rows below change one thing at a time:
    // the encoding, quotes, blanks, the names, their order, the separator or the line they stand
    // on.
    const QByteArray header = "标识|题目|标准答案|A|B|C|D\r\n1|题|A|a|b|c|d\r\n";
    QTest::newRow("as the export writes it, GB18030")
            << gb18030("\xB1\xEA\xCA\xB6\x7C\xCC\xE2\xC4\xBF\x7C\xB1\xEA\xD7\xBC\xB4\xF0\xB0\xB8\x7C\x41\x7C\x42"
                       "\x7C\x43\x7C\x44\x0D\x0A\x31\x7C\xCC\xE2\x7C\x41\x7C\x61\x7C\x62\x7C\x63\x7C\x64\x0D\x0A")
            << true;
    QTest::newRow("UTF-8") << header << true;
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF") + header << true;
    QTest::newRow("UTF-16 with a mark") << utf16(QString::fromUtf8(header), false) << true;
    QTest::newRow("names quoted by a spreadsheet")
            << QByteArray("\"标识\"|\"题目\"|\"标准答案\"|\"A\"|\"B\"|\"C\"|\"D\"\n") << true;
    QTest::newRow("blanks around names") << QByteArray(" 标识 | 题目|标准答案|A|B|C|D \n") << true;
    // A further column after D is allowed as long as it is not another option. The next row has E
    // in the same place and is turned down.
    QTest::newRow("names after D") << QByteArray("标识|题目|标准答案|A|B|C|D|备注\n") << true;
    QTest::newRow("a fifth option after D: a sheet for the preview")
            << QByteArray("标识|题目|标准答案|A|B|C|D|E\n") << false;
    QTest::newRow("A to D named otherwise") << QByteArray("标识|题目|标准答案|选项A|B|C|D\n") << false;
    QTest::newRow("header alone, no line break") << QByteArray("标识|题目|标准答案|A|B|C|D") << true;
    QTest::newRow("comma separated") << QByteArray("标识,题目,标准答案,A,B,C,D\n1,题,A,a,b,c,d\n") << false;
    QTest::newRow("tab separated") << QByteArray("标识\t题目\t标准答案\tA\tB\tC\tD\n") << false;
    QTest::newRow("D missing") << QByteArray("标识|题目|标准答案|A|B|C\n") << false;
    QTest::newRow("another order") << QByteArray("题目|标识|标准答案|A|B|C|D\n") << false;
    QTest::newRow("other names") << QByteArray("编号|题干|答案|A|B|C|D\n") << false;
    QTest::newRow("header on line 2") << QByteArray("\n标识|题目|标准答案|A|B|C|D\n") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestSheetReaders::exchangeFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exchange);
    // The answer comes from the bytes alone, without a file name or a chosen encoding, so every
    // encoding above must be detected on the way.
    QCOMPARE(isExchangeFile(bytes), exchange);
}

// -------------------------------------------------- damaged and hostile files

void TestSheetReaders::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    // A part of the message that must occur in it, not the whole text, so the wording around it
    // may change.
    QTest::addColumn<QString>("message");
    const int xlsx = int(SheetFormat::Xlsx), ods = int(SheetFormat::Ods);

    QTest::newRow("text named .xlsx") << QByteArray("标识|题目\n") << xlsx << "不是 .xlsx 或 .ods 文件";
    // libzip takes empty bytes for an empty zip.
    QTest::newRow("an empty .ods") << QByteArray() << ods << "不是可以导入的表格文件";
    QTest::newRow("an empty .xlsx") << QByteArray() << xlsx << "其中没有工作簿";
    // The 8 bytes of the signature and 504 zeros make 512 bytes, the size of the header in this
    // format.
    QTest::newRow("an OLE compound file (an encrypted workbook)")
            << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0') << xlsx
            << "不是 .xlsx 或 .ods 文件";
    QTest::newRow("a zip without the parts")
            << tktest::zipOf({ { QStringLiteral("a.txt"), "hello" } }) << xlsx << "其中没有工作簿";
    // The same zip as in the row before, but opened as the other format: the message follows the
    // format asked for.
    QTest::newRow("a zip without content.xml")
            << tktest::zipOf({ { QStringLiteral("a.txt"), "hello" } }) << ods << "不是可以导入的表格文件";
    QTest::newRow("a workbook that is an ods") << tktest::odsOf("") << xlsx << "其中没有工作簿";
    // A zip keeps its directory at the end, so the first 200 bytes lack it. Only the file name is
    // expected in the message, since the reason given is not pinned down here.
    QTest::newRow("a truncated zip") << tktest::workbook({ { QStringLiteral("s"), "<sheetData/>" } }).left(200)
                                     << xlsx << "“t.xlsx”";
    // One part more than the limit of 10000. The parts are empty, so their number alone has to
    // cause the refusal and not their size.
    QList<QPair<QString, QByteArray>> many;
    for (int i = 0; i < 10001; ++i)
        many.append({ QStringLiteral("p%1").arg(i), QByteArray() });
    QTest::newRow("more parts than allowed") << tktest::zipOf(many) << xlsx << "含有 10001 个部件，超过上限 10000";

    // Entities: declared in a document type declaration, refused before
    // anything is expanded or fetched.
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    // Each entity holds ten of the one before: lol1 is ten times "lol", and lol9 would be 10 to
    // the power of 9 copies, about 3 GB of text. For i = 1 the number is left out, so that the
    // chain starts at the plain entity.
    for (int i = 1; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY lol%1 \"%2\">")
                          .arg(i)
                          .arg(QStringLiteral("&lol%1;").arg(i == 1 ? QString() : QString::number(i - 1)).repeated(10))
                          .toUtf8();
    laughs += "]><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
              "<sheet name=\"&lol9;\" sheetId=\"1\"/></sheets></workbook>";
    QList<QPair<QString, QByteArray>> parts = tktest::workbookParts({ { QStringLiteral("s"), "<sheetData/>" } }, {}, {});
    // The index relies on the order in which workbookParts lists the parts. If that order changes,
    // the text would replace another part and the rows below would test something else.
    parts[2].second = laughs; // xl/workbook.xml
    // The zip is built at once from the present parts, so changing the list afterwards for the
    // next rows does not affect this one.
    QTest::newRow("billion laughs") << tktest::zipOf(parts) << xlsx << "含有文档类型声明（DTD）";
    parts[2].second = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
                      "<sheet name=\"&e;\" sheetId=\"1\"/></sheets></workbook>";
    QTest::newRow("external entity") << tktest::zipOf(parts) << xlsx << "含有文档类型声明（DTD）";
    parts[2].second = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets>"
                      "<sheet name=\"&e;\" sheetId=\"1\"/></sheets></workbook>";
    QTest::newRow("undeclared entity") << tktest::zipOf(parts) << xlsx << "第 1 行有错误";
}

void TestSheetReaders::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(QString, message);
    const QString name = format == int(SheetFormat::Xlsx) ? QStringLiteral("t.xlsx") : QStringLiteral("t.ods");
    // Here the exception is the expected result. Both opening and listing the sheets stand inside
    // the block, so it does not matter which of the two refuses the file.
    try {
        const auto source = openSheetBytes(bytes, SheetFormat(format), name);
        source->sheets();
        QFAIL("the file was opened");
    } catch (const tk::Error &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY2(e.message().contains(name), qPrintable(e.message()));
    }
}

void TestSheetReaders::brokenOff_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rows"); // rows read before the break
    QTest::addColumn<QString>("message");
    const int xlsx = int(SheetFormat::Xlsx), ods = int(SheetFormat::Ods);

    const QByteArray row1 = "<row r=\"1\"><c t=\"inlineStr\"><is><t>一</t></is></c></row>";
    // 20 MB of blanks, packed into a few kilobytes, against a limit of 1 MB.
    QTest::newRow("a sheet beyond the unpacking limit")
            << tktest::zipOf([&] {
                   // The last part is the sheet. Replacing it after workbookParts has run leaves
                   // the rest of the workbook valid, so that only this sheet goes over the limit.
                   auto p = tktest::workbookParts({ { QStringLiteral("s"), "<sheetData/>" } }, {}, {});
                   p.last().second = bombPart(20 * 1024 * 1024);
                   return p;
               }())
            << xlsx << 0 << "解压后超过 1 MB 的上限";
    // The sheet is tiny and its cell does not even use the shared strings, yet no row is expected:
    // the failure over them ends the reading before the first row.
    QTest::newRow("shared strings beyond the limit")
            << tktest::workbook({ { QStringLiteral("s"), "<sheetData>" + row1 + "</sheetData>" } },
                                "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>"
                                        + QByteArray(2 * 1024 * 1024, 'x') + "</t></si></sst>")
            << xlsx << 0 << "解压后超过 1 MB 的上限";
    // The row stands before the blanks here, unlike in bombPart, so it is delivered before the
    // limit is reached and must be kept.
    QTest::newRow("an ods beyond the limit")
            << tktest::odsOf("<table:table table:name=\"s\"><table:table-row><table:table-cell><text:p>一</text:p>"
                             "</table:table-cell></table:table-row>"
                             + QByteArray(20 * 1024 * 1024, ' ') + "</table:table>")
            << ods << 1 << "解压后超过 1 MB 的上限";
    // Minus one row marks a case whose file the test builds itself, which is why the bytes are
    // empty.
    QTest::newRow("a document type in a sheet") << QByteArray() << xlsx << -1 << "";
    // The second row never ends, so it must not be delivered with the text read so far. Only the
    // finished first row counts.
    QTest::newRow("a sheet cut short")
            << tktest::workbook({ { QStringLiteral("s"), "<sheetData>" + row1 + "<row r=\"2\"><c t=\"inlineStr\"><is><t>二" } })
            << xlsx << 1 << "有错误";
    // The bytes FF and FE cannot occur in UTF-8. The row that holds them is dropped and the one
    // before it stays.
    QTest::newRow("invalid UTF-8 in a sheet")
            << tktest::workbook({ { QStringLiteral("s"),
                                    "<sheetData>" + row1 + "<row r=\"2\"><c t=\"inlineStr\"><is><t>\xFF\xFE</t></is></c></row></sheetData>" } })
            << xlsx << 1 << "有错误";
    QTest::newRow("an ods table cut short")
            << tktest::odsOf("<table:table table:name=\"s\"><table:table-row><table:table-cell><text:p>一</text:p>"
                             "</table:table-cell></table:table-row><table:table-row><table:table-cell><text:p>二")
            << ods << 1 << "有错误";
}

void TestSheetReaders::brokenOff()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QFETCH(int, rows);
    QFETCH(QString, message);
    if (rows < 0) {
        // A document type declaration in a sheet, with entities that expand.
        auto parts = tktest::workbookParts({ { QStringLiteral("s"), "<sheetData/>" } }, {}, {});
        // Expanded, the entity b would be only 60 characters, far below any size limit, so the
        // refusal has to come from the declaration itself.
        parts.last().second = "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                              "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                              "<row r=\"1\"><c t=\"inlineStr\"><is><t>&b;</t></is></c></row></sheetData></worksheet>";
        XlsxReader reader(tktest::zipOf(parts), QStringLiteral("t.xlsx"));
        Read r;
        // A declaration in the workbook part is thrown as an error, as refused() checks. In a
        // sheet it surfaces while rows are read, so it has to arrive as the failure text of the
        // end state.
        TK_VERIFY_NO_THROW(r = readSheet(reader));
        QVERIFY(r.rows.isEmpty());
        QVERIFY2(r.end.failure.contains(QStringLiteral("含有文档类型声明（DTD）")), qPrintable(r.end.failure));
        return;
    }
    ZipLimits limits;
    // Exactly 1024 * 1024 bytes, which the messages give as "1 MB". Another value here needs other
    // expected texts.
    limits.unpackedBytes = 1024 * 1024;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<SheetSource> source;
    // The name is t.xlsx for the .ods cases too, which works because the format argument decides
    // on the reader. A broken sheet must still open: the fault belongs to the reading.
    TK_VERIFY_NO_THROW(source = openSheetBytes(bytes, SheetFormat(format), QStringLiteral("t.xlsx"), {}, limits));
    Read r;
    try {
        r = readSheet(*source);
    } catch (const tk::Error &e) {
        QFAIL(qPrintable(QStringLiteral("thrown instead of ending the reading: ") + e.message()));
    }
    QCOMPARE(r.rows.size(), rows);
    QVERIFY(!r.end.complete());
    QVERIFY2(r.end.failure.contains(message), qPrintable(r.end.failure));
    // The clock has been running since before the file was opened, so both steps count. The bound
    // is generous, to hold on slow machines as well.
    QVERIFY2(clock.elapsed() < 20000, "the limit stops the reading early");
}

void TestSheetReaders::millionEmptyRows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    // Excel writes an empty row it has formatted as <row r="N"/>; a million of them.
    QByteArray rows = "<sheetData>";
    // The longest of these elements, with seven digits, has 18 bytes, so 20 bytes for each of the
    // million rows is enough to avoid growing the array again and again.
    rows.reserve(20 * 1000000);
    for (int r = 1; r <= 1000000; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"/>";
    rows += "<row r=\"1000001\"><c t=\"inlineStr\"><is><t>最后</t></is></c></row></sheetData>";
    QTest::newRow("xlsx") << tktest::workbook({ { QStringLiteral("s"), rows } }) << int(SheetFormat::Xlsx);
    // Calc repeats an empty row, and an empty cell along a row.
    QTest::newRow("ods")
            << tktest::odsOf("<table:table table:name=\"s\"><table:table-row table:number-rows-repeated=\"1000000\">"
                             "<table:table-cell table:number-columns-repeated=\"16384\"/></table:table-row>"
                             "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>最后</text:p>"
                             "</table:table-cell></table:table-row>"
                             "<table:table-row table:number-rows-repeated=\"48575\"><table:table-cell/></table:table-row>"
                             "</table:table>")
            << int(SheetFormat::Ods);
}

void TestSheetReaders::millionEmptyRows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetBytes(bytes, SheetFormat(format), QStringLiteral("big")));
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(*source));
    QVERIFY2(r.end.complete(), qPrintable(r.end.failure));
    // The million rows before it are skipped but still counted, both when written out one by one
    // and when given as a single repeated row.
    QCOMPARE(shown(r.rows), (QList<QStringList>{ { "1000001", "最后" } }));
    // The .ods rows add up to 1000000 + 1 + 48575 = 1048576 and the repeated cell to 16384
    // columns, which are just the limits. Nothing lies beyond them, so no note is due.
    QVERIFY(r.end.notes.isEmpty());
}

void TestSheetReaders::longCells_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    // Each character takes three bytes in UTF-8, so the cell is 300000 bytes long. The text must
    // come through whole on each of the four ways a cell can be stored here.
    const QByteArray text = QString(100000, QChar(u'题')).toUtf8();
    QTest::newRow("xlsx, shared")
            << tktest::workbook({ { QStringLiteral("s"), "<sheetData><row r=\"1\"><c t=\"s\"><v>0</v></c></row></sheetData>" } },
                                "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" + text
                                        + "</t></si></sst>")
            << int(SheetFormat::Xlsx);
    QTest::newRow("xlsx, inline")
            << tktest::workbook({ { QStringLiteral("s"), "<sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>" + text
                                                                  + "</t></is></c></row></sheetData>" } })
            << int(SheetFormat::Xlsx);
    QTest::newRow("ods")
            << tktest::odsOf("<table:table table:name=\"s\"><table:table-row><table:table-cell><text:p>" + text
                             + "</text:p></table:table-cell></table:table-row></table:table>")
            << int(SheetFormat::Ods);
    QTest::newRow("csv") << "\"" + text + "\"\n" << int(SheetFormat::Text);
}

void TestSheetReaders::longCells()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    std::unique_ptr<SheetSource> source;
    TK_VERIFY_NO_THROW(source = openSheetBytes(bytes, SheetFormat(format), QStringLiteral("long")));
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(*source));
    QVERIFY(r.end.complete());
    QCOMPARE(r.rows.size(), 1);
    // Compares the full text and not just its length, so a piece that was lost, doubled or damaged
    // on the way is noticed.
    QCOMPARE(r.rows.first().text(0), QString(100000, QChar(u'题')));
}

// Cells past Excel's last column or row are left with a note; an ODS cell
// repeated a billion times fills the columns there are, once.
void TestSheetReaders::beyondLimits()
{
    // XFE is 24 * 676 + 6 * 26 + 5 = 16385, one past the last column, and 1048577 is one past the
    // last row. The number 99999999999 does not fit into 32 bits and must not wrap round to a
    // valid row.
    XlsxReader wide(tktest::workbook({ { QStringLiteral("s"),
                                         "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c>"
                                         "<c r=\"XFE1\" t=\"inlineStr\"><is><t>b</t></is></c></row>"
                                         "<row r=\"1048577\"><c r=\"A1048577\" t=\"inlineStr\"><is><t>c</t></is></c></row>"
                                         "<row r=\"99999999999\"><c t=\"inlineStr\"><is><t>d</t></is></c></row>"
                                         "</sheetData>" } }),
                    QStringLiteral("w.xlsx"));
    Read w;
    TK_VERIFY_NO_THROW(w = readSheet(wide));
    QCOMPARE(shown(w.rows), (QList<QStringList>{ { "1", "a" } }));
    // Two rows lie beyond the limit but give one note between them, so a sheet with many such rows
    // does not flood the list.
    QCOMPARE(w.end.notes, (QStringList{ QStringLiteral("第 16384 列以后的单元格没有读取"),
                                        QStringLiteral("第 1048576 行以后的行没有读取") }));

    // Taken literally, this asks for three thousand million cells. Cut at the last column it is 3
    // * 16384 = 49152, which the clock below confirms by the time taken.
    OdsReader repeated(tktest::odsOf("<table:table table:name=\"s\"><table:table-row table:number-rows-repeated=\"3\">"
                                     "<table:table-cell table:number-columns-repeated=\"1000000000\" office:value-type=\"string\">"
                                     "<text:p>x</text:p></table:table-cell></table:table-row></table:table>"),
                       QStringLiteral("r.ods"));
    QElapsedTimer clock;
    clock.start();
    Read r;
    TK_VERIFY_NO_THROW(r = readSheet(repeated));
    QCOMPARE(r.rows.size(), 3);
    QCOMPARE(r.rows.at(2).number, 3);
    QCOMPARE(r.rows.first().cells.size(), maxSheetColumns);
    // The cut happens in each of the three rows, yet the note is expected once for the whole
    // reading.
    QCOMPARE(r.end.notes, QStringList{ QStringLiteral("第 16384 列以后的单元格没有读取") });
    QVERIFY(clock.elapsed() < 20000);
}

// The readers need no window system, so the test runs on a core application only. The class with
// Q_OBJECT is defined in this source file, so the generated moc file has to be included after it.
QTEST_GUILESS_MAIN(TestSheetReaders)
#include "tst_sheetreaders.moc"
