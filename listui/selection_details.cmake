# Selection details (the current game's ranking and languages) and the store page's address:
# plain functions over the texts the wiring reads from the window.
add_library(pricewren_selection_details STATIC
    ${CMAKE_CURRENT_LIST_DIR}/selection_details.cpp
    ${CMAKE_CURRENT_LIST_DIR}/price_derivation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/store_page.cpp)
target_include_directories(pricewren_selection_details PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pricewren_selection_details PUBLIC
    pricewren_core pricewren_region_table pricewren_prices pricewren_landed_cost)
pricewren_warnings(pricewren_selection_details)
