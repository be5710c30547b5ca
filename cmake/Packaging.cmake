# The installed layout and the Debian package (CPack's DEB generator).
#
#   /opt/tiku/examrun, itemforge, wav/   the programs, which find their files
#                                        beside their own executable
#   /opt/tiku/mkbank                     makes and restores banks, sets up the
#                                        class server and makes its logins
#   /opt/tiku/data -> /var/lib/tiku/data the question bank shared by every user
#   /opt/tiku/config.ini -> /var/lib/tiku/settings/config.ini
#   /opt/tiku/template/                  tk.db (the empty bank: base and list),
#                                        demo.db (the same with the demo
#                                        subject), config.ini (the default size)
#   /usr/bin/examrun, itemforge, mkbank  links to the programs
#   /usr/share/{applications,metainfo,icons/hicolor,man/man1,doc/tiku}
#
# The maintainer scripts (packaging/debian/postinst, postrm) make and, on
# purge only, delete /var/lib/tiku. The install rules describe the package's
# root: `cpack` in the build folder (scripts/package.sh) makes the package;
# `cmake --install <build> --prefix <folder>` lays out the same tree.
#
# Needs gzip, and rsvg-convert for the icons' PNG sizes (cmake/ProgramResources.cmake).

set(TK_PKG_SOURCE ${PROJECT_SOURCE_DIR}/packaging)
set(TK_PKG_BUILD ${CMAKE_BINARY_DIR}/packaging)
set(TK_APP_DIR /opt/tiku)
set(TK_STATE_DIR /var/lib/tiku)
find_program(TK_GZIP gzip REQUIRED)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(tk_generated)

# gzip -9n: maximum compression, no name or time stamp in the header.
function(tk_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND sh -c "\"$0\" -9nc < \"$1\" > \"$2\"" ${TK_GZIP} ${source} ${output}
        DEPENDS ${source} VERBATIM)
endfunction()

# Icons: the SVG as drawn, and PNG sizes rendered from it; the manual pages;
# the menu entries and the AppStream metadata.
file(MAKE_DIRECTORY ${TK_PKG_BUILD}/man)
foreach(program examrun itemforge)
    set(id org.tiku.${program})
    set(svg ${TK_PKG_SOURCE}/icons/${program}.svg)
    install(FILES ${svg} DESTINATION usr/share/icons/hicolor/scalable/apps RENAME ${id}.svg)
    foreach(size ${TK_ICON_SIZES})
        set(dir ${TK_PKG_BUILD}/icons/${size}x${size})
        add_custom_command(OUTPUT ${dir}/${id}.png
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${TK_RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/${id}.png ${svg}
            DEPENDS ${svg} VERBATIM)
        list(APPEND tk_generated ${dir}/${id}.png)
        install(FILES ${dir}/${id}.png DESTINATION usr/share/icons/hicolor/${size}x${size}/apps)
    endforeach()

    tk_gzip(${TK_PKG_SOURCE}/man/${program}.1 ${TK_PKG_BUILD}/man/${program}.1.gz)
    list(APPEND tk_generated ${TK_PKG_BUILD}/man/${program}.1.gz)
    install(FILES ${TK_PKG_BUILD}/man/${program}.1.gz DESTINATION usr/share/man/man1)

    install(FILES ${TK_PKG_SOURCE}/desktop/${id}.desktop DESTINATION usr/share/applications)
    install(FILES ${TK_PKG_SOURCE}/metainfo/${id}.metainfo.xml DESTINATION usr/share/metainfo)
endforeach()

tk_gzip(${TK_PKG_SOURCE}/man/mkbank.1 ${TK_PKG_BUILD}/man/mkbank.1.gz)
list(APPEND tk_generated ${TK_PKG_BUILD}/man/mkbank.1.gz)
install(FILES ${TK_PKG_BUILD}/man/mkbank.1.gz DESTINATION usr/share/man/man1)

tk_gzip(${TK_PKG_SOURCE}/debian/changelog ${TK_PKG_BUILD}/changelog.gz)
list(APPEND tk_generated ${TK_PKG_BUILD}/changelog.gz)
install(FILES ${TK_PKG_BUILD}/changelog.gz ${TK_PKG_SOURCE}/debian/copyright
        DESTINATION usr/share/doc/tiku)
install(FILES ${TK_PKG_SOURCE}/debian/lintian-overrides
        DESTINATION usr/share/lintian/overrides RENAME tiku)

# The templates the maintainer scripts copy when no bank or settings exist.
set(tk_template ${TK_PKG_BUILD}/template)
add_custom_command(OUTPUT ${tk_template}/tk.db ${tk_template}/demo.db
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tk_template}
    COMMAND $<TARGET_FILE:mkbank> ${tk_template}/tk.db
    COMMAND $<TARGET_FILE:mkbank> --demo ${tk_template}/demo.db
    DEPENDS mkbank ${PROJECT_SOURCE_DIR}/lib/core/store/schema.sql ${PROJECT_SOURCE_DIR}/tools/demo.sql
    VERBATIM)
