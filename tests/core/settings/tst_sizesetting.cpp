// The exercise-size setting in config.ini: reading and writing its one entry
// in a hand-edited file (comments, other sections, ';' in values, CR LF and
// LF lines, a repeated section, Chinese text, a file without a final line
// end), as rules on the text and through the real file, a file reached
// through a symbolic link, and a file replaced as a whole.

#include "errors.h"
#include "nothrow.h"
#include "settings/inifile.h"
#include "settings/sizesetting.h"
#include "testbank.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using tktest::readFile;
using tktest::writeFile;

namespace {

const QLatin1StringView base("base");
const QLatin1StringView num("num");

QString iniIn(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("config.ini"));
}

} // namespace

class TestSizeSetting : public QObject
{
    Q_OBJECT

private slots:
    void readRules_data();
    void readRules();
    void readFromFile_data() { readRules_data(); }
    void readFromFile();
    void writeRules_data();
    void writeRules();
    void writeToFile_data() { writeRules_data(); }
    void writeToFile();
    void newFile();
    void symbolicLink_data();
    void symbolicLink();
    void replacedAsAWhole();
    void folderInTheWay();
};

// ------------------------------------------------------------------ reading

void TestSizeSetting::readRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");

    QTest::newRow("CR LF") << QByteArray("[base]\r\nnum=25\r\n") << true << "25";
    QTest::newRow("LF") << QByteArray("[base]\nnum=25\n") << true << "25";
    QTest::newRow("no final line end") << QByteArray("[base]\nnum=25") << true << "25";
    QTest::newRow("letter case of section and key")
            << QByteArray("[BASE]\nNum=7\n") << true << "7";
    QTest::newRow("blanks around section and key")
            << QByteArray("  [ base ]  \n\t num \t=7\n") << true << "7";
    QTest::newRow("text after the section's ']'")
            << QByteArray("[base] ; 主设置\nnum=7\n") << true << "7";
    QTest::newRow("blanks after '=' and at the end kept")
            << QByteArray("[base]\nnum=  15 \n") << true << "  15 ";
    QTest::newRow("quotes are part of the value")
            << QByteArray("[base]\nnum=\" 15\"\n") << true << "\" 15\"";
    QTest::newRow("';' is part of the value")
            << QByteArray("[base]\nnum=12;上次改过\n") << true << "12;上次改过";
    QTest::newRow("no escapes") << QByteArray("[base]\nnum=a\\tb\\\\\n") << true << "a\\tb\\\\";
    QTest::newRow("'=' in the value") << QByteArray("[base]\nnum=a=b\n") << true << "a=b";
    QTest::newRow("comma") << QByteArray("[base]\nnum=1, 2\n") << true << "1, 2";
    QTest::newRow("empty value") << QByteArray("[base]\nnum=\n") << true << "";
    QTest::newRow("Chinese value") << QByteArray("[base]\nnum=三十\n") << true << "三十";
    QTest::newRow("comments, other sections, Chinese, mixed line ends")
            << QByteArray("; 练习设置\r\n[说明]\nnum=3\n名称=题库;版本=1\r\n# num=4\n"
                          "[base]\r\n;num=9\r\n\r\nnum=11\n[window]\nnum=5\n")
            << true << "11";
    QTest::newRow("repeated key: the first counts")
            << QByteArray("[base]\nnum=12\nnum=14\n") << true << "12";
    QTest::newRow("repeated section: the first counts")
            << QByteArray("[base]\nnum=12\n[other]\nnum=3\n[base]\nnum=16\n") << true << "12";
    QTest::newRow("repeated section: the key only in the second")
            << QByteArray("[base]\nskin=1\n[base]\nnum=16\n") << false << "";
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[base]\r\nnum=8\r\n") << true << "8";
    QTest::newRow("entry before any section")
            << QByteArray("num=3\n[base]\nskin=1\n") << false << "";
    QTest::newRow("key without '='") << QByteArray("[base]\nnum\n") << false << "";
    QTest::newRow("CR alone ends no line")
            << QByteArray("[base]\rnum=4\r") << false << "";
    QTest::newRow("other section only") << QByteArray("[other]\nnum=5\n") << false << "";
    QTest::newRow("empty file") << QByteArray() << false << "";
}

void TestSizeSetting::readRules()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(QString, value);
    const std::optional<QString> read = tk::ini::value(content, base, num);
    QCOMPARE(read.has_value(), found);
    if (found)
        QCOMPARE(*read, value);
}

void TestSizeSetting::readFromFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QTemporaryDir dir;
    writeFile(iniIn(dir), content);
    const tk::SizeSetting setting(dir.path());
    QVERIFY(setting.exists());
    QCOMPARE(setting.read(), found ? value : QStringLiteral("30"));
    QCOMPARE(readFile(iniIn(dir)), content); // only read
}

// ------------------------------------------------------------------ writing

