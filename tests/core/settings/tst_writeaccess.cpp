// What a program may write beside it, found out at start-up, on real
// folders: modes, folders of another user, a read-only mount, names taken by
// something else, config.ini as a link; for each program and on the class
// server. Every finding is checked against what the program's own code then
// does there (store a result, leave a note, make a backup, record a mistake,
// save the exercise size), so that the probe and the writes never disagree;
// the probe itself leaves nothing behind. Also a real process of another
// user, and what the user is told.
//
// The tests run as root, whom modes do not bind: the cases of an ordinary
// user take the identity of "nobody" (tests/support/core/ordinaryuser.h), or run
// a real process as nobody (setpriv).

#include "care/bankbackups.h"
#include "care/runnote.h"
#include "nothrow.h"
#include "practice/mistakebook.h"
#include "settings/sizesetting.h"
#include "settings/writeaccess.h"
#include "store/questionbank.h"
#include "testbank.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

#ifdef Q_OS_UNIX
#include "ordinaryuser.h"
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include "tmpfsmount.h"
#endif

using tktest::TestBank;
using Loss = tk::WriteAccess::Loss;

Q_DECLARE_METATYPE(tk::WriteUse)

namespace {

const QString subject = QStringLiteral("数学");

QString lossName(Loss loss)
{
    switch (loss) {
    case Loss::Bank: return QStringLiteral("bank");
    case Loss::MistakeBook: return QStringLiteral("book");
    case Loss::Backups: return QStringLiteral("backups");
    case Loss::RunNote: return QStringLiteral("note");
    case Loss::Settings: return QStringLiteral("settings");
    }
    return QString();
}

QStringList lossNames(const tk::WriteAccess &access)
{
    QStringList names;
    for (const Loss loss : access.losses)
        names << lossName(loss);
    return names;
}

// The places refused, relative to the program folder, in the order tried.
QStringList refusedPlaces(const tk::WriteAccess &access, const QString &programDir)
{
    QStringList places;
    for (const tk::WriteAccess::Refusal &r : access.refusals)
        places << QDir(programDir).relativeFilePath(r.path);
    return places;
}

// Every entry under a folder with its size and time, to show that looking
// changed nothing.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries << QStringLiteral("%1 %2 %3")
                           .arg(QDir(folder).relativeFilePath(info.filePath()))
                           .arg(info.isDir() ? -1 : info.size())
                           .arg(info.isDir() ? QString() : info.lastModified().toString(Qt::ISODateWithMs));
    }
    entries.sort();
    return entries;
}

// ---- this suite as a probe of its own, run as another user: "--probe DIR
// USE" prints the losses, then the refused places, one per line.

int probeMain(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[2]);
    const tk::WriteUse use = qstrcmp(argv[3], "authoring") == 0 ? tk::WriteUse::Authoring
                                                                 : tk::WriteUse::Practice;
    const tk::WriteAccess access = tk::probeWriteAccess(dir, use);
    std::printf("losses %s\n", qPrintable(lossNames(access).join(QLatin1Char(' '))));
    for (const QString &place : refusedPlaces(access, dir))
        std::printf("refused %s\n", place.toUtf8().constData());
    return 0;
}

} // namespace

class TestWriteAccess : public QObject
{
    Q_OBJECT

private slots:
    void places_data();
    void places();
    void anotherUsersFolderFromARealProcess();
    void whatTheUserIsTold_data();
    void whatTheUserIsTold();
    void adviceWhereTheDataIsApart();

private:
    // What a case holds besides its folder: a file system mounted on it.
    struct Mounts
    {
#ifdef Q_OS_LINUX
        tktest::TmpfsMount data;
#endif
    };
    // Makes the case in a program folder; false (and the reason) when it
    // cannot be made here.
    bool prepare(const QString &setup, const TestBank &bank, Mounts &mounts, QString *why);
};

