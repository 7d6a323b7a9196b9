qv_add_test(test_ldpc SOURCES ldpc_test.cpp LIBS zelcore)
qv_add_test(test_decode_driver SOURCES ldpc_driver_test.cpp LIBS zelcore)
qv_add_test(test_callsign_hints SOURCES ldpc_hints_test.cpp LIBS zelcore)
