# Frame encoder and decode events of the application.
target_sources(protocol PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ZELEncoder.h
  ${CMAKE_CURRENT_LIST_DIR}/ZELEncoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ZELDecoderEvent.h
)
target_link_libraries(protocol PUBLIC Boost::headers)
