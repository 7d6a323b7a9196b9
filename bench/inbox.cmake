# The SQLite stores: per-use appends, the panel's listing, look-ups and the heartbeat limiter's
# path; then the main window's storing and look-ups on the same inbox.
add_executable(inbox_bench inbox_bench.cpp)
target_link_libraries(inbox_bench PRIVATE qvapp qvinbox)
target_include_directories(inbox_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/app)
set_target_properties(inbox_bench PROPERTIES AUTOUIC OFF)
