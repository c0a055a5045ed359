# Name search and the list orders, with the name keys they stand on (OpenCC for simplified
# Chinese, ICU for pinyin initials).
find_package(PkgConfig REQUIRED)
pkg_check_modules(PRICEWREN_OPENCC REQUIRED IMPORTED_TARGET opencc)
find_package(ICU REQUIRED COMPONENTS uc i18n)

add_library(pricewren_search_sort STATIC
    ${CMAKE_CURRENT_LIST_DIR}/name_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/name_keys_chinese.cpp
    ${CMAKE_CURRENT_LIST_DIR}/name_ranks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sort_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sort_row_keys.cpp
    ${CMAKE_CURRENT_LIST_DIR}/search_games.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sort_game_list.cpp)
target_include_directories(pricewren_search_sort PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pricewren_search_sort
    PUBLIC pricewren_platform pricewren_core
    PRIVATE PkgConfig::PRICEWREN_OPENCC ICU::uc ICU::i18n)
pricewren_warnings(pricewren_search_sort)
