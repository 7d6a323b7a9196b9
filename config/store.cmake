# The settings store: every setting, the Configuration facade and its implementation (the
# settings dialog), named configurations in one settings file, and the configuration menu.
if(NOT TARGET qvconfig)
  add_library(qvconfig STATIC)
  target_include_directories(qvconfig PUBLIC ${CMAKE_CURRENT_LIST_DIR})
endif()
set(QV_DEFAULT_APRS_SERVER "rotate.aprs2.net" CACHE STRING "Default APRS-IS server host")
target_sources(qvconfig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Configuration.h
  ${CMAKE_CURRENT_LIST_DIR}/Configuration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Configuration.ui
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationImpl.h
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationForm.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationNotifications.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationRig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationAudio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ConfigurationDiagnostics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MultiSettings.h
  ${CMAKE_CURRENT_LIST_DIR}/MultiSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NameDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/NameDialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.h
  ${CMAKE_CURRENT_LIST_DIR}/SettingsFile.cpp
)
target_compile_definitions(qvconfig PRIVATE QV_DEFAULT_APRS_SERVER="${QV_DEFAULT_APRS_SERVER}")
target_link_libraries(qvconfig PUBLIC qvcommon protocol qvaudio qvrig
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Multimedia Qt6::Network Qt6::SerialPort)
