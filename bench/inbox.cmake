# The SQLite stores: per-use appends, the panel's listing, look-ups and the heartbeat limiter's path.
add_executable(inbox_bench inbox_bench.cpp)
target_link_libraries(inbox_bench PRIVATE qvinbox)
