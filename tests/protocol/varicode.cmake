qv_add_test(test_varicode SOURCES test_varicode_vocabulary.cpp test_varicode_primitives.cpp test_varicode_fields.cpp
  LIBS protocol)
