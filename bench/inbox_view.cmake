# The inbox views: reloading the message panel from a large inbox.
add_executable(inbox_view_bench inbox_view_bench.cpp)
target_link_libraries(inbox_view_bench PRIVATE qvinbox_ui SQLite::SQLite3)
