qv_add_qt_test(test_message_framing SOURCES test_message_framing.cpp LIBS protocol)
qv_add_test(test_framing_golden SOURCES test_framing_golden.cpp LIBS protocol)
target_compile_definitions(test_framing_golden PRIVATE
  QV_FRAMING_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/framing_golden.txt")
