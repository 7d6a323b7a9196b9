# The local API's record and its JSON form, shared with the inbox store.
target_sources(qvnetwork PRIVATE
  Message.h Message.cpp
)
