#include "powercutvfs.h"

#include "sqlite/connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstring>

namespace tktest {

// The engine's file object as this VFS hands it out: the wrapped VFS's own
// file object follows it in the same memory.
struct alignas(8) PowerCutFile
{
    sqlite3_file base;
    PowerCutVfs *owner;
    QString *path;
    sqlite3_file *real;

    static PowerCutFile *of(sqlite3_file *f) { return reinterpret_cast<PowerCutFile *>(f); }

    // ---- io methods

    static int close(sqlite3_file *file)
    {
        PowerCutFile *f = of(file);
        const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
        delete f->path;
        f->path = nullptr;
        return rc;
    }
    static int read(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xRead(f->real, buffer, amount, offset);
    }
    static int write(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
    {
        PowerCutFile *f = of(file);
        const int rc = f->real->pMethods->xWrite(f->real, buffer, amount, offset);
        if (rc == SQLITE_OK && f->owner->isWatched(*f->path))
            f->owner->record(PowerCutVfs::Event::Write, *f->path, offset,
                             QByteArray(static_cast<const char *>(buffer), amount));
        return rc;
    }
    static int truncate(sqlite3_file *file, sqlite3_int64 size)
    {
        PowerCutFile *f = of(file);
        const int rc = f->real->pMethods->xTruncate(f->real, size);
        if (rc == SQLITE_OK && f->owner->isWatched(*f->path))
            f->owner->record(PowerCutVfs::Event::Truncate, *f->path, size);
        return rc;
    }
    static int sync(sqlite3_file *file, int flags)
    {
        PowerCutFile *f = of(file);
        const int rc = f->real->pMethods->xSync(f->real, flags);
        if (rc == SQLITE_OK && f->owner->isWatched(*f->path))
            f->owner->record(PowerCutVfs::Event::Sync, *f->path);
        return rc;
    }
    static int fileSize(sqlite3_file *file, sqlite3_int64 *size)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xFileSize(f->real, size);
    }
    static int lock(sqlite3_file *file, int level)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xLock(f->real, level);
    }
    static int unlock(sqlite3_file *file, int level)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xUnlock(f->real, level);
    }
    static int checkReservedLock(sqlite3_file *file, int *out)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xCheckReservedLock(f->real, out);
    }
    static int fileControl(sqlite3_file *file, int op, void *arg)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xFileControl(f->real, op, arg);
    }
    static int sectorSize(sqlite3_file *file)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xSectorSize(f->real);
    }
    static int deviceCharacteristics(sqlite3_file *file)
    {
        PowerCutFile *f = of(file);
        return f->real->pMethods->xDeviceCharacteristics(f->real);
    }

    // Version 1: no shared memory and no memory mapping, so that every
    // change to a file goes through write().
    static const sqlite3_io_methods methods;
};

