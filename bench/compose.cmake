# Compose box cost: one keystroke with full reformatting and pills, and the directed parser.
add_executable(compose_bench compose_bench.cpp)
target_link_libraries(compose_bench PRIVATE qvcompose)
