# The real program on an X display: a second start naming another configuration while a first runs.
add_executable(program_configurations_test program_configurations_test.cpp)
target_link_libraries(program_configurations_test PRIVATE Qt6::Widgets GTest::gtest Threads::Threads)
target_include_directories(program_configurations_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(program_configurations_test PRIVATE QV_PROGRAM_PATH="$<TARGET_FILE:quorvex-max>")
add_dependencies(program_configurations_test quorvex-max)
add_test(NAME program_configurations_test COMMAND program_configurations_test)
set_tests_properties(program_configurations_test PROPERTIES TIMEOUT 600)
