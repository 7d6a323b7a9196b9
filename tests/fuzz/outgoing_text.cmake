qv_add_fuzz_target(outgoing_text LIBS protocol)
