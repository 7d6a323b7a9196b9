# Receive road in the main window: per-event cost, a busy period and its chain pass, an idle
# audio block, and the structure sizes of a simulated day.
add_executable(receive_bench receive_bench.cpp)
target_link_libraries(receive_bench PRIVATE qvapp)
set_target_properties(receive_bench PROPERTIES AUTOUIC OFF)
add_dependencies(receive_bench qvapp)
target_include_directories(receive_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/support
  ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/zelcore/support)
