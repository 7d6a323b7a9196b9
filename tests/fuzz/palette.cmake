qv_add_fuzz_target(palette LIBS qvwaterfall)
