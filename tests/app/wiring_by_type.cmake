# Fails when a wiring file addresses a widget or a feature's state by a name in a string
# instead of through the typed accessors of the ui/ classes and the objects handed to it.
#
#   cmake -DSOURCES=<folder> [-DNOT_YET=<file,file,...>] -P wiring_by_type.cmake
#
# Every .cpp and .h file directly in SOURCES is read; NOT_YET names files (by file name) that
# still have such calls to move: they are left out until they are clean, and a name in it that
# is clean already or gone fails the check too, so that the list only shrinks.

cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${SOURCES}")
    message(FATAL_ERROR "no folder to check: '${SOURCES}'")
endif()
string(REPLACE "," ";" NOT_YET "${NOT_YET}")

# What reaching a control or a feature by its name looks like.
set(_patterns
    "setControlText\\("
    "controlText\\("
    "setControlToolTip\\("
    "controlToolTip\\("
    "isChecked\\(\""
    "selectedItem\\(\""
    "[.>]control\\(\""
    "findChild(ren)?<[^>]*>\\(QStringLiteral\\(")

file(GLOB _files LIST_DIRECTORIES false "${SOURCES}/*.cpp" "${SOURCES}/*.h")
list(SORT _files)
if(NOT _files)
    message(FATAL_ERROR "no sources in '${SOURCES}'")
endif()

set(_found "")
set(_checked 0)
set(_still_listed "")
foreach(_file IN LISTS _files)
    get_filename_component(_name "${_file}" NAME)
    file(READ "${_file}" _text)
    set(_hits "")
    foreach(_pattern IN LISTS _patterns)
        set(_rest "${_text}")
        set(_offset 0)
        while(TRUE)
            string(REGEX MATCH "${_pattern}" _match "${_rest}")
            if(_match STREQUAL "")
                break()
            endif()
            string(FIND "${_rest}" "${_match}" _at)
            # The line of the match: the line ends before it, plus one.
            math(EXPR _before "${_offset} + ${_at}")
            string(SUBSTRING "${_text}" 0 ${_before} _head)
            string(REGEX MATCHALL "\n" _ends "${_head}")
            list(LENGTH _ends _line)
            math(EXPR _line "${_line} + 1")
            string(APPEND _hits "  ${_name}:${_line}: ${_match}\n")
            string(LENGTH "${_match}" _length)
            math(EXPR _skip "${_at} + ${_length}")
            string(SUBSTRING "${_rest}" ${_skip} -1 _rest)
            math(EXPR _offset "${_offset} + ${_skip}")
        endwhile()
    endforeach()
    if(_name IN_LIST NOT_YET)
        if(_hits STREQUAL "")
            list(APPEND _still_listed "${_name}")
        endif()
        continue()
    endif()
    math(EXPR _checked "${_checked} + 1")
    string(APPEND _found "${_hits}")
endforeach()

foreach(_name IN LISTS NOT_YET)
    if(NOT EXISTS "${SOURCES}/${_name}")
        list(APPEND _still_listed "${_name}")
    endif()
endforeach()

set(_failed FALSE)
if(NOT _found STREQUAL "")
    message("Widgets or features reached by a name in a string:\n${_found}"
            "Use the typed accessors of the ui/ classes and the wiring objects handed down.")
    set(_failed TRUE)
endif()
if(_still_listed)
    message("Clean or gone, so no longer to be left out: ${_still_listed}")
    set(_failed TRUE)
endif()
if(_failed)
    message(FATAL_ERROR "wiring by name found")
endif()
message(STATUS "${_checked} files checked")
