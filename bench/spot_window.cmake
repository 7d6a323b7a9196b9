# Spot dispatch in the main window: one drain of 500 queued stations.
add_executable(spot_window_bench spot_window_bench.cpp)
target_link_libraries(spot_window_bench PRIVATE qvapp)
set_target_properties(spot_window_bench PROPERTIES AUTOUIC OFF)
add_dependencies(spot_window_bench qvapp)
target_include_directories(spot_window_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/support
  ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/zelcore/support)
