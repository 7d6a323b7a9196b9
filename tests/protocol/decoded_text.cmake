qv_add_test(test_decoded_text SOURCES test_decoded_text.cpp LIBS protocol)
