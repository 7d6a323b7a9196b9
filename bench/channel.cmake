# End-to-end sensitivity and speed of the channel decoders (prints `result ...` lines).
add_executable(channel_bench ${CMAKE_CURRENT_LIST_DIR}/channel_bench.cpp)
target_include_directories(channel_bench PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/zelcore)
find_package(Threads REQUIRED)
target_link_libraries(channel_bench PRIVATE zelcore protocol Threads::Threads)

# The same measurement with the Ultra and Slow decoders using their whole baseband.
add_executable(channel_bench_full_baseband ${CMAKE_CURRENT_LIST_DIR}/channel_bench.cpp
  ${CMAKE_SOURCE_DIR}/zelcore/channel_decoder.cpp ${CMAKE_SOURCE_DIR}/zelcore/legacy_decoder.cpp)
target_compile_definitions(channel_bench_full_baseband PRIVATE ZELCORE_FULL_BASEBAND)
target_include_directories(channel_bench_full_baseband PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests/zelcore)
target_link_libraries(channel_bench_full_baseband PRIVATE zelcore protocol)
