# Two instances of the real program talking through the channel program (tools/zel_channel.cpp):
# private rig daemons, sound devices and API clients. Run in the normal build only (heavy).
add_executable(zel_channel ${PROJECT_SOURCE_DIR}/tools/zel_channel.cpp)
target_link_libraries(zel_channel PRIVATE Threads::Threads)
add_executable(two_stations_test two_stations_test.cpp)
target_link_libraries(two_stations_test PRIVATE Qt6::Widgets Qt6::Network qvaudio Qt6::Multimedia GTest::gtest
  SQLite::SQLite3 Threads::Threads)
target_include_directories(two_stations_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
  ${PROJECT_SOURCE_DIR}/tests/network ${PROJECT_SOURCE_DIR}/tests/audio)
target_compile_definitions(two_stations_test PRIVATE QV_PROGRAM_PATH="$<TARGET_FILE:quorvex-max>"
  QV_CHANNEL_PATH="$<TARGET_FILE:zel_channel>"
  QV_API_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/api_peer.py")
# B's ADIF log is read back by the npm reader when it is installed (tools/deps.sh).
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/adif-js/node_modules/adif-parser-ts)
  target_compile_definitions(two_stations_test PRIVATE QV_ADIF_JS="${PROJECT_SOURCE_DIR}/tools/adif-js/adif.js")
endif()
add_dependencies(two_stations_test quorvex-max zel_channel)
add_test(NAME two_stations_test COMMAND two_stations_test)
# The conversation runs on the real clock, period by period: usually three to four and a half minutes, up to
# seven and a half seen on a busy machine (repeats near the threshold), hence the long limit.
set_tests_properties(two_stations_test PROPERTIES TIMEOUT 1200 LABELS heavy)
# The same conversation near Turbo's threshold, with the long message in Turbo and without the
# faults on purpose; it runs beside the first. -13 dB is 3 dB above the 50 % point that
# bench/channel_bench measures for Turbo (-15.6 dB; at -18 dB no Turbo frame decodes).
add_test(NAME two_stations_turbo_test COMMAND two_stations_test)
set_tests_properties(two_stations_turbo_test PROPERTIES TIMEOUT 1200 LABELS heavy
  ENVIRONMENT "QV_E2E_SNR=-13;QV_E2E_FAST=turbo;QV_E2E_FAULTS=0;QV_E2E_RUN=two_stations_turbo")
