// The authoring tool's backup before its first change of a run, through its
// real windows on a real bank: whichever change comes first (a new subject,
// a save, an import) is preceded by one backup and no later change makes
// another; a backup that fails is said once, and every change goes in. A
// backup folder start-up finds unwritable is said there, and not again.
// The backup is made off the GUI thread, as the program makes it: the change
// waits for it, the progress window shows while it lasts, and a change asked
// for meanwhile is refused; the backup holds the bank as before the change.

#include "care/bankbackups.h"
#include "dialogs.h"
#include "editordriver.h"
#include "files/exchange.h"
#include "nothrow.h"
#include "programstart.h"
#include "settings/writeaccess.h"
#include "testbank.h"

#include <QApplication>
#include <QDir>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <thread>

using tktest::BoxRecorder;
using tktest::EditorDriver;
using tktest::TestBank;

namespace {

const QString subject = QStringLiteral("语文");
const QString newSubject = QStringLiteral("新科目");

} // namespace

class TestFirstWrite : public QObject
{
    Q_OBJECT

private slots:
    void oneBackupBeforeTheFirstChange_data();
    void oneBackupBeforeTheFirstChange();
    void changeWaitsForTheBackup();
};

void TestFirstWrite::oneBackupBeforeTheFirstChange_data()
{
    QTest::addColumn<QString>("first");
    // Where the backups go: free, or its name taken by a file after
    // start-up (the backup fails at the first change) or before it (start-up
    // says so, and no backup is tried).
    QTest::addColumn<QString>("taken");
    for (const char *first : { "save", "import", "create subject" }) {
        QTest::newRow(first) << QString::fromLatin1(first) << QString();
        for (const char *when : { "after start-up", "before start-up" })
            QTest::newRow(QByteArray(first).append(", backup folder taken by a file ").append(when).constData())
                    << QString::fromLatin1(first) << QString::fromLatin1(when);
    }
}

void TestFirstWrite::oneBackupBeforeTheFirstChange()
{
    QFETCH(QString, first);
    QFETCH(QString, taken);
    const bool takenBefore = taken == QLatin1String("before start-up");
    TestBank bank;
    bank.addSubject(subject, { { "1", "原题", "A", "a", "b", "c", "d" } });
    const QString backupFolder = QDir(bank.programDir()).filePath("data/backup");
    if (takenBefore)
        tktest::writeFile(backupFolder, "a file");
    QTemporaryDir dir;
    const QString file = dir.filePath("题目.csv");
    tktest::writeFile(file, tk::exchange::encode({ "标识|题目|标准答案|A|B|C|D", "7|导入的题|B|a|b|c|d" }));

    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    // As the program asks for it at its start: only where a backup can be
    // made.
    if (e.writeAccess().keeps(tk::WriteAccess::Loss::Backups))
        e.bank().backUpBeforeFirstWrite([](const QString &failure) { tk::showMessage(nullptr, failure); },
                                        tk::backupWithProgress);
    QStringList atStart;
    if (takenBefore) {
        // Said before the chooser: the backups, nothing else.
        QCOMPARE(boxes.boxes.size(), 1);
        atStart = boxes.texts();
        QVERIFY2(atStart.first().startsWith(QStringLiteral("题库照常使用，但不会备份题库。")), qPrintable(atStart.first()));
        QVERIFY2(atStart.first().contains(QDir::toNativeSeparators(backupFolder)), qPrintable(atStart.first()));
        boxes.clear();
    }
    QVERIFY(e.open(subject));
    QVERIFY(boxes.boxes.isEmpty()); // reading makes no backup
    QVERIFY(!QFileInfo(backupFolder).isDir());
    if (taken == QLatin1String("after start-up"))
        tktest::writeFile(backupFolder, "a file");

    if (first == QLatin1String("save")) {
        e.newQuestion();
        e.setFields({ "第一题", "A", "a", "b", "c", "d" });
        e.saveQuestion();
    } else if (first == QLatin1String("import")) {
        e.importFile(file);
    } else {
        e.showChooser();
        e.typeSubject(newSubject);
        e.acceptSubject();
    }
    const QStringList afterFirst = boxes.texts();
    // Two more changes: a save and an import.
    e.newQuestion();
    e.setFields({ "再一题", "B", "a", "b", "c", "d" });
    e.saveQuestion();
    e.importFile(file);

    QStringList failures;
    for (const QString &text : boxes.texts())
        if (text.startsWith(QStringLiteral("题库没有备份成功")))
            failures << text;
    if (takenBefore) {
        // Not tried, so not said again.
        QCOMPARE(failures, QStringList());
        QCOMPARE(tktest::readFile(backupFolder), QByteArray("a file"));
    } else if (!taken.isEmpty()) {
        QCOMPARE(failures.size(), 1);
        QVERIFY(afterFirst.contains(failures.constFirst())); // said at the first change
        QVERIFY2(failures.constFirst().contains(QDir::toNativeSeparators(backupFolder)),
                 qPrintable(failures.constFirst()));
        QCOMPARE(tktest::readFile(backupFolder), QByteArray("a file"));
    } else {
        QCOMPARE(failures, QStringList());
        const QList<tk::Backup> made = tk::BankBackups(bank.dbPath()).list();
        QCOMPARE(made.size(), 1);
        // The backup holds the bank as it was before the first change.
        e.releaseBank();
        tk::QuestionBank copy(dir.path());
        QVERIFY(QDir().mkpath(dir.filePath("data")));
        QVERIFY(QFile::copy(made.constFirst().path, copy.databasePath()));
        TK_VERIFY_NO_THROW(QCOMPARE(copy.subjects(), QStringList{ subject }));
        TK_VERIFY_NO_THROW(QCOMPARE(copy.questionCount(subject), QStringLiteral("1")));
    }
    // Every change went in.
    const QList<QStringList> rows = e.storedQuestions(subject);
    QCOMPARE(rows.last().at(1), QStringLiteral("导入的题"));
    QVERIFY(std::any_of(rows.cbegin(), rows.cend(),
                        [](const QStringList &r) { return r.at(1) == QStringLiteral("再一题"); }));
    if (first == QLatin1String("create subject"))
        TK_VERIFY_NO_THROW(QVERIFY(e.bank().subjectExists(newSubject)));
}

