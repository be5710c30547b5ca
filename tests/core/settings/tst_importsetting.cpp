// The column mapping remembered in config.ini: written beside the file's
// other sections and read back, what is no remembered mapping ignored, a
// file that cannot be written refused with its path and left as it was,
// and which mapping a sheet's preview starts with.

#include "errors.h"
#include "settings/importsetting.h"
#include "nothrow.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tk;
using namespace tk::files;
using R = ColumnRole;
using tktest::readFile;
using tktest::writeFile;

namespace {

SheetRow row(int number, const QStringList &texts)
{
    SheetRow r;
    r.number = number;
    for (int c = 0; c < texts.size(); ++c)
        if (!texts[c].isEmpty())
            r.cells.append({ c, texts[c], false, QString() });
    return r;
}

RememberedMapping remembered(int header, const QList<ColumnRole> &roles, const QStringList &names)
{
    ColumnMapping m;
    m.headerRow = header;
    m.roles = roles;
    return { m, names };
}

// A sheet whose header (row 2) names nothing this program knows: the teacher
// mapped it by hand.
const QList<SheetRow> ownNames{ row(1, { "期中复习" }), row(2, { "序", "题", "甲", "乙", "丙", "丁", "对" }),
                                row(3, { "1", "问", "x1", "x2", "x3", "x4", "A" }) };
const RememberedMapping byHand =
        remembered(2, { R::Identifier, R::Text, R::A, R::B, R::C, R::D, R::Answer },
                   { "序", "题", "甲", "乙", "丙", "丁", "对" });

} // namespace

Q_DECLARE_METATYPE(tk::RememberedMapping)
Q_DECLARE_METATYPE(std::optional<tk::RememberedMapping>)

class TestImportSetting : public QObject
{
    Q_OBJECT

private slots:
    void writtenBesideTheRestAndReadBack();
    void notAMapping_data();
    void notAMapping();
    void cannotBeWritten();
    void starting_data();
    void starting();
};

void TestImportSetting::writtenBesideTheRestAndReadBack()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("config.ini"));
    const QByteArray before = "; 练习题数\r\n[base]\r\nnum=12\r\n\r\n[server]\r\nhost=10.0.0.1\r\n";
    writeFile(ini, before);
    const ImportSetting setting(dir.path());
    TK_VERIFY_NO_THROW(QCOMPARE(setting.read(), std::optional<RememberedMapping>()));

    // Names holding what an INI line or JSON would trip over.
    const RememberedMapping m = remembered(
            3, { R::NotUsed, R::Text, R::A, R::B, R::C, R::D, R::Answer, R::ExtraOption },
            { "", "题 = 干", "\"A\"", "B;C", "换\r\n行", "[D]", "答案\\", "E" });
    TK_VERIFY_NO_THROW(setting.write(m));
    TK_VERIFY_NO_THROW(QCOMPARE(setting.read(), std::optional<RememberedMapping>(m)));
    const QByteArray after = readFile(ini);
    QVERIFY2(after.startsWith(before + "[import]\r\ncolumns=header=3;columns=-,text,A,B,C,D,answer,extra\r\nnames=["),
             after.constData());
    QCOMPARE(after.count('\n'), before.count('\n') + 3);

    // Written again, the entries are replaced in place.
    const RememberedMapping none = remembered(0, { R::Text, R::Answer }, {});
    TK_VERIFY_NO_THROW(setting.write(none));
    TK_VERIFY_NO_THROW(QCOMPARE(setting.read(), std::optional<RememberedMapping>(none)));
    QCOMPARE(readFile(ini), before + "[import]\r\ncolumns=header=0;columns=text,answer\r\nnames=[]\r\n");
}

void TestImportSetting::notAMapping_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("no section") << QByteArray("[base]\nnum=3\n");
    QTest::newRow("no names") << QByteArray("[import]\ncolumns=header=1;columns=text\n");
    QTest::newRow("no columns") << QByteArray("[import]\nnames=[\"题目\"]\n");
    QTest::newRow("columns edited into nothing") << QByteArray("[import]\ncolumns=题目,答案\nnames=[]\n");
    QTest::newRow("names not JSON") << QByteArray("[import]\ncolumns=header=1;columns=text\nnames=题目\n");
    QTest::newRow("names not strings") << QByteArray("[import]\ncolumns=header=1;columns=text\nnames=[1]\n");
}

void TestImportSetting::notAMapping()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("config.ini")), content);
    TK_VERIFY_NO_THROW(QCOMPARE(ImportSetting(dir.path()).read(), std::optional<RememberedMapping>()));
}

void TestImportSetting::cannotBeWritten()
{
    // A folder where the file should be: refused with the file's path.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("config.ini")));
    const ImportSetting setting(dir.path());
    try {
        setting.write(byHand);
        QFAIL("written into a folder");
    } catch (const Error &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(setting.path())));
    }
    TK_VERIFY_NO_THROW(QCOMPARE(setting.read(), std::optional<RememberedMapping>()));
}

void TestImportSetting::starting_data()
{
    QTest::addColumn<QList<SheetRow>>("rows");
    QTest::addColumn<std::optional<RememberedMapping>>("remembered");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("mapping");

    const QList<SheetRow> named{ row(1, { "题目", "A", "B", "C", "D", "答案" }),
                                 row(2, { "问", "x1", "x2", "x3", "x4", "A" }) };
    const QList<SheetRow> plain{ row(1, { "1", "问", "A", "x1", "x2", "x3", "x4" }) };
    QTest::newRow("nothing remembered: detected") << named << std::optional<RememberedMapping>() << false
                                                  << "header=1;columns=text,A,B,C,D,answer";
    QTest::newRow("the same header: remembered") << ownNames << std::optional(byHand) << true
                                                 << "header=2;columns=id,text,A,B,C,D,answer";
    RememberedMapping otherNames = byHand;
    otherNames.names[6] = QStringLiteral("答");
    QTest::newRow("one name differs: detected") << ownNames << std::optional(otherNames) << false
                                                << "header=0;columns=id,text,answer,A,B,C,D";
    RememberedMapping otherRow = byHand;
    otherRow.mapping.headerRow = 1;
    QTest::newRow("the names in another row: detected") << ownNames << std::optional(otherRow) << false
                                                        << "header=0;columns=id,text,answer,A,B,C,D";
    QTest::newRow("a header remembered, none in the sheet: detected")
            << plain << std::optional(byHand) << false << "header=0;columns=id,text,answer,A,B,C,D";
    const RememberedMapping headless = remembered(0, { R::Text, R::A, R::B, R::C, R::D, R::Answer }, {});
    QTest::newRow("no header remembered, none found: remembered")
            << plain << std::optional(headless) << true << "header=0;columns=text,A,B,C,D,answer";
    QTest::newRow("no header remembered, one found: detected")
            << named << std::optional(headless) << false << "header=1;columns=text,A,B,C,D,answer";
}

void TestImportSetting::starting()
{
    QFETCH(QList<SheetRow>, rows);
    QFETCH(std::optional<RememberedMapping>, remembered);
    QFETCH(bool, taken);
    QFETCH(QString, mapping);
    const StartingMapping start = startingMapping(rows, remembered);
    QCOMPARE(start.remembered, taken);
    QCOMPARE(start.mapping.toString(), mapping);
}

QTEST_GUILESS_MAIN(TestImportSetting)
#include "tst_importsetting.moc"
