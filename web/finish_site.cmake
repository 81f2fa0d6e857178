# Run once every other file of the site is in place:
#   cmake -DSITE=<site> "-DMADE=<the build's files>" -DWORKER=<offline_worker.js.in>
#         -DGZIP=<gzip> -P finish_site.cmake
# takes away every other file (and its copy), left by an older build, which
# would be served and kept offline though nothing makes it any more; gives
# the packaged data a name of its bytes, and each page's references their
# files' hashes; writes the offline worker, which keeps every file of the
# site in a cache named after their contents, so that a new build replaces
# the old cache; then a gzip -9n copy beside each file that compresses, for
# servers that send it.
if(NOT MADE)
  message(FATAL_ERROR "finish_site.cmake needs -DMADE, the files the build makes")
endif()
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
foreach(file ${files})
  string(REGEX REPLACE "\\.gz$" "" original ${file})
  list(FIND MADE ${original} made)
  if(made EQUAL -1 AND NOT original STREQUAL "offline_worker.js")
    file(REMOVE ${SITE}/${file})
  endif()
endforeach()
file(GLOB_RECURSE files RELATIVE ${SITE} ${SITE}/*)
list(FILTER files EXCLUDE REGEX "(\\.gz|^offline_worker\\.js)$")
list(SORT files)

# Writes `text` to `file` where it differs, so that a file unchanged keeps
# its time.
function(write_if_changed file text)
  file(READ ${file} old)
  if(NOT old STREQUAL text)
    file(WRITE ${file} "${text}")
  endif()
endfunction()

# Emscripten's file packager names each package with a random UUID, which
# only its IndexedDB cache (not used here) reads: a name made from the
# package's bytes instead, so that one commit builds one site.
foreach(file ${files})
  if(NOT file MATCHES "\\.js$")
    continue()
  endif()
  file(READ ${SITE}/${file} text)
  if(text MATCHES "REMOTE_PACKAGE_BASE=\"([^\"]+)\"")
    file(SHA256 ${SITE}/${CMAKE_MATCH_1} hash)
    string(UUID uuid NAMESPACE 6ba7b811-9dad-11d1-80b4-00c04fd430c8 NAME ${hash} TYPE SHA1)
    string(REGEX REPLACE "\"package_uuid\":\"[0-9a-f-]+\"" "\"package_uuid\":\"${uuid}\""
           text "${text}")
    write_if_changed(${SITE}/${file} "${text}")
  endif()
endforeach()

# Each page names the files it loads with the start of their content's
# hash, which a server may take as leave to keep them long (web/serve.mjs
# does); the offline worker keeps them under the same names.
set(pages ${files})
list(FILTER pages INCLUDE REGEX "\\.html$")
list(FILTER files EXCLUDE REGEX "\\.html$")
set(SITE_FILES "\"./\"")
foreach(file ${files})
  file(SHA256 ${SITE}/${file} hash)
  string(SUBSTRING ${hash} 0 16 short_hash)
  set(versioned_${file} "${file}?v=${short_hash}")
  string(APPEND SITE_FILES ", \"${versioned_${file}}\"")
endforeach()
foreach(page ${pages})
  file(READ ${SITE}/${page} text)
  foreach(file ${files})
    string(REPLACE "." "\\." pattern ${file})
    string(REGEX REPLACE "\"${pattern}(\\?v=[0-9a-f]+)?\"" "\"${versioned_${file}}\"" text
           "${text}")
  endforeach()
  write_if_changed(${SITE}/${page} "${text}")
  string(APPEND SITE_FILES ", \"${page}\"")
endforeach()

set(contents "")
foreach(file ${pages} ${files})
  file(SHA256 ${SITE}/${file} hash)
  string(APPEND contents "${file} ${hash}\n")
endforeach()
string(SHA256 version "${contents}")
string(SUBSTRING ${version} 0 16 SITE_VERSION)
configure_file(${WORKER} ${SITE}/offline_worker.js @ONLY)

foreach(file ${pages} ${files} offline_worker.js)
  if(file MATCHES "\\.png$")
    continue()
  endif()
  execute_process(COMMAND ${GZIP} -9n -c ${SITE}/${file} OUTPUT_FILE ${SITE}/${file}.gz
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${file}.gz could not be made: ${failed}")
  endif()
endforeach()