list(APPEND tk_generated ${tk_template}/tk.db ${tk_template}/demo.db)
install(FILES ${tk_template}/tk.db ${tk_template}/demo.db ${TK_PKG_SOURCE}/debian/config.ini
        DESTINATION opt/tiku/template)

add_custom_target(tk_package_files ALL DEPENDS ${tk_generated})

# The programs and their sounds.
install(TARGETS examrun itemforge mkbank RUNTIME DESTINATION opt/tiku)
# The practice client's sound player, loaded beside it when the first sound is due.
install(TARGETS examrun_sound LIBRARY DESTINATION opt/tiku
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The class server's store, loaded only when config.ini names a server.
if(TK_WITH_SERVER)
    install(TARGETS tk_server LIBRARY DESTINATION opt/tiku
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endif()
# As Debian's own packages are stripped: without the compiler's .comment,
# the programs and the modules alike.
set(tk_binaries examrun itemforge mkbank examrun_sound.so)
if(TK_WITH_SERVER)
    list(APPEND tk_binaries tk_server.so)
endif()
if(CMAKE_OBJCOPY)
    install(CODE "
        foreach(binary ${tk_binaries})
            execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/opt/tiku/\${binary}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/wav/ok.wav ${PROJECT_SOURCE_DIR}/resources/wav/error.wav
        DESTINATION opt/tiku/wav)

# Links, made here and installed as links: the bank and the settings in the
# shared state, the commands on the PATH. The programs take their folder from
# the resolved executable, so they find /opt/tiku when started as
# /usr/bin/examrun.
set(tk_links ${TK_PKG_BUILD}/links)
file(MAKE_DIRECTORY ${tk_links}/opt ${tk_links}/bin)
file(CREATE_LINK ${TK_STATE_DIR}/data ${tk_links}/opt/data SYMBOLIC)
file(CREATE_LINK ${TK_STATE_DIR}/settings/config.ini ${tk_links}/opt/config.ini SYMBOLIC)
foreach(program examrun itemforge mkbank)
    file(CREATE_LINK ${TK_APP_DIR}/${program} ${tk_links}/bin/${program} SYMBOLIC)
    install(FILES ${tk_links}/bin/${program} DESTINATION usr/bin)
endforeach()
install(FILES ${tk_links}/opt/data ${tk_links}/opt/config.ini DESTINATION opt/tiku)

# The package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tiku)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT
    "${TK_MAINTAINER_NAME} <${TK_MAINTAINER_ADDRESS}>"
    CACHE STRING "The package's maintainer, as Name <address>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "multiple-choice practice on a shared question bank")
set(CPACK_PACKAGE_DESCRIPTION [=[
Two desktop programs around one SQLite question bank, shared by every user
of the computer (a lab PC where each student logs in as themselves).

examrun (通用选择题练习) is the practice client: a student picks a subject and
their name and answers a timed exercise of questions drawn at random, each
choice marked at once with a tick or a cross; the result goes into the
leaderboard of the ten best.

itemforge (通用练习题库) is the teacher's tool: it creates subjects, enters and
corrects questions, and imports and exports a subject as a '|'-separated text
file that a spreadsheet can make.

The bank lives in /var/lib/tiku and is kept across upgrades and removal;
only purge deletes it.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese text needs a CJK font; Qt's own dialogs speak Chinese through
# Qt's translations. The shared libraries' packages are added by shlibdeps,
# but for libzip, which the programs load only when a teacher reads or
# writes a workbook or a Word file (lib/core/files/libzip.h).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei, qt6-translations-l10n, libzip4 (>= 1.7)")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${TK_PKG_SOURCE}/debian/postinst ${TK_PKG_SOURCE}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
