# ZUVO_BUILD_NUMBER: the source's own number unless the command line gives
# one. An empty cache entry, not a plain set(): a plain variable would hide
# -DZUVO_BUILD_NUMBER=N, and a cached default would outlive the next bump of
# the source's number in an existing build folder.
set(ZUVO_SOURCE_BUILD_NUMBER 13)
set(ZUVO_BUILD_NUMBER "" CACHE STRING "Build number (empty: ${ZUVO_SOURCE_BUILD_NUMBER}, the source's)")
if(ZUVO_BUILD_NUMBER STREQUAL "")
    set(ZUVO_BUILD_NUMBER ${ZUVO_SOURCE_BUILD_NUMBER})
else()
    # It becomes a C++ int and part of the package version.
    string(LENGTH "${ZUVO_BUILD_NUMBER}" _zuvo_digits)
    if(NOT ZUVO_BUILD_NUMBER MATCHES "^(0|[1-9][0-9]*)$" OR _zuvo_digits GREATER 9)
        message(FATAL_ERROR "ZUVO_BUILD_NUMBER must be a whole number below 10^9, not '${ZUVO_BUILD_NUMBER}'")
    endif()
endif()
