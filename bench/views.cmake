# Activity views in the main window: 1,000-row redraws of both tables and the selected callsign
# from a band row among 1,000 stations.
add_executable(activity_views_bench activity_views_bench.cpp)
target_link_libraries(activity_views_bench PRIVATE qvapp Qt6::Test GTest::gtest)
set_target_properties(activity_views_bench PROPERTIES AUTOUIC OFF)
add_dependencies(activity_views_bench qvapp)
target_include_directories(activity_views_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/support
  ${PROJECT_SOURCE_DIR}/tests/support)
