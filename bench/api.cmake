# The local API: round trips over TCP and UDP, a long pipelined run and the status broadcast, first
# against the transports with a stand-in window, then against the real main window.
add_executable(api_bench api_bench.cpp)
target_link_libraries(api_bench PRIVATE qvapp qvnetwork Threads::Threads)
target_include_directories(api_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app ${PROJECT_SOURCE_DIR}/tests/support)
set_target_properties(api_bench PROPERTIES AUTOUIC OFF)
