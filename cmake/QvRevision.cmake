# Run at every build (cmake -P): writes the source revision's first eight hex digits into
# OUTPUT, touching the file only when the text changes. Outside a checkout: "00000000".
execute_process(
  COMMAND git rev-parse --short=8 HEAD
  WORKING_DIRECTORY ${SOURCE_DIR}
  OUTPUT_VARIABLE _rev
  ERROR_QUIET
  RESULT_VARIABLE _rc
  OUTPUT_STRIP_TRAILING_WHITESPACE)
string(TOLOWER "${_rev}" _rev)
if(NOT _rc EQUAL 0 OR NOT _rev MATCHES "^[0-9a-f]+$")
  set(_rev "00000000")
endif()
string(SUBSTRING "${_rev}00000000" 0 8 _rev)
set(_text "// Generated at build time: the source revision.\n#define QV_SOURCE_REVISION \"${_rev}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} _old)
else()
  set(_old "")
endif()
if(NOT _old STREQUAL _text)
  file(WRITE ${OUTPUT} "${_text}")
endif()
