# photos_bench: matching plus photo KML at full and half size (the ratio shows linear cost), and GPS
# copies of real-size photos against exiftool's own geotagging of the same photos. Run by hand.
add_executable(photos_bench ${CMAKE_CURRENT_LIST_DIR}/photos_bench.cpp ${CMAKE_SOURCE_DIR}/tests/photos/JpegBuilder.cpp)
target_link_libraries(photos_bench PRIVATE photos_core logger_tracks)
zs_add_resources(photos_bench ${CMAKE_SOURCE_DIR}/logger/res)
target_compile_definitions(photos_bench PRIVATE ZS_JPEG_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/jpeg")