void TestWriteAccess::places_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<tk::WriteUse>("use");
    // Who looks: "nobody" (where there are POSIX users; elsewhere the user
    // running the test), "root", or "any" user.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("losses");
    QTest::addColumn<QStringList>("refused");

    const auto practice = tk::WriteUse::Practice;
    const auto authoring = tk::WriteUse::Authoring;
    const auto server = tk::WriteUse::PracticeOnServer;
    const QStringList none;
    const QStringList notMadeHere{ "bank", "book", "backups", "note" };

    QTest::newRow("everything another user's, open to all") << "open to all" << practice << "nobody" << none << none;
    QTest::newRow("the bank read-only") << "bank 0444" << practice << "nobody" << QStringList{ "bank" }
                                        << QStringList{ "data/tk.db" };
    QTest::newRow("the data folder read-only") << "data 0555" << practice << "nobody" << notMadeHere
                                               << QStringList{ "data" };
    QTest::newRow("the data folder another user's") << "data 0755" << practice << "nobody" << notMadeHere
                                                    << QStringList{ "data" };
    QTest::newRow("the tool, the data folder read-only")
            << "data 0555" << authoring << "nobody" << QStringList{ "bank", "backups", "note" } << QStringList{ "data" };
    // Made already, running/ and backup/ are used as they stand.
    QTest::newRow("the data folder read-only, its folders open")
            << "data 0555, running and backup 0777" << practice << "nobody" << QStringList{ "bank", "book" }
            << QStringList{ "data" };
    QTest::newRow("running/ read-only") << "running 0555" << practice << "nobody" << QStringList{ "note" }
                                        << QStringList{ "data/running" };
    QTest::newRow("backup/ read-only") << "backup 0555" << practice << "nobody" << QStringList{ "backups" }
                                       << QStringList{ "data/backup" };
    QTest::newRow("a file where backup/ should be")
            << "backup a file" << practice << "any" << QStringList{ "backups" } << QStringList{ "data/backup" };
    QTest::newRow("the mistake book read-only") << "book 0444" << practice << "nobody" << QStringList{ "book" }
                                                << QStringList{ "data/错题本.db" };
    QTest::newRow("no config.ini, the program folder read-only")
            << "program 0555" << practice << "nobody" << QStringList{ "settings" } << QStringList{ "." };
    // A read-only config.ini in a folder open to all is replaced (renamed
    // over); Windows replaces no read-only file.
#ifdef Q_OS_WIN
    QTest::newRow("config.ini read-only") << "config.ini 0444" << practice << "nobody"
                                          << QStringList{ "settings" } << QStringList{ "config.ini" };
#else
    QTest::newRow("config.ini read-only") << "config.ini 0444" << practice << "nobody" << none << none;
#endif
    QTest::newRow("config.ini read-only, the program folder read-only")
            << "config.ini 0444, program 0555" << practice << "nobody" << QStringList{ "settings" }
            << QStringList{ "config.ini" };
    // The package's layout: config.ini a link into a folder open to all.
    QTest::newRow("config.ini a link into a folder open to all")
            << "config.ini a link, program 0555" << practice << "nobody" << none << none;
    QTest::newRow("the tool writes neither the book nor config.ini")
            << "book 0444, program 0555" << authoring << "nobody" << none << none;
    QTest::newRow("on the server: not the bank, notes or backups")
            << "bank 0444, running 0555, backup a file" << server << "nobody" << none << none;
    // The mistake book is the server's there too.
    QTest::newRow("on the server: config.ini, not the book")
            << "data 0555, program 0555" << server << "nobody" << QStringList{ "settings" }
            << QStringList{ "." };
    // Said by the bank's opening, not here.
    QTest::newRow("no data folder") << "no data" << practice << "nobody" << none << none;
    // Modes do not bind root: the honest answer for root is "writable".
    QTest::newRow("root, read-only modes") << "data 0555, bank 0444" << practice << "root" << none << none;
    // ... but a read-only file system does.
    QTest::newRow("root, a read-only mount") << "read-only mount" << practice << "root" << notMadeHere
                                             << QStringList{ "data/tk.db", "data", "data/错题本.db" };
}

