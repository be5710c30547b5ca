// Import and export through the editor window on a real bank: what lands in
// the file, what lands in the subject, and what the user is told.

#include "Unit12.h"
#include "exchange.h"
#include "login.h"
#include "main.h"
#include "testbank.h"
#include "textrules.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using tktest::BoxRecorder;
using tktest::Row;
using tktest::TestBank;
using FileDialog = TForm11::FileDialog;

namespace {

const QString subject = QStringLiteral("数学");
const QString headerText = QStringLiteral("标识|题目|标准答案|A|B|C|D");

// The editor open on a subject, chosen the way a user does at start-up.
struct Editor
{
    explicit Editor(const TestBank &bank, const QString &name = subject)
        : dm(bank.programDir()), window(dm)
    {
        QTimer::singleShot(0, [name] {
            auto *chooser = qobject_cast<TForm1 *>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            chooser->findChild<QComboBox *>(QStringLiteral("cbb1"))->setEditText(name);
            QTest::mouseClick(chooser->findChild<QPushButton *>(QStringLiteral("spSkinButton1")),
                              Qt::LeftButton);
        });
        window.FormCreate();
    }

    // Answers the next file dialog(s) with path; records which were asked.
    void choose(const QString &path)
    {
        window.setFileChooser([this, path](FileDialog which) {
            asked << which;
            return path;
        });
    }

    QAction *menuCommand(const QString &name) const
    {
        return window.findChild<QAction *>(name);
    }
    void exportFile() { menuCommand(QStringLiteral("N2"))->trigger(); }
    void importFile() { menuCommand(QStringLiteral("N3"))->trigger(); }

    QStringList listed() const
    {
        return tktest::listedTexts(window.findChild<QListView *>(QStringLiteral("lst1")));
    }

    TDataModule12 dm;
    TForm11 window;
    QList<FileDialog> asked;
};

// The subject's rows, in storage order, after releasing the editor's locks.
QList<QStringList> storedRows(Editor &editor, const TestBank &bank, const QString &name = subject)
{
    editor.dm.con1.close();
    return bank.rows(QStringLiteral("SELECT 标识, 题目, 标准答案, A, B, C, D FROM ") + tk::quoted(name)
                     + QStringLiteral(" ORDER BY rowid"));
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "(unreadable)";
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Questions the format carries unchanged: Chinese, blanks at the ends, a
// lower-case answer, a single quote, an empty B, an empty D.
const QList<Row> carried = {
    { "1", "一加一等于几？", "A", "二", "三", "四", "五" },
    { "2", " 空格保留 ", "b", " x", "", "z ", "" },
    { "10", "it's", "C", "a'b", "b", "c", "d" },
};

} // namespace

class TestExchangeWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { tk::setApplicationTitle(QStringLiteral("通用选择题练习--出题端")); }

    void menu();
    void exportThenImportDoublesEveryQuestion();
    void emptySubjectExportsTheHeaderOnly();
    void exportWarnsAboutWhatCannotReadBack();
    void importStoresFieldsExactlyAsRead();
    void importWhileAnotherProgramHoldsTheBank();
    void unreadableFileChangesNothing_data();
    void unreadableFileChangesNothing();
    void existingFileIsReplaced();
    void nameWithoutExtensionGetsCsv();
    void cancelDoesNothing_data();
    void cancelDoesNothing();
    void exportOfAMissingSubjectFails();
    void stoppedImportKeepsWhatWentIn();
    void realFileDialogs();
};

void TestExchangeWindow::menu()
{
    TestBank bank;
    bank.addSubject(subject);
    BoxRecorder boxes;
    Editor editor(bank);
    const auto *menu = editor.window.findChild<QMenu *>(QStringLiteral("N1"));
    QVERIFY(menu);
    QCOMPARE(menu->title(), QStringLiteral("导入导出"));
    const QList<QAction *> actions = menu->actions();
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions[0]->objectName(), QStringLiteral("N3"));
    QCOMPARE(actions[0]->text(), QStringLiteral("导入"));
    QCOMPARE(actions[1]->objectName(), QStringLiteral("N2"));
    QCOMPARE(actions[1]->text(), QStringLiteral("导出"));
}

