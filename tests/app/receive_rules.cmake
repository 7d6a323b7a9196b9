# The receive road's rules without a window.
qv_add_test(test_decode_rules SOURCES test_decode_rules.cpp LIBS qvreceive)
qv_add_test(test_buffer_rules SOURCES test_buffer_rules.cpp LIBS qvreceive)
qv_add_test(test_rx_text_rules SOURCES test_rx_text_rules.cpp LIBS qvreceive)
