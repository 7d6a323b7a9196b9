qv_add_test(message_test SOURCES message_test.cpp LIBS qvnetwork)
qv_add_test(message_fuzz_test SOURCES message_fuzz_test.cpp LIBS qvnetwork)
