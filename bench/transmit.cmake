# The transmit road: message preparation, the prioritised queue, and the real tick with its rig,
# modulator and sound timings (the last part needs PulseAudio and rigctld, as test.sh starts them).
add_executable(transmit_bench ${CMAKE_CURRENT_LIST_DIR}/transmit_bench.cpp)
target_link_libraries(transmit_bench PRIVATE qvapp Qt6::Test Qt6::Multimedia)
target_include_directories(transmit_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/app)
