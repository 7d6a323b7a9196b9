qv_add_fuzz_target(aprs_lines LIBS qvnetwork)
