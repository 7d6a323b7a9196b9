# LEXPAK start-up, memory, compression, lookup and word-checker figures.
add_executable(lexpak_bench lexpak_bench.cpp)
target_link_libraries(lexpak_bench PRIVATE protocol_ui)