// A backup that lasts (a large bank): made on another thread while the save
// waits, the progress window on screen meanwhile, a change asked for from
// an event meanwhile refused, the save going in only after the backup,
// which holds the bank without it.
void TestFirstWrite::changeWaitsForTheBackup()
{
    TestBank bank;
    bank.addSubject(subject, { { "1", "原题", "A", "a", "b", "c", "d" } });
    BoxRecorder boxes;
    EditorDriver e(bank, boxes);
    QThread *backupThread = nullptr;
    int rowsWhileBackingUp = -1;
    e.bank().backUpBeforeFirstWrite([](const QString &failure) { tk::showMessage(nullptr, failure); },
                                    [&](const std::function<tk::BackupOutcome()> &work) {
                                        return tk::backupWithProgress([&] {
                                            backupThread = QThread::currentThread();
                                            std::this_thread::sleep_for(std::chrono::milliseconds(900));
                                            return work();
                                        });
                                    });
    QVERIFY(e.open(subject));

    bool windowShown = false;
    QString refused;
    QTimer during;
    during.setSingleShot(true);
    during.setInterval(600);
    QObject::connect(&during, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog *>(w) && w->isVisible())
                windowShown = true;
        rowsWhileBackingUp = int(bank.rows(QStringLiteral("SELECT * FROM \"%1\"").arg(subject)).size());
        try {
            e.bank().saveQuestion(subject, tk::Question{ QStringLiteral("9"), QStringLiteral("插进来的题"),
                                                         QStringLiteral("A"), { "a", "b", "c", "d" } });
        } catch (const tk::Error &error) {
            refused = error.message();
        }
    });
    during.start();
    e.newQuestion();
    e.setFields({ "第一题", "A", "a", "b", "c", "d" });
    e.saveQuestion();

    QVERIFY(backupThread && backupThread != QApplication::instance()->thread());
    QVERIFY(windowShown);
    QCOMPARE(rowsWhileBackingUp, 1);
    QVERIFY2(!refused.isEmpty(), "a change during the backup went in");
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!(qobject_cast<QProgressDialog *>(w) && w->isVisible()));
    const QList<QStringList> rows = e.storedQuestions(subject);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.last().at(1), QStringLiteral("第一题"));

    const QList<tk::Backup> made = tk::BankBackups(bank.dbPath()).list();
    QCOMPARE(made.size(), 1);
    e.releaseBank();
    QTemporaryDir dir;
    tk::QuestionBank copy(dir.path());
    QVERIFY(QDir().mkpath(dir.filePath("data")));
    QVERIFY(QFile::copy(made.constFirst().path, copy.databasePath()));
    QCOMPARE(copy.questionCount(subject), QStringLiteral("1"));
}

QTEST_MAIN(TestFirstWrite)
#include "tst_firstwrite.moc"
