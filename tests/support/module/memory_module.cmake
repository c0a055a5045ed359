pricewren_test(memory_module_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/memory_module_test.cpp ${CMAKE_CURRENT_LIST_DIR}/pe_builder.cpp
    LIBS pricewren_memory_module pricewren_core)
