qv_add_qt_test(test_text_helpers SOURCES test_text_helpers.cpp LIBS qvappsupport)
qv_add_qt_test(test_register_types SOURCES test_register_types.cpp LIBS qvappsupport)
set_property(TEST test_register_types APPEND PROPERTY ENVIRONMENT
  "QV_GOLDEN_SETTINGS=${CMAKE_CURRENT_SOURCE_DIR}/golden/settings_lists.ini")
