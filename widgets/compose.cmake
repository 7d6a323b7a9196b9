# The compose box: editor with its sent-prefix protection and mirror document, the directed
# message parser with its command table, the pill highlighter and the pill renderer.
add_library(qvcompose STATIC
  PillColorScheme.h
  DirectedMessageParser.h
  DirectedMessageHighlighter.h DirectedMessageHighlighter.cpp
  PillRenderer.h PillRenderer.cpp
  TransmitTextEdit.h TransmitTextEdit.cpp
)
target_include_directories(qvcompose PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvcompose PUBLIC Qt6::Widgets protocol PRIVATE qvwidgets)
