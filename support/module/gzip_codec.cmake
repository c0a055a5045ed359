#The gzip codec : zlib behind the catalog's piece-by-piece decoding loop.
find_package(ZLIB REQUIRED)
    add_library(pricewren_gzip STATIC ${CMAKE_CURRENT_LIST_DIR} / gzip_codec.cpp)
        target_include_directories(pricewren_gzip PUBLIC ${PROJECT_SOURCE_DIR})
            target_link_libraries(pricewren_gzip PUBLIC pricewren_core PRIVATE ZLIB::ZLIB)
                pricewren_warnings(pricewren_gzip)
