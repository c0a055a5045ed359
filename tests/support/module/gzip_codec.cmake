find_package(ZLIB REQUIRED)
pricewren_test(gzip_codec_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gzip_codec_test.cpp
               LIBS pricewren_gzip ZLIB::ZLIB)
