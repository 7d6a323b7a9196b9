# Contact logging in the real main window: every outlet on loopback (the local API's Python client,
# the PyQt6 KIVORA peer of tests/network), the never-lost log, the text logs.
qv_add_qt_test(contact_logging_test SOURCES contact_logging_test.cpp support/api_window.h LIBS qvapp Qt6::Test)
target_include_directories(contact_logging_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/network
  ${PROJECT_SOURCE_DIR}/tests/network/support)
target_compile_definitions(contact_logging_test PRIVATE
  QV_API_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/api_peer.py"
  QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_KIVORA_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/support/kivora_peer.py")
set_target_properties(contact_logging_test PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(contact_logging_test qvapp)
