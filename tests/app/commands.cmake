# The directed-command handler: its text rules without a window.
qv_add_test(test_command_rules SOURCES command_rules_test.cpp LIBS qvcommands)
# The handler and its inbox glue in the real main window offscreen, on real inbox files.
foreach(t command_storage_test command_handler_test command_decisions_test command_safety_test)
  qv_add_qt_test(${t} SOURCES ${t}.cpp command_station.h transmit_station.h LIBS qvapp Qt6::Test)
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/inbox
    ${CMAKE_CURRENT_SOURCE_DIR})
endforeach()