bool TestWriteAccess::prepare(const QString &setup, const TestBank &bank, Mounts &mounts, QString *why)
{
    const QString program = bank.programDir();
    const QString data = QFileInfo(bank.dbPath()).path();
    const QString running = tk::RunNote::folderOf(bank.dbPath());
    const QString backup = tk::BankBackups(bank.dbPath()).folder();
    const QString ini = QDir(program).filePath(QStringLiteral("config.ini"));
    bank.addSubject(subject, tktest::numberedQuestions(3));
    tk::MistakeBook(program).record(subject, QStringLiteral("甲"),
                                    { { tk::Question{ "9", "q", "A", { "a", "b", "c", "d" } }, true } });
    // Open to all, as the package makes it; each case takes away from that.
#ifdef Q_OS_UNIX
    tktest::setMode(program, 0777);
    tktest::setMode(data, 0777);
    tktest::setMode(bank.dbPath(), 0666);
    tktest::setMode(tk::MistakeBook(program).path(), 0666);
#endif
    const QStringList parts = setup.split(QStringLiteral(", "));
    for (const QString &part : parts) {
        if (part == QLatin1String("open to all"))
            continue;
        if (part == QLatin1String("backup a file")) {
            tktest::writeFile(backup, "a file");
            continue;
        }
        if (part == QLatin1String("no data")) {
            QDir(data).removeRecursively();
            continue;
        }
        if (part == QLatin1String("config.ini a link")) {
            const QString settings = QDir(program).filePath(QStringLiteral("settings"));
            QDir().mkpath(settings);
            tktest::writeFile(settings + QStringLiteral("/config.ini"), "[base]\nnum=3\n");
            if (!QFile::link(QStringLiteral("settings/config.ini"), ini)) {
                *why = QStringLiteral("no symbolic links here");
                return false;
            }
#ifdef Q_OS_UNIX
            tktest::setMode(settings, 0777);
            tktest::setMode(settings + QStringLiteral("/config.ini"), 0666);
#endif
            continue;
        }
        if (part == QLatin1String("read-only mount")) {
#ifdef Q_OS_LINUX
            // The bank's folder is a file system of its own, read-only: a
            // read-only share.
            const QByteArray bytes = tktest::readFile(bank.dbPath());
            const QByteArray book = tktest::readFile(tk::MistakeBook(program).path());
            if (!mounts.data.mount(data, "4m", false)) {
                *why = QStringLiteral("this process may not mount a tmpfs (run as root)");
                return false;
            }
            tktest::writeFile(bank.dbPath(), bytes);
            tktest::writeFile(tk::MistakeBook(program).path(), book);
            if (!mounts.data.remountReadOnly()) {
                *why = QStringLiteral("the tmpfs cannot be made read-only");
                return false;
            }
            continue;
#else
            Q_UNUSED(mounts);
            *why = QStringLiteral("tmpfs is Linux only");
            return false;
#endif
        }
        // "what mode": a mode on a place. A file's write bits are its
        // read-only attribute on Windows; a folder's mode is POSIX only.
        const QString what = part.section(QLatin1Char(' '), 0, -2);
        const uint mode = part.section(QLatin1Char(' '), -1).toUInt(nullptr, 8);
        QStringList files, folders;
        if (what == QLatin1String("bank"))
            files << bank.dbPath();
        else if (what == QLatin1String("book"))
            files << tk::MistakeBook(program).path();
        else if (what == QLatin1String("config.ini"))
            files << ini;
        else if (what == QLatin1String("data"))
            folders << data;
        else if (what == QLatin1String("program"))
            folders << program;
        else if (what == QLatin1String("running"))
            folders << running;
        else if (what == QLatin1String("backup"))
            folders << backup;
        else if (what == QLatin1String("running and backup"))
            folders << running << backup;
        else
            qFatal("no such place %s", qPrintable(what));
        for (const QString &file : std::as_const(files)) {
            if (!QFileInfo::exists(file))
                tktest::writeFile(file, "[base]\nnum=3\n");
            QFile::Permissions permissions = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
            if (mode & 0200)
                permissions |= QFile::WriteOwner | QFile::WriteUser | QFile::WriteGroup | QFile::WriteOther;
            QFile::setPermissions(file, permissions);
#ifdef Q_OS_WIN
            // Wine run as root writes through the attribute, as root does on
            // Linux: the case is made for an ordinary user only
            // (scripts/winereadonly.sh runs this suite as one).
            if (!(mode & 0200) && QFile(file).open(QIODevice::ReadWrite)) {
                *why = QStringLiteral("a read-only file does not bind this user (Wine run as root)");
                return false;
            }
#endif
        }
        for (const QString &folder : std::as_const(folders)) {
#ifdef Q_OS_UNIX
            if (!QFileInfo::exists(folder))
                QDir().mkpath(folder);
            tktest::setMode(folder, mode_t(mode));
#else
            Q_UNUSED(folder);
            *why = QStringLiteral("a folder's mode is POSIX only");
            return false;
#endif
        }
    }
    return true;
}

