# Spot dispatch, the APRS-IS glue and the KIVORA protocol in the real window offscreen, against
# the loopback fakes of the network tests (fake APRS-IS server, Python spot listener, PyQt6
# KIVORA peer).
foreach(test spotting_window_test kivor_window_test)
  qv_add_qt_test(${test} SOURCES ${test}.cpp LIBS qvapp Qt6::Test)
  set_target_properties(${test} PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
  target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support
    ${PROJECT_SOURCE_DIR}/tests/network/support ${PROJECT_SOURCE_DIR}/tests/zelcore/support)
  target_compile_definitions(${test} PRIVATE
    QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
    QV_KIVORA_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/support/kivora_peer.py"
    QV_SPOT_LISTENER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/support/spot_listener.py")
  add_dependencies(${test} qvapp)
endforeach()
