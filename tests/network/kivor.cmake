# Tests of the KIVORA protocol. The client tests talk to an independent peer process, a Python
# script on PyQt6; configuring fails when no python3 here can import it.
if(NOT QV_PYQT6_PYTHON)
  find_program(_qv_path_python3 python3)
  foreach(_qv_cand ${_qv_path_python3} /usr/bin/python3 /usr/local/bin/python3)
    if(EXISTS ${_qv_cand})
      execute_process(COMMAND ${_qv_cand} -c "import PyQt6.QtCore, PyQt6.QtNetwork"
        RESULT_VARIABLE _qv_rc OUTPUT_QUIET ERROR_QUIET)
      if(_qv_rc EQUAL 0)
        set(QV_PYQT6_PYTHON ${_qv_cand} CACHE FILEPATH "A python3 that imports PyQt6 (KIVORA peer tests)")
        break()
      endif()
    endif()
  endforeach()
  if(NOT QV_PYQT6_PYTHON)
    message(FATAL_ERROR "The KIVORA tests need a python3 that imports PyQt6; none found. "
      "Install Debian's python3-pyqt6 (tools/deps.sh does) or set QV_PYQT6_PYTHON.")
  endif()
endif()

qv_add_test(kivor_framing_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kivor_framing_test.cpp
  LIBS qvnetwork)
target_include_directories(kivor_framing_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)

qv_add_qt_test(kivor_client_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kivor_client_test.cpp
  LIBS qvnetwork)
target_include_directories(kivor_client_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_compile_definitions(kivor_client_test PRIVATE
  QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_KIVORA_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/support/kivora_peer.py")

qv_add_qt_test(kivor_fuzz_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kivor_fuzz_test.cpp
  LIBS qvnetwork)

qv_add_qt_test(kivor_mapper_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kivor_mapper_test.cpp
  LIBS qvnetwork)
target_include_directories(kivor_mapper_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support)
target_compile_definitions(kivor_mapper_test PRIVATE
  QV_PYQT6_PYTHON="${QV_PYQT6_PYTHON}"
  QV_KIVORA_PEER_SCRIPT="${CMAKE_CURRENT_LIST_DIR}/support/kivora_peer.py")
