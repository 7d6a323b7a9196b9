# Frame encoder, decode events and the decoder thread of the application.
target_sources(protocol PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZELEncoder.h
  ${CMAKE_CURRENT_LIST_DIR}/ZELEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZELDecoderEvent.h
  ${CMAKE_CURRENT_LIST_DIR}/ZELDecoder.h
  ${CMAKE_CURRENT_LIST_DIR}/ZELDecoder.cpp
)
target_link_libraries(protocol PUBLIC Boost::headers)
