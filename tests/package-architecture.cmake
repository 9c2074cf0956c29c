# cmake -DSOURCE=dir -DBINARY=dir -DGENERATOR=name -DCOMPILER=file
#       -DPROCESSOR=name [-DARCHITECTURE=name] -P package-architecture.cmake
# Configures the project in BINARY as a Linux cross build for PROCESSOR,
# with this machine's compiler: only the package settings differ from a
# native configure.  It must succeed, and the package's architecture must
# be ARCHITECTURE, or, with none given, left out with one warning.
file(REMOVE_RECURSE ${BINARY})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_SYSTEM_NAME=Linux
          -DCMAKE_SYSTEM_PROCESSOR=${PROCESSOR} -DBUILD_TESTING=OFF
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configure for ${PROCESSOR} failed:\n${errors}")
endif()
file(STRINGS ${BINARY}/CPackConfig.cmake setting
     REGEX "^set\\(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ")
string(REGEX MATCHALL "No Debian architecture known" warnings "${errors}")
list(LENGTH warnings count)
if(ARCHITECTURE)
  if(NOT setting STREQUAL "set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE \"${ARCHITECTURE}\")")
    message(FATAL_ERROR "${PROCESSOR}: expected ${ARCHITECTURE}, got '${setting}'")
  endif()
  if(count)
    message(FATAL_ERROR "${PROCESSOR}: a warning for a known processor:\n${errors}")
  endif()
else()
  if(setting)
    message(FATAL_ERROR "${PROCESSOR}: expected no architecture, got ${setting}")
  endif()
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${PROCESSOR}: ${count} warnings, not one:\n${errors}")
  endif()
endif()
file(REMOVE_RECURSE ${BINARY})
