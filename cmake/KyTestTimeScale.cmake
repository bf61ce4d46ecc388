# Read by CTest as a run starts (tests/timeouts/CMakeLists.txt names it, after
# every entry is added): scripts/time-scale.sh gives the factor, from
# KY_TEST_TIME_SCALE or the machine's load, and each entry's time-out is its
# figure times the factor. The entries' processes get the factor as
# KY_TEST_TIME_SCALE, so that the waits inside the tests
# (tests/support/harness/wallWait.h) stretch with it.
execute_process(COMMAND "${ky_time_scale_script}" --say
  RESULT_VARIABLE ky_time_scale_status
  OUTPUT_VARIABLE ky_time_scale OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE ky_time_scale_said ERROR_STRIP_TRAILING_WHITESPACE)
if(NOT ky_time_scale_status EQUAL 0 OR NOT ky_time_scale MATCHES "^[0-9]+$")
  message(FATAL_ERROR "The tests' time scale is not known: ${ky_time_scale_said}")
endif()
message("${ky_time_scale_said}: each test entry's time-out and the waits inside it are multiplied by it")

function(ky_test_time_scaled entry seconds)
  math(EXPR seconds "${seconds} * ${ky_time_scale}")
  set_tests_properties("${entry}" PROPERTIES TIMEOUT ${seconds}
    ENVIRONMENT_MODIFICATION "KY_TEST_TIME_SCALE=set:${ky_time_scale}")
endfunction()
