# The web edition: both programs compiled by Emscripten into a static site.
#
# In the native tree, the `web` target (not part of the default build: `make
# web`, or the browser tests' fixture) configures and builds a second tree,
# build/web, with Emscripten's toolchain; that tree runs the native tree's
# build-time tools, passed to it as LITPACK_TOOL_<name>, and esbuild, which
# bundles the page's modules into one script, as LITPACK_ESBUILD. Where
# Emscripten, esbuild or the console font is missing, one line says the web
# edition is skipped, and where the browser for its tests is, that they are.
set(litpack_build_tools art_tool catalogue_tool appform_panels_tool glyph_atlas_tool favicon_tool)

if(EMSCRIPTEN)
  foreach(tool ${litpack_build_tools})
    add_executable(${tool} IMPORTED)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${LITPACK_TOOL_${tool}})
  endforeach()
  return()
endif()

set(LITPACK_WEB OFF)
if(LITPACK_SANITIZE)
  return()
endif()

# The browser that the tests and the benchmark run the site in: Chromium,
# driven from node by tests/web's npm packages. What is missing of it, if
# anything, is in LITPACK_BROWSER_LACKS.
find_program(LITPACK_CHROMIUM NAMES chromium chromium-browser google-chrome)
find_program(LITPACK_NODE node)
set(LITPACK_BROWSER_LACKS)
if(NOT LITPACK_CHROMIUM)
  list(APPEND LITPACK_BROWSER_LACKS "Chromium (chromium)")
endif()
if(NOT LITPACK_NODE OR NOT EXISTS ${PROJECT_SOURCE_DIR}/tests/web/node_modules/playwright-core)
  list(APPEND LITPACK_BROWSER_LACKS "node with playwright-core (npm ci in tests/web)")
endif()

find_program(LITPACK_EMCMAKE emcmake)
# Debian's emscripten needs acorn (node-acorn) from Debian's module folder,
# which a node of another origin does not look in.
find_path(LITPACK_NODE_MODULES acorn/package.json PATHS /usr/share/nodejs /usr/lib/nodejs
          NO_DEFAULT_PATH)
find_program(LITPACK_ESBUILD esbuild)
set(lacking)
if(NOT LITPACK_GLYPH_ATLAS)
  list(APPEND lacking "console font (console-setup-linux)")
endif()
if(NOT LITPACK_EMCMAKE OR NOT LITPACK_NODE_MODULES)
  list(APPEND lacking "Emscripten with node-acorn (emscripten node-acorn)")
endif()
if(NOT LITPACK_ESBUILD)
  list(APPEND lacking "esbuild (esbuild)")
endif()
if(lacking)
  list(JOIN lacking ", " lacking)
  litpack_skip("the web edition and its browser tests (no ${lacking})")
  add_custom_target(web COMMAND ${CMAKE_COMMAND} -E echo "No ${lacking}: the web edition is not built"
                        COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
  return()
endif()
if(LITPACK_TESTS AND LITPACK_BROWSER_LACKS)
  list(JOIN LITPACK_BROWSER_LACKS ", " browser_lacks)
  litpack_skip("the web edition's browser tests (no ${browser_lacks})")
endif()
set(LITPACK_WEB ON)
set(LITPACK_WEB_SITE ${CMAKE_BINARY_DIR}/web/site)

set(tool_options)
foreach(tool ${litpack_build_tools})
  list(APPEND tool_options -DLITPACK_TOOL_${tool}=$<TARGET_FILE:${tool}>)
endforeach()
# The second tree is configured and built on its own: its makes leave the
# calling make's job server alone (MAKEFLAGS unset), so that none warns, and
# the build runs on every core.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
set(web_env ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS NODE_PATH=${LITPACK_NODE_MODULES})
# litpack_web_tree(target source directory): `target` builds the web edition
# of the project in `source` in a tree of its own, `directory`, the site in
# its site/.
function(litpack_web_tree target source directory)
  add_custom_target(${target}
    COMMAND ${web_env} ${LITPACK_EMCMAKE} ${CMAKE_COMMAND} -S ${source} -B ${directory}
            -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DLITPACK_WERROR=${LITPACK_WERROR}
            -DLITPACK_CONSOLE_FONT=${LITPACK_CONSOLE_FONT} ${tool_options}
            -DLITPACK_ESBUILD=${LITPACK_ESBUILD} --log-level=WARNING
    COMMAND ${web_env} ${CMAKE_COMMAND} --build ${directory} --parallel ${cores}
    DEPENDS ${litpack_build_tools}
    COMMENT "The web edition, with Emscripten and esbuild, into ${directory}/site"
    VERBATIM)
endfunction()
litpack_web_tree(web ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/web)
# A second tree from a copy of the same source elsewhere, for the test that
# the two sites are the same.
set(LITPACK_WEB_AGAIN ${CMAKE_BINARY_DIR}/web-again)
litpack_web_tree(web_again ${LITPACK_WEB_AGAIN}/source ${LITPACK_WEB_AGAIN}/build)
