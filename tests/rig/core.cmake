# Rig core: frequency helpers, rig state and parameters, state machine, polling, split emulation,
# network server lookup.
qv_add_qt_test(rig_core_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/core_radio_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_machine_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_polling_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_split_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_lookup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core_fuzz_test.cpp
  LIBS qvrig)
target_include_directories(rig_core_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
