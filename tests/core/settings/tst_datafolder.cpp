// The programs' data folder: their own, or the one datafolder.ini beside
// them names, in the encodings and forms an installer or an administrator
// writes it; a file that names no folder is refused with its path.

#include "errors.h"
#include "settings/datafolder.h"
#include "nothrow.h"
#include "testbank.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using tktest::writeFile;

namespace {

QByteArray utf16(const QString &text, bool little)
{
    QByteArray bytes(little ? "\xff\xfe" : "\xfe\xff");
    for (const QChar c : text) {
        const char lo = static_cast<char>(c.unicode() & 0xff);
        const char hi = static_cast<char>(c.unicode() >> 8);
        bytes.append(little ? lo : hi).append(little ? hi : lo);
    }
    return bytes;
}

} // namespace

class TestDataFolder : public QObject
{
    Q_OBJECT

private slots:
    void folderNamed_data();
    void folderNamed();
    void noFolderNamed_data();
    void noFolderNamed();
};

void TestDataFolder::folderNamed_data()
{
    // %1 stands for an absolute folder of the test's, in the system's own
    // separators (backslashes on Windows), with Chinese and a blank in it.
    QTest::addColumn<QByteArray>("content"); // with %1, as UTF-8, unless utf16 says otherwise
    QTest::addColumn<int>("utf16");          // 0: UTF-8, 1: UTF-16 LE, 2: UTF-16 BE
    QTest::addColumn<QString>("expected");   // "" for the programs' own folder, else under %1's parent

    QTest::newRow("no file") << QByteArray() << 0 << QString();
    QTest::newRow("absolute") << QByteArray("[data]\nfolder=%1\n") << 0 << QStringLiteral("共享 数据");
    QTest::newRow("as the installer writes it") << QByteArray("; 安装程序写入\r\n[data]\r\nfolder=%1\r\n")
                                                << 1 << QStringLiteral("共享 数据");
    QTest::newRow("UTF-16 big endian") << QByteArray("[data]\r\nfolder=%1\r\n") << 2 << QStringLiteral("共享 数据");
    QTest::newRow("UTF-8 byte-order mark, blanks, other keys")
            << QByteArray("\xef\xbb\xbf[other]\nfolder=nothing\n[ DATA ]\nnote=x\n  Folder =  %1  \n")
            << 0 << QStringLiteral("共享 数据");
    QTest::newRow("trailing separator") << QByteArray("[data]\nfolder=%1/\n") << 0 << QStringLiteral("共享 数据");
    QTest::newRow("relative to the programs") << QByteArray("[data]\nfolder=../共享 数据\n") << 0
                                              << QStringLiteral("共享 数据");
}

void TestDataFolder::folderNamed()
{
    QFETCH(QByteArray, content);
    QFETCH(int, utf16);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const QString programs = root.filePath(QStringLiteral("程序"));
    QVERIFY(QDir().mkpath(programs));
    const QString shared = root.filePath(QStringLiteral("共享 数据"));
    if (!content.isNull()) {
        QString text = QString::fromUtf8(content).arg(QDir::toNativeSeparators(shared));
        if (text.endsWith(QStringLiteral("/\n")))
            text.replace(text.size() - 2, 1, QDir::separator());
        writeFile(programs + "/datafolder.ini", utf16 ? ::utf16(text, utf16 == 1) : text.toUtf8());
    }
    QString folder;
    TK_VERIFY_NO_THROW(folder = tk::datafolder::of(programs));
    QCOMPARE(folder, expected.isEmpty() ? QDir::cleanPath(programs) : root.filePath(expected));
}

void TestDataFolder::noFolderNamed_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("no section") << QByteArray("folder=C:\\ProgramData\\tiku\n");
    QTest::newRow("no key") << QByteArray("[data]\nfolders=C:\\ProgramData\\tiku\n");
    QTest::newRow("blanks") << QByteArray("[data]\nfolder=   \n");
    QTest::newRow("UTF-16 without its text") << QByteArray("\xff\xfe");
}

void TestDataFolder::noFolderNamed()
{
    // Never the programs' own folder instead: under Program Files nothing
    // would be kept, and the students would not be told why.
    QFETCH(QByteArray, content);
    QTemporaryDir root;
    writeFile(root.filePath("datafolder.ini"), content);
    try {
        tk::datafolder::of(root.path());
        QFAIL("a file naming no folder was taken");
    } catch (const tk::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("%1 没有写明数据文件夹（[data] 中的 folder=）")
                                      .arg(QDir::toNativeSeparators(root.filePath("datafolder.ini"))));
    }

    // A file that cannot be read is refused with the system's reason.
    QTemporaryDir other;
    QVERIFY(QDir().mkdir(other.filePath("datafolder.ini")));
    try {
        tk::datafolder::of(other.path());
        QFAIL("an unreadable file was taken");
    } catch (const tk::Error &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("不能读取 %1：")
                                                .arg(QDir::toNativeSeparators(other.filePath("datafolder.ini")))),
                 qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
