# Checks of stored layout blobs (splitter states, window geometry and state, docks, header
# states) before they are restored; Qt Widgets only, so that any window's library may use it.
add_library(qvlayoutstate STATIC
  ${CMAKE_CURRENT_LIST_DIR}/LayoutState.h
  ${CMAKE_CURRENT_LIST_DIR}/LayoutState.cpp
)
target_include_directories(qvlayoutstate PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvlayoutstate PUBLIC Qt6::Widgets)
