# The compose box: editor with its sent-prefix protection and mirror document, the directed
# message parser with its command table, the pill highlighter and the pill renderer.
add_library(qvcompose STATIC
  ${CMAKE_CURRENT_LIST_DIR}/PillColorScheme.h
  ${CMAKE_CURRENT_LIST_DIR}/DirectedMessageParser.h
  ${CMAKE_CURRENT_LIST_DIR}/DirectedMessageHighlighter.h
  ${CMAKE_CURRENT_LIST_DIR}/DirectedMessageHighlighter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PillRenderer.h
  ${CMAKE_CURRENT_LIST_DIR}/PillRenderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransmitTextEdit.h
  ${CMAKE_CURRENT_LIST_DIR}/TransmitTextEdit.cpp
)
target_include_directories(qvcompose PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvcompose PUBLIC Qt6::Widgets protocol)