void TestWriteAccess::places()
{
    QFETCH(QString, setup);
    QFETCH(tk::WriteUse, use);
    QFETCH(QString, user);
    QFETCH(QStringList, losses);
    QFETCH(QStringList, refused);

    TestBank bank;
    Mounts mounts; // let go of before the folder is removed
    QString why;
    bool prepared = false;
    TK_VERIFY_NO_THROW(prepared = prepare(setup, bank, mounts, &why));
    if (!prepared)
        QSKIP(qPrintable(why));
    const QString program = bank.programDir();
    const QStringList before = snapshot(program);

#ifdef Q_OS_UNIX
    std::optional<tktest::OrdinaryUser> nobody;
    if (user != QLatin1String("any") && ::geteuid() != 0)
        QSKIP("needs root, to look as root or as another user");
    if (user == QLatin1String("nobody")) {
        nobody.emplace();
        if (nobody->failed())
            QSKIP("running as root, which cannot take another user's identity here");
    }
#else
    if (user == QLatin1String("root"))
        QSKIP("no root here");
#endif
    const tk::WriteAccess access = tk::probeWriteAccess(program, use);
    QCOMPARE(lossNames(access), losses);
    QCOMPARE(refusedPlaces(access, program), refused);
    for (const tk::WriteAccess::Refusal &r : access.refusals)
        QVERIFY2(!r.reason.isEmpty(), qPrintable(r.path));
    // Looking made, changed and left nothing.
    QCOMPARE(snapshot(program), before);

    // What the program's own code then does there agrees with the finding.
    const bool hasData = QFileInfo(QFileInfo(bank.dbPath()).path()).isDir();
    if (use != tk::WriteUse::PracticeOnServer && hasData) {
        tk::QuestionBank qb(program);
        bool stored = true;
        try {
            qb.storeResult(tk::ExerciseResult{ QStringLiteral("乙"), 3, 3, 0, QStringLiteral("00:00:09") });
        } catch (const tk::Error &) {
            stored = false;
        }
        QCOMPARE(stored, access.keeps(Loss::Bank));
        QCOMPARE(!qb.makeBackup().failed(), access.keeps(Loss::Backups));
        qb.close();
        tk::RunNote note(bank.dbPath(), QStringLiteral("examrun"));
        QCOMPARE(note.isLeft(), access.keeps(Loss::RunNote));
        note.endCleanly();
    }
    if (use != tk::WriteUse::Authoring) {
        // On the server the book is the server's, no file here.
        if (hasData && use == tk::WriteUse::Practice) {
            bool recorded = true;
            try {
                tk::MistakeBook(program).record(
                        subject, QStringLiteral("乙"),
                        { { tk::Question{ "1", "题 1", "A", { "a", "b", "c", "d" } }, true } });
            } catch (const tk::Error &) {
                recorded = false;
            }
            QCOMPARE(recorded, access.keeps(Loss::MistakeBook));
        }
        bool saved = true;
        try {
            tk::SizeSetting(program).write(QStringLiteral("5"));
        } catch (const tk::Error &) {
            saved = false;
        }
        QCOMPARE(saved, access.keeps(Loss::Settings));
    }
}

