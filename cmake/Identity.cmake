# Who makes the programs, as the Debian package and the Windows programs'
# version information both say it: the maintainer's name and address, and
# the copyright line of packaging/debian/copyright (its first "Copyright:").
set(TK_MAINTAINER_NAME "Seed 27971f95 maintainers")
set(TK_MAINTAINER_ADDRESS "maintainers@users.noreply.c-seed-27971f95.example")
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/copyright tk_copyright_line
     REGEX "^Copyright: " LIMIT_COUNT 1)
string(REGEX REPLACE "^Copyright: *" "" TK_COPYRIGHT "${tk_copyright_line}")
if(NOT TK_COPYRIGHT)
    message(FATAL_ERROR "packaging/debian/copyright has no Copyright: line")
endif()
# The version with its three parts, as Windows' version information wants it.
set(TK_VERSION_MAJOR ${PROJECT_VERSION_MAJOR})
set(TK_VERSION_MINOR ${PROJECT_VERSION_MINOR})
if(PROJECT_VERSION_PATCH)
    set(TK_VERSION_PATCH ${PROJECT_VERSION_PATCH})
else()
    set(TK_VERSION_PATCH 0)
endif()
