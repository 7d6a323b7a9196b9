# LEXPAK word compression (decoder-core twin) and the built-in dictionary. The dictionary file
# resources/lexpak/words.txt becomes one generated source with the words as a NUL-separated byte
# string and their offsets; both codec twins read it.
add_executable(lexpak_blob ${PROJECT_SOURCE_DIR}/tools/lexpak/lexpak_blob.cpp)
set_target_properties(lexpak_blob PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
set(QV_LEXPAK_WORDS ${PROJECT_SOURCE_DIR}/resources/lexpak/words.txt)
set(QV_LEXPAK_BLOB ${CMAKE_CURRENT_BINARY_DIR}/lexpak_words.cpp)
add_custom_command(
  OUTPUT ${QV_LEXPAK_BLOB}
  COMMAND lexpak_blob ${QV_LEXPAK_WORDS} ${QV_LEXPAK_BLOB}
  DEPENDS lexpak_blob ${QV_LEXPAK_WORDS}
  COMMENT "Generating the LEXPAK dictionary data"
  VERBATIM)
target_sources(zelcore PRIVATE
  protocol/lexpak.hpp protocol/lexpak.cpp protocol/lexpak_data.hpp
  ${QV_LEXPAK_BLOB}
)
