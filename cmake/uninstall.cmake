# Removes what the last install from a tree put there, from RECORD (written at
# the end of the install, DESTDIR included), then the directories of PROJECT's
# own (named after it, or inside one so named) that it leaves empty.
# cmake -DRECORD=file -DPROJECT=name -P uninstall.cmake
if(NOT EXISTS "${RECORD}")
  message(FATAL_ERROR "Nothing to uninstall: nothing was installed from this tree")
endif()
include("${RECORD}")  # destdir, files
if(DEFINED ENV{DESTDIR} AND NOT "$ENV{DESTDIR}" STREQUAL destdir)
  message(FATAL_ERROR "The last install was under DESTDIR=${destdir}, not $ENV{DESTDIR}")
endif()
foreach(file ${files})
  set(path "${destdir}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  endif()
  get_filename_component(dir "${file}" DIRECTORY)
  while(dir MATCHES "/${PROJECT}(/|$)" AND IS_DIRECTORY "${destdir}${dir}")
    file(GLOB left LIST_DIRECTORIES true "${destdir}${dir}/*" "${destdir}${dir}/.*")
    if(left)
      break()
    endif()
    message(STATUS "Removing: ${destdir}${dir}/")
    file(REMOVE_RECURSE "${destdir}${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
