# Network rigs (Commander and HRD over TCP) and the transceiver factory.
target_sources(qvrig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/DXLabSuiteCommanderText.h
  ${CMAKE_CURRENT_LIST_DIR}/DXLabSuiteCommanderText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DXLabSuiteCommanderTransceiver.h
  ${CMAKE_CURRENT_LIST_DIR}/DXLabSuiteCommanderTransceiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HRDFraming.h
  ${CMAKE_CURRENT_LIST_DIR}/HRDFraming.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HRDTransceiver.h
  ${CMAKE_CURRENT_LIST_DIR}/HRDTransceiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PttOnlyRig.h
  ${CMAKE_CURRENT_LIST_DIR}/PttOnlyRig.cpp
)
target_sources(qvrig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TransceiverFactory.h
  ${CMAKE_CURRENT_LIST_DIR}/TransceiverFactory.cpp
)
