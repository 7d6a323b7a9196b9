# The main window: start-up, tick cost and lateness with live audio, close to exit.
add_executable(app_bench ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp)
target_link_libraries(app_bench PRIVATE qvapp)
