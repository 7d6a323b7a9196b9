# The application codec: vocabulary, primitives and field packers.
target_sources(protocol PRIVATE
  ZELSubmode.h ZELSubmode.cpp MessageLength.h
  Varicode.h Varicode.cpp VaricodeTables.h VaricodeFields.cpp VaricodeFrames.cpp
)
target_sources(protocol PRIVATE DecodedText.h DecodedText.cpp)
target_sources(protocol PRIVATE VaricodeFraming.cpp BuildMessageFramesThread.h BuildMessageFramesThread.cpp)
target_sources(protocol PRIVATE Locator.h)
