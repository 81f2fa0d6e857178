# cmake -DBUILD=<native tree> -DSOURCE=<source> -DAGAIN=<scratch directory>
#       -DSITE=<first site> -P same_site.cmake
# copies the source's files that git tracks, as they stand, into the scratch
# directory's source/, builds the web edition of that copy afresh in its
# build/, then fails unless its site has the first one's files, each with the
# same bytes. Exits 77 (skipped) where the source is not a git checkout.
file(REMOVE_RECURSE ${AGAIN})
execute_process(COMMAND git -C ${SOURCE} ls-files OUTPUT_VARIABLE tracked RESULT_VARIABLE failed
                ERROR_QUIET)
if(failed OR NOT tracked)
  message("web_site_reproducible skipped: ${SOURCE} is not a git checkout")
  cmake_language(EXIT 77)
endif()
string(REPLACE "\n" ";" tracked "${tracked}")
foreach(file ${tracked})
  # A file deleted and not yet committed is tracked still.
  if(EXISTS ${SOURCE}/${file})
    get_filename_component(folder ${AGAIN}/source/${file} DIRECTORY)
    file(COPY ${SOURCE}/${file} DESTINATION ${folder})
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target web_again RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the second build failed (${failed}); a file it needs that git does not "
                      "track yet is not in its copy of the source")
endif()
set(second ${AGAIN}/build/site)
file(GLOB_RECURSE first_files RELATIVE ${SITE} ${SITE}/*)
file(GLOB_RECURSE second_files RELATIVE ${second} ${second}/*)
list(SORT first_files)
list(SORT second_files)
if(NOT first_files STREQUAL second_files)
  message(FATAL_ERROR "the sites have other files:\n${first_files}\n${second_files}")
endif()
set(differ)
foreach(file ${first_files})
  file(SHA256 ${SITE}/${file} first_hash)
  file(SHA256 ${second}/${file} second_hash)
  if(NOT first_hash STREQUAL second_hash)
    list(APPEND differ ${file})
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "files that differ between the two builds: ${differ}")
endif()
list(LENGTH first_files count)
message(STATUS "the two sites are the same: ${count} files")
