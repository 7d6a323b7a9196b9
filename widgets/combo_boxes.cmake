# Combo boxes of the settings dialog: the lazily filled list and the list of check boxes.
target_sources(qvwidgets PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LazyFillComboBox.h
  ${CMAKE_CURRENT_LIST_DIR}/LazyFillComboBox.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckableItemComboBox.h
  ${CMAKE_CURRENT_LIST_DIR}/CheckableItemComboBox.cpp
)
