// Qt's own dialogs speak Chinese once Qt's translations are loaded, while
// every text the programs set themselves stays exactly as it is.

#include "dialogs.h"
#include "qttranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

bool hasChinese(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return true;
    }
    return false;
}

// The texts a teacher reads in the import dialog: its labels and buttons,
// found by the object names Qt gives them.
QStringList fileDialogTexts()
{
    QFileDialog dialog(nullptr, QStringLiteral("导入文件"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.show();
    QStringList texts;
    for (const char *name : { "lookInLabel", "fileNameLabel", "fileTypeLabel" }) {
        auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
        texts << (label ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name)));
    }
    auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    for (const QDialogButtonBox::StandardButton which : { QDialogButtonBox::Open, QDialogButtonBox::Cancel }) {
        QPushButton *button = buttons ? buttons->button(which) : nullptr;
        texts << (button ? button->text() : QStringLiteral("(no button)"));
    }
    texts << dialog.windowTitle();
    dialog.hide();
    return texts;
}

} // namespace

class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void englishUntilLoaded();
    void fileDialogSpeaksChinese();
    void ourBoxesKeepTheirTexts_data();
    void ourBoxesKeepTheirTexts();

private:
    QStringList m_english;
};

void TestQtTranslations::initTestCase()
{
    tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端"));
}

// Before loading, and when the folder holds no translations: Qt's English.
void TestQtTranslations::englishUntilLoaded()
{
    m_english = fileDialogTexts();
    QCOMPARE(m_english, QStringList({ "Look in:", "File &name:", "Files of type:", "&Open", "Cancel", "导入文件" }));

    QTemporaryDir empty;
    QVERIFY(!tk::installQtTranslations(empty.path()));
    QCOMPARE(fileDialogTexts(), m_english);
}

void TestQtTranslations::fileDialogSpeaksChinese()
{
    QVERIFY2(tk::installQtTranslations(),
             "qtbase_zh_CN.qm not found in Qt's translations folder (Debian: qt6-translations-l10n)");
    const QStringList chinese = fileDialogTexts();
    QCOMPARE(chinese.size(), m_english.size());
    for (int i = 0; i + 1 < chinese.size(); ++i) {
        QVERIFY2(chinese.at(i) != m_english.at(i) && hasChinese(chinese.at(i)),
                 qPrintable(QStringLiteral("%1 -> %2").arg(m_english.at(i), chinese.at(i))));
    }
    // The title is the program's own.
    QCOMPARE(chinese.last(), QStringLiteral("导入文件"));
}

// With the translations loaded (the previous test), each box shows exactly
// the title, text and buttons the programs give it.
void TestQtTranslations::ourBoxesKeepTheirTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("error box") << int(tk::Box::Error) << "通用选择题练习--出题端"
                               << "database is locked." << QStringList{ "OK" };
    QTest::newRow("message") << int(tk::Box::Message) << "提 示" << "导入成功" << QStringList{ "OK" };
    QTest::newRow("question") << int(tk::Box::Question) << "提 示" << "数学的题库不存在,是否创建!"
                              << QStringList{ "&Yes", "&No" };
}

void TestQtTranslations::ourBoxesKeepTheirTexts()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);

    bool seen = false;
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        seen = true;
        QStringList shown;
        for (QAbstractButton *b : box->buttons())
            shown << b->text();
        // Closed first, so that a failed check below leaves no box open.
        box->buttons().constLast()->click();
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->text(), text);
        QCOMPARE(shown, buttons);
    });
    switch (kind) {
    case tk::Box::Error:
        tk::showError(nullptr, QStringLiteral("database is locked"));
        break;
    case tk::Box::Message:
        tk::showMessage(nullptr, text);
        break;
    case tk::Box::Question:
        tk::askYesNo(nullptr, text);
        break;
    }
    QVERIFY(seen);
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
