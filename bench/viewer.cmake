# viewer_cpu_bench: the desktop viewer's CPU use and wake-ups for a 1 Hz, a 10 Hz and a full 115200-baud stream,
# written a sentence at a time and trickled in 1-ms slices;
# viewer_ppc_cpu_bench: the same for the handheld build, with its Setup page and with its Status page in front.
add_executable(viewer_cpu_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_cpu_bench.cpp)
target_link_libraries(viewer_cpu_bench PRIVATE viewer_app zs_bench_usage)
zs_add_resources(viewer_cpu_bench ${CMAKE_SOURCE_DIR}/viewer/res)
target_compile_definitions(viewer_cpu_bench PRIVATE RECEIVER_SIM_EXE="$<TARGET_FILE:receiver-sim>")
add_dependencies(viewer_cpu_bench receiver-sim)

if(TARGET viewer_app_ppc)
  add_executable(viewer_ppc_cpu_bench ${CMAKE_CURRENT_LIST_DIR}/viewer_cpu_bench.cpp)
  target_link_libraries(viewer_ppc_cpu_bench PRIVATE viewer_app_ppc zs_bench_usage)
  zs_add_resources(viewer_ppc_cpu_bench ${CMAKE_SOURCE_DIR}/viewer/handheld/res)
  target_compile_definitions(viewer_ppc_cpu_bench PRIVATE RECEIVER_SIM_EXE="$<TARGET_FILE:receiver-sim>")
  add_dependencies(viewer_ppc_cpu_bench receiver-sim)
endif()
