# LEXPAK word compression (application codec) and the character filter derived from it.
target_sources(protocol PRIVATE
  LEXPAK.h LEXPAK.cpp VaricodeLexpak.cpp
)

# The compose editor's word checker needs Qt Widgets, which the codec library does not use.
add_library(protocol_ui STATIC
  LEXPAK_checker.h LEXPAK_checker.cpp
)
target_link_libraries(protocol_ui PUBLIC protocol Qt6::Widgets)
