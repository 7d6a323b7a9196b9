# The SQLite stores of the station: the message inbox and the heartbeat-seen store (Qt Core,
# SQLite's C API; no Qt SQL, no widgets).
add_library(qvinbox STATIC
  SqliteStatement.h SqliteStatement.cpp
  Inbox.h Inbox.cpp
  HBBlockingDB.h HBBlockingDB.cpp
)
target_include_directories(qvinbox PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(qvinbox PUBLIC qvnetwork Qt6::Core PRIVATE SQLite::SQLite3)
