# The WebAssembly build, included by the top CMakeLists.txt under
# emscripten.  Each program is linked twice from the same objects:
#
#   <program>.js, .wasm        run by node, with the system's files and
#                              streams, as the tests start them
#   page/<program>.js, .wasm   a module for the web page, whose standard
#                              streams are the page's terminal panel
#
# and the page's own files are copied beside the second.

# Emscripten's C library gives standard output a line buffer whatever it is
# written to, where glibc buffers fully when it is not a terminal; see the
# file.
set(wasm_stdout ${CMAKE_CURRENT_LIST_DIR}/wasm-stdout.cpp)

# node: the system's file system (its errors too: a directory, /dev/full),
# the module compiled synchronously, and the exit status passed on.
foreach(program IN LISTS PROGRAMS)
  target_sources(${program} PRIVATE ${wasm_stdout})
  target_link_options(${program} PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
    -sWASM_ASYNC_COMPILATION=0 -sEXIT_RUNTIME=1)
endforeach()
