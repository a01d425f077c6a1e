# Runs every ui test without a display.
get_property(tests DIRECTORY PROPERTY TESTS)
foreach(t IN LISTS tests)
  set_tests_properties("${t}" PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
