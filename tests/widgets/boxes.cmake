qv_add_qt_test(test_message_boxes SOURCES test_message_boxes.cpp LIBS qvwidgets Qt6::Test)
qv_add_qt_test(test_notice_queue SOURCES test_notice_queue.cpp LIBS qvwidgets Qt6::Test)
