# The main window's menus: main-menu actions, mode options and panes; the context menus of the text
# areas and activity tables; dial-frequency, heartbeat, CQ and repeat menus; columns and sort.
qv_add_qt_test(test_window_menus SOURCES menus_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(test_window_menus PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(test_window_menus PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(test_window_menus qvapp)
