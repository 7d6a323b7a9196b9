# Contact logging and station data: the ADIF log, the country file, the log book, azimuth and
# distance between locators, the text logs, the contact outlets and the log-contact dialog.
add_library(qvlogging STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ADIF.h
  ${CMAKE_CURRENT_LIST_DIR}/ADIF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CheckedAppend.h
  ${CMAKE_CURRENT_LIST_DIR}/CheckedAppend.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CountryDat.h
  ${CMAKE_CURRENT_LIST_DIR}/CountryDat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogBook.h
  ${CMAKE_CURRENT_LIST_DIR}/LogBook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Geodesic.h
  ${CMAKE_CURRENT_LIST_DIR}/Geodesic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextLogs.h
  ${CMAKE_CURRENT_LIST_DIR}/TextLogs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactLog.h
  ${CMAKE_CURRENT_LIST_DIR}/ContactLog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Outlets.h
  ${CMAKE_CURRENT_LIST_DIR}/Outlets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ContactFanOut.h
  ${CMAKE_CURRENT_LIST_DIR}/ContactFanOut.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogQSO.h
  ${CMAKE_CURRENT_LIST_DIR}/LogQSO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LogQSO.ui
  ${CMAKE_CURRENT_LIST_DIR}/StationConfig.h
)
target_include_directories(qvlogging PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvlogging PUBLIC qvwidgets qvlayoutstate qvrig protocol qvcommon qvctydat Qt6::Core Qt6::Network Qt6::Widgets)
