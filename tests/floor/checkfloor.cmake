# Compiles two one-line files with a library's own compile flags: one
# including a header of the library's rooms must compile, one including a
# header of a room above them must not. Run by ctest (see tests/CMakeLists.txt):
#   cmake -DCXX=... -DFLAGS=<file> -DDIR=<folder> -DOWN=<header> -DFORBIDDEN=<h1;h2> -P checkfloor.cmake
file(REMOVE_RECURSE "${DIR}")
file(MAKE_DIRECTORY "${DIR}")

function(compile name header result_var output_var)
    file(WRITE "${DIR}/${name}.cpp" "#include \"${header}\"\n")
    execute_process(COMMAND "${CXX}" "@${FLAGS}" -fsyntax-only "${DIR}/${name}.cpp"
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
    set(${result_var} ${result} PARENT_SCOPE)
    set(${output_var} "${out}" PARENT_SCOPE)
endfunction()

compile(own "${OWN}" result out)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "its own header ${OWN} does not compile:\n${out}")
endif()
set(index 0)
foreach(header IN LISTS FORBIDDEN)
    math(EXPR index "${index} + 1")
    compile(forbidden_${index} "${header}" result out)
    if(result EQUAL 0)
        message(FATAL_ERROR "${header} compiles: it must not be in reach")
    endif()
    if(NOT out MATCHES "${header}: No such file or directory")
        message(FATAL_ERROR "${header} fails for another reason than not being found:\n${out}")
    endif()
endforeach()
