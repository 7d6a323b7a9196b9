# Spotting: the spot server client, PSK Reporter, the APRS-IS client and the inbound APRS relay.
# The outside services' hosts are cache strings; tests always pass loopback addresses instead.
set(QV_PSKREPORTER_HOST "report.pskreporter.info" CACHE STRING "PSK Reporter collector host (UDP)")
set(QV_PSKREPORTER_PORT 4739 CACHE STRING "PSK Reporter collector port")
set(QV_APRSIS_HOST "rotate.aprs2.net" CACHE STRING "Default APRS-IS server host")
set(QV_APRSIS_PORT 14580 CACHE STRING "Default APRS-IS server port")
set(QV_SPOT_HOST "spot.quorvex.invalid" CACHE STRING "The program's own spot server (UDP)")
set(QV_SPOT_PORT 50000 CACHE STRING "The program's own spot server port")

target_sources(qvnetwork PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/APRSISClient.h
  ${CMAKE_CURRENT_LIST_DIR}/APRSISClient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AprsInboundRelay.h
  ${CMAKE_CURRENT_LIST_DIR}/AprsInboundRelay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PSKReporter.h
  ${CMAKE_CURRENT_LIST_DIR}/PSKReporter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SpotClient.h
  ${CMAKE_CURRENT_LIST_DIR}/SpotClient.cpp
)
target_link_libraries(qvnetwork PUBLIC qvrig)
target_compile_definitions(qvnetwork PUBLIC
  QV_PSKREPORTER_DEFAULT_HOST="${QV_PSKREPORTER_HOST}"
  QV_PSKREPORTER_DEFAULT_PORT=${QV_PSKREPORTER_PORT}
  QV_APRSIS_DEFAULT_HOST="${QV_APRSIS_HOST}"
  QV_APRSIS_DEFAULT_PORT=${QV_APRSIS_PORT}
  QV_SPOT_DEFAULT_HOST="${QV_SPOT_HOST}"
  QV_SPOT_DEFAULT_PORT=${QV_SPOT_PORT})
# The eclipse instants of the PSK Reporter rule, as ":/eclipse.txt".
qt_add_resources(qvnetwork "eclipse" PREFIX "/" BASE ${CMAKE_SOURCE_DIR}/resources
  FILES ${CMAKE_SOURCE_DIR}/resources/eclipse.txt)
