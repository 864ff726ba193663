# Debian's hardening for everything we compile: fortified libc calls, strong
# stack protector, format checks, PIE, and relocations read-only at start
# (relro + now). The flags come from dpkg-buildflags, as a Debian package
# build gets them; without it, the same set spelled out. Off for the
# sanitizer builds (fortified calls hide faults from AddressSanitizer) and
# for -O0, where glibc cannot fortify and says so in a warning.
option(ZUVO_HARDENING "Compile and link with Debian's hardening flags" ON)
if(ZUVO_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize" OR CMAKE_C_FLAGS MATCHES "-fsanitize")
    set(ZUVO_HARDENING OFF)
endif()
if(ZUVO_HARDENING)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES C CXX)

    find_program(ZUVO_DPKG_BUILDFLAGS dpkg-buildflags)
    set(_zuvo_compile_flags -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security)
    set(_zuvo_link_flags -Wl,-z,relro -Wl,-z,now)
    if(ZUVO_DPKG_BUILDFLAGS)
        set(_zuvo_compile_flags)
        set(_zuvo_link_flags)
        foreach(_kind CPPFLAGS CXXFLAGS LDFLAGS)
            execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                                    ${ZUVO_DPKG_BUILDFLAGS} --get ${_kind}
                            OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
            separate_arguments(_flags UNIX_COMMAND "${_flags}")
            # Only the hardening: optimisation, debug and path flags are the
            # build type's, PIE is CMake's.
            foreach(_flag IN LISTS _flags)
                if(_flag MATCHES "^-Wl,")
                    list(APPEND _zuvo_link_flags ${_flag})
                elseif(_flag MATCHES "^(-D_FORTIFY_SOURCE|-fstack-protector|-fstack-clash|-fcf-protection|-Wformat|-Werror=format)")
                    list(APPEND _zuvo_compile_flags ${_flag})
                endif()
            endforeach()
        endforeach()
        list(REMOVE_DUPLICATES _zuvo_compile_flags)
    endif()
    if(CMAKE_BUILD_TYPE STREQUAL "Debug")
        list(FILTER _zuvo_compile_flags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
    endif()
    message(STATUS "Hardening: ${_zuvo_compile_flags} ${_zuvo_link_flags}")
    add_compile_options(${_zuvo_compile_flags})
    add_link_options(${_zuvo_link_flags})
endif()
