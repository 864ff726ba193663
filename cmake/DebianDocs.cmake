# What Debian asks of a package besides the programs: the copyright of
# everything inside, a changelog, manual pages, and Built-Using naming the
# exact engine package linked in and the font packages built into it, so a
# security or licence fix to any of them can be traced to the packages that
# need a rebuild. Made at configure time from dpkg.
include(GNUInstallDirs)
set(ZUVO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
set(ZUVO_DEBIAN_OUT ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${ZUVO_DEBIAN_OUT})

# The Debian package that provides the static engine, and its source.
find_program(ZUVO_DPKG_QUERY dpkg-query)
set(ZUVO_ENGINE_PACKAGE "")
if(ZUVO_DPKG_QUERY)
    get_filename_component(_engine_archive "${MUPDF_LIBRARY}" REALPATH)
    execute_process(COMMAND ${ZUVO_DPKG_QUERY} --search "${_engine_archive}"
                    OUTPUT_VARIABLE _owner OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _found ERROR_QUIET)
    if(_found EQUAL 0)
        string(REGEX REPLACE "[:,].*" "" ZUVO_ENGINE_PACKAGE "${_owner}")
        execute_process(COMMAND ${ZUVO_DPKG_QUERY} --show "--showformat=\${source:Package} (= \${source:Version})"
                                ${ZUVO_ENGINE_PACKAGE}
                        OUTPUT_VARIABLE ZUVO_ENGINE_SOURCE OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
        # The engine's own Built-Using: the font packages Debian built into it.
        execute_process(COMMAND ${ZUVO_DPKG_QUERY} --show "--showformat=\${Built-Using}" ${ZUVO_ENGINE_PACKAGE}
                        OUTPUT_VARIABLE ZUVO_ENGINE_FONTS_BUILT_USING OUTPUT_STRIP_TRAILING_WHITESPACE
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endif()
if(NOT ZUVO_ENGINE_PACKAGE)
    message(WARNING "${MUPDF_LIBRARY} comes from no Debian package: the package will lack Built-Using and "
                    "the engine's copyright")
else()
    # The engine's source, then what is built into it (the source too, were
    # it ever listed there: named once).
    string(REGEX REPLACE " .*" "" _engine_source_name "${ZUVO_ENGINE_SOURCE}")
    set(ZUVO_BUILT_USING "${ZUVO_ENGINE_SOURCE}")
    set(ZUVO_ENGINE_FONT_SOURCES "")
    string(REPLACE "," ";" _built_into "${ZUVO_ENGINE_FONTS_BUILT_USING}")
    foreach(_entry IN LISTS _built_into)
        string(STRIP "${_entry}" _entry)
        string(REGEX REPLACE " .*" "" _name "${_entry}")
        if(_entry AND NOT _name STREQUAL _engine_source_name)
            string(APPEND ZUVO_BUILT_USING ", ${_entry}")
            list(APPEND ZUVO_ENGINE_FONT_SOURCES ${_name})
        endif()
    endforeach()
    message(STATUS "Engine package: ${ZUVO_ENGINE_PACKAGE}, Built-Using: ${ZUVO_BUILT_USING}")
    # CPack 3.25 has no Built-Using variable; the field goes on a line of its
    # own after the Source field, which CPack writes as given.
    set(CPACK_DEBIAN_PACKAGE_SOURCE "${CPACK_PACKAGE_NAME}\nBuilt-Using: ${ZUVO_BUILT_USING}")
endif()

# copyright: ours, then the fonts the program holds as resources (copied from
# Debian's font packages at build time, so in app-fonts.copyright), the
# pictures drawn from their glyphs at build time (generated-art.copyright),
# then the engine package's own file, its paragraphs' file patterns under mupdf/ (our
# "Files: *" would otherwise claim them). Its stand-alone licence paragraphs,
# AGPL-3+, Apache-2.0 and OFL-1.1 among them, serve ours and the resource
# fonts' too. Then the fonts Debian built into the engine in place of the
# upstream ones: the font packages' copyright files are rarely installed where
# we build, so their copyright and licences are kept in engine-fonts.copyright,
# one paragraph naming each package; the engine's own paragraphs for the same
# patterns are left out, so each is named once.
set(ZUVO_COPYRIGHT ${ZUVO_DEBIAN_OUT}/copyright)
set(ZUVO_ENGINE_COPYRIGHT /usr/share/doc/${ZUVO_ENGINE_PACKAGE}/copyright)
set(ZUVO_ENGINE_FONTS_COPYRIGHT ${PROJECT_SOURCE_DIR}/cmake/engine-fonts.copyright)
set(ZUVO_APP_FONTS_COPYRIGHT ${PROJECT_SOURCE_DIR}/cmake/app-fonts.copyright)
set(ZUVO_ART_COPYRIGHT ${PROJECT_SOURCE_DIR}/cmake/generated-art.copyright)
# The other libraries linked in statically (their archives), each with the
# paragraph kept for it in cmake/<package source>.copyright, as their
# packages' own copyright files are not machine-readable.
set(ZUVO_STATIC_ARCHIVES ${ZUVO_WEBP_ARCHIVE} ${ZUVO_WEBPDEMUX_ARCHIVE})
set(_static_sources "")
set(_static_note "")
if(ZUVO_DPKG_QUERY)
    foreach(_archive IN LISTS ZUVO_STATIC_ARCHIVES)
        get_filename_component(_archive "${_archive}" REALPATH)
        execute_process(COMMAND ${ZUVO_DPKG_QUERY} --search "${_archive}"
                        OUTPUT_VARIABLE _owner OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX REPLACE "[:,].*" "" _owner "${_owner}")
        execute_process(COMMAND ${ZUVO_DPKG_QUERY} --show "--showformat=\${source:Package}|\${source:Version}" ${_owner}
                        OUTPUT_VARIABLE _source OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
        string(REPLACE "|" ";" _source "${_source}")
        list(GET _source 0 _source_name)
        list(GET _source 1 _source_version)
        if(NOT _source_name IN_LIST _static_sources)
            list(APPEND _static_sources ${_source_name})
            string(APPEND _static_note "\n ${_source_name}, as Debian's ${_owner} (source ${_source_name} (= ${_source_version}))\n provides it, its file patterns under ${_source_name}/;")
        endif()
    endforeach()
endif()
if(_static_sources)
    set(_static_note "\n The program also links statically:${_static_note} their paragraphs\n follow the engine's.")
endif()
set(_fonts_note "")
if(ZUVO_ENGINE_FONT_SOURCES)
    set(_fonts_note ", and then the\n fonts Debian built into it from the font packages in Built-Using")
endif()
file(WRITE ${ZUVO_COPYRIGHT} "\
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Zuvo PDF Desk
Upstream-Contact: ${ZUVO_PACKAGE_MAINTAINER}
Source: ${ZUVO_WEB_BASE}
Comment: The program holds fonts as resources, copied from Debian's font
 packages when it is built; their paragraphs follow ours, each font named by
 its resource path (fonts/...), then that of the pictures drawn from their
 glyphs when it is built (assets/images/...). The programs link MuPDF
 statically, as the Debian package ${ZUVO_ENGINE_PACKAGE} (source ${ZUVO_ENGINE_SOURCE}) provides
 it; its copyright file comes next, its file patterns under mupdf/${_fonts_note}.${_static_note}
 Every other library the programs use is loaded at run time from Debian's
 shared library packages, each with its own copyright file.

Files: *
Copyright: 2026 Brontell Labs
License: AGPL-3+
")
find_program(ZUVO_AWK awk REQUIRED)
execute_process(COMMAND ${ZUVO_AWK} -f ${PROJECT_SOURCE_DIR}/cmake/prefix-copyright.awk -v prefix= -v header=0
                        ${ZUVO_APP_FONTS_COPYRIGHT}
                OUTPUT_VARIABLE _app_fonts_copyright COMMAND_ERROR_IS_FATAL ANY)
file(APPEND ${ZUVO_COPYRIGHT} "\n${_app_fonts_copyright}")
execute_process(COMMAND ${ZUVO_AWK} -f ${PROJECT_SOURCE_DIR}/cmake/prefix-copyright.awk -v prefix= -v header=0
                        ${ZUVO_ART_COPYRIGHT}
                OUTPUT_VARIABLE _art_copyright COMMAND_ERROR_IS_FATAL ANY)
file(APPEND ${ZUVO_COPYRIGHT} "\n${_art_copyright}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUVO_APP_FONTS_COPYRIGHT} ${ZUVO_ART_COPYRIGHT})
if(ZUVO_ENGINE_PACKAGE AND EXISTS ${ZUVO_ENGINE_COPYRIGHT})
    set(_replaced "")
    if(ZUVO_ENGINE_FONT_SOURCES)
        set(_replaced -v replacedBy=${ZUVO_ENGINE_FONTS_COPYRIGHT})
    endif()
    execute_process(COMMAND ${ZUVO_AWK} -f ${PROJECT_SOURCE_DIR}/cmake/prefix-copyright.awk -v prefix=mupdf/
                            ${_replaced} ${ZUVO_ENGINE_COPYRIGHT}
                    OUTPUT_VARIABLE _engine_copyright COMMAND_ERROR_IS_FATAL ANY)
    file(APPEND ${ZUVO_COPYRIGHT} "\n${_engine_copyright}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUVO_ENGINE_COPYRIGHT})
endif()
if(ZUVO_ENGINE_FONT_SOURCES)
    execute_process(COMMAND ${ZUVO_AWK} -f ${PROJECT_SOURCE_DIR}/cmake/prefix-copyright.awk -v prefix=mupdf/
                            -v header=0 ${ZUVO_ENGINE_FONTS_COPYRIGHT}
                    OUTPUT_VARIABLE _fonts_copyright COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${_fonts_copyright}" _fonts_copyright)
    file(APPEND ${ZUVO_COPYRIGHT} "\n${_fonts_copyright}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZUVO_ENGINE_FONTS_COPYRIGHT})
    # A font package the engine gained since: its fonts would fall under the
    # engine's own licence until a paragraph names it.
    foreach(_source IN LISTS ZUVO_ENGINE_FONT_SOURCES)
        string(REGEX REPLACE "([.+])" "\\\\\\1" _source_pattern "${_source}")
        if(NOT _fonts_copyright MATCHES "Debian's[ \n]+${_source_pattern}[ ,;:.)\n]")
            message(WARNING "${ZUVO_ENGINE_PACKAGE} is built using ${_source}, which no paragraph of "
                            "cmake/engine-fonts.copyright names: the package's copyright file lacks its fonts")
        endif()
    endforeach()
endif()
foreach(_source IN LISTS _static_sources)
    set(_kept ${PROJECT_SOURCE_DIR}/cmake/${_source}.copyright)
    if(NOT EXISTS ${_kept})
        message(FATAL_ERROR "${_source} is linked in statically and cmake/${_source}.copyright does not exist: "
                            "the package's copyright file would not name it")
    endif()
    execute_process(COMMAND ${ZUVO_AWK} -f ${PROJECT_SOURCE_DIR}/cmake/prefix-copyright.awk -v prefix= -v header=0
                            ${_kept}
                    OUTPUT_VARIABLE _static_copyright COMMAND_ERROR_IS_FATAL ANY)
    string(STRIP "${_static_copyright}" _static_copyright)
    file(APPEND ${ZUVO_COPYRIGHT} "\n${_static_copyright}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_kept})
endforeach()
install(FILES ${ZUVO_COPYRIGHT} DESTINATION ${ZUVO_DOC_DIR})

# changelog.Debian.gz and the manual pages, compressed as Debian wants them
# (gzip -9, no name or time stamp inside).
find_program(ZUVO_GZIP gzip REQUIRED)
function(zuvo_gzip input output)
    execute_process(COMMAND ${ZUVO_GZIP} -9nc ${input} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C date -u -R -d "${ZUVO_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE _release_date OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
file(WRITE ${ZUVO_DEBIAN_OUT}/changelog.Debian "\
${CPACK_PACKAGE_NAME} (${ZUVO_PACKAGE_VERSION}) stable; urgency=medium

  * Zuvo PDF Desk ${PROJECT_VERSION}, build ${ZUVO_BUILD_NUMBER}.

 -- ${ZUVO_PACKAGE_MAINTAINER}  ${_release_date}
")
zuvo_gzip(${ZUVO_DEBIAN_OUT}/changelog.Debian ${ZUVO_DEBIAN_OUT}/changelog.Debian.gz)
install(FILES ${ZUVO_DEBIAN_OUT}/changelog.Debian.gz DESTINATION ${ZUVO_DOC_DIR})

foreach(_page src/host/ZuvoPDFDesk.1 src/thumbnails/zuvo-pdf-thumbnailer.1)
    get_filename_component(_name ${_page} NAME)
    zuvo_gzip(${PROJECT_SOURCE_DIR}/${_page} ${ZUVO_DEBIAN_OUT}/${_name}.gz)
    install(FILES ${ZUVO_DEBIAN_OUT}/${_name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