void TestExchangeWindow::exportThenImportDoublesEveryQuestion()
{
    TestBank bank;
    bank.addSubject(subject, carried);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.csv"));
    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(path);
    // A new question is being entered meanwhile: neither command touches it.
    QTest::mouseClick(editor.window.findChild<QPushButton *>(QStringLiteral("btn1")), Qt::LeftButton);
    auto *label8 = editor.window.findChild<QLabel *>(QStringLiteral("Label8"));
    auto *btn2 = editor.window.findChild<QPushButton *>(QStringLiteral("btn2"));
    QCOMPARE(label8->text(), QStringLiteral("11"));
    QVERIFY(btn2->isEnabled());

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QCOMPARE(editor.asked, QList<FileDialog>{ FileDialog::Save });
    const QByteArray written = fileBytes(path);
    QVERIFY(written.startsWith(tk::exchange::encode({ headerText })));
    QVERIFY(written.endsWith("\r\n"));
    QVERIFY(!written.startsWith("\xef\xbb\xbf"));

    boxes.clear();
    editor.importFile();
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    QCOMPARE(editor.asked, (QList<FileDialog>{ FileDialog::Save, FileDialog::Open }));
    QCOMPARE(editor.listed(),
             (QStringList{ "1", "1", "10", "10", "2", "2" }));
    QCOMPARE(label8->text(), QStringLiteral("11"));
    QVERIFY(btn2->isEnabled());
    QCOMPARE(editor.window.editMode(), 0);
    QCOMPARE(storedRows(editor, bank), carried + carried);
    // The identifier goes back in as the same integer.
    QCOMPARE(bank.rows(QStringLiteral("SELECT DISTINCT typeof(标识) FROM ") + tk::quoted(subject)),
             QList<QStringList>{ { "integer" } });
}

void TestExchangeWindow::emptySubjectExportsTheHeaderOnly()
{
    TestBank bank;
    bank.addSubject(subject);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.csv"));
    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(path);

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    // 标识|题目|标准答案|A|B|C|D in GB18030, then CR LF and nothing else.
    QCOMPARE(fileBytes(path).toHex(' '),
             QByteArray::fromHex("b1eacab6 7c cce2c4bf 7c b1ead7bcb4f0b0b8 7c417c427c437c44 0d0a")
                     .toHex(' '));
}

void TestExchangeWindow::exportWarnsAboutWhatCannotReadBack()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "第一行\r\n第二行", "A", "a", "b", "c", "d" },
                               { "2", "fine", "B", "a", "b", "c", "d" },
                               { "3", "q", "C", "a|b", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.csv"));
    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(path);

    editor.exportFile();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, tk::Box::Message);
    const QString warning = boxes.boxes[0].text;
    QVERIFY2(warning.contains(QStringLiteral("已导出 3 道题")) && warning.contains(QStringLiteral("其中 2 道题"))
                     && warning.endsWith(QStringLiteral("1，3")) && !warning.contains(QStringLiteral("导出成功")),
             qPrintable(warning));
    // Still written as the format says: the line break splits the question.
    QCOMPARE(tk::exchange::splitLines(tk::exchange::decode(fileBytes(path))),
             (QStringList{ headerText, "1|第一行", "第二行|A|a|b|c|d", "2|fine|B|a|b|c|d",
                           "3|q|C|a|b|b|c|d" }));

    // Read back, the split question is skipped line by line; the bar shifts
    // the fields of question 3.
    boxes.clear();
    editor.importFile();
    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("导入了 2 行，跳过 2 行：\n第 2 行：只有 2 个字段，少于 7 个\n"
                                         "第 3 行：只有 6 个字段，少于 7 个") });
    const QList<QStringList> rows = storedRows(editor, bank);
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows[3], (QStringList{ "2", "fine", "B", "a", "b", "c", "d" }));
    QCOMPARE(rows[4], (QStringList{ "3", "q", "C", "a", "b", "b", "c" }));
}

void TestExchangeWindow::importStoresFieldsExactlyAsRead()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "old", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    // A file from a Chinese Windows system: code page 936 without a mark,
    // every kind of line end, the last line without one.
    const QStringList lines{
        "anything at all",          // line 1, never imported
        "5| 中文 |a| x ||z|末",      // blanks kept, lower case kept, empty B
        "6|q|A|a|b|c",              // six fields
        "",                         // empty line
        "7|q|B|a|b|c|d|extra|more", // eight and more: the first seven
        "x7|q|C|a|b|c|",            // trailing empty D; an identifier that is no number
    };
    writeBytes(path, tk::exchange::encode(lines.mid(0, 3)).replace("\r\n", "\n")
                             + tk::exchange::encode(lines.mid(3, 2)).replace("\r\n", "\r")
                             + tk::exchange::encode(lines.mid(5)).chopped(2));
    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(path);

    editor.importFile();
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入了 3 行，跳过 2 行：\n第 3 行：只有 6 个字段，少于 7 个\n"
                                                        "第 4 行：空行") });
    QCOMPARE(editor.listed(), (QStringList{ "1", "5", "7", "x7" }));
    QCOMPARE(storedRows(editor, bank), (QList<QStringList>{
                                               { "1", "old", "A", "a", "b", "c", "d" },
                                               { "5", " 中文 ", "a", " x ", "", "z", "末" },
                                               { "7", "q", "B", "a", "b", "c", "d" },
                                               { "x7", "q", "C", "a", "b", "c", "" },
                                       }));
}

