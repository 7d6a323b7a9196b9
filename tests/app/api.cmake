# The local API in the real main window: the request set asked by the Python client over TCP, the
# gates and the output over both transports, and fuzzing of the request handler.
set(QV_API_PEER_SCRIPT ${PROJECT_SOURCE_DIR}/tests/network/api_peer.py)
foreach(test api_requests_test api_output_test api_fuzz_test)
  qv_add_qt_test(${test} SOURCES ${test}.cpp support/api_window.h LIBS qvapp SQLite::SQLite3 Qt6::Test)
  target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/tests/network)
  target_compile_definitions(${test} PRIVATE QV_API_PEER_SCRIPT="${QV_API_PEER_SCRIPT}")
  set_target_properties(${test} PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
  add_dependencies(${test} qvapp)
endforeach()
# The real program on an X display, driven by the Python client.
add_executable(api_program_test api_program_test.cpp)
target_link_libraries(api_program_test PRIVATE Qt6::Widgets Qt6::Network GTest::gtest Threads::Threads)
target_include_directories(api_program_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/network)
target_compile_definitions(api_program_test PRIVATE QV_PROGRAM_PATH="$<TARGET_FILE:quorvex-max>"
  QV_API_PEER_SCRIPT="${QV_API_PEER_SCRIPT}")
add_dependencies(api_program_test quorvex-max)
add_test(NAME api_program_test COMMAND api_program_test)
set_tests_properties(api_program_test PROPERTIES TIMEOUT 600)
