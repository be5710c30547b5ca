// The progress window of long work on the GUI thread: hidden for short work,
// then the counts, a busy bar when no end is known, and "中断".

#include "dialogs.h"
#include "longrun.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace {

// The progress window now open, if any.
QProgressDialog *progressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<QProgressDialog *>(w); p && p->isVisible())
            return p;
    return nullptr;
}

// The steps between two readings of the clock; the first step reads it.
constexpr int stepsPerReading = 64;

} // namespace

class TestLongRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void shortWorkShowsNothing();
    void showsTheCountsOnceTheDelayHasPassed_data();
    void showsTheCountsOnceTheDelayHasPassed();
    void interruptStopsTheRun();
};

void TestLongRun::shortWorkShowsNothing()
{
    QWidget parent;
    {
        tk::LongRun run(&parent, 60000, QStringLiteral("正在导入：第 %1 / %2 行"), 10000);
        for (int done = 0; done < 10000; ++done)
            QVERIFY(run.step(done));
        QVERIFY(!progressWindow());
    }
    QVERIFY(!progressWindow());
}

void TestLongRun::showsTheCountsOnceTheDelayHasPassed_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("later");

    QTest::newRow("lines of a file") << "正在导入：第 %1 / %2 行" << 500 << "正在导入：第 0 / 500 行"
                                     << "正在导入：第 64 / 500 行";
    QTest::newRow("no end known") << "正在读取题目：已读 %1 道" << 0 << "正在读取题目：已读 0 道"
                                  << "正在读取题目：已读 64 道";
}

void TestLongRun::showsTheCountsOnceTheDelayHasPassed()
{
    QFETCH(QString, label);
    QFETCH(int, total);
    QFETCH(QString, first);
    QFETCH(QString, later);
    QWidget parent;
    {
        tk::LongRun run(&parent, 0, label, total);
        QVERIFY(run.step(0));
        QProgressDialog *window = progressWindow();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("通用选择题练习--出题端"));
        QCOMPARE(window->windowModality(), Qt::ApplicationModal);
        QCOMPARE(window->labelText(), first);
        QCOMPARE(window->minimum(), 0);
        QCOMPARE(window->maximum(), total); // 0..0 is a busy bar
        const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("中断"));

        // After a while the next reading of the clock shows the new count.
        QTest::qWait(150);
        for (int done = 1; done <= stepsPerReading; ++done)
            QVERIFY(run.step(done));
        QCOMPARE(window->labelText(), later);
        if (total > 0)
            QCOMPARE(window->value(), stepsPerReading);
    }
    QVERIFY(!progressWindow()); // gone with the run
}

void TestLongRun::interruptStopsTheRun()
{
    QWidget parent;
    tk::LongRun run(&parent, 0, QStringLiteral("正在导入：第 %1 / %2 行"), 1000);
    QVERIFY(run.step(0));
    QProgressDialog *window = progressWindow();
    QVERIFY(window);
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 1);
    QTest::mouseClick(buttons.at(0), Qt::LeftButton);

    // Every later step says stop, also those that leave the clock alone.
    for (int done = 1; done <= 2 * stepsPerReading; ++done)
        QVERIFY(!run.step(done));
}

QTEST_MAIN(TestLongRun)
#include "tst_longrun.moc"
