/*
 * Reads and writes zip containers held in memory, calling libzip through the function table that
 * zip() returns. A reader opens its archive over the caller's bytes, and open() finds a part by
 * name and hands out a device that unpacks as it is read. The devices report their progress to
 * account(), so those of one reader share a single budget of unpacked bytes; they refer to the
 * reader and must be gone before it is. The writer collects parts until finish() builds the
 * archive in a memory source, closes it and reads the packed bytes back.
 */
#include "files/zipcontainer.h"

#include "errors.h"
#include "files/texts.h"

#include "files/libzip.h"

#include <limits>

namespace tk::files {

namespace {

const libzip::Functions &zip()
{
    return libzip::functions();
}

QString zipMessage(int code)
{
    // The text belongs to the error object, so it is copied into a QString before error_fini
    // releases it.
    zip_error_t error;
    zip().error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip().error_strerror(&error));
    zip().error_fini(&error);
    return text;
}

} // namespace

// ------------------------------------------------------------------ reading

ZipPartDevice::ZipPartDevice(ZipReader &reader, zip_file *file, qint64 index, QString name)
    : m_reader(reader), m_file(file), m_index(index), m_name(std::move(name))
{
    QIODevice::open(QIODevice::ReadOnly);
}

ZipPartDevice::~ZipPartDevice()
{
    zip().fclose(m_file);
}

qint64 ZipPartDevice::readData(char *data, qint64 maxSize)
{
    // A failure sticks: QIODevice::read may return the bytes gathered before an error and drop the
    // -1, so the next call has to fail again for the caller to learn of it.
    if (!m_failure.isEmpty())
        return -1;
    const zip_int64_t n = zip().fread(m_file, data, zip_uint64_t(maxSize));
    if (n < 0) {
        m_failure = texts::damagedPart(m_reader.fileName(), m_name,
                                       QString::fromUtf8(zip().file_strerror(m_file)));
        setErrorString(m_failure);
        return -1;
    }
    // This counts what libzip has unpacked, which can run ahead of what the caller has received,
    // since QIODevice buffers. Bytes that cross the limit are already in data, but the -1 keeps
    // them from being delivered.
    m_read += n;
    if (!m_reader.account(m_index, m_read)) {
        m_failure = texts::unpackLimit(m_reader.fileName(), m_reader.limits().unpackedBytes);
        setErrorString(m_failure);
        return -1;
    }
    return n;
}

ZipReader::ZipReader(const QByteArray &bytes, const QString &fileName, const ZipLimits &limits)
    : m_fileName(fileName), m_limits(limits)
{
    zip_error_t error;
    zip().error_init(&error);
    zip_source_t *source = zip().source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()),
                                                    0, &error);
    if (source)
        m_zip = zip().open_from_source(source, ZIP_RDONLY, &error);
    // libzip takes over the source when the open succeeds; after a failure it is still ours to
    // free.
    if (!m_zip) {
        const int code = zip().error_code_zip(&error);
        zip().error_fini(&error);
        if (source)
            zip().source_free(source);
        if (code == ZIP_ER_NOZIP)
            throw Error(texts::notAZip(fileName));
        throw Error(texts::damagedFile(fileName, zipMessage(code)));
    }
    zip().error_fini(&error);
    const zip_int64_t entries = zip().get_num_entries(m_zip, 0);
    // The destructor does not run when the constructor throws, so the archive is discarded by
    // hand. A count equal to the limit passes.
    if (entries > m_limits.entries) {
        zip().discard(m_zip);
        m_zip = nullptr;
        throw Error(texts::tooManyParts(fileName, entries, m_limits.entries));
    }
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip().discard(m_zip);
}

qint64 ZipReader::locate(const QString &name) const
{
    return zip().name_locate(m_zip, name.toUtf8().constData(), ZIP_FL_NOCASE);
}

bool ZipReader::contains(const QString &name) const
{
    return locate(name) >= 0;
}

std::unique_ptr<ZipPartDevice> ZipReader::open(const QString &name)
{
    const qint64 index = locate(name);
    if (index < 0)
        return nullptr;
    zip_file_t *file = zip().fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        const int code = zip().error_code_zip(zip().get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD)
            throw Error(texts::encrypted(m_fileName));
        throw Error(texts::damagedPart(m_fileName, name, zipMessage(code)));
    }
    return std::unique_ptr<ZipPartDevice>(new ZipPartDevice(*this, file, index, name));
}

