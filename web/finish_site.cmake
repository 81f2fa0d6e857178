# Run once every other file of the site is in place:
#   cmake -DSITE=<site> -DWORKER=<offline_worker.js.in> -DGZIP=<gzip> -P finish_site.cmake
# writes the offline worker, which keeps every file of the site in a cache
# named after their contents, so that a new build replaces the old cache;
# then a gzip -9n copy beside each file that compresses, for servers that
# send it.
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(FILTER files EXCLUDE REGEX "(\\.gz|^offline_worker\\.js)$")
list(SORT files)
set(contents "")
set(SITE_FILES "\"./\"")
foreach(file ${files})
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
  string(APPEND SITE_FILES ", \"${file}\"")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
configure_file(${WORKER} ${SITE}/offline_worker.js @ONLY)

# A copy whose file is gone would stand for nothing.
file(GLOB_RECURSE copies RELATIVE ${SITE} ${SITE}/*.gz)
foreach(copy ${copies})
  string(REGEX REPLACE "\\.gz$" "" file ${copy})
  if(NOT EXISTS ${SITE}/${file})
    file(REMOVE ${SITE}/${copy})
  endif()
endforeach()
foreach(file ${files} offline_worker.js)
  if(file MATCHES "\\.png$")
    continue()
  endif()
  execute_process(COMMAND ${GZIP} -9n -c ${SITE}/${file} OUTPUT_FILE ${SITE}/${file}.gz
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${file}.gz could not be made: ${failed}")
  endif()
endforeach()
