# The PE image loader.
add_library(pricewren_memory_module STATIC
    ${CMAKE_CURRENT_LIST_DIR}/memory_module.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_module_exports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/memory_module_services.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pe_headers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pe_imports.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pe_relocations.cpp)
target_include_directories(pricewren_memory_module PUBLIC ${PROJECT_SOURCE_DIR})
pricewren_warnings(pricewren_memory_module)
