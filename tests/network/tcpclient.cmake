# The outside-logger TCP client against a recording loopback server.
qv_add_qt_test(network_tcpclient_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tcpclient_test.cpp
  LIBS qvnetwork)
