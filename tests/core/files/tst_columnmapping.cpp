// The column mapping: header names, the header's row, a row into a question
// or a reason, and the mapping remembered as text.

#include "files/columnmapping.h"

#include <QTest>

using namespace tk::files;
using R = ColumnRole;

// Checks the way from a sheet's rows to questions: names become roles, a row is recognised as the
// header, the roles turn a later row into a question or a reason for leaving it out, and the
// mapping survives being written as text. Sheets are built by hand from row() and mapping(), so no
// workbook is read. A role's index in the list is its column's index, which is why unused columns
// before a used one must keep their place. The metatype lets QTest columns hold a ColumnRole; the
// macro has to stand outside every namespace.
Q_DECLARE_METATYPE(tk::files::ColumnRole)

namespace {

// Makes a row the way a sheet holds it: an empty text gives no cell at all. Each cell therefore
// carries its own column: {"题", "", "b"} gives two cells, for columns 0 and 2. The last two
// fields, the date flag and the note, start unset.
SheetRow row(int number, const QStringList &texts)
{
    SheetRow r;
    r.number = number;
    for (int c = 0; c < texts.size(); ++c)
        if (!texts[c].isEmpty())
            r.cells.append({ c, texts[c], false, QString() });
    return r;
}

// A header of 0 means that the sheet has no header row, so row 1 can already be a question.
ColumnMapping mapping(int header, const QList<ColumnRole> &roles)
{
    ColumnMapping m;
    m.headerRow = header;
    m.roles = roles;
    return m;
}

} // namespace

class TestColumnMapping : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void header_data();
    void header();
    void oneRowAsHeader();
    void rows_data();
    void rows();
    void cellNotes();
    void remembered_data();
    void remembered();
};

// A name is compared without regard to case, blanks, full-width forms or the marks around a
// letter, but as a whole name.
void TestColumnMapping::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ColumnRole>("role");
    QTest::newRow("标识") << "标识" << R::Identifier;
    QTest::newRow("编号") << "编号" << R::Identifier;
    QTest::newRow("题号") << "题号" << R::Identifier;
    QTest::newRow("ID, any case") << "Id" << R::Identifier;
    QTest::newRow("full-width ID") << "ＩＤ" << R::Identifier;
    QTest::newRow("题目") << "题目" << R::Text;
    QTest::newRow("题干 with blanks") << " 题 干 " << R::Text;
    QTest::newRow("问题") << "问题" << R::Text;
    QTest::newRow("Question") << "Question" << R::Text;
    QTest::newRow("A") << "A" << R::A;
    QTest::newRow("a") << "a" << R::A;
    QTest::newRow("选项A") << "选项A" << R::A;
    QTest::newRow("选项 B") << "选项 B" << R::B;
    QTest::newRow("full-width 选项Ｃ") << "选项Ｃ" << R::C;
    // Written as an escape because U+3000 looks like ordinary blanks in an editor.
    QTest::newRow("ideographic blank") << QStringLiteral("选项\u3000D") << R::D;
    QTest::newRow("Option D") << "Option D" << R::D;
    QTest::newRow("A.") << "A." << R::A;
    QTest::newRow("（B）") << "（B）" << R::B;
    QTest::newRow("C选项") << "C选项" << R::C;
    // Letters after D are still recognised as options, so that a filled fifth option can be
    // reported and not silently dropped. The row for K shows that this does not run through the
    // whole alphabet.
    QTest::newRow("E is a fifth option") << "E" << R::ExtraOption;
    QTest::newRow("选项F") << "选项F" << R::ExtraOption;
    QTest::newRow("答案") << "答案" << R::Answer;
    QTest::newRow("正确答案") << "正确答案" << R::Answer;
    QTest::newRow("标准答案") << "标准答案" << R::Answer;
    QTest::newRow("Answer") << "ANSWER" << R::Answer;
    QTest::newRow("备注") << "备注" << R::NotUsed;
    // A template's column of the kind: the values decide the kind here.
    QTest::newRow("题型") << "题型" << R::NotUsed;
    QTest::newRow("K is no option") << "K" << R::NotUsed;
    // The text shares 正确 with 正确答案. Matching a part of a name would make a question's own text
    // look like an answer column.
    QTest::newRow("a question text") << "下列说法正确的是" << R::NotUsed;
    QTest::newRow("empty") << "" << R::NotUsed;
}

void TestColumnMapping::names()
{
    QFETCH(QString, name);
    QFETCH(ColumnRole, role);
    QCOMPARE(roleOfName(name), role);
}

