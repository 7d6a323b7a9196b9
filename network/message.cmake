# The local API's record and its JSON form, shared with the inbox store.
target_sources(qvnetwork PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Message.h ${CMAKE_CURRENT_LIST_DIR}/Message.cpp
)
