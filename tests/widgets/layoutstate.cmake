# Checks of stored layout blobs before they are restored.
qv_add_qt_test(layoutstate_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/layoutstate_test.cpp LIBS qvlayoutstate Qt6::Test)
