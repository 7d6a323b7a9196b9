qv_add_test(test_lexpak SOURCES lexpak_test.cpp LIBS protocol)
