qv_add_test(test_lexpak SOURCES lexpak_test.cpp LIBS protocol)
qv_add_qt_test(test_lexpak_checker SOURCES lexpak_checker_test.cpp LIBS protocol_ui)
