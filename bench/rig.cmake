# Commander rig round trips over loopback: poll cycle and PTT change, with and without the
# socket's low-delay option.
add_executable(rig_bench ${CMAKE_CURRENT_LIST_DIR}/rig_bench.cpp)
target_link_libraries(rig_bench PRIVATE qvrig netrig_fakes)
target_include_directories(rig_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/rig)
