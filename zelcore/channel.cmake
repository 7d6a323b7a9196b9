# Submode channel decoders.
target_sources(zelcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/channel_decoder_profile.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_decoder.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_decoder.cpp
)
target_link_libraries(zelcore PUBLIC Eigen3::Eigen)
