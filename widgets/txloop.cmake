# The repeat loops of heartbeats and CQ calls (Qt Core).
add_library(qvtxloop STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TxLoop.h
  ${CMAKE_CURRENT_LIST_DIR}/TxLoop.cpp
)
target_include_directories(qvtxloop PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvtxloop PUBLIC protocol qvcommon Qt6::Core Boost::headers)
