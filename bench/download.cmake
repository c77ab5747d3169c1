# download_bench: a full 2 MB download against the paced simulator at 921600 baud (about a minute per run).
add_executable(download_bench ${CMAKE_CURRENT_LIST_DIR}/download_bench.cpp)
target_link_libraries(download_bench PRIVATE logger_link logger_sim_lib)
zs_add_resources(download_bench ${CMAKE_SOURCE_DIR}/logger/res)
