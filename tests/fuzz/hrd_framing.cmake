qv_add_fuzz_target(hrd_framing LIBS qvrig)