void TestWriteAccess::anotherUsersFolderFromARealProcess()
{
    // A real process of an ordinary user (its real and effective user both
    // nobody, no groups) on a program folder of root's: the data folder and
    // the bank are root's, readable by all and writable by root only.
#ifndef Q_OS_LINUX
    QSKIP("setpriv and POSIX users are Linux only");
#else
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty() || ::geteuid() != 0)
        QSKIP("needs setpriv (util-linux) and root");
    TestBank bank;
    bank.addSubject(subject, tktest::numberedQuestions(2));
    tktest::setMode(bank.programDir(), 0755);
    tktest::setMode(QFileInfo(bank.dbPath()).path(), 0755);
    tktest::setMode(bank.dbPath(), 0644);
    const QString self = QCoreApplication::applicationFilePath();
    const auto probeAs = [&](const QStringList &user, const char *use) {
        QProcess p;
        QStringList args = user;
        args << QStringLiteral("--") << self << QStringLiteral("--probe") << bank.programDir()
             << QString::fromLatin1(use);
        p.start(setpriv, args);
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return QStringList{ QStringLiteral("failed: ") + QString::fromLocal8Bit(p.readAllStandardError()) };
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const QStringList nobody{ QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                              QStringLiteral("--clear-groups") };
    QCOMPARE(probeAs(nobody, "practice"),
             (QStringList{ "losses bank book backups note settings", "refused data/tk.db", "refused data",
                           "refused ." }));
    QCOMPARE(probeAs(nobody, "authoring"),
             (QStringList{ "losses bank backups note", "refused data/tk.db", "refused data" }));
    // Root itself may write it all.
    QCOMPARE(probeAs({ QStringLiteral("--reuid=root") }, "practice"), QStringList{ "losses " });
#endif
}

void TestWriteAccess::whatTheUserIsTold_data()
{
    QTest::addColumn<tk::WriteUse>("use");
    QTest::addColumn<QStringList>("refused"); // "file|folder path what-it-costs..."
    QTest::addColumn<QString>("head");        // up to the list of places
    QTest::addColumn<QStringList>("folders"); // the folders the administrator is asked to open
    QTest::addColumn<QString>("refusal");     // the place each change is refused with, if any

    QTest::newRow("the practice client, a read-only program folder")
            << tk::WriteUse::Practice
            << QStringList{ "file /lab/练习/data/tk.db bank", "folder /lab/练习/data bank book backups note",
                            "folder /lab/练习 settings" }
            << QStringLiteral("题库不能写入：本次练习的成绩不会保存。\n可以照常练习，但结果不会保留，错题本也不会更新。\n"
                              "此外，不会备份题库；不能记下程序正在运行，程序意外结束（如停电）后，下次启动时不会检查题库；"
                              "练习题目数的设置不能保存。")
            << QStringList{ "/lab/练习" }
            << "file /lab/练习/data/tk.db";
    QTest::newRow("the tool, a read-only data folder")
            << tk::WriteUse::Authoring << QStringList{ "folder /lab/练习/data bank backups note" }
            << QStringLiteral("题库不能写入：现在只能查看题目和成绩，不能出题、修改、导入或删除。\n"
                              "此外，不会备份题库；不能记下程序正在运行，程序意外结束（如停电）后，下次启动时不会检查题库。")
            << QStringList{ "/lab/练习/data" }
            << "folder /lab/练习/data";
    QTest::newRow("the bank and a folder beside it")
            << tk::WriteUse::Practice << QStringList{ "file /lab/练习/data/tk.db bank", "folder /lab/练习2 settings" }
            << QStringLiteral("题库不能写入：本次练习的成绩不会保存。\n可以照常练习，但结果不会保留。\n此外，练习题目数的设置不能保存。")
            << QStringList{ "/lab/练习/data", "/lab/练习2" } << "file /lab/练习/data/tk.db";
    QTest::newRow("only the backups")
            << tk::WriteUse::Authoring << QStringList{ "folder /lab/练习/data/backup backups" }
            << QStringLiteral("题库照常使用，但不会备份题库。") << QStringList{ "/lab/练习/data/backup" } << QString();
}

