# The editors of the settings dialog's pages: working frequencies with their ".qrg" files and
# add dialog, the band-hopping schedule with its add dialog, saved messages, and the appearance
# pickers.
target_sources(qvconfig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FrequencyFile.h
  ${CMAKE_CURRENT_LIST_DIR}/FrequencyFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrequencyDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/FrequencyDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StationDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/StationDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MacrosModel.h
  ${CMAKE_CURRENT_LIST_DIR}/MacrosModel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationFrequencies.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationSchedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationMacros.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationAppearance.cpp
)
