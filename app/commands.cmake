# The text rules of the directed-command handler as plain functions (Qt Core), called by the
# main window.
add_library(qvcommands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/command_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/command_rules.cpp
)
target_include_directories(qvcommands PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvcommands PUBLIC qvappsupport protocol qvrig qvcommon Qt6::Core)
