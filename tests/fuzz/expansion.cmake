qv_add_fuzz_target(expansion LIBS protocol zelcore)
