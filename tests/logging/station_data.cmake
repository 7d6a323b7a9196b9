# The ADIF log, the country file, the log book and azimuth/distance, with the randomised
# readers. Debian's cty.dat and cty.csv, GeodSolve and the npm ADIF reader are the references.
set(QV_DEBIAN_CTY_DAT /usr/share/hamradio-files/cty.dat)
set(QV_DEBIAN_CTY_CSV /usr/share/hamradio-files/cty.csv)
set(QV_ADIF_JS ${PROJECT_SOURCE_DIR}/tools/adif-js/adif.js)

qv_add_test(logging_adif_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/adif_test.cpp
  LIBS qvlogging)
target_include_directories(logging_adif_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${PROJECT_SOURCE_DIR}/tests/support)

qv_add_test(logging_country_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/country_test.cpp
  LIBS qvlogging)
target_include_directories(logging_country_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${PROJECT_SOURCE_DIR}/tests/support)
target_compile_definitions(logging_country_test PRIVATE QV_DEBIAN_CTY_DAT="${QV_DEBIAN_CTY_DAT}" QV_DEBIAN_CTY_CSV="${QV_DEBIAN_CTY_CSV}")

qv_add_test(logging_geodesic_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/geodesic_test.cpp
  LIBS qvlogging)
target_include_directories(logging_geodesic_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${PROJECT_SOURCE_DIR}/tests/support)

qv_add_test(logging_fuzz_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_test.cpp
  LIBS qvlogging)
target_include_directories(logging_fuzz_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${PROJECT_SOURCE_DIR}/tests/support)

# Needs the npm reader installed (tools/deps.sh: qv_install_node_tools, run by test.sh).
if(EXISTS ${PROJECT_SOURCE_DIR}/tools/adif-js/node_modules/adif-parser-ts)
  qv_add_test(logging_adif_peer_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/adif_peer_test.cpp
    LIBS qvlogging)
  target_include_directories(logging_adif_peer_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/support ${PROJECT_SOURCE_DIR}/tests/support)
  target_compile_definitions(logging_adif_peer_test PRIVATE QV_ADIF_JS="${QV_ADIF_JS}")
else()
  message(WARNING "tools/adif-js is not installed (source tools/deps.sh; qv_install_node_tools): "
                  "the ADIF peer tests are left out")
endif()