void TestSizeSetting::writeRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("value replaced, everything else kept, CR LF")
            << QByteArray("; 练习设置\r\n[base]\r\nnum=12\r\nskin=3\r\n\r\n[window]\r\nleft=10\r\n")
            << "15"
            << QByteArray("; 练习设置\r\n[base]\r\nnum=15\r\nskin=3\r\n\r\n[window]\r\nleft=10\r\n");
    QTest::newRow("written as given, blanks included")
            << QByteArray("[base]\nnum=12\n") << " 15" << QByteArray("[base]\nnum= 15\n");
    QTest::newRow("written as given: Chinese, blanks, ';', quotes, backslashes")
            << QByteArray("[base]\nnum=12\n") << " 题 数;\"x\"\\n "
            << QByteArray("[base]\nnum= 题 数;\"x\"\\n \n");
    QTest::newRow("empty value") << QByteArray("[base]\nnum=12\n") << ""
                                 << QByteArray("[base]\nnum=\n");
    QTest::newRow("';' in other values kept")
            << QByteArray("[db]\npath=a;b;c\nsql=select 1; select 2\n[base]\nnum=1\nskin=a;b\n")
            << "15"
            << QByteArray("[db]\npath=a;b;c\nsql=select 1; select 2\n[base]\nnum=15\nskin=a;b\n");
    QTest::newRow("key and section kept as written")
            << QByteArray("[ BASE ]\r\n  Num = 12 \r\n") << "15"
            << QByteArray("[ BASE ]\r\n  Num =15\r\n");
    QTest::newRow("entries that look like it untouched")
            << QByteArray("num=1\n[base]\n;num=9\n#num=8\nnumber=7\nnum=6\n") << "15"
            << QByteArray("num=1\n[base]\n;num=9\n#num=8\nnumber=7\nnum=15\n");
    QTest::newRow("repeated key: the first written")
            << QByteArray("[base]\nnum=1\nnum=2\n") << "15" << QByteArray("[base]\nnum=15\nnum=2\n");
    QTest::newRow("repeated section: the first written")
            << QByteArray("[base]\nnum=1\n[other]\nnum=2\n[base]\nnum=5\n") << "15"
            << QByteArray("[base]\nnum=15\n[other]\nnum=2\n[base]\nnum=5\n");
    QTest::newRow("repeated section: the key added to the first")
            << QByteArray("[base]\nskin=1\n\n[base]\nnum=5\n") << "15"
            << QByteArray("[base]\nskin=1\nnum=15\n\n[base]\nnum=5\n");
    QTest::newRow("key added after the section's last non-blank line, LF kept")
            << QByteArray("[base]\nskin=3\n\n\n[window]\nleft=10\n") << "15"
            << QByteArray("[base]\nskin=3\nnum=15\n\n\n[window]\nleft=10\n");
    QTest::newRow("key added after a comment ending the section")
            << QByteArray("[base]\r\nskin=3\r\n; 窗口\r\n[window]\r\n") << "15"
            << QByteArray("[base]\r\nskin=3\r\n; 窗口\r\nnum=15\r\n[window]\r\n");
    QTest::newRow("key added to an empty section")
            << QByteArray("[base]\r\n[window]\r\n") << "15"
            << QByteArray("[base]\r\nnum=15\r\n[window]\r\n");
    QTest::newRow("section added at the end, LF")
            << QByteArray("; 说明\n[window]\nleft=10\n\n") << "15"
            << QByteArray("; 说明\n[window]\nleft=10\n\n[base]\nnum=15\n");
    QTest::newRow("section added at the end, CR LF")
            << QByteArray("[学生]\r\n姓名=张三\r\n") << "15"
            << QByteArray("[学生]\r\n姓名=张三\r\n[base]\r\nnum=15\r\n");
    QTest::newRow("the first line end decides")
            << QByteArray("[a]\r\nx=1\ny=2\n") << "15"
            << QByteArray("[a]\r\nx=1\ny=2\n[base]\r\nnum=15\r\n");
    QTest::newRow("no final line end: value replaced")
            << QByteArray("[base]\nnum=12") << "15" << QByteArray("[base]\nnum=15");
    QTest::newRow("no final line end: key added")
            << QByteArray("[base]\nskin=3") << "15" << QByteArray("[base]\nskin=3\nnum=15\n");
    QTest::newRow("no final line end: section added")
            << QByteArray("[window]\r\nleft=10") << "15"
            << QByteArray("[window]\r\nleft=10\r\n[base]\r\nnum=15\r\n");
    QTest::newRow("only the section's name, no line end")
            << QByteArray("[base]") << "15" << QByteArray("[base]\r\nnum=15\r\n");
    QTest::newRow("byte-order mark kept")
            << QByteArray("\xEF\xBB\xBF[base]\r\nnum=8\r\n") << "15"
            << QByteArray("\xEF\xBB\xBF[base]\r\nnum=15\r\n");
    QTest::newRow("only a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") << "15" << QByteArray("\xEF\xBB\xBF[base]\r\nnum=15\r\n");
    QTest::newRow("empty file") << QByteArray() << "15" << QByteArray("[base]\r\nnum=15\r\n");
}

