qv_add_fuzz_target(hamlib_settings LIBS qvrig)
