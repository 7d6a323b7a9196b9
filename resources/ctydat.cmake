# The built-in country file: cty.dat of Debian's hamradio-files package, with its copyright
# notice (MIT), copied at build time into the resource ":/cty.dat" (notice: ":/cty.dat.copyright").
find_file(QV_CTY_DAT cty.dat PATHS /usr/share/hamradio-files NO_DEFAULT_PATH REQUIRED)
find_file(QV_CTY_DAT_COPYRIGHT copyright PATHS /usr/share/doc/hamradio-files NO_DEFAULT_PATH REQUIRED)
configure_file(${QV_CTY_DAT} ${CMAKE_CURRENT_BINARY_DIR}/ctydat/cty.dat COPYONLY)
configure_file(${QV_CTY_DAT_COPYRIGHT} ${CMAKE_CURRENT_BINARY_DIR}/ctydat/cty.dat.copyright COPYONLY)
add_library(qvctydat STATIC)
qt_add_resources(qvctydat ctydat
  PREFIX "/"
  BASE ${CMAKE_CURRENT_BINARY_DIR}/ctydat
  FILES ${CMAKE_CURRENT_BINARY_DIR}/ctydat/cty.dat ${CMAKE_CURRENT_BINARY_DIR}/ctydat/cty.dat.copyright)
target_link_libraries(qvctydat PUBLIC Qt6::Core)
