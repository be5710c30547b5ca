// Each program's icon as its windows get it: every size a window system asks
// for, drawn from its own SVG; and on Linux the menu entry that names it.

#include "programstart.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>

using Program = tk::ProgramStart::Program;
Q_DECLARE_METATYPE(Program)

class TestProgramIcon : public QObject
{
    Q_OBJECT

private slots:
    void everySize_data();
    void everySize();
    void theProgramsDiffer();
    void menuEntryNamesTheIcon_data() { everySize_data(); }
    void menuEntryNamesTheIcon();
};

void TestProgramIcon::everySize_data()
{
    QTest::addColumn<Program>("program");
    QTest::newRow("examrun") << Program::Practice;
    QTest::newRow("itemforge") << Program::Authoring;
}

void TestProgramIcon::everySize()
{
    // The sizes of the menus, title bars, task bars and Explorer's views, each
    // drawn at its own size (not scaled from another), none blank.
    QFETCH(Program, program);
    const QIcon icon = tk::programIcon(program);
    const QList<QSize> expected { { 16, 16 }, { 22, 22 }, { 24, 24 }, { 32, 32 },
                                  { 48, 48 }, { 64, 64 }, { 128, 128 }, { 256, 256 } };
    QCOMPARE(icon.availableSizes(), expected);
    for (const QSize &size : expected) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), size);
        QVERIFY2(!image.isNull(), qPrintable(QString::number(size.width())));
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        QVERIFY2(opaque > size.width() * size.height() / 4, qPrintable(QString::number(size.width())));
    }
}

void TestProgramIcon::theProgramsDiffer()
{
    // Each program shows its own picture, on the task bar side by side.
    const QImage practice = tk::programIcon(Program::Practice).pixmap(48).toImage();
    const QImage authoring = tk::programIcon(Program::Authoring).pixmap(48).toImage();
    QVERIFY(practice != authoring);
}

void TestProgramIcon::menuEntryNamesTheIcon()
{
    // The desktop matches a window with the entry named so; the entry must
    // exist and name the icon of the same name.
    QFETCH(Program, program);
    const QString name = tk::desktopFileName(program);
    QFile entry(QStringLiteral(TK_SOURCE_DIR "/packaging/desktop/%1.desktop").arg(name));
    QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.fileName()));
    const QByteArray text = entry.readAll();
    QVERIFY(text.contains("\nIcon=" + name.toUtf8() + '\n'));
    QVERIFY(QFile::exists(QStringLiteral(TK_SOURCE_DIR "/packaging/icons/%1.svg")
                                  .arg(name.section(QLatin1Char('.'), -1))));
}

QTEST_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
