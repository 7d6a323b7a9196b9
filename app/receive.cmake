# The receive road's rules that need no window (decode windows and pauses, duplicates and
# drift, message buffers, receive-text bindings, call activity tests), used by the main window.
add_library(qvreceive STATIC
  ${CMAKE_CURRENT_LIST_DIR}/decode_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/decode_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/buffer_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/buffer_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rx_text_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/rx_text_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/call_rules.cpp
)
target_include_directories(qvreceive PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvreceive PUBLIC protocol qvrig qvcommon Qt6::Core)
