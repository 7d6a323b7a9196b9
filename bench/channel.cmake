# End-to-end sensitivity and speed of the channel decoders (prints `result ...` lines).
add_executable(channel_bench ${CMAKE_CURRENT_LIST_DIR}/channel_bench.cpp)
target_include_directories(channel_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/zelcore)
find_package(Threads REQUIRED)
target_link_libraries(channel_bench PRIVATE zelcore protocol Threads::Threads)
