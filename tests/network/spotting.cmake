# Tests of spotting: the APRS-IS client against a stand-in server, the inbound relay, the spot
# server client against a Python listener and PSK Reporter decoded by tshark.
qv_add_qt_test(aprs_client_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/aprs_client_test.cpp
  LIBS qvnetwork)
target_include_directories(aprs_client_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
