# Channel decoder tests.
qv_add_test(test_channel_smoke SOURCES test_channel_smoke.cpp LIBS zelcore)
target_include_directories(test_channel_smoke PRIVATE ${CMAKE_CURRENT_LIST_DIR})
