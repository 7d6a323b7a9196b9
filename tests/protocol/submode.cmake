qv_add_test(test_zel_submode SOURCES test_zel_submode.cpp LIBS protocol)
# The table is listed at start-up (Slow, Normal, Fast, Turbo) only when debug output is on.
add_test(NAME test_zel_submode_listing COMMAND test_zel_submode --gtest_filter=ZelSubmode.IntToSubmode)
set_tests_properties(test_zel_submode_listing PROPERTIES
  ENVIRONMENT "QT_LOGGING_RULES=zelsubmode.zel.debug=true"
  PASS_REGULAR_EXPRESSION "name +SLOW[^\n]*\nsamplesForOneSymbol 3840.*name +NORMAL.*costas +ORIGINAL.*name +FAST.*name +ZEL 40.*txDuration +4.05")
add_test(NAME test_zel_submode_quiet COMMAND test_zel_submode --gtest_filter=ZelSubmode.IntToSubmode)
set_tests_properties(test_zel_submode_quiet PROPERTIES
  ENVIRONMENT "QT_LOGGING_RULES="
  FAIL_REGULAR_EXPRESSION "samplesForOneSymbol")
