#pragma once

#include <QByteArray>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct sqlite3_vfs;

namespace tktest {

// Power cuts for the engine's files, in the manner of SQLite's own crash
// tests: a VFS wrapped around the default one and made the default itself,
// so that the programs' own opening goes through it.
//
// For the files it watches (a bank and its journal) every write, truncation,
// deletion and sync goes to the disk at once, as the system's page cache
// takes it, and is recorded in order. flushAll() records the system writing
// its cache back on its own (it does so every few seconds); the bank runs
// with synchronous off, so nothing else ever makes its writes durable.
//
// From the record, diskAtCut() tells what the disk could hold had the power
// gone just before a given operation: the content at the last sync or
// write-back, then a random subset of the writes since, in their order, one
// of them torn (only some of its 512-byte sectors written). Deletions and
// creations of a file are kept in order up to a random point (the file
// system journals them in order); the writes to a file that the kept
// deletions removed are lost with it. One recorded session so gives any
// number of cuts.
class PowerCutVfs
{
public:
    PowerCutVfs();  // registers itself as the default VFS
    ~PowerCutVfs(); // unregisters; the wrapped VFS is the default again
    PowerCutVfs(const PowerCutVfs &) = delete;
    PowerCutVfs &operator=(const PowerCutVfs &) = delete;

    // Starts a new record for the database at path and its journal, from
    // their content on the disk now, taken as durable.
    void watch(const QString &databasePath);
    // The same for several databases in one folder (a bank and the files
    // beside it), recorded together.
    void watch(const QStringList &databasePaths);
    // Ends the record (it stays for diskAtCut()); nothing is watched.
    void unwatch() { m_watching = false; }

    // Writes, truncations, deletions and syncs of watched files so far.
    int operations() const { return m_operations; }
    // The system writes back its cache: everything so far is durable.
    void flushAll();

    // What the disk holds after a cut before operation number cut (from 1;
    // operations() + 1 is a cut after the last one, while the program
    // idles): each watched file's name and content, nothing for a file that
    // is not there.
    struct Disk
    {
        QMap<QString, std::optional<QByteArray>> files;
        int pendingWrites = 0; // since the last sync or write-back
        int keptWrites = 0;
        QStringList notes; // what happened to each file
    };
    Disk diskAtCut(int cut, QRandomGenerator &random) const;
    // Puts the files of a disk into folder (a file that is not there is
    // removed from it).
    static void writeDisk(const Disk &disk, const QString &folder);

private:
    friend struct PowerCutFile;
    friend struct PowerCutVfsMethods;

    struct Event
    {
        enum Kind { Write, Truncate, Delete, Create, Sync, FlushAll } kind = Write;
        QString path;
        qint64 offset = 0; // Write: where; Truncate: the new size
        QByteArray data;
        int before = 0; // operations done before it
    };

    bool isWatched(const QString &path) const { return m_watching && m_initial.contains(path); }
    void record(Event::Kind kind, const QString &path, qint64 offset = 0, QByteArray data = {});
    static std::optional<QByteArray> readDisk(const QString &path);

    sqlite3_vfs *m_base = nullptr;
    sqlite3_vfs *m_vfs = nullptr;
    bool m_watching = false;
    QMap<QString, std::optional<QByteArray>> m_initial; // watched path -> content at watch()
    std::vector<Event> m_events;
    int m_operations = 0;
};

} // namespace tktest
