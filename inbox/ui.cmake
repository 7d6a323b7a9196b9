# The inbox's widgets: the message reply dialog and the message panel with its table header and
# date cell, apart from the SQLite stores.
add_library(qvinbox_ui STATIC
  MessageReplyDialog.h MessageReplyDialog.cpp MessageReplyDialog.ui
  DateItem.h DateItem.cpp
  SemiSortableHeader.h SemiSortableHeader.cpp
  MessagePanel.h MessagePanel.cpp MessagePanel.ui
)
target_include_directories(qvinbox_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvinbox_ui PUBLIC qvinbox Qt6::Widgets PRIVATE qvwidgets qvrig)
