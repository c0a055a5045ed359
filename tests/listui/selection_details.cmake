# Selection details and the store page's address; the platform's guard on what it opens.
pricewren_test(selection_details_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/selection_details_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/store_page_test.cpp
    LIBS pricewren_selection_details pricewren_platform)

pricewren_test(store_page_wiring_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_page_wiring_test.cpp
    LIBS pricewren_app pricewren_test_qt_app)
