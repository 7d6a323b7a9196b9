qv_add_fuzz_target(settings_file LIBS qvconfig)