void TestExchangeWindow::importWhileAnotherProgramHoldsTheBank()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("in.csv"));
    writeBytes(path, tk::exchange::encode({ headerText, "2|q2|A|a|b|c|d", "3|q3|B|a|b|c|d",
                                            "4|q4|C|a|b|c" }));
    const QString before = bank.dump();

    tktest::BankPeer peer(bank.dbPath());
    QVERIFY(peer.command(QStringLiteral("read SELECT * FROM base")).startsWith("ok"));
    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(path);

    editor.importFile();
    QCOMPARE(boxes.texts(), QStringList{ QStringLiteral("导入了 0 行，跳过 3 行：\n"
                                                        "第 2 行：database is locked\n"
                                                        "第 3 行：database is locked\n"
                                                        "第 4 行：只有 6 个字段，少于 7 个") });
    QCOMPARE(editor.listed(), QStringList{ "1" });
    peer.quit();
    editor.dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestExchangeWindow::unreadableFileChangesNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.csv";
    QTest::newRow("a folder") << "folder";
}

void TestExchangeWindow::unreadableFileChangesNothing()
{
    QFETCH(QString, name);
    TestBank bank;
    bank.addSubject(subject, carried);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(name);
    const QString before = bank.dump();
    BoxRecorder boxes;
    Editor editor(bank);
    const QStringList listedBefore = editor.listed();
    editor.choose(path);

    editor.importFile();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, tk::Box::Error);
    QVERIFY2(boxes.boxes[0].text.contains(QDir::toNativeSeparators(path)), qPrintable(boxes.boxes[0].text));
    QCOMPARE(editor.listed(), listedBefore);
    editor.dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestExchangeWindow::existingFileIsReplaced()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.csv"));
    writeBytes(path, QByteArray(5000, 'x'));
    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(path);

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QCOMPARE(fileBytes(path), tk::exchange::encode({ headerText, "1|q|A|a|b|c|d" }));
}

void TestExchangeWindow::nameWithoutExtensionGetsCsv()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(dir.filePath(QStringLiteral("题库")));

    editor.exportFile();
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("题库.csv"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("题库"))));
}

void TestExchangeWindow::cancelDoesNothing_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::newRow("export") << true;
    QTest::newRow("import") << false;
}

void TestExchangeWindow::cancelDoesNothing()
{
    QFETCH(bool, exporting);
    TestBank bank;
    bank.addSubject(subject, carried);
    const QString before = bank.dump();
    QTemporaryDir dir;
    BoxRecorder boxes;
    Editor editor(bank);
    const QStringList listedBefore = editor.listed();
    editor.choose(QString()); // the dialog cancelled

    if (exporting)
        editor.exportFile();
    else
        editor.importFile();
    QCOMPARE(editor.asked.size(), 1);
    QVERIFY2(boxes.boxes.isEmpty(), qPrintable(boxes.texts().join(" / ")));
    QCOMPARE(editor.listed(), listedBefore);
    QVERIFY(QDir(dir.path()).isEmpty());
    editor.dm.con1.close();
    QCOMPARE(bank.dump(), before);
}

