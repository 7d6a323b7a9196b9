# Working-frequency list and schedule costs on a 1,000-row list, against their targets.
add_executable(config_bench ${CMAKE_CURRENT_LIST_DIR}/config_bench.cpp)
target_link_libraries(config_bench PRIVATE qvconfig)
