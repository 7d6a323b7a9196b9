# Compose box cost: one keystroke with full reformatting and pills, the directed parser, and a long
# restored draft with the word check.
add_executable(compose_bench compose_bench.cpp)
target_link_libraries(compose_bench PRIVATE qvcompose protocol_ui)
