#pragma once

// libzip's functions as the zip container calls them. On Linux the library
// is loaded the first time a zip container is opened, not when a program
// starts: it brings OpenSSL's libcrypto and libbz2 with it, and loading the
// three at every start of the programs costs more than the start may grow
// (docs/performance.md). Its headers are used as they are; only the calls go
// through this table. The Windows build links its own static libzip, and the
// table holds the functions themselves.
//
// Internal to files/zipcontainer.cpp.

#include <zip.h>

namespace tk::files::libzip {

struct Functions
{
    decltype(&::zip_close) close = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_error_code_zip) error_code_zip = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_error_init) error_init = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_file_add) file_add = nullptr;
    decltype(&::zip_file_set_mtime) file_set_mtime = nullptr;
    decltype(&::zip_file_strerror) file_strerror = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_get_error) get_error = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_name_locate) name_locate = nullptr;
    decltype(&::zip_open_from_source) open_from_source = nullptr;
    decltype(&::zip_set_file_compression) set_file_compression = nullptr;
    decltype(&::zip_source_buffer) source_buffer = nullptr;
    decltype(&::zip_source_buffer_create) source_buffer_create = nullptr;
    decltype(&::zip_source_close) source_close = nullptr;
    decltype(&::zip_source_error) source_error = nullptr;
    decltype(&::zip_source_free) source_free = nullptr;
    decltype(&::zip_source_keep) source_keep = nullptr;
    decltype(&::zip_source_open) source_open = nullptr;
    decltype(&::zip_source_read) source_read = nullptr;
    decltype(&::zip_source_stat) source_stat = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
};

// The table, loaded at the first call (from any thread; once). Throws
// tk::Error when the library or one of its functions cannot be found.
const Functions &functions();

} // namespace tk::files::libzip
