# Channel decoder tests. The end-to-end smoke run decodes many whole periods and is heavy.
qv_add_test(test_channel_decoder SOURCES test_channel_decoder.cpp LIBS zelcore)
target_include_directories(test_channel_decoder PRIVATE ${CMAKE_CURRENT_LIST_DIR})
qv_add_test(test_channel_smoke SOURCES test_channel_smoke.cpp LIBS zelcore LABELS heavy)
target_include_directories(test_channel_smoke PRIVATE ${CMAKE_CURRENT_LIST_DIR})
