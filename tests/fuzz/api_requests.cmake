qv_add_fuzz_target(api_requests LIBS qvnetwork)
