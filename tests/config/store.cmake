# Tests of the settings store, the facade and the named configurations, on real INI files.
qv_add_qt_test(config_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/station_dirs.h
  LIBS qvconfig)
target_include_directories(config_store_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)
