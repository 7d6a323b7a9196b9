# The window's network access: the update check against a loopback HTTP server, and the
# certificate question of its access manager against a loopback TLS server.
qv_add_qt_test(test_version_check SOURCES version_check_test.cpp LIBS qvapp)
target_include_directories(test_version_check PRIVATE ${CMAKE_CURRENT_LIST_DIR})
set_target_properties(test_version_check PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
add_dependencies(test_version_check qvapp)
add_test(NAME test_version_check_scale2 COMMAND test_version_check --gtest_filter=VersionCheckWindow.*)
set_tests_properties(test_version_check_scale2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
# The window's network access manager against a loopback TLS server.
qv_add_qt_test(test_network_access SOURCES network_access_test.cpp LIBS qvapp)
target_include_directories(test_network_access PRIVATE ${CMAKE_CURRENT_LIST_DIR})
add_test(NAME test_network_access_scale2 COMMAND test_network_access --gtest_filter=NetworkAccess.Ignore*)
set_tests_properties(test_network_access_scale2 PROPERTIES TIMEOUT 180
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2")