void TestColumnMapping::header_data()
{
    // An inner list is one row of the sheet, and an empty one stands for a row without cells.
    QTest::addColumn<QList<QStringList>>("rows"); // from row 1
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<QList<ColumnRole>>("roles");

    // This order is both what the exchange file's header gives and what is assumed when no header
    // is found; the headerRow of 1 or 0 tells the two apart.
    const QList<ColumnRole> exchange{ R::Identifier, R::Text, R::Answer, R::A, R::B, R::C, R::D };
    QTest::newRow("the exchange file's names")
            << QList<QStringList>{ { "标识", "题目", "标准答案", "A", "B", "C", "D" }, { "1", "q", "A", "a", "b", "c", "d" } }
            << 1 << exchange;
    // 备注 is the last column and has no use, so the roles end at the answer: six roles for seven
    // columns.
    QTest::newRow("another order, no identifier, a note column")
            << QList<QStringList>{ { "题干", "A", "B", "C", "D", "答案", "备注" } } << 1
            << QList<ColumnRole>{ R::Text, R::A, R::B, R::C, R::D, R::Answer };
    // The result is the sheet's row number, 3, and not the place in the list, where the header is
    // second because the empty row 2 is absent.
    QTest::newRow("a title above the header")
            << QList<QStringList>{ { "高一物理 第三章" }, {}, { "编号", "问题", "选项A", "选项B", "选项C", "选项D", "正确答案" } }
            << 3 << exchange.mid(0, 2) + QList<ColumnRole>{ R::A, R::B, R::C, R::D, R::Answer };
    // An unused column in front must stay as NotUsed; dropping it would move every later role one
    // column to the left.
    QTest::newRow("a template's kind column first")
            << QList<QStringList>{ { "题型", "题干", "选项A", "选项B", "选项C", "选项D", "答案" },
                                   { "多选", "q", "a", "b", "c", "d", "AC" } }
            << 1 << QList<ColumnRole>{ R::NotUsed, R::Text, R::A, R::B, R::C, R::D, R::Answer };
    QTest::newRow("a fifth option column")
            << QList<QStringList>{ { "题目", "A", "B", "C", "D", "E", "答案" } } << 1
            << QList<ColumnRole>{ R::Text, R::A, R::B, R::C, R::D, R::ExtraOption, R::Answer };
    // The second 题目 becomes NotUsed and keeps its place, so that the answer is still looked for in
    // the third column.
    QTest::newRow("a name twice: the first counts")
            << QList<QStringList>{ { "题目", "题目", "答案" } } << 1
            << QList<ColumnRole>{ R::Text, R::NotUsed, R::Answer };
    // Three recognised names make a header even without the question's text. With the text, two
    // are enough, as 题干 and 答案 show in oneRowAsHeader.
    QTest::newRow("three names without the text")
            << QList<QStringList>{ { "A", "B", "C" } } << 1 << QList<ColumnRole>{ R::A, R::B, R::C };
    // A question whose options are "A" and "B" is no header: two names, no text.
    QTest::newRow("no header: the exchange order")
            << QList<QStringList>{ { "1", "谁对?", "A", "A", "B", "", "" } } << 0 << exchange;
    // The names stand in row headerSearchRows + 1, one past the last row searched, so the exchange
    // order applies.
    QTest::newRow("a header beyond the rows looked at")
            << QList<QStringList>(headerSearchRows, QStringList{ "x" }) + QList<QStringList>{ { "题目", "答案" } } << 0
            << exchange;
}

void TestColumnMapping::header()
{
    QFETCH(QList<QStringList>, rows);
    QFETCH(int, headerRow);
    QFETCH(QList<ColumnRole>, roles);
    QList<SheetRow> sheet;
    // Empty rows are left out but still counted: the row number comes from i + 1 and not from the
    // length of the sheet so far.
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].isEmpty())
            sheet << row(i + 1, rows[i]);
    const ColumnMapping m = detectMapping(sheet);
    QCOMPARE(m.headerRow, headerRow);
    QCOMPARE(m.roles, roles);
}

// A row the teacher names as the header gives its uses only where it is one.
void TestColumnMapping::oneRowAsHeader()
{
    // Unlike detectMapping, headerOf has no order to fall back on: a row that is no header gives
    // an empty optional, and the caller must check it. The header's number is the row's own, 4.
    const std::optional<ColumnMapping> named = headerOf(row(4, { "备注", "题干", "答案" }));
    QVERIFY(named);
    QCOMPARE(named->headerRow, 4);
    QCOMPARE(named->roles, (QList<ColumnRole>{ R::NotUsed, R::Text, R::Answer }));
    // A question whose answer is "A" and an option "B" names no header.
    QVERIFY(!headerOf(row(5, { "1", "谁对?", "甲", "B", "A" })));
    // A row without cells has no names and must be refused, not taken as a header of unused
    // columns.
    QVERIFY(!headerOf(row(6, {})));
}

