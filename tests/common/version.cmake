qv_add_qt_test(test_version SOURCES test_version.cpp LIBS qvcommon)
