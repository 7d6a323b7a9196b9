qv_add_fuzz_target(adif LIBS qvlogging)
