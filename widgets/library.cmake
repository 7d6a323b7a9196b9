# Shared small widgets: event filters, style and file helpers, message boxes, validators,
# frequency editors, the item-editor factory, delegates and the attenuation slider.
add_library(qvwidgets STATIC
  EventFilter.h EventFilter.cpp
  qt_helpers.h qt_helpers.cpp
  ProcessThread.h ProcessThread.cpp
  ZELMessageBox.h ZELMessageBox.cpp
  NoticeQueue.h NoticeQueue.cpp
  HelpTextWindow.h HelpTextWindow.cpp
  SelfDestructMessageBox.h SelfDestructMessageBox.cpp
  validators.h validators.cpp
  FrequencyLineEdit.h FrequencyLineEdit.cpp
  item_editor_factory.h item_editor_factory.cpp
  CandidateKeyFilter.h CandidateKeyFilter.cpp
  ForeignKeyDelegate.h ForeignKeyDelegate.cpp
  AttenuationSlider.h AttenuationSlider.cpp
)
target_include_directories(qvwidgets PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvwidgets PUBLIC qvrig qvcommon Qt6::Widgets)
