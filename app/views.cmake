# The activity views' shared pieces: the station-data seam, table helpers and the sample activity.
target_sources(qvapp PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/StationData.h
  ${CMAKE_CURRENT_LIST_DIR}/activity_views.h
  ${CMAKE_CURRENT_LIST_DIR}/activity_views.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sample_data.h
  ${CMAKE_CURRENT_LIST_DIR}/sample_data.cpp
)
