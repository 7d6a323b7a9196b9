# Tests of the network rigs and the transceiver factory, with loopback stand-ins of the two
# rig-control programs (each on its own thread).
add_library(netrig_fakes STATIC
  ${CMAKE_CURRENT_LIST_DIR}/support/fake_tcp_server.h
  ${CMAKE_CURRENT_LIST_DIR}/support/fake_tcp_server.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/fake_commander.h
  ${CMAKE_CURRENT_LIST_DIR}/support/fake_commander.cpp
  ${CMAKE_CURRENT_LIST_DIR}/support/fake_hrd.h
  ${CMAKE_CURRENT_LIST_DIR}/support/fake_hrd.cpp
)
target_link_libraries(netrig_fakes PUBLIC Qt6::Core Qt6::Network)
target_include_directories(netrig_fakes PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR}/tests/support)

qv_add_qt_test(netrig_commander_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netrig_commander_test.cpp
  LIBS qvrig netrig_fakes)

qv_add_qt_test(netrig_hrd_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netrig_hrd_test.cpp
  LIBS qvrig netrig_fakes)

qv_add_qt_test(netrig_factory_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netrig_factory_test.cpp
  LIBS qvrig netrig_fakes)

qv_add_qt_test(netrig_fuzz_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/netrig_fuzz_test.cpp
  LIBS qvrig netrig_fakes)