const sqlite3_io_methods PowerCutFile::methods = {
    1,
    &PowerCutFile::close,
    &PowerCutFile::read,
    &PowerCutFile::write,
    &PowerCutFile::truncate,
    &PowerCutFile::sync,
    &PowerCutFile::fileSize,
    &PowerCutFile::lock,
    &PowerCutFile::unlock,
    &PowerCutFile::checkReservedLock,
    &PowerCutFile::fileControl,
    &PowerCutFile::sectorSize,
    &PowerCutFile::deviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

namespace {

PowerCutVfs *ownerOf(sqlite3_vfs *vfs)
{
    return static_cast<PowerCutVfs *>(vfs->pAppData);
}

sqlite3_vfs *baseOf(sqlite3_vfs *vfs);

constexpr int sector = 512;

} // namespace

// ---- the VFS's methods: open and delete are watched, the rest forwarded.

struct PowerCutVfsMethods
{
    static sqlite3_vfs *base(sqlite3_vfs *vfs) { return baseOf(vfs); }

    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *file, int flags,
                    int *outFlags)
    {
        PowerCutFile *f = PowerCutFile::of(file);
        f->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(f) + sizeof(PowerCutFile));
        f->real->pMethods = nullptr;
        f->base.pMethods = nullptr;
        const int rc = base(vfs)->xOpen(base(vfs), name, f->real, flags, outFlags);
        if (rc != SQLITE_OK) {
            if (f->real->pMethods)
                f->real->pMethods->xClose(f->real);
            return rc;
        }
        f->base.pMethods = &PowerCutFile::methods;
        f->owner = ownerOf(vfs);
        f->path = new QString(name ? QString::fromUtf8(name) : QString());
        if ((flags & SQLITE_OPEN_CREATE) && f->owner->isWatched(*f->path))
            f->owner->record(PowerCutVfs::Event::Create, *f->path);
        return rc;
    }
    static int remove(sqlite3_vfs *vfs, const char *name, int syncDir)
    {
        PowerCutVfs *owner = ownerOf(vfs);
        const QString path = QString::fromUtf8(name);
        const int rc = base(vfs)->xDelete(base(vfs), name, syncDir);
        if (rc == SQLITE_OK && owner->isWatched(path))
            owner->record(PowerCutVfs::Event::Delete, path);
        return rc;
    }
    static int access(sqlite3_vfs *vfs, const char *name, int flags, int *out)
    {
        return base(vfs)->xAccess(base(vfs), name, flags, out);
    }
    static int fullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
    {
        return base(vfs)->xFullPathname(base(vfs), name, size, out);
    }
    static void *dlOpen(sqlite3_vfs *vfs, const char *name) { return base(vfs)->xDlOpen(base(vfs), name); }
    static void dlError(sqlite3_vfs *vfs, int size, char *out) { base(vfs)->xDlError(base(vfs), size, out); }
    static void (*dlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
    {
        return base(vfs)->xDlSym(base(vfs), handle, symbol);
    }
    static void dlClose(sqlite3_vfs *vfs, void *handle) { base(vfs)->xDlClose(base(vfs), handle); }
    static int randomness(sqlite3_vfs *vfs, int size, char *out)
    {
        return base(vfs)->xRandomness(base(vfs), size, out);
    }
    static int sleep(sqlite3_vfs *vfs, int micro) { return base(vfs)->xSleep(base(vfs), micro); }
    static int currentTime(sqlite3_vfs *vfs, double *out) { return base(vfs)->xCurrentTime(base(vfs), out); }
    static int getLastError(sqlite3_vfs *vfs, int size, char *out)
    {
        return base(vfs)->xGetLastError(base(vfs), size, out);
    }
    static int currentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out)
    {
        return base(vfs)->xCurrentTimeInt64(base(vfs), out);
    }
};

namespace {

// The wrapped VFS of each registered PowerCutVfs (one at a time in a test).
sqlite3_vfs *wrappedVfs = nullptr;

sqlite3_vfs *baseOf(sqlite3_vfs *)
{
    return wrappedVfs;
}

} // namespace

PowerCutVfs::PowerCutVfs()
{
    sqlite3_initialize();
    m_base = sqlite3_vfs_find(nullptr);
    if (!m_base || wrappedVfs)
        qFatal("PowerCutVfs: no default VFS, or one power cut VFS is registered already");
    wrappedVfs = m_base;
    m_vfs = new sqlite3_vfs;
    std::memset(m_vfs, 0, sizeof *m_vfs);
    m_vfs->iVersion = 2;
    m_vfs->szOsFile = int(sizeof(PowerCutFile)) + m_base->szOsFile;
    m_vfs->mxPathname = m_base->mxPathname;
    m_vfs->zName = "powercut";
    m_vfs->pAppData = this;
    m_vfs->xOpen = &PowerCutVfsMethods::open;
    m_vfs->xDelete = &PowerCutVfsMethods::remove;
    m_vfs->xAccess = &PowerCutVfsMethods::access;
    m_vfs->xFullPathname = &PowerCutVfsMethods::fullPathname;
    m_vfs->xDlOpen = &PowerCutVfsMethods::dlOpen;
    m_vfs->xDlError = &PowerCutVfsMethods::dlError;
    m_vfs->xDlSym = &PowerCutVfsMethods::dlSym;
    m_vfs->xDlClose = &PowerCutVfsMethods::dlClose;
    m_vfs->xRandomness = &PowerCutVfsMethods::randomness;
    m_vfs->xSleep = &PowerCutVfsMethods::sleep;
    m_vfs->xCurrentTime = &PowerCutVfsMethods::currentTime;
    m_vfs->xGetLastError = &PowerCutVfsMethods::getLastError;
    m_vfs->xCurrentTimeInt64 = &PowerCutVfsMethods::currentTimeInt64;
    if (sqlite3_vfs_register(m_vfs, 1) != SQLITE_OK)
        qFatal("PowerCutVfs: cannot register");
}

