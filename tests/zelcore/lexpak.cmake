qv_add_test(test_lexpak_core SOURCES lexpak_test.cpp LIBS zelcore)
