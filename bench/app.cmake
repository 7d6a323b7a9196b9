# The main window: start-up, tick cost and lateness with live audio and with its displays live, the
# right-click menus on 1,000 heard stations and 500 working frequencies, close to exit.
add_executable(app_bench ${CMAKE_CURRENT_LIST_DIR}/app_bench.cpp)
target_link_libraries(app_bench PRIVATE qvapp)
set_target_properties(app_bench PROPERTIES AUTOUIC OFF) # the form's header comes with qvapp
