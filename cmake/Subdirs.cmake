# Adds a folder when it has a CMakeLists.txt, so the tree builds while parts are still missing.
macro(pricewren_subdir dir)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
        add_subdirectory(${dir})
    endif()
endmacro()

# Adds every direct subfolder of the current folder that has a CMakeLists.txt.
macro(pricewren_all_subdirs)
    file(GLOB _pricewren_children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT _pricewren_children)
    foreach(_child IN LISTS _pricewren_children)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${_child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt")
            add_subdirectory(${_child})
        endif()
    endforeach()
endmacro()

# A GoogleTest executable registered with CTest: pricewren_test(name SOURCES ... LIBS ...).
function(pricewren_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    pricewren_warnings(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
        WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        TIMEOUT 600)
endfunction()

# A libFuzzer target registered with CTest as a short bounded run over its seed corpus:
# pricewren_fuzzer(name SOURCES ... LIBS ... [CORPUS dir] [SECONDS n]).
function(pricewren_fuzzer name)
    cmake_parse_arguments(F "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
    if(NOT F_SECONDS)
        set(F_SECONDS 15)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(_work "${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus")
    # A fixed seed and a fresh work folder make the run repeatable: CI replays the start of the
    # input sequence that longer runs (scripts/fuzz-long) have already gone through.
    set(_args -seed=1 -max_total_time=${F_SECONDS} -rss_limit_mb=2048 -timeout=10
        -print_final_stats=1
        -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/ ${_work})
    if(F_CORPUS)
        list(APPEND _args "${F_CORPUS}")
    endif()
    add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} -DDIR=${_work} -P
                                   ${PROJECT_SOURCE_DIR}/cmake/FreshDir.cmake)
    add_test(NAME ${name}_run COMMAND ${name} ${_args})
    set_tests_properties(${name}_run PROPERTIES
        DEPENDS ${name}
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
        TIMEOUT 300)
endfunction()
