# The real main window and its dialogs on the screens operators have: 1920 x 1080 at scale 1 and
# 2, 1366 x 768 at scale 1 (offscreen screens of those sizes, with window frames).
qv_add_qt_test(test_window_screens SOURCES screens_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(test_window_screens PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/audio)
set_target_properties(test_window_screens PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(test_window_screens qvapp)
set(_qv_screens ${PROJECT_SOURCE_DIR}/tests/support/screens)
set_tests_properties(test_window_screens PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${_qv_screens}/screen_1920x1080.json")
add_test(NAME test_window_screens_scale2 COMMAND test_window_screens)
set_tests_properties(test_window_screens_scale2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${_qv_screens}/screen_1920x1080.json;QT_SCALE_FACTOR=2")
add_test(NAME test_window_screens_small COMMAND test_window_screens)
set_tests_properties(test_window_screens_small PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${_qv_screens}/screen_1366x768.json")
# Under a real window manager: openbox on a private Xvfb (skips without them).
add_executable(test_window_stacking stacking_test.cpp)
target_link_libraries(test_window_stacking PRIVATE qvapp Qt6::Test GTest::gtest Threads::Threads)
target_include_directories(test_window_stacking PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/support)
set_target_properties(test_window_stacking PROPERTIES AUTOUIC OFF)
add_dependencies(test_window_stacking qvapp)
add_test(NAME test_window_stacking COMMAND test_window_stacking)
set_tests_properties(test_window_stacking PROPERTIES TIMEOUT 180)
add_test(NAME test_window_stacking_scale2 COMMAND test_window_stacking)
set_tests_properties(test_window_stacking_scale2 PROPERTIES TIMEOUT 180 ENVIRONMENT "QT_SCALE_FACTOR=2")
