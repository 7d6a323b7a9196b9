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
# The notification table's screenshot and geometry again with a 1920 x 1080 screen scaled by two
# (the dialog keeps within its screen).
add_test(NAME config_form_test_x2 COMMAND config_form_test --gtest_filter=SettingsNotifications.*)
set_tests_properties(config_form_test_x2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/screen_1920x1080.json;QT_SCALE_FACTOR=2")

qv_add_qt_test(config_rig_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rig_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
  LIBS qvconfig netrig_fakes Qt6::Test)
target_include_directories(config_rig_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/support)

# Matching and listing sound devices against the test PulseAudio server (skips without it).
qv_add_qt_test(config_audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_audio_test PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/support)

# The dialog's form: frame, pages, texts, ranges, buddies, focus chain, first pages, screenshots.
# The screenshots are taken again with the screen scaled by two.
qv_add_qt_test(config_dialog_form_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialog_form_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_dialog_form_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
set_property(TARGET config_dialog_form_test PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/config)
add_test(NAME config_dialog_form_test_x2 COMMAND config_dialog_form_test --gtest_filter=SettingsFormPages.*)
set_tests_properties(config_dialog_form_test_x2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/screen_1920x1080.json;QT_SCALE_FACTOR=2")

# The editors of the dialog. The ".qrg" files are also written and read by an independent peer
# on PyQt6; configuring fails when no python3 here can import it.
if(NOT QV_PYQT6_PYTHON)
  foreach(_qv_cand /usr/bin/python3 /usr/local/bin/python3)
    if(EXISTS ${_qv_cand})
      execute_process(COMMAND ${_qv_cand} -c "import PyQt6.QtCore" RESULT_VARIABLE _qv_rc OUTPUT_QUIET ERROR_QUIET)
      if(_qv_rc EQUAL 0)
        set(QV_PYQT6_PYTHON ${_qv_cand} CACHE FILEPATH "A python3 that imports PyQt6 (peer tests)")
        break()
      endif()
    endif()
  endforeach()
  if(NOT QV_PYQT6_PYTHON)
    message(FATAL_ERROR "The frequency file tests need a python3 that imports PyQt6; none found. "
      "Install Debian's python3-pyqt6 (tools/deps.sh does) or set QV_PYQT6_PYTHON.")
  endif()
endif()
qv_add_qt_test(config_frequency_editor_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/frequency_editor_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
          ${CMAKE_CURRENT_LIST_DIR}/support/editor_helpers.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_frequency_editor_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
set_property(TARGET config_frequency_editor_test PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/config)
target_compile_definitions(config_frequency_editor_test PRIVATE QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_QRG_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/support/qrg_peer.py")

qv_add_qt_test(config_list_editors_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/list_editors_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
          ${CMAKE_CURRENT_LIST_DIR}/support/editor_helpers.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_list_editors_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
set_property(TARGET config_list_editors_test PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/config)
target_compile_definitions(config_list_editors_test PRIVATE QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_QRG_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/support/qrg_peer.py")

qv_add_qt_test(config_appearance_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/appearance_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
          ${CMAKE_CURRENT_LIST_DIR}/support/editor_helpers.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_appearance_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
set_property(TARGET config_appearance_test PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/config)
target_compile_definitions(config_appearance_test PRIVATE QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_QRG_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/support/qrg_peer.py")

# The ".qrg" reader on random and mutated data; in the sanitizer build it also sees every
# allocation the reader makes.
qv_add_test(config_qrg_fuzz_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/qrg_fuzz_test.cpp LIBS qvconfig)

qv_add_qt_test(config_roundtrip_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/roundtrip_test.cpp ${CMAKE_CURRENT_LIST_DIR}/support/settings_dialog.h
          ${CMAKE_CURRENT_LIST_DIR}/support/editor_helpers.h
  LIBS qvconfig Qt6::Test)
target_include_directories(config_roundtrip_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
  ${CMAKE_CURRENT_LIST_DIR}/support ${CMAKE_SOURCE_DIR}/tests/support)
set_property(TARGET config_roundtrip_test PROPERTY AUTOUIC_SEARCH_PATHS ${CMAKE_SOURCE_DIR}/config)
target_compile_definitions(config_roundtrip_test PRIVATE QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_QRG_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/support/qrg_peer.py")
# The rig page's screenshots of Test PTT once more with the screen scaled by two.
add_test(NAME config_rig_test_x2 COMMAND config_rig_test --gtest_filter=DaemonRig.TestPttShows*)
set_tests_properties(config_rig_test_x2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/screen_1920x1080.json;QT_SCALE_FACTOR=2")