void TestColumnMapping::rows_data()
{
    // The cells stand in the column order that rows() maps. Rows shorter than the mapping leave
    // the remaining columns empty.
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("question"); // id, text, answer, A-D; empty when none
    QTest::addColumn<QString>("reason");       // why it was left out
    QTest::addColumn<QStringList>("notes");

    // Columns: text, A, B, C, D, answer, E (a fifth option), 备注 (not used), id.
    QTest::newRow("a whole question")
            << QStringList{ "题", "a", "b", "c", "d", "B", "", "备注", "7" }
            << QStringList{ "7", "题", "B", "a", "b", "c", "d" } << "" << QStringList();
    // Texts are taken over character by character: blanks, quotes, line ends and leading zeros
    // stay. The answer " b" stays as well, yet counts as B when it is judged, so no note is made.
    QTest::newRow("texts exactly, blanks and all")
            << QStringList{ " 题|,\"\r\n ", " a", "b ", "00012", "1/5", " b", "", "", "" }
            << QStringList{ "", " 题|,\"\r\n ", " b", " a", "b ", "00012", "1/5" } << "" << QStringList();
    // C is filled, so this is a question of four options, and the empty B and D are named in one
    // note.
    QTest::newRow("empty options noted")
            << QStringList{ "题", "a", "", "c", "", "A" } << QStringList{ "", "题", "A", "a", "", "c", "" } << ""
            << QStringList{ "选项为空（B、D）" };
    // The answer and the empty options read by the one rule (tk::answerKey).
    QTest::newRow("a 多选 answer, not noted")
            << QStringList{ "题", "a", "b", "c", "d", "AC" } << QStringList{ "", "题", "AC", "a", "b", "c", "d" } << ""
            << QStringList();
    // Order, case and separators are free when the answer is judged, while the question keeps what
    // was typed.
    QTest::newRow("a 多选 answer as typed, not noted")
            << QStringList{ "题", "a", "b", "c", "d", "d、a, b" } << QStringList{ "", "题", "d、a, b", "a", "b", "c", "d" }
            << "" << QStringList();
    QTest::newRow("a letter twice, noted")
            << QStringList{ "题", "a", "b", "c", "d", "AA" } << QStringList{ "", "题", "AA", "a", "b", "c", "d" } << ""
            << QStringList{ "标准答案不是 A–D：“AA”（已按原样导入）" };
    QTest::newRow("a separator at the end, noted")
            << QStringList{ "题", "a", "b", "c", "d", "A,C," } << QStringList{ "", "题", "A,C,", "a", "b", "c", "d" }
            << "" << QStringList{ "标准答案不是 A–D：“A,C,”（已按原样导入）" };
    QTest::newRow("判断: C and D are not missing")
            << QStringList{ "题", "对", "错", "", "", "B" } << QStringList{ "", "题", "B", "对", "错", "", "" } << ""
            << QStringList();
    QTest::newRow("two options: C and D are not missing")
            << QStringList{ "题", "甲", "乙", "", "", "A" } << QStringList{ "", "题", "A", "甲", "乙", "", "" } << ""
            << QStringList();
    // With C and D both empty, the answer decides whether they are missing. With A or B the
    // question simply has two options; an answer of C points at an empty one, so both are noted.
    QTest::newRow("two options but C right: C and D shown, empty")
            << QStringList{ "题", "对", "错", "", "", "C" } << QStringList{ "", "题", "C", "对", "错", "", "" } << ""
            << QStringList{ "选项为空（C、D）" };
    // An answer outside A–D never leaves the question out: it is imported as it is, with a note
    // quoting it, here an empty pair of quotes.
    QTest::newRow("no letter, noted")
            << QStringList{ "题", "a", "b", "c", "d", "" } << QStringList{ "", "题", "", "a", "b", "c", "d" } << ""
            << QStringList{ "标准答案不是 A–D：“”（已按原样导入）" };
    QTest::newRow("lower case is a letter") << QStringList{ "题", "a", "b", "c", "d", " c " }
                                            << QStringList{ "", "题", " c ", "a", "b", "c", "d" } << "" << QStringList();
    QTest::newRow("no text") << QStringList{ "", "a", "b", "c", "d", "A" } << QStringList() << "没有题目"
                             << QStringList();
    // Only a text with no characters counts as missing; one made of blanks is still the question's
    // text.
    QTest::newRow("blanks are a text") << QStringList{ QStringLiteral(" \u3000 "), "a", "b", "c", "d", "A" }
                                       << QStringList{ "", QStringLiteral(" \u3000 "), "A", "a", "b", "c", "d" } << ""
                                       << QStringList();
    // The fifth option is the seventh column, hence G in the reason. An empty one does no harm, as
    // the first row of the table shows.
    QTest::newRow("a fifth option filled")
            << QStringList{ "题", "a", "b", "c", "d", "A", "e" } << QStringList() << "多于四个选项（G 列）" << QStringList();
    // The row is not blank, but nothing in it belongs to a column with a use. That has its own
    // reason, different from the missing question text.
    QTest::newRow("only unused columns filled") << QStringList{ "", "", "", "", "", "", "", "备注" } << QStringList()
                                                << "没有填写任何已指定的列" << QStringList();
}

