add_executable(ldpc_bench ${CMAKE_CURRENT_LIST_DIR}/ldpc_bench.cpp)
target_link_libraries(ldpc_bench PRIVATE zelcore protocol)
target_include_directories(ldpc_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/zelcore)
