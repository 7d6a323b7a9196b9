# Spectrum step cost per audio block and waterfall draw cost per row.
add_executable(waterfall_bench ${CMAKE_CURRENT_LIST_DIR}/waterfall_bench.cpp)
target_link_libraries(waterfall_bench PRIVATE qvwaterfall)
