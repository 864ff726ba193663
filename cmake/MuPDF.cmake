# Debian ships MuPDF as static archives; its pkg-config file names an old
# version and misses libraries, so the link line is spelled out here.
find_path(MUPDF_INCLUDE_DIR mupdf/fitz.h REQUIRED)
find_library(MUPDF_LIBRARY NAMES libmupdf.a REQUIRED)
find_library(MUPDF_THIRD_LIBRARY NAMES libmupdf-third.a REQUIRED)

file(STRINGS "${MUPDF_INCLUDE_DIR}/mupdf/fitz/version.h" _fz_version_line
     REGEX "^#define FZ_VERSION \"[0-9.]+\"")
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" MUPDF_VERSION "${_fz_version_line}")
if(MUPDF_VERSION VERSION_LESS 1.21 OR MUPDF_VERSION VERSION_GREATER_EQUAL 1.22)
    message(FATAL_ERROR "MuPDF 1.21 is required, found '${MUPDF_VERSION}'")
endif()
message(STATUS "MuPDF ${MUPDF_VERSION}")

find_package(PkgConfig REQUIRED)
pkg_check_modules(MUPDF_DEPS REQUIRED IMPORTED_TARGET
    harfbuzz freetype2 libopenjp2 libjpeg zlib libpng libbrotlidec)
foreach(_lib jbig2dec mujs gumbo)
    find_library(MUPDF_DEP_${_lib} NAMES ${_lib} REQUIRED)
    list(APPEND MUPDF_EXTRA_LIBS ${MUPDF_DEP_${_lib}})
endforeach()

add_library(MuPDF::MuPDF INTERFACE IMPORTED)
target_include_directories(MuPDF::MuPDF INTERFACE ${MUPDF_INCLUDE_DIR})
target_link_libraries(MuPDF::MuPDF INTERFACE
    ${MUPDF_LIBRARY} ${MUPDF_THIRD_LIBRARY} PkgConfig::MUPDF_DEPS ${MUPDF_EXTRA_LIBS} m)