void TestWriteAccess::whatTheUserIsTold()
{
    QFETCH(tk::WriteUse, use);
    QFETCH(QStringList, refused);
    QFETCH(QString, head);
    QFETCH(QStringList, folders);
    QFETCH(QString, refusal);

    // The paths stand under this system's root ("/", or a drive).
    const auto place = [](const QString &path) { return QDir::rootPath() + path.mid(1); };
    tk::WriteAccess access;
    access.use = use;
    QString places;
    for (const QString &line : refused) {
        QStringList words = line.split(QLatin1Char(' '));
        words[1] = place(words.at(1));
        QList<Loss> costs;
        for (const QString &word : words.mid(2))
            for (const Loss loss : { Loss::Bank, Loss::MistakeBook, Loss::Backups, Loss::RunNote, Loss::Settings })
                if (lossName(loss) == word)
                    costs << loss;
        const bool folder = words.at(0) == QLatin1String("folder");
        access.refuse(words.at(1), QStringLiteral("拒绝访问"), folder, costs);
        places += QStringLiteral("%1 %2（拒绝访问）\n")
                          .arg(folder ? QStringLiteral("文件夹") : QStringLiteral("文件"),
                               QDir::toNativeSeparators(words.at(1)));
    }
    QStringList quoted, command;
    for (const QString &f : folders) {
        quoted << QStringLiteral("“%1”").arg(QDir::toNativeSeparators(place(f)));
        command << QLatin1Char('\'') + place(f) + QLatin1Char('\'');
    }

    QString expected = head + QStringLiteral("\n\n当前用户（%1）不能写入：\n").arg(tk::currentUserName()) + places
            + QStringLiteral("\n请管理员让使用本程序的每个用户都能修改文件夹%1及其中的文件和文件夹（")
                      .arg(quoted.join(QStringLiteral("、")));
#ifdef Q_OS_WIN
    expected += QStringLiteral("例如在文件夹的“属性 → 安全”中给 Users 组“修改”的权限；"
                               "或者把程序文件夹放到用户可以写入的地方，不要放在 Program Files 中）。");
#else
    expected += QStringLiteral("例如：sudo chmod -R a+rwX %1；只读挂载的共享文件夹要改为可写挂载）。")
                        .arg(command.join(QLatin1Char(' ')));
#endif
    QCOMPARE(tk::writeAccessMessage(access), expected);
    const QString refusedWith = refusal.isEmpty()
            ? QString()
            : QStringLiteral("题库不能写入：%1 %2（拒绝访问）")
                      .arg(refusal.startsWith(QLatin1String("folder")) ? QStringLiteral("文件夹") : QStringLiteral("文件"),
                           QDir::toNativeSeparators(place(refusal.section(QLatin1Char(' '), 1))));
    QCOMPARE(tk::bankWriteRefusal(access), refusedWith);

    // Everything writable: nothing to tell, nothing refused.
    QCOMPARE(tk::writeAccessMessage(tk::WriteAccess()), QString());
    QCOMPARE(tk::bankWriteRefusal(tk::WriteAccess()), QString());
}

void TestWriteAccess::adviceWhereTheDataIsApart()
{
    // An installed copy keeps its data apart from the programs: the folder
    // to open is the data folder, and moving the program folder out of
    // Program Files would change nothing, so it is not suggested there.
    tk::WriteAccess access;
    access.refuse(QStringLiteral("/lab/共享/data"), QStringLiteral("拒绝访问"), true,
                  { tk::WriteAccess::Loss::Bank });
    const QString beside = tk::writeAccessMessage(access);
    access.dataApart = true;
    const QString apart = tk::writeAccessMessage(access);
    const QString ask = QStringLiteral("请管理员让使用本程序的每个用户都能修改文件夹“%1”及其中的文件和文件夹")
                                .arg(QDir::toNativeSeparators(QStringLiteral("/lab/共享/data")));
    QVERIFY2(apart.contains(ask), qPrintable(apart));
#ifdef Q_OS_WIN
    QVERIFY(beside.endsWith(QStringLiteral("不要放在 Program Files 中）。")));
    QVERIFY(apart.endsWith(ask + QStringLiteral("（例如在文件夹的“属性 → 安全”中给 Users 组“修改”的权限）。")));
#else
    // The command on Linux opens the folder wherever it is.
    QCOMPARE(apart, beside);
#endif
}

int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--probe") == 0)
        return probeMain(argc, argv);
    QCoreApplication app(argc, argv);
    TestWriteAccess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_writeaccess.moc"
