# The decisions of the transmit road as plain functions (Qt Core), called by the main window.
add_library(qvtxdecisions STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TransmitDecisions.h
  ${CMAKE_CURRENT_LIST_DIR}/TransmitDecisions.cpp
)
target_include_directories(qvtxdecisions PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvtxdecisions PUBLIC qvappsupport protocol qvcommon Qt6::Core)
