# The receive road in the real window: decode scheduling, decoder events, message buffers,
# received activity and the receive text, call activity, per-band caches.
function(qv_receive_test name)
  qv_add_qt_test(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE qvapp Qt6::Test)
  # The form's header comes with qvapp.
  set_target_properties(${name} PROPERTIES AUTOUIC OFF)
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_CURRENT_LIST_DIR}/support
    ${CMAKE_SOURCE_DIR}/tests/zelcore/support)
  add_dependencies(${name} qvapp)
endfunction()
qv_receive_test(test_receive_schedule SOURCES receive_schedule_test.cpp)
qv_receive_test(test_receive_events SOURCES receive_events_test.cpp)
qv_receive_test(test_receive_buffers SOURCES receive_buffers_test.cpp)
qv_receive_test(test_receive_text SOURCES receive_text_test.cpp)
target_include_directories(test_receive_text PRIVATE ${CMAKE_SOURCE_DIR}/tests/inbox)
qv_receive_test(test_receive_hostile SOURCES receive_hostile_test.cpp TIMEOUT 900)
qv_receive_test(test_receive_end_to_end SOURCES receive_end_to_end_test.cpp LABELS heavy TIMEOUT 1500)
