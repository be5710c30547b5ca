#include "settings/writeaccess.h"

#include "care/bankbackups.h"
#include "care/runnote.h"
#include "practice/mistakebook.h"
#include "settings/sizesetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tk {

namespace {

using Loss = WriteAccess::Loss;

// A path as the user and the administrator know it: where a link leads, in
// the system's own separators.
QString shown(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::toNativeSeparators(canonical.isEmpty() ? path : canonical);
}

// The name of the file the folder probe makes: one of this run alone.
QString probeName()
{
    return QStringLiteral(".tk-write-probe-%1-%2.tmp")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

#ifdef Q_OS_WIN

const wchar_t *wide(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

#else

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

#endif

// A folder of the data folder's own (running/, backup/), when it is there:
// tried for new files; anything else standing in its place is refused. A
// missing one is made in the data folder, which is tried on its own.
void probeSubfolder(WriteAccess &access, const QString &folder, Loss loss)
{
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return; // made when needed, in the data folder
    if (!info.isDir())
        access.refuse(folder, QStringLiteral("不是文件夹"), true, { loss });
    else if (const std::optional<QString> why = refusesNewFiles(folder))
        access.refuse(folder, *why, true, { loss });
}

// A file the program writes in place, when it is there; a missing one is
// made in its folder, which is tried on its own.
void probeFile(WriteAccess &access, const QString &file, Loss loss)
{
    if (!QFileInfo::exists(file))
        return;
    if (const std::optional<QString> why = refusesWriting(file))
        access.refuse(file, *why, false, { loss });
}

// config.ini: replaced through a new file beside it, or written in place
// where the folder allows no new file; made in its folder when missing.
void probeSettings(WriteAccess &access, const QString &programDir)
{
    const QString file = SizeSetting(programDir).fileWritten();
    const QFileInfo info(file);
    if (info.exists()) {
        if (!info.isFile()) {
            access.refuse(file, QStringLiteral("不是文件"), false, { Loss::Settings });
            return;
        }
        const std::optional<QString> why = refusesWriting(file);
        if (!why)
            return;
#ifndef Q_OS_WIN
        // A file renamed over it replaces it even when it is read-only
        // (Windows replaces no read-only file).
        if (!refusesNewFiles(info.absolutePath()))
            return;
#endif
        access.refuse(file, *why, false, { Loss::Settings });
        return;
    }
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        access.refuse(folder, QStringLiteral("文件夹不存在"), true, { Loss::Settings });
    else if (const std::optional<QString> why = refusesNewFiles(folder))
        access.refuse(folder, *why, true, { Loss::Settings });
}

QString lossText(Loss loss)
{
    switch (loss) {
    case Loss::Bank:
        return QString(); // said by the first line
    case Loss::MistakeBook:
        return QStringLiteral("错题本不会更新");
    case Loss::Backups:
        return QStringLiteral("不会备份题库");
    case Loss::RunNote:
        return QStringLiteral("不能记下程序正在运行，程序意外结束（如停电）后，下次启动时不会检查题库");
    case Loss::Settings:
        return QStringLiteral("练习题目数的设置不能保存");
    }
    return QString();
}

} // namespace

QStringList WriteAccess::folders() const
{
    QStringList found;
    for (const Refusal &r : refusals) {
        const QString folder = shown(r.folder ? r.path : QFileInfo(r.path).absolutePath());
        if (!found.contains(folder))
            found.append(folder);
    }
    // A folder inside another one listed goes with it.
    const auto inside = [](const QString &folder, const QString &outer) {
        return folder.startsWith(outer) && folder.size() > outer.size()
                && (folder.at(outer.size()) == QDir::separator() || outer.endsWith(QDir::separator()));
    };
    QStringList outermost;
    for (const QString &folder : std::as_const(found))
        if (std::none_of(found.cbegin(), found.cend(), [&](const QString &o) { return inside(folder, o); }))
            outermost.append(folder);
    return outermost;
}

void WriteAccess::refuse(const QString &path, const QString &reason, bool folder,
                         const QList<Loss> &costs)
{
    refusals.append({ path, reason, folder, costs });
    for (const Loss loss : costs)
        if (!losses.contains(loss))
            losses.append(loss);
    std::sort(losses.begin(), losses.end());
}

WriteAccess probeWriteAccess(const QString &programDir, WriteUse use)
{
    WriteAccess access;
    access.use = use;
    const QString data = QDir(programDir).filePath(QStringLiteral("data"));
    const QString bank = QDir(data).filePath(QStringLiteral("tk.db"));
    const bool practice = use != WriteUse::Authoring;
    const bool embedded = use != WriteUse::PracticeOnServer;

    if (QFileInfo(data).isDir()) {
        if (embedded)
            probeFile(access, bank, Loss::Bank);
        if (const std::optional<QString> why = refusesNewFiles(data)) {
            // No journal, so no change of a file here; and nothing made here
            // that is missing.
            QList<Loss> lost;
            if (embedded) {
                lost << Loss::Bank;
                if (!QFileInfo::exists(RunNote::folderOf(bank)))
                    lost << Loss::RunNote;
                if (!QFileInfo::exists(BankBackups(bank).folder()))
                    lost << Loss::Backups;
            }
            // On the server the mistake book is the server's too.
            if (practice && embedded)
                lost << Loss::MistakeBook;
            if (!lost.isEmpty())
                access.refuse(data, *why, true, lost);
        }
        if (embedded) {
            probeSubfolder(access, RunNote::folderOf(bank), Loss::RunNote);
            probeSubfolder(access, BankBackups(bank).folder(), Loss::Backups);
        }
        if (practice && embedded)
            probeFile(access, MistakeBook(programDir).path(), Loss::MistakeBook);
    }
    if (practice)
        probeSettings(access, programDir);
    return access;
}

#ifdef Q_OS_WIN

std::optional<QString> refusesWriting(const QString &file)
{
    const HANDLE h = CreateFileW(wide(QDir::toNativeSeparators(file)), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return std::nullopt;
        return qt_error_string(int(error));
    }
    CloseHandle(h);
    return std::nullopt;
}

std::optional<QString> refusesNewFiles(const QString &folder)
{
    // Removed by the system when it is closed: the journal is made and
    // removed the same way, so both rights count.
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(probeName()));
    const HANDLE h = CreateFileW(wide(path), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY
                                         | FILE_FLAG_DELETE_ON_CLOSE,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return qt_error_string(int(GetLastError()));
    CloseHandle(h);
    return std::nullopt;
}

#else

std::optional<QString> refusesWriting(const QString &file)
{
    // Opened and closed again: no byte written, no time changed. Not
    // blocking on a pipe that has no reader.
    const int fd = ::open(QFile::encodeName(file).constData(),
                          O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return systemError(errno);
    ::close(fd);
    return std::nullopt;
}

std::optional<QString> refusesNewFiles(const QString &folder)
{
    // Made and removed again, as each change makes and removes its journal.
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(probeName()));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return systemError(errno);
    ::close(fd);
    if (::unlink(path.constData()) != 0)
        return systemError(errno);
    return std::nullopt;
}

#endif

QString writeAccessMessage(const WriteAccess &access)
{
    if (access.complete())
        return QString();
    const bool practice = access.use != WriteUse::Authoring;
    QString text;
    QList<Loss> others = access.losses;
    if (!access.keeps(Loss::Bank)) {
        others.removeAll(Loss::Bank);
        if (practice) {
            text = QStringLiteral("题库不能写入：本次练习的成绩不会保存。\n可以照常练习，但结果不会保留");
            if (others.removeAll(Loss::MistakeBook))
                text += QStringLiteral("，错题本也不会更新");
            text += QStringLiteral("。");
        } else {
            text = QStringLiteral("题库不能写入：现在只能查看题目和成绩，不能出题、修改、导入或删除。");
        }
        if (!others.isEmpty())
            text += QStringLiteral("\n此外，");
    } else {
        text = QStringLiteral("题库照常使用，但");
    }
    QStringList said;
    for (const Loss loss : others)
        said << lossText(loss);
    if (!said.isEmpty())
        text += said.join(QStringLiteral("；")) + QStringLiteral("。");

    text += QStringLiteral("\n\n当前用户（%1）不能写入：\n").arg(currentUserName());
    for (const WriteAccess::Refusal &r : access.refusals)
        text += QStringLiteral("%1 %2（%3）\n")
                        .arg(r.folder ? QStringLiteral("文件夹") : QStringLiteral("文件"), shown(r.path),
                             r.reason);

    QStringList folders;
    for (const QString &folder : access.folders())
        folders << QStringLiteral("“%1”").arg(folder);
    text += QStringLiteral("\n请管理员让使用本程序的每个用户都能修改文件夹%1及其中的文件和文件夹")
                    .arg(folders.join(QStringLiteral("、")));
#ifdef Q_OS_WIN
    if (access.dataApart)
        text += QStringLiteral("（例如在文件夹的“属性 → 安全”中给 Users 组“修改”的权限）。");
    else
        text += QStringLiteral("（例如在文件夹的“属性 → 安全”中给 Users 组“修改”的权限；"
                               "或者把程序文件夹放到用户可以写入的地方，不要放在 Program Files 中）。");
#else
    QStringList quoted;
    for (const QString &folder : access.folders())
        quoted << QLatin1Char('\'') + folder + QLatin1Char('\'');
    text += QStringLiteral("（例如：sudo chmod -R a+rwX %1；只读挂载的共享文件夹要改为可写挂载）。")
                    .arg(quoted.join(QLatin1Char(' ')));
#endif
    return text;
}

QString bankWriteRefusal(const WriteAccess &access)
{
    for (const WriteAccess::Refusal &r : access.refusals)
        if (r.costs.contains(Loss::Bank))
            return QStringLiteral("题库不能写入：%1 %2（%3）")
                    .arg(r.folder ? QStringLiteral("文件夹") : QStringLiteral("文件"), shown(r.path),
                         r.reason);
    return QString();
}

} // namespace tk
