qv_add_qt_test(test_foreign_keys SOURCES test_foreign_keys.cpp LIBS qvwidgets qvconfig)
