# No include climbs out of its folder with "..": an include is written from
# src/ (or names a header of its own folder), so the library's include
# folders decide what it reaches. "../pdf/texthit.h" would reach a room the
# floors forbid by the file's own place instead.
#   cmake -DROOT=<source tree> -P checkincludes.cmake
#   cmake -DROOT=<empty folder> -DPLANT=ON -P checkincludes.cmake   (the check finds a planted one)
if(PLANT)
    file(REMOVE_RECURSE "${ROOT}")
    file(WRITE "${ROOT}/src/features/viewer/planted.cpp" "#include \"../../pdf/texthit.h\"\n")
    file(WRITE "${ROOT}/tests/planted.h" "#  include <../src/pdf/texthit.h>\n")
endif()
set(found "")
foreach(folder src tests bench fuzz tools)
    file(GLOB_RECURSE files "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.hpp" "${ROOT}/${folder}/*.cpp"
         "${ROOT}/${folder}/*.c" "${ROOT}/${folder}/*.cc")
    foreach(file IN LISTS files)
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*\\.\\.[/\\\\]")
        foreach(line IN LISTS lines)
            file(RELATIVE_PATH name "${ROOT}" "${file}")
            string(APPEND found "  ${name}: ${line}\n")
        endforeach()
    endforeach()
endforeach()
if(PLANT)
    if(NOT found MATCHES "planted.cpp" OR NOT found MATCHES "planted.h")
        message(FATAL_ERROR "the planted includes were not found:\n${found}")
    endif()
elseif(found)
    message(FATAL_ERROR "includes that climb with \"..\" (write them from src/):\n${found}")
endif()
