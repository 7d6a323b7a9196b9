# The settings store with full configurations: construction, reading, writing, switching.
add_executable(config_store_bench ${CMAKE_CURRENT_LIST_DIR}/config_store_bench.cpp)
target_link_libraries(config_store_bench PRIVATE qvconfig)

# The settings dialog: opening, accepting, rig commands through the store, device lists.
add_executable(config_dialog_bench ${CMAKE_CURRENT_LIST_DIR}/config_dialog_bench.cpp)
target_link_libraries(config_dialog_bench PRIVATE qvconfig)
