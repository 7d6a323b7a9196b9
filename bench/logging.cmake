# Station-data costs: loading the log book, worked-before and country lookups, azimuth/distance.
add_executable(logging_bench logging_bench.cpp)
target_link_libraries(logging_bench PRIVATE qvlogging)
