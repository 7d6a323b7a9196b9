# Cost of building and sending KIVORA messages and of reading one incoming request.
add_executable(kivora_bench kivora_bench.cpp)
target_link_libraries(kivora_bench PRIVATE qvnetwork)
