qv_add_fuzz_target(inbox_records LIBS qvinbox SQLite::SQLite3)
