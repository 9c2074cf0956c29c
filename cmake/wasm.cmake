# The WebAssembly build, included by the top CMakeLists.txt under
# emscripten.  Each program is built twice, with the same numbers library:
#
#   <program>.js, .wasm   run by node, with the system's files and streams,
#                         as the tests start them
#   page-wasm/<program>.wasm  for the web page, whose own script gives it
#                         its standard streams, the page's terminal panel
#
# and the page's own files are made from the second in page/, with a
# service worker (sw.js) that keeps all of them for use with no network.

# node: the system's file system (its errors too: a directory, /dev/full),
# the module compiled synchronously, and the exit status passed on.
foreach(program IN LISTS PROGRAMS)
  target_link_options(${program} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
    -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
endforeach()

# The page: each program a WebAssembly file of its own, with no runtime of
# emscripten's: it imports only the few calls of WASI that the C library
# makes for the standard streams and the exit, which the page's script
# gives it (web/wasi.js), the same for all four.  The folder holds all that
# index.html loads, to be copied as it is to any static web host; the
# page's build copies each program into it under a name with its
# content's hash.
set(PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page CACHE PATH
    "Where the web page and its programs are written")
set(page_wasm_dir ${CMAKE_CURRENT_BINARY_DIR}/page-wasm)
set(page_targets)
foreach(program IN LISTS PROGRAMS)
  add_executable(${program}_page ${program}/main.cpp)
  target_link_libraries(${program}_page PRIVATE numbers)
  set_target_properties(${program}_page PROPERTIES OUTPUT_NAME ${program}
    SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${page_wasm_dir})
  # 1 MiB of memory, a stack of 256 KiB, not 16 MiB and 5 MiB: the
  # programs use a few kilobytes of stack and no heap, and the page makes
  # an instance at each start, which then takes a tenth of the time.  For
  # the same reason the small allocator, and the link's passes for size:
  # each program a kilobyte smaller, a twentieth of what the page loads.
  target_link_options(${program}_page PRIVATE -Oz -sMALLOC=emmalloc
    -sSTANDALONE_WASM=1 -sINITIAL_MEMORY=1048576 -sTOTAL_STACK=262144)
  list(APPEND page_targets ${program}_page)
endforeach()

# The page's own files, made from web/ by web/build.mjs with esbuild (the
# version web/package-lock.json pins), each under a name with its
# content's hash, which the files that load it use: each .js of
# page_built with the modules it imports, minified; style.css minified;
# each program's .wasm; index.html with the style and the first paint's
# script inline, the policy that allows them, and each program's panel
# with its first output, which the build runs each program's .wasm for
# (so that a change of a program makes the page again), and the version
# in its footer; the guide in Czech, docs/navod.md made HTML by cmark,
# navod.html.  The build writes the names it gave them to page.files.
# The manifest and the icon are copied.  The service worker keeps every
# file of page.files and of page_copied.  A new file of web/ is added by
# appending its name to page_built or page_copied (a module that the page
# loads only when needed, as picture.js, series.js and its series.css,
# hints.js and worksheet.js, to page_built).
find_program(NODE node)
if(NOT NODE OR NOT EXISTS ${PROJECT_SOURCE_DIR}/web/node_modules/esbuild)
  message(FATAL_ERROR "The page's build needs node and esbuild, the version "
                      "of web/package-lock.json (npm ci in web/); "
                      "bash .ci/deps web installs them.")
endif()
find_program(CMARK cmark)
if(NOT CMARK)
  message(FATAL_ERROR "The guide's page needs cmark (Debian: cmark); "
                      "bash .ci/deps web installs it.")
endif()
set(page_built index.html navod.html style.css ulohy.js picture.js series.js
  series.css hints.js worksheet.js)
set(page_copied manifest.webmanifest icon.svg)
list(JOIN page_built "," page_built_names) # one argument of the command
list(JOIN PROGRAMS "," page_programs)
# Which modules each file holds, esbuild writes to page-files.d.  The worker's
# template, sw.js minified, is made here too, and filled last (below).
set(page_list ${CMAKE_CURRENT_BINARY_DIR}/page.files)
set(page_worker_template ${CMAKE_CURRENT_BINARY_DIR}/sw.template.js)
set(page_outputs ${PAGE_DIR}/index.html ${PAGE_DIR}/navod.html ${page_list})
add_custom_command(OUTPUT ${page_outputs} ${page_worker_template}
  COMMAND ${NODE} ${PROJECT_SOURCE_DIR}/web/build.mjs --out=${PAGE_DIR}
          --files=${page_built_names} --programs=${page_programs}
          --wasm=${page_wasm_dir} --guide=${PROJECT_SOURCE_DIR}/docs/navod.md
          --cmark=${CMARK} --name=${PROJECT_NAME} --version=${PROJECT_VERSION}
          --worker=${page_worker_template} --list=${page_list}
          --depfile=${CMAKE_CURRENT_BINARY_DIR}/page-files.d
  DEPENDS ${PROJECT_SOURCE_DIR}/web/build.mjs
          ${PROJECT_SOURCE_DIR}/web/package-lock.json ${page_targets}
  DEPFILE ${CMAKE_CURRENT_BINARY_DIR}/page-files.d
  VERBATIM)
foreach(file IN LISTS page_copied)
  add_custom_command(OUTPUT ${PAGE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file}
            ${PAGE_DIR}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file})
  list(APPEND page_outputs ${PAGE_DIR}/${file})
endforeach()

# The service worker, written last: its version comes from the bytes of
# every file above.
set(page_worker ${CMAKE_CURRENT_LIST_DIR}/wasm-page-worker.cmake)
list(JOIN page_copied "," page_copied_names) # one argument of the command
add_custom_command(OUTPUT ${PAGE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${PAGE_DIR} -DLIST=${page_list}
          -DFILES=${page_copied_names}
          -DTEMPLATE=${page_worker_template} -P ${page_worker}
  DEPENDS ${page_outputs} ${page_targets} ${page_worker_template}
          ${page_worker}
  VERBATIM)
add_custom_target(page ALL DEPENDS ${PAGE_DIR}/sw.js)
