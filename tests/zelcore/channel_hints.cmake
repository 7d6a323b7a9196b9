# Hinted decoding steps of the channel decoders.
qv_add_test(channel_hints_test SOURCES channel_hints_test.cpp LIBS zelcore)
target_include_directories(channel_hints_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