void TestSizeSetting::writeRules()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    const QByteArray written = tk::ini::withValue(before, base, num, value);
    QCOMPARE(written, after);
    QCOMPARE(tk::ini::value(written, base, num), std::optional<QString>(value));
}

void TestSizeSetting::writeToFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    writeFile(iniIn(dir), before);
    const tk::SizeSetting setting(dir.path());
    TK_VERIFY_NO_THROW(setting.write(value));
    QCOMPARE(readFile(iniIn(dir)), after);
    QCOMPARE(setting.read(), value);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{ "config.ini" });
}

void TestSizeSetting::newFile()
{
    QTemporaryDir dir;
    const tk::SizeSetting setting(dir.path());
    QVERIFY(!setting.exists());
    QCOMPARE(setting.read(), QStringLiteral("30"));
    TK_VERIFY_NO_THROW(setting.write(QStringLiteral("30")));
    QVERIFY(setting.exists());
    QCOMPARE(readFile(iniIn(dir)), QByteArray("[base]\r\nnum=30\r\n"));
}

// ------------------------------------------------------------ the file itself

void TestSizeSetting::symbolicLink_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: the link leads nowhere yet
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("to a hand-edited file")
            << QByteArray("; 安装时生成\n[base]\nnum=12 ; 旧值\n[window]\nleft=a;b\n")
            << QByteArray("; 安装时生成\n[base]\nnum=15\n[window]\nleft=a;b\n");
    QTest::newRow("to a file not made yet") << QByteArray() << QByteArray("[base]\r\nnum=15\r\n");
}

void TestSizeSetting::symbolicLink()
{
    // As an installed copy has it: the program folder's config.ini leads to
    // a file in a folder of its own.
#ifdef Q_OS_WIN
    QSKIP("the links are the Linux package's layout; Windows keeps config.ini beside the programs");
#endif
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("program"));
    QVERIFY(QDir(dir.path()).mkpath("var/lib/练习"));
    const QString target = dir.filePath("var/lib/练习/config.ini");
    const QString link = dir.filePath("program/config.ini");
    if (!before.isEmpty())
        writeFile(target, before);
    QVERIFY(QFile::link(target, link));

    const tk::SizeSetting setting(dir.filePath("program"));
    QCOMPARE(setting.exists(), !before.isEmpty());
    TK_VERIFY_NO_THROW(setting.write(QStringLiteral("15")));

    QVERIFY(QFileInfo(link).isSymbolicLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QCOMPARE(readFile(target), after);
    QVERIFY(setting.exists());
    QCOMPARE(setting.read(), QStringLiteral("15"));
    QCOMPARE(QDir(dir.filePath("program")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{ "config.ini" });
    QCOMPARE(QDir(dir.filePath("var/lib/练习")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{ "config.ini" });
}

void TestSizeSetting::replacedAsAWhole()
{
    // The new text goes into a new file renamed over the old one: a reader
    // that has the old file open goes on reading the old text, whole.
    QTemporaryDir dir;
    const QByteArray old = "[base]\r\nnum=12\r\n" + QByteArray(64 * 1024, ';') + "\r\n";
    writeFile(iniIn(dir), old);
    QFile reader(iniIn(dir));
    QVERIFY(reader.open(QIODevice::ReadOnly));
    QCOMPARE(reader.read(8), old.first(8));

#ifdef Q_OS_WIN
    // Windows replaces no file another program holds open: the write is
    // refused with the system's reason, and the file stays whole.
    try {
        tk::SizeSetting(dir.path()).write(QStringLiteral("15"));
        QFAIL("the file was replaced while a reader held it");
    } catch (const tk::Error &e) {
        QVERIFY2(!e.message().isEmpty(), "the user is told why");
    }
    QCOMPARE(reader.readAll(), old.sliced(8));
    reader.close();
    QCOMPARE(readFile(iniIn(dir)), old);
    TK_VERIFY_NO_THROW(tk::SizeSetting(dir.path()).write(QStringLiteral("15")));
#else
    TK_VERIFY_NO_THROW(tk::SizeSetting(dir.path()).write(QStringLiteral("15")));
    QCOMPARE(reader.readAll(), old.sliced(8));
#endif
    QByteArray now = old;
    now.replace("num=12", "num=15");
    QCOMPARE(readFile(iniIn(dir)), now);
}

void TestSizeSetting::folderInTheWay()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("config.ini"));
    const tk::SizeSetting setting(dir.path());
    QVERIFY(!setting.exists());
    QCOMPARE(setting.read(), QStringLiteral("30"));
    try {
        setting.write(QStringLiteral("15"));
        QFAIL("writing into a folder did not fail");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(iniIn(dir))));
    }
    QVERIFY(QFileInfo(iniIn(dir)).isDir());
}

QTEST_GUILESS_MAIN(TestSizeSetting)
#include "tst_sizesetting.moc"
