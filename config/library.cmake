# The settings models: bands, IARU regions, modes, working frequencies and the band-hopping
# schedule, with their stored forms. Other fragments add the settings store to the library.
add_library(qvconfig STATIC
  Bands.h Bands.cpp
  IARURegions.h IARURegions.cpp
  Modes.h Modes.cpp
  enum_stream.h stream_lists.h
  FrequencyList.h FrequencyList.cpp
  StationList.h StationList.cpp
)
target_include_directories(qvconfig PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvconfig PUBLIC qvwidgets qvlayoutstate qvrig protocol qvcommon Qt6::Widgets)
