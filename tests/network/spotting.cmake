# Tests of spotting: the APRS-IS client against a stand-in server, the inbound relay, the spot
# server client against a Python listener and PSK Reporter decoded by tshark.
qv_add_qt_test(aprs_client_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/aprs_client_test.cpp
  LIBS qvnetwork)
target_include_directories(aprs_client_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)

qv_add_qt_test(aprs_relay_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/aprs_relay_test.cpp
  LIBS qvnetwork)
target_include_directories(aprs_relay_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)

find_program(QV_TSHARK tshark)
if(NOT QV_TSHARK)
  message(FATAL_ERROR "The PSK Reporter tests decode IPFIX with tshark; install Debian's tshark "
    "(tools/deps.sh does) or set QV_TSHARK.")
endif()
qv_add_qt_test(pskreporter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pskreporter_test.cpp
  LIBS qvnetwork)
target_include_directories(pskreporter_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_compile_definitions(pskreporter_test PRIVATE QV_TSHARK="${QV_TSHARK}")

qv_add_qt_test(spotclient_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spotclient_test.cpp
  LIBS qvnetwork)
target_include_directories(spotclient_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_compile_definitions(spotclient_test PRIVATE
  QV_PYTHON="${QV_PYQT6_PYTHON}"
  QV_SPOT_LISTENER="${CMAKE_CURRENT_LIST_DIR}/support/spot_listener.py")

qv_add_qt_test(spotting_fuzz_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/spotting_fuzz_test.cpp
  LIBS qvnetwork)
target_include_directories(spotting_fuzz_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
