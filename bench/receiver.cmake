# receiver_bench: the receiver tool's sentence assembly and parsing against the fastest line it offers.
add_executable(receiver_bench ${CMAKE_CURRENT_LIST_DIR}/receiver_bench.cpp)
target_link_libraries(receiver_bench PRIVATE receiver_nmea)
target_compile_definitions(receiver_bench PRIVATE ZS_NMEA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/nmea")

# receiver_idle_bench: CPU use of the reader on a silent link and after the device vanished (20 s).
add_executable(receiver_idle_bench ${CMAKE_CURRENT_LIST_DIR}/receiver_idle_bench.cpp)
target_link_libraries(receiver_idle_bench PRIVATE orvex_core)