void TestExchangeWindow::exportOfAMissingSubjectFails()
{
    // The subject's table goes away while the editor is open: the error is
    // shown before any dialog, and nothing is written.
    TestBank bank;
    bank.addSubject(subject, carried);
    bank.addSubject(QStringLiteral("other"));
    BoxRecorder boxes;
    Editor editor(bank, QStringLiteral("other"));
    editor.dm.con1.close();
    bank.exec(QStringLiteral("DROP TABLE other"));
    QTemporaryDir dir;
    editor.choose(dir.filePath(QStringLiteral("x.csv")));

    editor.exportFile();
    QVERIFY(editor.asked.isEmpty());
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].kind, tk::Box::Error);
    QVERIFY2(boxes.boxes[0].text.startsWith(QStringLiteral("no such table")), qPrintable(boxes.boxes[0].text));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestExchangeWindow::stoppedImportKeepsWhatWentIn()
{
    TestBank bank;
    bank.addSubject(subject);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.csv"));
    const int count = 20000;
    QStringList lines{ headerText };
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("%1|q|A|a|b|c|d").arg(i);
    writeBytes(path, tk::exchange::encode(lines));

    BoxRecorder boxes;
    Editor editor(bank);
    editor.choose(path);
    editor.window.setProgressDelay(0);

    // The user presses "中断" once the progress window has moved on from its
    // first showing.
    int seen = 0;
    QTimer watcher;
    watcher.setInterval(0);
    connect(&watcher, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!progress)
            return;
        QCOMPARE(progress->maximum(), count);
        if (progress->value() > 0 && ++seen == 1)
            progress->cancel();
    });
    watcher.start();
    editor.importFile();
    watcher.stop();

    if (seen == 0)
        QSKIP("the import ended before the progress window moved on");
    const int stored = int(storedRows(editor, bank).size());
    QVERIFY(stored > 0 && stored < count);
    QCOMPARE(boxes.texts(),
             QStringList{ QStringLiteral("导入已中断，第 %1 行起的 %2 行没有导入。\n此前导入了 %3 行。")
                                  .arg(stored + 2)
                                  .arg(count - stored)
                                  .arg(stored) });
    QCOMPARE(int(editor.listed().size()), stored);
    QVERIFY(!QApplication::activeModalWidget()); // the progress window is gone
}

void TestExchangeWindow::realFileDialogs()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "q", "A", "a", "b", "c", "d" } });
    QTemporaryDir dir;
    BoxRecorder boxes;
    Editor editor(bank);

    // Runs act on the file dialog once the command shows it.
    struct Seen
    {
        QString name, title, selected;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QStringList filters;
    };
    auto onDialog = [](Seen &seen, std::function<void(QFileDialog *)> act) {
        QTimer::singleShot(0, [&seen, act] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = { dialog->objectName(), dialog->windowTitle(), dialog->selectedFiles().value(0),
                     dialog->acceptMode(), dialog->nameFilters() };
            act(dialog);
        });
    };
    const QString typed = dir.filePath(QStringLiteral("题库"));
    const QString saved = typed + QStringLiteral(".csv");

    Seen seen;
    onDialog(seen, [&](QFileDialog *d) {
        d->selectFile(typed);
        static_cast<QDialog *>(d)->accept(); // QFileDialog::accept, as the OK button
    });
    editor.exportFile();
    QCOMPARE(seen.name, QStringLiteral("dlgSave1"));
    QCOMPARE(seen.title, QStringLiteral("导出文件"));
    QCOMPARE(seen.mode, QFileDialog::AcceptSave);
    QVERIFY2(seen.filters.join(' ').contains('*'), qPrintable(seen.filters.join(' ')));
    QCOMPARE(boxes.texts(), QStringList{ "导出成功" });
    QCOMPARE(fileBytes(saved), tk::exchange::encode({ headerText, "1|q|A|a|b|c|d" }));

    // The next export opens on the last choice; cancelled, it does nothing.
    boxes.clear();
    QVERIFY(QFile::remove(saved));
    onDialog(seen, [](QFileDialog *d) { d->reject(); });
    editor.exportFile();
    QCOMPARE(seen.name, QStringLiteral("dlgSave1"));
    QCOMPARE(QFileInfo(seen.selected), QFileInfo(saved));
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!QFile::exists(saved));

    // The import has its own dialog.
    writeBytes(saved, tk::exchange::encode({ headerText, "2|q|A|a|b|c|d" }));
    onDialog(seen, [&](QFileDialog *d) {
        d->selectFile(saved);
        static_cast<QDialog *>(d)->accept(); // QFileDialog::accept, as the OK button
    });
    editor.importFile();
    QCOMPARE(seen.name, QStringLiteral("dlgOpen1"));
    QCOMPARE(seen.title, QStringLiteral("导入文件"));
    QCOMPARE(seen.mode, QFileDialog::AcceptOpen);
    QCOMPARE(boxes.texts(), QStringList{ "导入成功" });
    QCOMPARE(editor.listed(), (QStringList{ "1", "2" }));
}

QTEST_MAIN(TestExchangeWindow)
#include "tst_exchange_window.moc"
