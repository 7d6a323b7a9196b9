qv_add_qt_test(test_combo_boxes SOURCES test_combo_boxes.cpp LIBS qvwidgets Qt6::Test)
target_include_directories(test_combo_boxes PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
