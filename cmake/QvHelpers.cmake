# qv_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# One GoogleTest executable, run by ctest as one test. A test that hangs is ended after TIMEOUT
# seconds (default 180, generous for a loaded machine) and reported by name.
function(qv_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# qv_add_qt_test(<name> ...): like qv_add_test, for tests that need a Qt application object;
# link qvtestmain instead of gtest_main.
function(qv_add_qt_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qvtestmain GTest::gtest Threads::Threads)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# Includes every *.cmake fragment of the current source folder: library.cmake first (it defines
# the folder's main target, which other fragments extend), then the rest in name order. Folders
# that several parts of the program share keep one fragment per part.
macro(qv_include_fragments)
  file(GLOB _qv_frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _qv_frags)
  set(_qv_lib ${CMAKE_CURRENT_SOURCE_DIR}/library.cmake)
  if(_qv_lib IN_LIST _qv_frags)
    list(REMOVE_ITEM _qv_frags ${_qv_lib})
    list(PREPEND _qv_frags ${_qv_lib})
  endif()
  foreach(_qv_frag IN LISTS _qv_frags)
    include(${_qv_frag})
  endforeach()
endmacro()
