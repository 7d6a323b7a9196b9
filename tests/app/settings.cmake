# The main window's side of the settings dialog: what an accepted or cancelled dialog changes in
# the window, the application font rules and the pill colours.
qv_add_qt_test(test_window_settings SOURCES settings_handoff_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(test_window_settings PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/audio)
set_target_properties(test_window_settings PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(test_window_settings qvapp)
