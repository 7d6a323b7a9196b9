# Tests of the settings store, the facade and the named configurations, on real INI files.
# The store test carries a resource folder of sample sounds for the copy at construction.
qv_add_qt_test(config_store_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/store_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/station_dirs.h
          ${CMAKE_CURRENT_LIST_DIR}/samples.qrc
  LIBS qvconfig Qt6::Test)
target_include_directories(config_store_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)

qv_add_qt_test(config_multisettings_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/multisettings_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/station_dirs.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_multisettings_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)

qv_add_qt_test(config_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/form_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_form_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/support
  ${CMAKE_SOURCE_DIR}/tests/support)

qv_add_qt_test(config_rig_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rig_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
  LIBS qvconfig netrig_fakes Qt6::Test)
target_include_directories(config_rig_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/support)

# Matching and listing sound devices against the test PulseAudio server (skips without it).
qv_add_qt_test(config_audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_audio_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/support)
