qv_add_qt_test(test_txloop SOURCES test_txloop.cpp LIBS qvtxloop)
