# The activity views in the real window: band and call tables, offset marks, group rows, the
# selected callsign, the sample activity mode; hostile maps.
qv_receive_test(test_activity_views SOURCES activity_views_test.cpp)
