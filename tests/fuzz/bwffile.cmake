qv_add_fuzz_target(bwffile LIBS qvaudio)
