qv_add_fuzz_target(cty_dat LIBS qvlogging)
