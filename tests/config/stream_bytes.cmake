# The stored forms compared byte for byte with an independent writer (Qt's QDataStream through
# the Python bindings, tools/qdatastream_reference.py).
find_program(QV_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
qv_add_qt_test(test_stream_bytes SOURCES test_stream_bytes.cpp LIBS qvconfig)
set_property(TEST test_stream_bytes APPEND PROPERTY ENVIRONMENT
  "QV_PYTHON=${QV_SYSTEM_PYTHON}" "QV_REFERENCE_WRITER=${PROJECT_SOURCE_DIR}/tools/qdatastream_reference.py")
qv_add_qt_test(test_drop_fuzz SOURCES test_drop_fuzz.cpp LIBS qvconfig)
