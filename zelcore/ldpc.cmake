# LDPC back end, core frame encoder, decode events and the decode driver.
target_sources(zelcore PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/decoder/frame_checksum.hpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/costas.hpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/ldpc.hpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/ldpc.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/ldpc_kernels.hpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/ldpc_kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/ldpc_tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/decode_state.hpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/callsign_hints.hpp
  ${CMAKE_CURRENT_LIST_DIR}/decoder/callsign_hints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/events.hpp
  ${CMAKE_CURRENT_LIST_DIR}/legacy_encode.hpp
  ${CMAKE_CURRENT_LIST_DIR}/legacy_encode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/legacy_decoder.hpp
  ${CMAKE_CURRENT_LIST_DIR}/legacy_decoder_driver.hpp
  ${CMAKE_CURRENT_LIST_DIR}/legacy_decoder.cpp
)
