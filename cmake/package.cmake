# The install's documents, as Debian ships a native package's, and `make
# package`: a Debian package of the programs, the pack, the man pages and the
# documents, installed under /usr. Then the `uninstall` target.
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(documents ${CMAKE_BINARY_DIR}/documents)

# ---- the changelog: its latest entry is the version built, and signs who
# makes the package.
file(STRINGS ${packaging}/changelog latest LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
if(NOT latest MATCHES "^${PROJECT_NAME} \\(${version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog has no entry for ${PROJECT_VERSION} on top: add one")
endif()
file(STRINGS ${packaging}/changelog signature REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*" "\\1" LITPACK_MAINTAINER "${signature}")
litpack_gzip(${documents}/changelog.gz ${packaging}/changelog)

# ---- the copyright, in Debian's machine-readable form, from the licences'
# own files: the project's LICENSE and the console font's terms.
# litpack_licence(file PREFIX): PREFIX_COPYRIGHT is the years and the holder of the
# file's "Copyright" line, PREFIX_LICENCE the text from "Permission" on, as a
# field's continuation lines.
function(litpack_licence file prefix)
  file(READ ${file} text)
  string(REGEX MATCH "Copyright (\\(c\\)|©) ([0-9, ]+)(by )?([^.\n]+)" line "${text}")
  set(${prefix}_COPYRIGHT "${CMAKE_MATCH_2}${CMAKE_MATCH_4}" PARENT_SCOPE)
  string(FIND "${text}" "Permission" start)
  string(SUBSTRING "${text}" ${start} -1 text)
  string(STRIP "${text}" text)
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${prefix}_LICENCE " ${text}" PARENT_SCOPE)
endfunction()
set(project_licence ${PROJECT_SOURCE_DIR}/LICENSE)
set(font_licence ${PROJECT_SOURCE_DIR}/data/font/font-licence.txt)
litpack_licence(${project_licence} PROJECT)
litpack_licence(${font_licence} FONT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${project_licence} ${font_licence}
                                                                ${packaging}/changelog)
configure_file(${packaging}/copyright.in ${documents}/copyright @ONLY)

# ---- the README, naming the address for bugs a release gives, and NEWS,
# the user-visible changes of each version.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
if(LITPACK_BUG_URL)
  string(REPLACE "at the project's issue tracker." "at the project's issue tracker, <${LITPACK_BUG_URL}>."
                 readme "${readme}")
  string(FIND "${readme}" "<${LITPACK_BUG_URL}>" named)
  if(named EQUAL -1)
    message(FATAL_ERROR "README.md does not say where to report bugs: \"at the project's issue tracker.\"")
  endif()
endif()
litpack_write_if_changed(${documents}/README.md "${readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
litpack_gzip(${documents}/README.md.gz ${documents}/README.md)
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS news_latest REGEX "^[0-9]" LIMIT_COUNT 1)
if(NOT news_latest MATCHES "^${version_pattern} ")
  message(FATAL_ERROR "NEWS has no entry for ${PROJECT_VERSION} on top: add one")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS)
litpack_gzip(${documents}/NEWS.gz ${PROJECT_SOURCE_DIR}/NEWS)

add_custom_target(documents ALL DEPENDS ${documents}/changelog.gz ${documents}/README.md.gz
                                        ${documents}/NEWS.gz)
install(FILES ${documents}/copyright ${documents}/changelog.gz ${documents}/README.md.gz
              ${documents}/NEWS.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# ---- the package
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
    "The two programs that ship in every pack of the Morvane writing group,
rebuilt for a modern terminal. Both run on a small emulated PC in 80x25
colour text mode, shown in any terminal of 80x24 or more.
.
litview, the pack's viewer, shows one of two ANSI-art menus and reads the
pack's 28 pieces line by line, with palette fades. appform, the application
form generator, takes an application to join the group as a writer, a
courier or a dist site and saves it as a 24-line file.")
set(CPACK_PACKAGE_CONTACT ${LITPACK_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${LITPACK_BUG_URL})
# The libraries the programs link, found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack's source package would take whatever lies in the tree, build trees
# and logs included: `make dist` makes the source tarball from the last
# commit instead, and package_source is not offered, its configuration put
# where that target does not look for it.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceConfig-unused.cmake)
file(REMOVE ${CMAKE_BINARY_DIR}/CPackSourceConfig.cmake)
include(CPack)

# ---- `cmake --build build --target uninstall`: removes what the last
# install from this tree put there. The install records its files itself, at
# its end, with its DESTDIR: CMake's install_manifest.txt leaves DESTDIR out,
# and the package's install into CPack's staging rewrites it. That one is not
# recorded.
set(record ${CMAKE_BINARY_DIR}/installed_files.cmake)
install(CODE "set(litpack_record [[${record}]])")
install(CODE [=[
  if(NOT "$ENV{DESTDIR}" MATCHES "/_CPack_Packages/")
    file(WRITE "${litpack_record}"
         "set(destdir [==[$ENV{DESTDIR}]==])\nset(files [==[${CMAKE_INSTALL_MANIFEST_FILES}]==])\n")
  endif()
]=])
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DRECORD=${record} -DPROJECT=${PROJECT_NAME}
          -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
  VERBATIM)

# ---- `make dist`: the release's source tarball, from the last commit
# (cmake/dist.cmake).
add_custom_target(dist
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DNAME=${PROJECT_NAME}-${PROJECT_VERSION}
          -DOUT=${CMAKE_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/dist.cmake
  VERBATIM)
