# Start-up support of the program: the meta-type registration, and the relative age text and
# macro substitution that the main window forwards to.
add_library(qvappsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/register_types.h
  ${CMAKE_CURRENT_LIST_DIR}/register_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_helpers.h
  ${CMAKE_CURRENT_LIST_DIR}/text_helpers.cpp
)
target_include_directories(qvappsupport PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qvappsupport PUBLIC qvconfig qvwidgets qvwaterfall qvaudio qvrig protocol qvcommon)
