# The inbox views: reloading the message panel and the main window's recount from large inboxes.
add_executable(inbox_view_bench inbox_view_bench.cpp)
target_link_libraries(inbox_view_bench PRIVATE qvapp qvinbox_ui SQLite::SQLite3)
target_include_directories(inbox_view_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app ${PROJECT_SOURCE_DIR}/tests/support)
