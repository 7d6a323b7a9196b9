# Hamlib transceiver: set-up and settings file, the dummy rig in process, and Hamlib's rig daemon
# on 127.0.0.1 (a private daemon per test; those cases skip when rigctld is not installed).
qv_add_qt_test(rig_hamlib_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/hamlib_setup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/hamlib_rig_test.cpp
  LIBS qvrig)
target_include_directories(rig_hamlib_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
