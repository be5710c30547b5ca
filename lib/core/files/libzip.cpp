/*
 * Fills the one table of libzip entry points that callers reach through functions(). A build macro
 * picks between two versions of load(): one looks each function up by name in a shared library at
 * run time, the other takes the addresses of functions linked into the program. Either way load()
 * returns a complete table or, in the run-time version, throws. functions() keeps the result in a
 * static, so later calls just hand back the same reference.
 */
#include "files/libzip.h"

#include "errors.h"
#include "files/texts.h"

#ifdef TK_LIBZIP_LOADED_ON_USE
#include <QLibrary>

#include <type_traits>
#endif

namespace tk::files::libzip {

namespace {

#ifdef TK_LIBZIP_LOADED_ON_USE

Functions load()
{
    // Debian's libzip4 (libzip.so.4, the version the headers are of); never
    // unloaded, as a linked library would not be.
    static QLibrary library(QStringLiteral("zip"), 4);
    // A retry after a failed lookup finds the library already loaded and goes straight on to the
    // lookups.
    if (!library.isLoaded() && !library.load())
        throw Error(texts::zipLibraryMissing(library.errorString()));
    Functions f;
    // The first name not found ends load() by exception, so a table with null slots never reaches
    // a caller.
    const auto resolve = [&](auto &slot, const char *name) {
        // decltype(slot) is a reference type here, and the cast needs the plain function pointer
        // type beneath it. That type comes from the slot, not from the name: the compiler cannot
        // notice a string paired with the wrong slot.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
        if (!slot)
            throw Error(texts::zipLibraryMissing(library.errorString()));
    };
    resolve(f.close, "zip_close");
    resolve(f.discard, "zip_discard");
    resolve(f.error_code_zip, "zip_error_code_zip");
    resolve(f.error_fini, "zip_error_fini");
    resolve(f.error_init, "zip_error_init");
    resolve(f.error_init_with_code, "zip_error_init_with_code");
    resolve(f.error_strerror, "zip_error_strerror");
    resolve(f.fclose, "zip_fclose");
    resolve(f.file_add, "zip_file_add");
    resolve(f.file_set_mtime, "zip_file_set_mtime");
    resolve(f.file_strerror, "zip_file_strerror");
    resolve(f.fopen_index, "zip_fopen_index");
    resolve(f.fread, "zip_fread");
    resolve(f.get_error, "zip_get_error");
    resolve(f.get_num_entries, "zip_get_num_entries");
    resolve(f.name_locate, "zip_name_locate");
    resolve(f.open_from_source, "zip_open_from_source");
    resolve(f.set_file_compression, "zip_set_file_compression");
    resolve(f.source_buffer, "zip_source_buffer");
    resolve(f.source_buffer_create, "zip_source_buffer_create");
    resolve(f.source_close, "zip_source_close");
    resolve(f.source_error, "zip_source_error");
    resolve(f.source_free, "zip_source_free");
    resolve(f.source_keep, "zip_source_keep");
    resolve(f.source_open, "zip_source_open");
    resolve(f.source_read, "zip_source_read");
    resolve(f.source_stat, "zip_source_stat");
    resolve(f.stat_init, "zip_stat_init");
    resolve(f.strerror, "zip_strerror");
    return f;
}

#else

// A function added to Functions needs a line in both versions of load(); left out, its slot stays
// nullptr.
Functions load()
{
    Functions f;
    f.close = &::zip_close;
    f.discard = &::zip_discard;
    f.error_code_zip = &::zip_error_code_zip;
    f.error_fini = &::zip_error_fini;
    f.error_init = &::zip_error_init;
    f.error_init_with_code = &::zip_error_init_with_code;
    f.error_strerror = &::zip_error_strerror;
    f.fclose = &::zip_fclose;
    f.file_add = &::zip_file_add;
    f.file_set_mtime = &::zip_file_set_mtime;
    f.file_strerror = &::zip_file_strerror;
    f.fopen_index = &::zip_fopen_index;
    f.fread = &::zip_fread;
    f.get_error = &::zip_get_error;
    f.get_num_entries = &::zip_get_num_entries;
    f.name_locate = &::zip_name_locate;
    f.open_from_source = &::zip_open_from_source;
    f.set_file_compression = &::zip_set_file_compression;
    f.source_buffer = &::zip_source_buffer;
    f.source_buffer_create = &::zip_source_buffer_create;
    f.source_close = &::zip_source_close;
    f.source_error = &::zip_source_error;
    f.source_free = &::zip_source_free;
    f.source_keep = &::zip_source_keep;
    f.source_open = &::zip_source_open;
    f.source_read = &::zip_source_read;
    f.source_stat = &::zip_source_stat;
    f.stat_init = &::zip_stat_init;
    f.strerror = &::zip_strerror;
    return f;
}

#endif

} // namespace

const Functions &functions()
{
    // If load() throws, the static stays uninitialized and the next call tries again.
    static const Functions table = load();
    return table;
}

} // namespace tk::files::libzip
