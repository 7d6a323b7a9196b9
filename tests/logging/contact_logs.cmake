# The text logs, the contact logs under write faults, the outside-logger outlets against
# loopback fakes and the fan-out of a logged contact.
qv_add_qt_test(logging_text_logs_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_logs_test.cpp
  LIBS qvlogging)
target_include_directories(logging_text_logs_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)

qv_add_test(logging_contact_log_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/contact_log_test.cpp
  LIBS qvlogging)
target_include_directories(logging_contact_log_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${PROJECT_SOURCE_DIR}/tests/support)

qv_add_qt_test(logging_outlets_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/outlets_test.cpp
  LIBS qvlogging qvnetwork qvconfig)
target_include_directories(logging_outlets_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/adif-js/node_modules/adif-parser-ts)
  target_compile_definitions(logging_outlets_test PRIVATE QV_ADIF_JS="${PROJECT_SOURCE_DIR}/tools/adif-js/adif.js")
endif()

qv_add_qt_test(logging_logqso_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/logqso_test.cpp
  LIBS qvlogging qvnetwork qvconfig)
target_include_directories(logging_logqso_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)

qv_add_qt_test(logging_station_config_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/station_config_test.cpp
  LIBS qvlogging qvnetwork qvconfig)
target_include_directories(logging_station_config_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support
  ${PROJECT_SOURCE_DIR}/tests/config)
