# The local API's transports against an independent Python peer, the line splitter and the value
# conversions, and fuzzing of what clients send.
set(QV_API_PEER ${CMAKE_CURRENT_SOURCE_DIR}/api_peer.py)
qv_add_qt_test(api_server_test SOURCES api_server_test.cpp api_peer.h LIBS qvnetwork)
target_compile_definitions(api_server_test PRIVATE QV_API_PEER_SCRIPT="${QV_API_PEER}")
qv_add_qt_test(api_client_test SOURCES api_client_test.cpp api_peer.h LIBS qvnetwork)
target_compile_definitions(api_client_test PRIVATE QV_API_PEER_SCRIPT="${QV_API_PEER}")
qv_add_test(api_values_test SOURCES api_values_test.cpp LIBS qvnetwork)
qv_add_test(api_line_splitter_test SOURCES api_line_splitter_test.cpp LIBS qvnetwork)
