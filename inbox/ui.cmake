# The inbox's widgets: the message reply dialog (and, later, the message panel), apart from the
# SQLite stores.
add_library(qvinbox_ui STATIC
  MessageReplyDialog.h MessageReplyDialog.cpp MessageReplyDialog.ui
)
target_include_directories(qvinbox_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvinbox_ui PUBLIC qvinbox Qt6::Widgets PRIVATE qvwidgets)
