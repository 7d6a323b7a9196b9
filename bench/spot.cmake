# Cost of the spotting clients' own work: IPFIX packing and the PSK Reporter de-duplication.
add_executable(spot_bench spot_bench.cpp)
target_link_libraries(spot_bench PRIVATE qvnetwork)
