# The program itself: the main function only.
add_executable(quorvex-max main.cpp)
target_link_libraries(quorvex-max PRIVATE qvapp)
