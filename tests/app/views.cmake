# The activity views in the real window: band and call tables, offset marks, group rows, the
# selected callsign, the sample activity mode; hostile maps; redraws over the old items.
qv_receive_test(test_activity_views SOURCES activity_views_test.cpp)
qv_receive_test(test_activity_views_hostile SOURCES activity_views_hostile_test.cpp)
qv_receive_test(test_activity_views_redraw SOURCES activity_views_redraw_test.cpp)
target_include_directories(test_activity_views PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
# The screenshots once more at twice the scale.
add_test(NAME test_activity_views_scale2 COMMAND test_activity_views --gtest_filter=ViewsScreenshot.*)
set_tests_properties(test_activity_views_scale2 PROPERTIES TIMEOUT 300
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
qv_receive_test(test_sample_mode SOURCES sample_mode_test.cpp)
target_include_directories(test_sample_mode PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
