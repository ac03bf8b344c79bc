# Seconds each test took in the sanitized build (build-asan/, 2 cores, tests
# run side by side), a guide to the order CTest starts them in: the longest
# first, so that none of them is left running alone at the end. Tests not
# named cost little.
set(BWK_TEST_COSTS
)

# bwk_apply_test_costs(): the COST of the tests of the calling folder that
# BWK_TEST_COSTS names.
function(bwk_apply_test_costs)
  foreach(entry ${BWK_TEST_COSTS})
    if(NOT entry MATCHES "^(.+)=([0-9.]+)$")
      message(FATAL_ERROR "tests/costs.cmake: '${entry}' is not NAME=SECONDS")
    endif()
    if(TEST ${CMAKE_MATCH_1})
      set_tests_properties(${CMAKE_MATCH_1} PROPERTIES COST ${CMAKE_MATCH_2})
    endif()
  endforeach()
endfunction()