QByteArray ZipReader::readAll(const QString &name)
{
    std::unique_ptr<ZipPartDevice> part = open(name);
    if (!part)
        throw Error(texts::missingPart(m_fileName, name));
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = part->read(buffer, sizeof buffer);
        if (n < 0)
            throw Error(part->failure().isEmpty() ? part->errorString() : part->failure());
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
    }
}

bool ZipReader::account(qint64 index, qint64 readSoFar)
{
    // A part read to 100 adds 100. Opened again and read to 60 it adds nothing, and on to 150 it
    // adds 50 more. A total equal to the limit still passes.
    qint64 &most = m_mostRead[index];
    if (readSoFar > most) {
        m_unpacked += readSoFar - most;
        most = readSoFar;
    }
    return m_unpacked <= m_limits.unpackedBytes;
}

// ------------------------------------------------------------------ writing

ZipWriter::ZipWriter() = default;

ZipWriter::~ZipWriter() = default;

// Names are not checked here: one that libzip refuses, such as a duplicate, makes finish() throw.
void ZipWriter::add(const QString &name, QByteArray bytes, bool compress)
{
    m_parts.append({ name, std::move(bytes), compress });
}

QByteArray ZipWriter::finish()
{
    zip_error_t error;
    zip().error_init(&error);
    zip_source_t *target = zip().source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = target ? zip().open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    const auto failed = [&](const QString &why) {
        zip().error_fini(&error);
        return Error(texts::cannotPack(why));
    };
    if (!archive) {
        if (target)
            zip().source_free(target);
        throw failed(zipMessage(zip().error_code_zip(&error)));
    }
    // The target outlives the archive: its bytes are read after closing.
    zip().source_keep(target);
    // The message is copied while the archive still exists. Discarding the archive gives up its
    // hold on the target, and source_free gives up the one kept above.
    const auto archiveFailure = [&] {
        const QString why = QString::fromUtf8(zip().strerror(archive));
        zip().discard(archive);
        zip().source_free(target);
        return failed(why);
    };
    for (const Part &part : m_parts) {
        // The final 0 leaves the bytes ours: libzip does not copy them and reads them during
        // close(), so m_parts must not change before then.
        zip_source_t *data = zip().source_buffer(archive, part.bytes.constData(),
                                               zip_uint64_t(part.bytes.size()), 0);
        if (!data)
            throw archiveFailure();
        const zip_int64_t index =
                zip().file_add(archive, part.name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        // The archive owns data once file_add succeeds; after a failure it has to be freed here.
        if (index < 0) {
            zip().source_free(data);
            throw archiveFailure();
        }
        // The same bytes for the same content: a fixed time (the earliest a
        // zip entry can name) instead of the moment of writing.
        if (zip().set_file_compression(archive, zip_uint64_t(index),
                                     part.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) < 0
            || zip().file_set_mtime(archive, zip_uint64_t(index), 315532800 + 43200, 0) < 0)
            throw archiveFailure();
    }
    // Packing happens in this call. A failed close leaves the archive open, so it still needs the
    // discard in archiveFailure().
    if (zip().close(archive) < 0)
        throw archiveFailure();

    QByteArray bytes;
    zip_stat_t stat;
    zip().stat_init(&stat);
    if (zip().source_stat(target, &stat) < 0 || zip().source_open(target) < 0) {
        const QString why = QString::fromUtf8(zip().error_strerror(zip().source_error(target)));
        zip().source_free(target);
        throw failed(why);
    }
    if (stat.size > zip_uint64_t(std::numeric_limits<qsizetype>::max() / 2)) {
        zip().source_close(target);
        zip().source_free(target);
        throw failed(QStringLiteral("too large"));
    }
    bytes.resize(qsizetype(stat.size));
    const zip_int64_t n = zip().source_read(target, bytes.data(), stat.size);
    zip().source_close(target);
    zip().source_free(target);
    zip().error_fini(&error);
    // The error object is already finished, so this throws directly instead of through failed(). A
    // read that failed with a negative n ends up here too.
    if (n != zip_int64_t(stat.size))
        throw Error(texts::cannotPack(QStringLiteral("short read")));
    // Reached on success only: after a throw the parts are still held for another finish().
    m_parts.clear();
    return bytes;
}

} // namespace tk::files
