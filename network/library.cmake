# The network library: JSON message record, local API transports, spotting, APRS-IS, the KIVORA
# protocol and the outside-logger TCP client. Other fragments of this folder add their sources.
add_library(qvnetwork STATIC)
target_include_directories(qvnetwork PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvnetwork PUBLIC qvcommon protocol Qt6::Core Qt6::Network)
