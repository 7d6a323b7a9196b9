# The directed-command handler: its text rules without a window.
qv_add_test(test_command_rules SOURCES command_rules_test.cpp LIBS qvcommands)
# The handler and its inbox glue in the real main window offscreen, on real inbox files.
# The safety test drives thousands of random records through the window: under the sanitizers on a
# busy machine it has taken over two minutes, so it is given longer before it counts as hung.
foreach(t command_storage_test command_handler_test command_decisions_test command_safety_test)
  set(timeout 180)
  if(t STREQUAL command_safety_test)
    set(timeout 480)
  endif()
  qv_add_qt_test(${t} SOURCES ${t}.cpp command_station.h transmit_station.h LIBS qvapp Qt6::Test TIMEOUT ${timeout})
  target_include_directories(${t} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR}/tests/inbox
    ${CMAKE_CURRENT_SOURCE_DIR})
endforeach()
