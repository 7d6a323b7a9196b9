# The core's message codec (standard library only) and the vocabulary it shares with the
# application codec.
target_sources(zelcore PRIVATE
  protocol/varicode_tables.hpp
  protocol/crc.hpp
  protocol/varicode.hpp
  protocol/varicode.cpp
  protocol/varicode_fields.cpp
  protocol/varicode_frames.cpp
  protocol/varicode_pack.cpp
)
target_link_libraries(zelcore PUBLIC Boost::headers)
