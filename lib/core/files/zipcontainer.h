#pragma once

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>

#include <memory>

struct zip;
struct zip_file;

// The zip container of .xlsx and .ods files, on libzip: read from the file's
// bytes in memory, each part streamed in pieces through a QIODevice, within
// limits that keep a hostile file from expanding without bound; and written
// to bytes in memory, ready for tk::exchange::writeFile.
namespace tk::files {

// How much of a container is read at most. A part that would go beyond
// stops its reading with an error that names the limit.
struct ZipLimits
{
    // Entries the container may list; more and it is not opened.
    qint64 entries = 10000;
    // Bytes unpacked from all parts together (each part counted once, at the
    // most read of it, however often it is read).
    qint64 unpackedBytes = qint64(512) * 1024 * 1024;
};

class ZipReader;

// One part of the container being read: its bytes as they unpack, in
// pieces, counted against the reader's limit. Sequential; reading past the
// limit or a damaged part fails with errorString() saying why.
class ZipPartDevice : public QIODevice
{
public:
    ~ZipPartDevice() override;
    bool isSequential() const override { return true; }
    // Why reading failed; empty while it has not.
    const QString &failure() const { return m_failure; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    friend class ZipReader;
    ZipPartDevice(ZipReader &reader, zip_file *file, qint64 index, QString name);

    ZipReader &m_reader;
    zip_file *m_file;
    qint64 m_index;
    QString m_name;
    qint64 m_read = 0;
    QString m_failure;
};

class ZipReader
{
public:
    // Opens the container held in bytes (kept, not copied: they must outlive
    // the reader). Throws tk::Error when they are no zip container, a damaged
    // one, or one of more entries than the limit allows. fileName is the
    // name the messages show.
    ZipReader(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits = {});
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    // Is there a part of this name (letter case ignored, as packages name
    // their parts)?
    bool contains(const QString &name) const;
    // The part opened for reading; nullptr when there is none. Throws
    // tk::Error when it is there but cannot be read (encrypted, packed in a
    // way that is not supported).
    std::unique_ptr<ZipPartDevice> open(const QString &name);
    // The whole part, within the limits; throws tk::Error when it is
    // missing or cannot be read whole.
    QByteArray readAll(const QString &name);

    const QString &fileName() const { return m_fileName; }
    const ZipLimits &limits() const { return m_limits; }

private:
    friend class ZipPartDevice;
    // Counts a part's bytes read so far; false once the limit is passed.
    bool account(qint64 index, qint64 readSoFar);
    qint64 locate(const QString &name) const;

    QString m_fileName;
    ZipLimits m_limits;
    struct zip *m_zip = nullptr;
    QHash<qint64, qint64> m_mostRead; // per part
    qint64 m_unpacked = 0;
};

// A container made in memory: parts added by name, then packed.
class ZipWriter
{
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Adds a part, compressed (stored as it is when compress is false). The
    // bytes are kept until finish().
    void add(const QString &name, QByteArray bytes, bool compress = true);
    // The container's bytes. Throws tk::Error when libzip cannot pack them.
    QByteArray finish();

private:
    struct Part
    {
        QString name;
        QByteArray bytes;
        bool compress;
    };
    QList<Part> m_parts;
};

} // namespace tk::files
