# The program shell and the main window: start-up rules, trace file, records and tick decisions,
# the activity state file, and the real window offscreen.
qv_add_qt_test(test_startup SOURCES startup_test.cpp LIBS qvapp)
qv_add_qt_test(test_trace_file SOURCES trace_file_test.cpp LIBS qvapp)
qv_add_qt_test(test_window_records SOURCES records_test.cpp LIBS qvapp)
qv_add_qt_test(test_activity_state SOURCES activity_state_test.cpp LIBS qvapp)
qv_add_qt_test(test_activity_state_fuzz SOURCES activity_state_fuzz_test.cpp LIBS qvapp)
qv_add_qt_test(test_main_window SOURCES main_window_test.cpp LIBS qvapp Qt6::Test)
target_include_directories(test_main_window PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/audio)
set_target_properties(test_main_window PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(test_main_window qvapp)
# On a 1920 x 1080 screen (the window keeps within its screen), and the screenshots once more at
# twice the scale.
set_tests_properties(test_main_window PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/screen_1920x1080.json")
add_test(NAME test_main_window_scale2 COMMAND test_main_window --gtest_filter=MainWindowScreenshot.*)
set_tests_properties(test_main_window_scale2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${PROJECT_SOURCE_DIR}/tests/support/screens/screen_1920x1080.json;QT_SCALE_FACTOR=2")
# The real program: its command line offscreen, and on an X display the lock and File, Exit.
# Decoding a frame played into it runs all five speeds' decoders in the program and is heavy
# (too slow for the sanitizer build on a loaded machine).
add_executable(test_program_smoke program_smoke_test.cpp)
target_link_libraries(test_program_smoke PRIVATE qvaudio protocol Qt6::Widgets Qt6::Multimedia GTest::gtest Threads::Threads)
target_include_directories(test_program_smoke PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/audio)
target_compile_definitions(test_program_smoke PRIVATE QV_PROGRAM_PATH="$<TARGET_FILE:quorvex-max>")
add_dependencies(test_program_smoke quorvex-max)
add_test(NAME test_program_smoke COMMAND test_program_smoke --gtest_filter=-Program.DecodesAFramePlayedIntoItsInput)
set_tests_properties(test_program_smoke PROPERTIES TIMEOUT 300)
add_test(NAME test_program_decode COMMAND test_program_smoke --gtest_filter=Program.DecodesAFramePlayedIntoItsInput)
set_tests_properties(test_program_decode PROPERTIES TIMEOUT 600 LABELS heavy)
# The real program ended by SIGTERM, SIGINT and SIGHUP on an X display, keyed against a rig daemon.
add_executable(program_signals_test program_signals_test.cpp)
target_link_libraries(program_signals_test PRIVATE Qt6::Widgets Qt6::Network GTest::gtest Threads::Threads)
target_include_directories(program_signals_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/network
  ${PROJECT_SOURCE_DIR}/protocol)
target_compile_definitions(program_signals_test PRIVATE QV_PROGRAM_PATH="$<TARGET_FILE:quorvex-max>"
  QV_API_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/api_peer.py")
add_dependencies(program_signals_test quorvex-max)
add_test(NAME program_signals_test COMMAND program_signals_test)
set_tests_properties(program_signals_test PROPERTIES TIMEOUT 600)
