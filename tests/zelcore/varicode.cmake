qv_add_test(test_core_varicode SOURCES test_core_varicode.cpp LIBS zelcore)
