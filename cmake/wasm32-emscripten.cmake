# WebAssembly with Debian's emscripten; node runs the programs.  Besides the
# programs, the build writes the web page (page/) that runs them in a browser.
set(CMAKE_SYSTEM_NAME Emscripten)
set(CMAKE_CROSSCOMPILING_EMULATOR node)
# The tests only read the system and the emulator: emscripten's own file
# would write its compilers into their native build's cache.
if(TOOLCHAIN_SETTINGS_ONLY)
  return()
endif()

# Emscripten's file calls the processor x86 unless told otherwise, which
# would bring in the flags of 32-bit x86.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# Linking runs emscripten's JavaScript tools, which need the modules of
# Debian's node packages (acorn); a node from elsewhere does not look in
# /usr/share/nodejs by itself.
set(ENV{NODE_PATH} /usr/share/nodejs)
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
