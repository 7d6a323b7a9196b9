qv_add_fuzz_target(qrg_files LIBS qvconfig)
