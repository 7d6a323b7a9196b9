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
# The PSK Reporter datagrams the window sends, decoded by tshark.
find_program(QV_TSHARK tshark)
target_compile_definitions(spotting_window_test PRIVATE QV_TSHARK="${QV_TSHARK}")
# The real program on an X display with the protocol on in its settings file, heard by the PyQt6
# KIVORA peer and read through the Python API client.
add_executable(kivor_program_test kivor_program_test.cpp)
target_link_libraries(kivor_program_test PRIVATE Qt6::Widgets Qt6::Network GTest::gtest Threads::Threads)
target_include_directories(kivor_program_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
  ${PROJECT_SOURCE_DIR}/tests/network ${PROJECT_SOURCE_DIR}/tests/network/support)
target_compile_definitions(kivor_program_test PRIVATE QV_PROGRAM_PATH="$<TARGET_FILE:quorvex-max>"
  QV_API_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/api_peer.py"
  QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_KIVORA_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/support/kivora_peer.py")
add_dependencies(kivor_program_test quorvex-max)
add_test(NAME kivor_program_test COMMAND kivor_program_test)
set_tests_properties(kivor_program_test PROPERTIES TIMEOUT 600)
