# link_wait_bench: a screen reader's walk of the utility's window outside a connection and while "Connect" waits on
# a silent logger; the two times and their ratio. Run by hand (about half a minute).
add_executable(link_wait_bench ${CMAKE_CURRENT_LIST_DIR}/link_wait_bench.cpp)
target_link_libraries(link_wait_bench PRIVATE logger_app logger_sim_lib)
zs_add_resources(link_wait_bench ${CMAKE_SOURCE_DIR}/logger/res)
