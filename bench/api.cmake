# The local API's transports: round trips over TCP and UDP and a long pipelined run.
add_executable(api_bench api_bench.cpp)
target_link_libraries(api_bench PRIVATE qvnetwork Threads::Threads)
