# Rig core: frequency helpers, transceiver interface, state machine, polling, split emulation,
# rig parameters, network server lookup and the Hamlib transceiver.
target_sources(qvrig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Radio.h
  ${CMAKE_CURRENT_LIST_DIR}/Radio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/enum_names.h
  ${CMAKE_CURRENT_LIST_DIR}/Transceiver.h
  ${CMAKE_CURRENT_LIST_DIR}/Transceiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TransceiverBase.h
  ${CMAKE_CURRENT_LIST_DIR}/TransceiverBase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PollingTransceiver.h
  ${CMAKE_CURRENT_LIST_DIR}/PollingTransceiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RigParams.h
  ${CMAKE_CURRENT_LIST_DIR}/RigParams.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EmulateSplitTransceiver.h
  ${CMAKE_CURRENT_LIST_DIR}/EmulateSplitTransceiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NetworkServerLookup.h
  ${CMAKE_CURRENT_LIST_DIR}/NetworkServerLookup.cpp
)
target_sources(qvrig PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/HamlibTransceiver.h
  ${CMAKE_CURRENT_LIST_DIR}/HamlibTransceiver.cpp
)
