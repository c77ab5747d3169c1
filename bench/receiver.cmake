# receiver_bench: the receiver tool's sentence assembly and parsing against the fastest line it offers.
add_executable(receiver_bench ${CMAKE_CURRENT_LIST_DIR}/receiver_bench.cpp)
target_link_libraries(receiver_bench PRIVATE receiver_nmea)
target_compile_definitions(receiver_bench PRIVATE ZS_NMEA_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/nmea")

# receiver_idle_bench: CPU use of the reader on a silent link and after the device vanished (20 s).
add_executable(receiver_idle_bench ${CMAKE_CURRENT_LIST_DIR}/receiver_idle_bench.cpp)
target_link_libraries(receiver_idle_bench PRIVATE orvex_core)

# receiver_stream_bench: Orvex's CPU at receiver-sim's 1 Hz and 10 Hz streams (the goal: 10 Hz under 3 % of a core).
add_executable(receiver_stream_bench ${CMAKE_CURRENT_LIST_DIR}/receiver_stream_bench.cpp)
target_link_libraries(receiver_stream_bench PRIVATE orvex_ui)
target_compile_definitions(receiver_stream_bench PRIVATE ZS_RECEIVER_SIM="$<TARGET_FILE:receiver-sim>")
add_dependencies(receiver_stream_bench receiver-sim)

# receiver_line_bench: OrvexCE's and Orvex's CPU and wake-ups side by side at 1 Hz paced at the line rate, at 10 Hz
# and on a full 115200-baud line trickled in 1-ms slices as a UART delivers them (goals: 1 % and 60 wake-ups a
# second, 1.5 % and 120, 10 %).
add_executable(receiver_line_bench ${CMAKE_CURRENT_LIST_DIR}/receiver_line_bench.cpp
               ${CMAKE_CURRENT_LIST_DIR}/receiver_line_bench_orvex.cpp)
target_link_libraries(receiver_line_bench PRIVATE orvexce_ui orvex_ui zs_bench_usage)
zs_add_resources(receiver_line_bench ${CMAKE_SOURCE_DIR}/receiver/handheld/res)
target_compile_definitions(receiver_line_bench PRIVATE ZS_RECEIVER_SIM="$<TARGET_FILE:receiver-sim>")
add_dependencies(receiver_line_bench receiver-sim)
