# LITPACK_TESTS, LITPACK_E2E and LITPACK_BENCHMARKS: what BUILD_TESTING asks
# for and this system can build and run. Without GoogleTest, tmux or Google
# Benchmark the programs still build; one line says what is skipped and which
# packages bring it.
set(LITPACK_TESTS OFF)
set(LITPACK_E2E OFF)
set(LITPACK_BENCHMARKS OFF)
if(NOT BUILD_TESTING)
  return()
endif()

enable_testing()
set(skipped)
# litpack_use(flag what condition...): sets `flag` where the condition holds,
# else notes `what` as skipped.
macro(litpack_use flag what)
  if(${ARGN})
    set(${flag} ON)
  else()
    list(APPEND skipped "${what}")
  endif()
endmacro()

find_package(GTest QUIET)
litpack_use(LITPACK_TESTS "tests (GoogleTest: libgtest-dev libgmock-dev)"
            GTest_FOUND AND TARGET GTest::gmock)

# The end-to-end runs drive the real programs in tmux, in the plain tree.
if(LITPACK_TESTS AND NOT LITPACK_SANITIZE)
  find_program(LITPACK_TMUX tmux)
  litpack_use(LITPACK_E2E "end-to-end tests (tmux)" LITPACK_TMUX)
endif()

# The sanitized tree runs the tests; benchmarks measure the optimised one.
if(NOT LITPACK_SANITIZE)
  find_package(benchmark QUIET)
  litpack_use(LITPACK_BENCHMARKS "benchmarks (Google Benchmark: libbenchmark-dev)" benchmark_FOUND)
endif()

if(skipped)
  list(JOIN skipped " and " skipped)
  message(NOTICE "Skipping the ${skipped}; tools/install-deps installs every dependency.")
endif()
