# Per-call cost of the submode table, the clock and the callsign packers and tests.
add_executable(protocol_bench protocol_bench.cpp)
target_link_libraries(protocol_bench PRIVATE protocol)
