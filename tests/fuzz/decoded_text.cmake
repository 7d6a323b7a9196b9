qv_add_fuzz_target(decoded_text LIBS protocol)
