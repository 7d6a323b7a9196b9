qv_add_test(test_encoder SOURCES encoder_test.cpp LIBS protocol zelcore)
target_compile_definitions(test_encoder PRIVATE
  QV_ENCODER_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/encoder_golden.txt")
