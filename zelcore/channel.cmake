# Submode channel decoders: the stages in channel/, tied together by channel_decoder.hpp.
target_sources(zelcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/channel/profiles.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/records.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/candidate_search.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/fine_sync.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/metrics.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/metrics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/ladder.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/ladder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/hints.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/directed_search.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/subtraction.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel/reports.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_decoder.hpp
  ${CMAKE_CURRENT_LIST_DIR}/channel_decoder.cpp
)
target_link_libraries(zelcore PUBLIC Eigen3::Eigen)
