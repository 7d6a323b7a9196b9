# The KIVORA protocol: framing, the UDP client and the mapper that feeds it (GUI thread).
target_sources(qvnetwork PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NetworkMessage.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkMessage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KIVORMessageClient.h
  ${CMAKE_CURRENT_LIST_DIR}/KIVORMessageClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KIVORMessageMapper.h
  ${CMAKE_CURRENT_LIST_DIR}/KIVORMessageMapper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkRequestHandler.h
)
