# serial_close_bench: how long a reader blocked in ReadFile takes to return after CloseHandle on another thread
# (the goal is well under 100 ms).
if(benchmark_FOUND)
  add_executable(serial_close_bench ${CMAKE_CURRENT_LIST_DIR}/serial_close_bench.cpp)
  target_link_libraries(serial_close_bench PRIVATE zs_serial benchmark::benchmark)
endif()
