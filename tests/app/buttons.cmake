# The button and mode captions and the compose box's frame preview in the real window.
qv_add_qt_test(test_button_display SOURCES button_display_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(test_button_display PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/support
  ${PROJECT_SOURCE_DIR}/tests/support)
set_target_properties(test_button_display PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(test_button_display qvapp)
# The screenshot once more at twice the scale.
add_test(NAME test_button_display_scale2 COMMAND test_button_display --gtest_filter=ButtonDisplayScreenshot.*)
set_tests_properties(test_button_display_scale2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
