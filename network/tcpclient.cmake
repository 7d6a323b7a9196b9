# One-shot TCP client that hands logged contacts to an outside logger.
target_sources(qvnetwork PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TCPClient.h
  ${CMAKE_CURRENT_LIST_DIR}/TCPClient.cpp
)
