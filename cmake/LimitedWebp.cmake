# libwebp and its demuxer, linked from Debian's archives of them (libwebp-dev)
# with every name they define prefixed "zuvo_" and their malloc, calloc,
# realloc and free renamed to the WebP reader's: the reader holds libwebp to
# an allocation limit of its own (a lossless file can ask for gigabytes of
# prefix codes that only its decode states), and the shared libwebp Qt's
# WebP plugin loads never meets these names.
#
# Included: defines the target zuvo_limited_webp. Run as a script (-P): makes
# the renamed archives from WEBP and DEMUX into OUT with NM and OBJCOPY.
if(CMAKE_SCRIPT_MODE_FILE)
    set(map "${OUT}/names.txt")
    file(WRITE "${map}" "malloc zuvo_webp_malloc\ncalloc zuvo_webp_calloc\nrealloc zuvo_webp_realloc\nfree zuvo_webp_free\n")
    foreach(archive IN ITEMS "${WEBP}" "${DEMUX}")
        execute_process(COMMAND "${NM}" -g --defined-only "${archive}" OUTPUT_VARIABLE symbols
                        COMMAND_ERROR_IS_FATAL ANY)
        string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [A-Za-z_][A-Za-z0-9_]*" lines "${symbols}")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
            file(APPEND "${map}" "${name} zuvo_${name}\n")
        endforeach()
    endforeach()
    execute_process(COMMAND "${OBJCOPY}" "--redefine-syms=${map}" "${WEBP}" "${OUT}/libzuvo_webp.a"
                    COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND "${OBJCOPY}" "--redefine-syms=${map}" "${DEMUX}" "${OUT}/libzuvo_webpdemux.a"
                    COMMAND_ERROR_IS_FATAL ANY)
    return()
endif()

find_library(ZUVO_WEBP_ARCHIVE NAMES libwebp.a REQUIRED)
find_library(ZUVO_WEBPDEMUX_ARCHIVE NAMES libwebpdemux.a REQUIRED)
find_program(ZUVO_NM NAMES nm REQUIRED)
find_program(ZUVO_OBJCOPY NAMES objcopy REQUIRED)
set(_limited_webp_dir "${CMAKE_BINARY_DIR}/limitedwebp")
file(MAKE_DIRECTORY "${_limited_webp_dir}")
add_custom_command(
    OUTPUT "${_limited_webp_dir}/libzuvo_webp.a" "${_limited_webp_dir}/libzuvo_webpdemux.a"
    COMMAND "${CMAKE_COMMAND}" "-DNM=${ZUVO_NM}" "-DOBJCOPY=${ZUVO_OBJCOPY}" "-DWEBP=${ZUVO_WEBP_ARCHIVE}"
            "-DDEMUX=${ZUVO_WEBPDEMUX_ARCHIVE}" "-DOUT=${_limited_webp_dir}" -P "${CMAKE_CURRENT_LIST_FILE}"
    DEPENDS "${ZUVO_WEBP_ARCHIVE}" "${ZUVO_WEBPDEMUX_ARCHIVE}" "${CMAKE_CURRENT_LIST_FILE}"
    COMMENT "Renaming libwebp's allocator for the WebP reader's limit"
    VERBATIM)
add_custom_target(zuvo_limited_webp_archives
                  DEPENDS "${_limited_webp_dir}/libzuvo_webp.a" "${_limited_webp_dir}/libzuvo_webpdemux.a")
add_library(zuvo_limited_webp INTERFACE)
target_link_libraries(zuvo_limited_webp INTERFACE "${_limited_webp_dir}/libzuvo_webpdemux.a"
                                                  "${_limited_webp_dir}/libzuvo_webp.a")
target_include_directories(zuvo_limited_webp INTERFACE ${WebP_INCLUDE_DIRS})
add_dependencies(zuvo_limited_webp zuvo_limited_webp_archives)
