# gzip: the console font comes compressed, the man pages and the changelog are
# shipped so.
find_program(LITPACK_GZIP gzip REQUIRED)

# litpack_gzip(OUTPUT SOURCE): OUTPUT is SOURCE compressed as Debian ships
# documents, with gzip -9n: no name nor time inside, the same bytes each build.
function(litpack_gzip output source)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${LITPACK_GZIP} ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# litpack_write_if_changed(FILE CONTENT): FILE holds CONTENT, written at
# configure time only when it differs, so that what is made from it is not
# made again at each configure.
function(litpack_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

include(GoogleTest)

# litpack_runs_on(TARGET HOST): the program, test or tool TARGET runs on the
# host HOST (tty, scripted or web): it links that host, which also meets the
# host seam of the PC it links (see platform/host).
function(litpack_runs_on target host)
  target_link_libraries(${target} PRIVATE host_${host})
  set_target_properties(${target} PROPERTIES LITPACK_HOST host_${host})
endfunction()

# litpack_test(NAME SOURCES... LIBS ... [HOST host]): a GoogleTest binary whose
# cases are tests of their own, NAME.Suite.Case, so that ctest -j runs them
# side by side and a slow case does not hold up the rest of its binary; on
# HOST when it runs the PC.
function(litpack_test name)
  cmake_parse_arguments(ARG "" "HOST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_HOST)
    litpack_runs_on(${name} ${ARG_HOST})
  endif()
  # The cases are listed when ctest starts; a sanitized binary on a loaded
  # machine may take a while to list them.
  gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       NO_PRETTY_VALUES)
endfunction()

# litpack_bench(NAME SOURCES... LIBS ... [HOST host]): a Google Benchmark binary
# (not run by the tests); on HOST when it runs the PC.
function(litpack_bench name)
  cmake_parse_arguments(ARG "" "HOST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  if(ARG_HOST)
    litpack_runs_on(${name} ${ARG_HOST})
  endif()
endfunction()

# Adds every direct subdirectory that has a CMakeLists.txt, in name order, so
# that each part of the tree keeps its own build description.
macro(litpack_add_subdirectories)
  file(GLOB _litpack_children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _litpack_children)
  foreach(_litpack_child ${_litpack_children})
    if(IS_DIRECTORY ${_litpack_child} AND EXISTS ${_litpack_child}/CMakeLists.txt)
      add_subdirectory(${_litpack_child})
    endif()
  endforeach()
endmacro()

# litpack_e2e_test(NAME SCRIPT script [ARGS args...] [SIZE COLUMNSxROWS]
# DEPENDS targets...): a bash script run in a real terminal (tmux, through
# tests/e2e/lib.sh), only in the plain tree and where tmux is. The script gets
# ARGS and sees E2E_LIB, E2E_TTY_QUEUE (the harness's tool), LITPACK_BIN_DIR,
# LITPACK_SOURCE_DIR, E2E_SIZE when SIZE is given, and for each target in
# DEPENDS, E2E_BIN_<target> = the path of its binary. Each of its waits has a
# deadline of its own; ctest's limit only ends a script that hangs. A script
# that exits 77 is skipped (a component it needs is missing).
function(litpack_e2e_test name)
  cmake_parse_arguments(ARG "" "SCRIPT;SIZE" "ARGS;DEPENDS" ${ARGN})
  if(NOT LITPACK_E2E)
    return()
  endif()
  set(env
      "E2E_LIB=${PROJECT_SOURCE_DIR}/tests/e2e/lib.sh"
      "E2E_TTY_QUEUE=$<TARGET_FILE:tty_queue>"
      "LITPACK_BIN_DIR=${CMAKE_BINARY_DIR}"
      "LITPACK_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  if(ARG_SIZE)
    list(APPEND env "E2E_SIZE=${ARG_SIZE}")
  endif()
  foreach(target ${ARG_DEPENDS})
    list(APPEND env "E2E_BIN_${target}=$<TARGET_FILE:${target}>")
  endforeach()
  get_filename_component(script ${ARG_SCRIPT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  add_test(NAME ${name} COMMAND bash ${script} ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600 LABELS e2e
                                           SKIP_RETURN_CODE 77)
endfunction()

# litpack_program(NAME SOURCES... LIBS...): one of the shipped programs, on the
# terminal host with its command line, at the top of the build tree and
# installed in bin/.
function(litpack_program name)
  if(EMSCRIPTEN)  # the web edition's programs are web/'s
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} host_launch)
  litpack_runs_on(${name} tty)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # A stripped install (the package's) also drops the compilers' names, the
  # .comment section, as Debian's packages do.
  if(CMAKE_STRIP)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        set(program [[${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${name}>]])
        cmake_path(ABSOLUTE_PATH program BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
        execute_process(COMMAND [[${CMAKE_STRIP}]] --remove-section=.comment
                                \"\$ENV{DESTDIR}\${program}\" COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endif()
endfunction()
