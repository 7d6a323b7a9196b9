# The local JSON API's transports (TCP server, UDP client), the asker that ties a TCP request to
# its answer, the line splitter the server reads with, and the conversions of request values.
target_sources(qvnetwork PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ApiAsker.h
  ${CMAKE_CURRENT_LIST_DIR}/ApiLineSplitter.h ${CMAKE_CURRENT_LIST_DIR}/ApiLineSplitter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ApiValues.h ${CMAKE_CURRENT_LIST_DIR}/ApiValues.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageServer.h ${CMAKE_CURRENT_LIST_DIR}/MessageServer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MessageClient.h ${CMAKE_CURRENT_LIST_DIR}/MessageClient.cpp
)
