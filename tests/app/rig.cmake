# The rig glue, timers, submode set-up and band hopping of the real main window.
qv_add_qt_test(rig_glue_test SOURCES rig_glue_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(rig_glue_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(rig_glue_test PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(rig_glue_test qvapp)
qv_add_qt_test(idle_timer_test SOURCES idle_timer_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(idle_timer_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(idle_timer_test PROPERTIES AUTOUIC OFF)
add_dependencies(idle_timer_test qvapp)
qv_add_qt_test(mode_hop_test SOURCES mode_hop_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(mode_hop_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(mode_hop_test PROPERTIES AUTOUIC OFF)
add_dependencies(mode_hop_test qvapp)
# The rig shown around the settings dialog: Cancel after a Test CAT, the rig failure box's OK.
qv_add_qt_test(rig_dialog_test SOURCES rig_dialog_test.cpp LIBS qvapp Qt6::Test TIMEOUT 240)
target_include_directories(rig_dialog_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(rig_dialog_test PROPERTIES AUTOUIC OFF)
add_dependencies(rig_dialog_test qvapp)
# Their screenshots once more on a screen scaled by two.
add_test(NAME rig_dialog_test_scale2 COMMAND rig_dialog_test)
set_tests_properties(rig_dialog_test_scale2 PROPERTIES TIMEOUT 240
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/screen_1920x1080.json;QT_SCALE_FACTOR=2")
