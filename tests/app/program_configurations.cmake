# The real program on an X display: a second start naming another configuration while a first
# runs, a switch and a rename from the Configurations menu.
add_executable(program_configurations_test program_configurations_test.cpp)
target_link_libraries(program_configurations_test PRIVATE Qt6::Widgets Qt6::Network GTest::gtest Threads::Threads)
target_include_directories(program_configurations_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
  ${PROJECT_SOURCE_DIR}/tests/network)
target_compile_definitions(program_configurations_test PRIVATE QV_PROGRAM_PATH="$<TARGET_FILE:quorvex-max>"
  QV_API_PEER_SCRIPT="${PROJECT_SOURCE_DIR}/tests/network/api_peer.py")
add_dependencies(program_configurations_test quorvex-max)
add_test(NAME program_configurations_test COMMAND program_configurations_test)
set_tests_properties(program_configurations_test PROPERTIES TIMEOUT 600)
