qv_add_fuzz_target(activity_state LIBS qvapp)
