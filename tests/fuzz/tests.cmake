# Runs every fuzz target for a few seconds under AddressSanitizer and UndefinedBehaviorSanitizer.
add_test(NAME fuzz_targets
  COMMAND ${KV_ROOT}/scripts/run-fuzzers ${CMAKE_BINARY_DIR}/fuzz)
set_tests_properties(fuzz_targets PROPERTIES TIMEOUT 3000)
