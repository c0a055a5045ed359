# Name keys, the name search and the four list orders, over the in-memory game list.
pricewren_test(search_and_sort_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/search_name_keys_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sort_keys_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/search_games_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sort_game_list_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/sort_row_keys_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/name_ranks_test.cpp
    LIBS pricewren_search_sort pricewren_test_fakes)
