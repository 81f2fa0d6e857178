# The release's source tarball, NAME.tar.gz in OUT, and its checksum,
# NAME.tar.gz.sha256 (as sha256sum writes it): the files of the last commit
# of the git checkout SOURCE, never what lies beside them (build trees,
# logs), under the directory NAME/. git archive dates every file by the
# commit, lists them sorted, owned by 0, and gzip -n adds no name nor time:
# the same commit gives the same bytes.
# cmake -DSOURCE=dir -DNAME=litpack-1.0.0 -DOUT=dir -P dist.cmake
find_program(git git)
if(NOT git)
  message(FATAL_ERROR "make dist needs git: the tarball is made from the last commit")
endif()
execute_process(COMMAND ${git} -C ${SOURCE} rev-parse --show-toplevel
                OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status
                ERROR_QUIET)
file(REAL_PATH "${SOURCE}" source)
if(NOT status EQUAL 0 OR NOT top STREQUAL source)
  message(FATAL_ERROR "make dist needs the git checkout of ${source}: "
                      "the tarball is made from its last commit")
endif()
execute_process(COMMAND ${git} -C ${SOURCE} status --porcelain --untracked-files=no
                OUTPUT_VARIABLE changed)
if(changed)
  message(WARNING "The tarball is the last commit's: the changes not committed are not in it")
endif()
file(MAKE_DIRECTORY ${OUT})
set(tarball ${OUT}/${NAME}.tar.gz)
# The modes and line ends as committed, whatever the user's git settings.
execute_process(COMMAND ${git} -C ${SOURCE} -c tar.umask=022 -c core.autocrlf=false
                        archive --format=tar --prefix=${NAME}/ HEAD
                COMMAND gzip -9n
                OUTPUT_FILE ${tarball} RESULTS_VARIABLE statuses)
if(NOT statuses MATCHES "^0(;0)*$")
  file(REMOVE ${tarball})
  message(FATAL_ERROR "git archive | gzip failed: ${statuses}")
endif()
file(SHA256 ${tarball} sum)
file(WRITE ${tarball}.sha256 "${sum}  ${NAME}.tar.gz\n")
execute_process(COMMAND ${git} -C ${SOURCE} rev-parse --short HEAD OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE)
message(STATUS "${tarball} and its .sha256, from commit ${commit}")
