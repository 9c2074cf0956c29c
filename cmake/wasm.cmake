# The WebAssembly build, included by the top CMakeLists.txt under
# emscripten.  Each program is built twice, with the same numbers library:
#
#   <program>.js, .wasm   run by node, with the system's files and streams,
#                         as the tests start them
#   page/<program>.wasm   for the web page, whose own script gives it its
#                         standard streams, the page's terminal panel
#
# and the page's own files are copied beside the second, with a service
# worker (sw.js) that keeps all of them for use with no network.

# node: the system's file system (its errors too: a directory, /dev/full),
# the module compiled synchronously, and the exit status passed on.
foreach(program IN LISTS PROGRAMS)
  target_link_options(${program} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
    -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
endforeach()

# The page: each program a WebAssembly file of its own, with no runtime of
# emscripten's: it imports only the few calls of WASI that the C library
# makes for the standard streams and the exit, which ulohy.js gives it, the
# same for all four.  The folder holds all that index.html loads, to be
# copied as it is to any static web host.
set(PAGE_DIR ${CMAKE_CURRENT_BINARY_DIR}/page CACHE PATH
    "Where the web page and its programs are written")
set(page_targets)
foreach(program IN LISTS PROGRAMS)
  add_executable(${program}_page ${program}/main.cpp)
  target_link_libraries(${program}_page PRIVATE numbers)
  set_target_properties(${program}_page PROPERTIES OUTPUT_NAME ${program}
    SUFFIX .wasm RUNTIME_OUTPUT_DIRECTORY ${PAGE_DIR})
  # 1 MiB of memory, a stack of 256 KiB, not 16 MiB and 5 MiB: the
  # programs use a few kilobytes of stack and no heap, and the page makes
  # an instance at each start, which then takes a tenth of the time.
  target_link_options(${program}_page PRIVATE -Os -sSTANDALONE_WASM=1
    -sINITIAL_MEMORY=1048576 -sTOTAL_STACK=262144)
  list(APPEND page_targets ${program}_page)
endforeach()

# The page's own files, copied from web/; index.html is configured first,
# for the version in its footer.  The service worker keeps every file
# named in page_files: these, the guide and the programs.  A new file of
# web/ is added by appending its name to this list; a file written by a
# rule of its own, as the guide is, by appending after the loop its name
# to page_files and the rule's OUTPUT, ${PAGE_DIR}/<name>, to
# page_outputs.
set(page_files index.html style.css ulohy.js picture.js manifest.webmanifest icon.svg)
configure_file(${PROJECT_SOURCE_DIR}/web/index.html
               ${CMAKE_CURRENT_BINARY_DIR}/index.html @ONLY)
set(page_outputs)
foreach(file IN LISTS page_files)
  set(from ${PROJECT_SOURCE_DIR}/web/${file})
  if(file STREQUAL "index.html")
    set(from ${CMAKE_CURRENT_BINARY_DIR}/index.html)
  endif()
  add_custom_command(OUTPUT ${PAGE_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${from} ${PAGE_DIR}/${file}
    DEPENDS ${from})
  list(APPEND page_outputs ${PAGE_DIR}/${file})
endforeach()

# The guide in Czech, docs/navod.md, as a page of the folder.
find_program(CMARK cmark)
if(NOT CMARK)
  message(FATAL_ERROR "The guide's page needs cmark (Debian: cmark); "
                      "bash .ci/deps web installs it.")
endif()
add_custom_command(OUTPUT ${PAGE_DIR}/navod.html
  COMMAND ${CMAKE_COMMAND} -DCMARK=${CMARK}
          -DINPUT=${PROJECT_SOURCE_DIR}/docs/navod.md
          -DOUTPUT=${PAGE_DIR}/navod.html -P ${CMAKE_CURRENT_LIST_DIR}/navod.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/navod.md ${CMAKE_CURRENT_LIST_DIR}/navod.cmake)
list(APPEND page_files navod.html)
list(APPEND page_outputs ${PAGE_DIR}/navod.html)

foreach(program IN LISTS PROGRAMS)
  list(APPEND page_files ${program}.wasm)
endforeach()

# The service worker, written last: its version comes from the bytes of
# every file above.
set(page_worker ${CMAKE_CURRENT_LIST_DIR}/wasm-page-worker.cmake)
list(JOIN page_files "," page_names) # one argument of the command
add_custom_command(OUTPUT ${PAGE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DPAGE_DIR=${PAGE_DIR} -DFILES=${page_names}
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/web/sw.js -P ${page_worker}
  DEPENDS ${page_outputs} ${page_targets} ${PROJECT_SOURCE_DIR}/web/sw.js
          ${page_worker}
  VERBATIM)
add_custom_target(page ALL DEPENDS ${PAGE_DIR}/sw.js)
