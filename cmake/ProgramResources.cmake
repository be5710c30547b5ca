# The programs' icons, drawn once as SVG in packaging/icons/, and on Windows
# what Explorer, the taskbar and the loader read from an executable.
#
# tk_icon_pngs(program dir sizes out): PNG files of program's icon, one per
# size, rendered into dir by rsvg-convert; their paths in out.
#
# tk_windows_resources(target program product description [NO_ICON]): on
# Windows, the target's resource script (packaging/windows/program.rc.in,
# compiled by windres): the icon with every size from 16 to 256 pixels in one
# .ico (icotool; the 256 as PNG, as Windows stores it), unless NO_ICON (a
# tool of the command line, with no SVG of its own); the version information
# (product, version, company, copyright of cmake/Identity.cmake) and the
# manifest (packaging/windows/program.manifest.in).
#
# Needs rsvg-convert (librsvg2-bin), and icotool (icoutils) for Windows.

find_program(TK_RSVG_CONVERT rsvg-convert REQUIRED)
set(TK_ICON_SIZES 16 22 24 32 48 64 128 256)

function(tk_icon_pngs program dir sizes out)
    set(svg ${PROJECT_SOURCE_DIR}/packaging/icons/${program}.svg)
    set(pngs)
    foreach(size ${sizes})
        set(png ${dir}/${program}-${size}.png)
        add_custom_command(OUTPUT ${png}
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${TK_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg}
            DEPENDS ${svg} VERBATIM)
        list(APPEND pngs ${png})
    endforeach()
    set(${out} ${pngs} PARENT_SCOPE)
endfunction()

function(tk_windows_resources target program product description)
    if(NOT WIN32)
        return()
    endif()
    cmake_parse_arguments(R "NO_ICON" "" "" ${ARGN})
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
    set(TK_RC_PROGRAM ${program})
    set(TK_RC_PRODUCT ${product})
    set(TK_RC_DESCRIPTION ${description})
    set(TK_RC_MANIFEST ${dir}/${program}.manifest)
    set(depends ${TK_RC_MANIFEST})
    if(R_NO_ICON)
        set(TK_RC_ICON_LINE "// no icon: a tool of the command line")
    else()
        find_program(TK_ICOTOOL icotool REQUIRED)
        tk_icon_pngs(${program} ${dir} "16;24;32;48;64;128;256" pngs)
        list(POP_BACK pngs png256)
        add_custom_command(OUTPUT ${dir}/${program}.ico
            COMMAND ${TK_ICOTOOL} -c -o ${dir}/${program}.ico ${pngs} --raw=${png256}
            DEPENDS ${pngs} ${png256} VERBATIM)
        set(TK_RC_ICON_LINE "1 ICON \"${dir}/${program}.ico\"")
        list(APPEND depends ${dir}/${program}.ico)
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${TK_RC_MANIFEST} @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${dir}/${program}.rc @ONLY)
    set_source_files_properties(${dir}/${program}.rc PROPERTIES OBJECT_DEPENDS "${depends}")
    target_sources(${target} PRIVATE ${dir}/${program}.rc)
endfunction()
