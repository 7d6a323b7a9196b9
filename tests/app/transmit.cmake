# The transmit road in the real main window.
qv_add_qt_test(transmit_window_test SOURCES transmit_window_test.cpp transmit_station.h
  LIBS qvapp Qt6::Test)
target_include_directories(transmit_window_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
qv_add_qt_test(transmit_automatic_test SOURCES transmit_automatic_test.cpp transmit_station.h
  LIBS qvapp Qt6::Test)
target_include_directories(transmit_automatic_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
# On the real clock with sound and a rig daemon: a few minutes.
qv_add_qt_test(transmit_air_test SOURCES transmit_air_test.cpp transmit_station.h transmit_support.h
  LIBS qvapp Qt6::Test Qt6::Multimedia LABELS heavy TIMEOUT 900)
target_include_directories(transmit_air_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
set_property(TEST transmit_air_test APPEND PROPERTY RESOURCE_LOCK pulseaudio)
qv_add_qt_test(transmit_paste_fuzz_test SOURCES transmit_paste_fuzz_test.cpp transmit_station.h
  LIBS qvapp Qt6::Test)
target_include_directories(transmit_paste_fuzz_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
# What the compose box gives back after a message, and keeps through a rig failure.
qv_add_qt_test(transmit_restore_test SOURCES transmit_restore_test.cpp transmit_station.h
  LIBS qvapp Qt6::Test)
target_include_directories(transmit_restore_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${CMAKE_CURRENT_SOURCE_DIR})
set_target_properties(transmit_restore_test PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(transmit_restore_test qvapp)
