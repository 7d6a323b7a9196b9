qv_add_qt_test(inbox_store_test SOURCES inbox_store_test.cpp LIBS qvinbox)
qv_add_qt_test(inbox_damage_test SOURCES inbox_damage_test.cpp LIBS qvinbox)
qv_add_qt_test(hb_store_test SOURCES hb_store_test.cpp LIBS qvinbox)
