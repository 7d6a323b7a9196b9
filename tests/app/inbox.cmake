# The inbox glue of the main window: counts, dock, actions, query menu and reply confirmation,
# in the real window offscreen.
foreach(_qv_t inbox_glue autoreply_confirmation)
  qv_add_qt_test(test_${_qv_t} SOURCES ${_qv_t}_test.cpp LIBS qvapp Qt6::Test)
  target_include_directories(test_${_qv_t} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
  set_target_properties(test_${_qv_t} PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
  add_dependencies(test_${_qv_t} qvapp)
endforeach()
# The dock beside the window as a first start lays it out, on a screen that holds both.
set_tests_properties(test_inbox_glue PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/screen_1920x1080.json")
