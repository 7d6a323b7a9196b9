# The main window and every part of it, with the start-up rules and the trace file, as one
# library that the program and the tests link.
set(QV_PROJECT_URL "https://quorvex.invalid/" CACHE STRING "Address of the project pages shown in the about box")
set(QV_USER_GUIDE_URL "https://quorvex.invalid/guide/" CACHE STRING "Address of the online user guide (Help menu)")
set(QV_VERSION_URL "https://quorvex.invalid/download/latest/version.txt" CACHE STRING
  "Address of the one-line file naming the newest release (update check)")
set(QV_RELEASES_URL "https://quorvex.invalid/releases/" CACHE STRING "Address of the page listing the releases")
string(TIMESTAMP QV_BUILD_DATE "%Y-%m-%d" UTC) # honours SOURCE_DATE_EPOCH
add_library(qvapp STATIC
  UI_Constructor.h MainWindowRecords.h UI_Constructor.cpp mainwindow.ui
  mainwindowConnections.cpp mainwindowCallbacks.cpp guiUpdate.cpp TickPlan.h TickPlan.cpp
  mainwindowSettings.cpp windowLayout.cpp screenState.cpp ActivityState.h ActivityState.cpp ActivityStateWriter.h ActivityStateWriter.cpp
  mainwindowStyles.cpp Styles.h Styles.cpp
  CAboutDlg.h CAboutDlg.cpp CAboutDlg.ui
  NetworkAccessManager.h NetworkAccessManager.cpp
  Startup.h Startup.cpp TraceFile.h TraceFile.cpp
  dataSink.cpp decodeSchedule.cpp processDecodeEvent.cpp processBufferedActivity.cpp processRxActivity.cpp
  processHeartbeatRateLimit.cpp activityCache.cpp displayBandActivity.cpp displayCallActivity.cpp
  callsignSelection.cpp sampleActivity.cpp
  mainwindowMenus.cpp mainwindowDialMenus.cpp mainwindowColumns.cpp mainwindowSettingsDialog.cpp mainwindowActions.cpp
  buttonDisplay.cpp mainwindowMode.cpp mainwindowRig.cpp mainwindowIdle.cpp mainwindowCompose.cpp checkVersion.cpp VersionCheck.h VersionCheck.cpp
  transmit.cpp txQueue.cpp repeatLoops.cpp macroButtons.cpp
  processCommandActivity.cpp commandStorage.cpp inboxDock.cpp confirmThenEnqueueMessage.cpp buildQueryMenu.cpp
  networkRequests.h networkOutput.cpp networkMessage.cpp networkStation.cpp networkRxTx.cpp networkInbox.cpp
  networkSpotting.cpp networkKivor.cpp
  contactLogging.cpp stationData.cpp
)
# The generated form header (ui_mainwindow.h) is public too: tests reach the form through it
# (a test target that includes it sets AUTOUIC off).
target_include_directories(qvapp PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/qvapp_autogen/include)
target_compile_definitions(qvapp PRIVATE QV_BUILD_DATE="${QV_BUILD_DATE}" QV_PROJECT_URL="${QV_PROJECT_URL}"
  QV_USER_GUIDE_URL="${QV_USER_GUIDE_URL}" QV_VERSION_URL="${QV_VERSION_URL}" QV_RELEASES_URL="${QV_RELEASES_URL}")
target_link_libraries(qvapp PUBLIC qvappsupport protocol_ui qvcommands qvtxdecisions qvreceive qvinbox_ui qvlogging qvinbox qvnetwork qvtxloop qvcompose qvconfig
  qvwaterfall qvaudio qvrig qvwidgets protocol zelcore qvcommon PkgConfig::FFTW3F
  Qt6::Widgets Qt6::Network Qt6::Multimedia)
