# Reported SNR of decoded frames against the SNR they were synthesised at.
qv_add_test(test_channel_snr SOURCES channel_snr_test.cpp LIBS zelcore)
target_include_directories(test_channel_snr PRIVATE ${CMAKE_CURRENT_LIST_DIR})