void TestColumnMapping::rows()
{
    QFETCH(QStringList, cells);
    QFETCH(QStringList, question);
    QFETCH(QString, reason);
    QFETCH(QStringList, notes);
    // The header is row 2 and the data goes in as row 5, so the row is below the header and its
    // number can be recognised in the place.
    const ColumnMapping m = mapping(2, { R::Text, R::A, R::B, R::C, R::D, R::Answer, R::ExtraOption, R::NotUsed,
                                         R::Identifier });
    const MappedRow mapped = mapRow(row(5, cells), m, QStringLiteral("题库"));
    // A mapped row below the header is either a question or left out, never both, so the two
    // branches also check that the other one is empty.
    if (question.isEmpty()) {
        QVERIFY(!mapped.question);
        QVERIFY(mapped.leftOut);
        QCOMPARE(mapped.leftOut->why, reason);
        QCOMPARE(mapped.leftOut->place.line, 5);
        QCOMPARE(mapped.leftOut->place.part, QStringLiteral("题库"));
        return;
    }
    QVERIFY(!mapped.leftOut);
    QVERIFY(mapped.question);
    const ReadQuestion &q = *mapped.question;
    // Comparing one list rather than seven values makes a failure name the index that differs.
    QCOMPARE((QStringList{ q.identifier, q.text, q.answer, q.options[0], q.options[1], q.options[2], q.options[3] }),
             question);
    QCOMPARE(q.notes, notes);
    QCOMPARE(q.place.line, 5);

    // The header and the rows above it are no questions, and no reasons.
    const MappedRow header = mapRow(row(2, cells), m);
    QVERIFY(!header.question && !header.leftOut);
}

void TestColumnMapping::cellNotes()
{
    // No text is empty, so here the index in cells equals the column: cells[2] is column C and
    // cells[4] is column E.
    SheetRow r = row(4, { "题", "a", "01/05/27", "c", "#N/A", "A" });
    r.cells[2].shownAsDateTime = true;
    r.cells[4].note = QStringLiteral("公式的错误值“#N/A”");
    // A note in a column not used is no concern of the question's.
    r.cells.append({ 7, QStringLiteral("3:00"), true, QString() });
    // Six roles cover columns 0 to 5. Column 7 lies beyond them and counts as unused, so its date
    // flag must not produce a note.
    const MappedRow m = mapRow(r, mapping(0, { R::Text, R::A, R::B, R::C, R::D, R::Answer }));
    QVERIFY(m.question);
    // Both notes start with the column's letter and follow the order of the columns. A cell's own
    // note is put behind the letter unchanged.
    QCOMPARE(m.question->notes, (QStringList{ QStringLiteral("C 列按日期或时间的显示导入“01/05/27”"),
                                              QStringLiteral("E 列公式的错误值“#N/A”") }));
}

void TestColumnMapping::remembered_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("the exchange order") << exchangeOrder().toString() << true;
    // One entry per column: "-" holds the place of an unused one, and the fifth option is called
    // "extra", which is why the "E" further down is an unknown role.
    QTest::newRow("with a header and gaps") << "header=3;columns=-,text,A,B,C,D,answer,extra,-,id" << true;
    // An empty list is a valid mapping in which no column has a use. It must not be read as one
    // column with an empty name.
    QTest::newRow("no columns") << "header=0;columns=" << true;
    QTest::newRow("unknown role") << "header=1;columns=text,E" << false;
    QTest::newRow("negative header") << "header=-1;columns=text" << false;
    QTest::newRow("no header part") << "columns=text" << false;
    QTest::newRow("garbage") << "题目" << false;
    QTest::newRow("empty") << "" << false;
}

void TestColumnMapping::remembered()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    const std::optional<ColumnMapping> m = ColumnMapping::fromString(text);
    QCOMPARE(m.has_value(), valid);
    if (valid) {
        // The mappings are compared, not the texts: writing may shorten a text by its trailing
        // unused columns and still mean the same.
        QCOMPARE(ColumnMapping::fromString(m->toString()), m);
        // Trailing columns not used are not remembered.
        QVERIFY(!m->toString().endsWith(QLatin1String(",-")));
    }
}

QTEST_GUILESS_MAIN(TestColumnMapping)
#include "tst_columnmapping.moc"
