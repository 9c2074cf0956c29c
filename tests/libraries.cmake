# cmake -DPROGRAM=file -P libraries.cmake
# Fails unless every library PROGRAM needs is the C library, its math
# library or the dynamic loader (ELF), or one of the system's own DLLs
# (Windows): a program that loads libstdc++ or libgcc_s, or a DLL beyond
# the system's, costs its users that library.
file(READ ${PROGRAM} magic LIMIT 4 HEX)
if(magic STREQUAL "7f454c46") # ELF, of any processor
  find_program(READELF readelf REQUIRED)
  set(dump ${READELF} -d)
  set(pattern "\\(NEEDED\\)[^[]*\\[([^]]+)\\]")
  set(allowed "^(libc\\.so\\.6|libm\\.so\\.6|ld-linux[-a-z0-9_.]*\\.so\\.[0-9]+)$")
elseif(magic MATCHES "^4d5a") # MZ: a Windows program
  find_program(OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)
  set(dump ${OBJDUMP} -p)
  set(pattern "DLL Name: ([^\n]+)")
  set(allowed "^(KERNEL32|msvcrt)\\.dll$")
else()
  message(FATAL_ERROR "${PROGRAM}: neither an ELF nor a Windows program")
endif()

execute_process(COMMAND ${dump} ${PROGRAM} OUTPUT_VARIABLE listing
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "${pattern}" entries "${listing}")
if(NOT entries)
  message(FATAL_ERROR "${PROGRAM}: no library found in what ${dump} shows")
endif()
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "${pattern}" "\\1" library "${entry}")
  if(NOT library MATCHES "${allowed}")
    message(FATAL_ERROR "${PROGRAM} loads ${library}")
  endif()
  message(STATUS "${library}")
endforeach()
