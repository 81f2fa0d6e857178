# LITPACK_TESTS, LITPACK_E2E, LITPACK_SYNCTERM, LITPACK_ENIGMA, LITPACK_BENCHMARKS,
# LITPACK_MAN_CHECK, LITPACK_PACKAGE_TEST and LITPACK_LINTIAN_CHECK: what
# BUILD_TESTING asks for and this system can build and run. Without the tools
# the programs still build; one line says what is skipped and which packages
# bring it.
set(LITPACK_TESTS OFF)
set(LITPACK_E2E OFF)
set(LITPACK_BENCHMARKS OFF)
set(LITPACK_MAN_CHECK OFF)
set(LITPACK_PACKAGE_TEST OFF)
set(LITPACK_LINTIAN_CHECK OFF)
set(LITPACK_VTERM OFF)
if(NOT BUILD_TESTING)
  return()
endif()

enable_testing()
# litpack_use(flag what condition...): sets `flag` where the condition holds,
# else notes `what` as skipped.
macro(litpack_use flag what)
  if(${ARGN})
    set(${flag} ON)
  else()
    litpack_skip("${what}")
  endif()
endmacro()

# litpack_from_source(flag what dir packages condition...): sets `flag` where
# `dir` (the cache variable `flag`_SOURCE) holds a build.sh and the condition
# holds, else notes `what` as skipped; `flag`_MISSING says why, naming
# `packages` where they lack, or where the source comes from, which no
# package brings.
macro(litpack_from_source flag what dir packages)
  if(NOT EXISTS ${dir}/build.sh)
    string(CONCAT ${flag}_MISSING "its source, which no package brings: no ${dir}/build.sh, "
                  "or -D${flag}_SOURCE=DIR where it is")
  elseif(NOT (${ARGN}))
    set(${flag}_MISSING "its build packages (${packages})")
  else()
    set(${flag} ON)
  endif()
  if(NOT ${flag})
    litpack_skip("${what} (${${flag}_MISSING})")
  endif()
endmacro()

find_package(GTest QUIET)
litpack_use(LITPACK_TESTS "the tests (GoogleTest: libgtest-dev libgmock-dev)"
            GTest_FOUND AND TARGET GTest::gmock)

# The end-to-end runs drive the real programs in tmux, in the plain tree.
if(LITPACK_TESTS AND NOT LITPACK_SANITIZE)
  find_program(LITPACK_TMUX tmux)
  litpack_use(LITPACK_E2E "the end-to-end tests (tmux)" LITPACK_TMUX)
endif()

# libvterm reads the renderer's output as a second, independent terminal.
if(LITPACK_TESTS)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
  endif()
  litpack_use(LITPACK_VTERM "the renderer's libvterm checks (libvterm-dev, pkg-config)" VTERM_FOUND)
endif()

# SyncTERM, the BBS terminal most callers use, built from its source archive
# kept beside the repository: a tool for the tests, never linked or shipped.
set(LITPACK_SYNCTERM OFF)
if(LITPACK_E2E)
  set(LITPACK_SYNCTERM_SOURCE ${PROJECT_SOURCE_DIR}/../shared/syncterm CACHE PATH
      "SyncTERM's source archive and build.sh, for the tests in a BBS terminal")
  find_program(LITPACK_CC NAMES cc gcc)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(SYNCTERM_LIBS QUIET ncurses openssl)
  endif()
  litpack_from_source(LITPACK_SYNCTERM "the tests in SyncTERM" ${LITPACK_SYNCTERM_SOURCE}
                      "build-essential pkg-config libncurses-dev libssl-dev"
                      LITPACK_CC AND SYNCTERM_LIBS_FOUND)
endif()

# ENiGMA½, a BBS of today, built from its source beside the repository with
# its npm packages from the registry: the doors under a real board, called
# from SyncTERM.
set(LITPACK_ENIGMA OFF)
if(LITPACK_SYNCTERM)
  set(LITPACK_ENIGMA_SOURCE ${PROJECT_SOURCE_DIR}/../shared/bbs/enigma CACHE PATH
      "ENiGMA½'s source archive and build.sh, for the doors under a real BBS")
  find_program(LITPACK_NODE node)
  find_program(LITPACK_NPM npm)
  find_program(LITPACK_PYTHON3 python3)
  litpack_from_source(LITPACK_ENIGMA "the doors under ENiGMA½" ${LITPACK_ENIGMA_SOURCE}
                      "nodejs npm python3" LITPACK_NODE AND LITPACK_NPM AND LITPACK_PYTHON3)
endif()

# The sanitized tree runs the unit tests; the optimised one has the
# benchmarks and the checks of what is shipped.
if(NOT LITPACK_SANITIZE)
  find_package(benchmark QUIET)
  litpack_use(LITPACK_BENCHMARKS "the benchmarks (Google Benchmark: libbenchmark-dev)" benchmark_FOUND)
  find_program(LITPACK_MANDOC mandoc)
  litpack_use(LITPACK_MAN_CHECK "the man-page check (mandoc)" LITPACK_MANDOC)
  find_program(LITPACK_DPKG_DEB dpkg-deb)
  find_program(LITPACK_DPKG_SHLIBDEPS dpkg-shlibdeps)
  find_program(LITPACK_FILE file)
  litpack_use(LITPACK_PACKAGE_TEST "the package tests (dpkg-dev file)"
              LITPACK_DPKG_DEB AND LITPACK_DPKG_SHLIBDEPS AND LITPACK_FILE)
  if(LITPACK_PACKAGE_TEST)
    find_program(LITPACK_LINTIAN lintian)
    litpack_use(LITPACK_LINTIAN_CHECK "the package's lintian check (lintian)" LITPACK_LINTIAN)
  endif()
endif()
