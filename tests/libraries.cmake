# cmake -DPROGRAM=file -DDUMP="tool;args" -DPATTERN=regex -DALLOWED=regex
#       -P libraries.cmake
# Fails unless every library PROGRAM names (each match of PATTERN in the
# output of DUMP PROGRAM) matches ALLOWED: a program that loads libstdc++ or
# libgcc_s, or a DLL beyond the system's, costs its users that library.
execute_process(COMMAND ${DUMP} ${PROGRAM} OUTPUT_VARIABLE dump
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCHALL "${PATTERN}" entries "${dump}")
if(NOT entries)
  message(FATAL_ERROR "${PROGRAM}: no library found in what ${DUMP} shows")
endif()
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "${PATTERN}" "\\1" library "${entry}")
  if(NOT library MATCHES "${ALLOWED}")
    message(FATAL_ERROR "${PROGRAM} loads ${library}")
  endif()
  message(STATUS "${library}")
endforeach()
