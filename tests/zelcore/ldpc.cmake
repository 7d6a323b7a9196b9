qv_add_test(test_ldpc SOURCES ldpc_test.cpp LIBS zelcore)