PowerCutVfs::~PowerCutVfs()
{
    sqlite3_vfs_unregister(m_vfs);
    sqlite3_vfs_register(m_base, 1);
    wrappedVfs = nullptr;
    delete m_vfs;
}

std::optional<QByteArray> PowerCutVfs::readDisk(const QString &path)
{
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

void PowerCutVfs::watch(const QString &databasePath)
{
    watch(QStringList{ databasePath });
}

void PowerCutVfs::watch(const QStringList &databasePaths)
{
    m_initial.clear();
    m_events.clear();
    m_operations = 0;
    for (const QString &databasePath : databasePaths) {
        QByteArray full(m_base->mxPathname + 1, '\0');
        if (m_base->xFullPathname(m_base, tk::engineFileName(databasePath).constData(), int(full.size()),
                                  full.data())
            != SQLITE_OK)
            qFatal("PowerCutVfs: no full path for %s", qPrintable(databasePath));
        const QString path = QString::fromUtf8(full.constData());
        for (const QString &p : { path, path + QStringLiteral("-journal") })
            m_initial.insert(p, readDisk(p));
    }
    m_watching = true;
}

void PowerCutVfs::record(Event::Kind kind, const QString &path, qint64 offset, QByteArray data)
{
    Event e;
    e.kind = kind;
    e.path = path;
    e.offset = offset;
    e.data = std::move(data);
    e.before = m_operations;
    if (kind != Event::Create && kind != Event::FlushAll)
        ++m_operations;
    m_events.push_back(std::move(e));
}

void PowerCutVfs::flushAll()
{
    if (m_watching)
        record(Event::FlushAll, QString());
}

namespace {

// One watched file while a record is played: its durable content and, since
// then, its lives (a deletion ends one, a creation after it starts the next)
// with the writes to each.
struct FileState
{
    struct Change
    {
        bool truncate = false;
        qint64 offset = 0;
        QByteArray data;
    };
    struct Life
    {
        std::optional<QByteArray> start; // the durable content, for the first life
        std::vector<Change> changes;
    };
    std::vector<Life> lives;
    bool deletedNow = false;

    explicit FileState(std::optional<QByteArray> durable = std::nullopt)
    {
        lives.push_back({ std::move(durable), {} });
    }

    static void apply(QByteArray &content, const Change &c)
    {
        if (c.truncate) {
            content.resize(c.offset);
            return;
        }
        if (content.size() < c.offset + c.data.size())
            content.resize(c.offset + c.data.size(), '\0');
        std::memcpy(content.data() + c.offset, c.data.constData(), size_t(c.data.size()));
    }

    // The content with every change on the disk.
    std::optional<QByteArray> now() const
    {
        if (deletedNow)
            return std::nullopt;
        const Life &life = lives.back();
        std::optional<QByteArray> content = lives.size() == 1 ? life.start : std::optional<QByteArray>();
        for (const Change &c : life.changes) {
            if (!content)
                content = QByteArray();
            apply(*content, c);
        }
        if (!content && lives.size() > 1)
            content = QByteArray(); // created, nothing written yet
        return content;
    }

    void makeDurable() { *this = FileState(now()); }
};

} // namespace

PowerCutVfs::Disk PowerCutVfs::diskAtCut(int cut, QRandomGenerator &random) const
{
    QMap<QString, FileState> files;
    for (auto it = m_initial.cbegin(); it != m_initial.cend(); ++it)
        files.insert(it.key(), FileState(it.value()));
    for (const Event &e : m_events) {
        if (e.before >= cut - 1 + (e.kind == Event::FlushAll || e.kind == Event::Create ? 1 : 0))
            break;
        switch (e.kind) {
        case Event::Write:
            files[e.path].lives.back().changes.push_back({ false, e.offset, e.data });
            break;
        case Event::Truncate:
            files[e.path].lives.back().changes.push_back({ true, e.offset, {} });
            break;
        case Event::Delete:
            files[e.path].deletedNow = true;
            break;
        case Event::Create:
            if (files[e.path].deletedNow) {
                files[e.path].lives.push_back({ std::nullopt, {} });
                files[e.path].deletedNow = false;
            }
            break;
        case Event::Sync:
            files[e.path].makeDurable();
            break;
        case Event::FlushAll:
            for (FileState &f : files)
                f.makeDurable();
            break;
        }
    }

    Disk disk;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const FileState &f = it.value();
        const QString name = QFileInfo(it.key()).fileName();
        // The deletions kept: a prefix of them.
        const int deletions = int(f.lives.size()) - 1 + (f.deletedNow ? 1 : 0);
        const int kept = deletions > 0 ? int(random.bounded(deletions + 1)) : 0;
        if (kept == int(f.lives.size())) {
            disk.files.insert(name, std::nullopt);
            disk.notes << QStringLiteral("%1: deleted (%2 of %3 deletions kept)").arg(name).arg(kept).arg(deletions);
            continue;
        }
        const FileState::Life &life = f.lives[std::size_t(kept)];
        std::optional<QByteArray> image = kept == 0 ? life.start : std::optional<QByteArray>(QByteArray());
        // How much of the pending writes reached the disk: anything from
        // none to all, the same chance for each write of this file.
        const double keepChance = random.generateDouble();
        const int n = int(life.changes.size());
        const int torn = n > 0 ? int(random.bounded(n)) : -1;
        int keptWrites = 0;
        for (int i = 0; i < n; ++i) {
            const FileState::Change &c = life.changes[std::size_t(i)];
            const bool keep = random.generateDouble() < keepChance;
            if (i == torn && !c.truncate) {
                for (qint64 at = 0; at < c.data.size(); at += sector) {
                    if (random.generateDouble() < 0.5)
                        continue;
                    const qint64 len = std::min<qint64>(sector, c.data.size() - at);
                    FileState::Change part{ false, c.offset + at, c.data.mid(at, len) };
                    if (!image)
                        image = QByteArray();
                    FileState::apply(*image, part);
                }
                continue;
            }
            if (!keep || i == torn)
                continue;
            if (!image)
                image = QByteArray();
            FileState::apply(*image, c);
            ++keptWrites;
        }
        disk.pendingWrites += n;
        disk.keptWrites += keptWrites;
        disk.files.insert(name, image);
        disk.notes << QStringLiteral("%1: life %2 of %3, %4 of %5 pending writes kept, torn write %6")
                              .arg(name)
                              .arg(kept + 1)
                              .arg(f.lives.size())
                              .arg(keptWrites)
                              .arg(n)
                              .arg(torn);
    }
    return disk;
}

void PowerCutVfs::writeDisk(const Disk &disk, const QString &folder)
{
    for (auto it = disk.files.cbegin(); it != disk.files.cend(); ++it) {
        const QString path = QDir(folder).filePath(it.key());
        if (!it.value()) {
            QFile::remove(path);
            continue;
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(*it.value()) != it.value()->size())
            qFatal("PowerCutVfs: cannot write %s", qPrintable(path));
    }
}

} // namespace tktest
