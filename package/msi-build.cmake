# Makes the Windows installer of a Windows build (the msi target of
# msi.cmake runs it):
#
#   cmake -DBUILD_DIR=WINDOWS-BUILD -DOUTPUT_DIR=DIR -P package/msi-build.cmake
#
# writes DIR/NAME.msi.  The files are installed as cpack installs the zip's
# (stripped, modes and times fixed by staging.cmake), so that the two hold
# the same bytes, and wixl builds the installer of them.
#
# wixl 0.101 gives every package a random package code and the time of the
# build as its creation and last-saved times, in the summary information,
# and has no way to set them.  Everything else in its output follows from
# its input: the cabinet's file times are the staged files' times.  So the
# three fields are written afterwards, in place: the times are
# SOURCE_DATE_EPOCH, and the package code a name-based UUID of the whole
# file with the code blanked, so that two packages share a code only when
# they are the same bytes.
cmake_minimum_required(VERSION 3.25)
include(${BUILD_DIR}/msi/settings.cmake)
set(output ${OUTPUT_DIR}/${MSI_NAME}.msi)
find_program(WIXL wixl)
find_program(MSIINFO msiinfo)
if(NOT WIXL OR NOT MSIINFO)
  message(FATAL_ERROR "The Windows installer needs wixl and msiinfo: "
                      "apt-get install wixl msitools")
endif()

set(CPACK_PROJECT_SOURCE_DIR ${MSI_SOURCE_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/reproducible.cmake)
set(epoch $ENV{SOURCE_DATE_EPOCH})

file(REMOVE_RECURSE ${MSI_FILES})
execute_process(
  COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${MSI_FILES}
          --strip
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_TEMPORARY_DIRECTORY ${MSI_FILES})
include(${CMAKE_CURRENT_LIST_DIR}/staging.cmake)

# Any warning of wixl's is an attribute it ignored: an error here.  The
# clock, not string(TIMESTAMP), which gives SOURCE_DATE_EPOCH.
set(made ${output}.new)
file(REMOVE ${made})
execute_process(COMMAND date +%s OUTPUT_VARIABLE before
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${WIXL} --arch x64 --output ${made} ulohy.wxs
  WORKING_DIRECTORY ${MSI_DIR}
  RESULT_VARIABLE failed ERROR_VARIABLE errors)
execute_process(COMMAND date +%s OUTPUT_VARIABLE after
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
if(failed OR NOT errors STREQUAL "")
  file(REMOVE ${made})
  message(FATAL_ERROR "wixl failed on ${MSI_DIR}/ulohy.wxs:\n${errors}")
endif()

# A summary property of type VT_FILETIME: its type (64), then the time in
# 100 ns units since 1601, 8 bytes, least significant first.
function(filetime_bytes seconds out)
  math(EXPR value "(${seconds} + 11644473600) * 10000000"
       OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" value ${value})
  string(LENGTH ${value} length)
  math(EXPR zeros "16 - ${length}")
  string(REPEAT 0 ${zeros} padding)
  set(value ${padding}${value})
  set(bytes 40000000)
  foreach(at RANGE 14 0 -2)
    string(SUBSTRING ${value} ${at} 2 byte)
    string(APPEND bytes ${byte})
  endforeach()
  string(TOLOWER ${bytes} bytes)
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()

# The byte offsets at which the hexadecimal string of one or more bytes
# occurs in the file's hexadecimal contents.
function(find_bytes contents bytes out)
  set(offsets)
  set(from 0)
  while(TRUE)
    string(SUBSTRING "${contents}" ${from} -1 rest)
    string(FIND "${rest}" ${bytes} at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${from} + ${at}")
    math(EXPR odd "${at} % 2")
    if(NOT odd) # half a byte off is no match
      math(EXPR offset "${at} / 2")
      list(APPEND offsets ${offset})
    endif()
    math(EXPR from "${at} + 1")
  endwhile()
  set(${out} ${offsets} PARENT_SCOPE)
endfunction()

# Writes the bytes (hexadecimal) at each offset, through printf's octal
# escapes, which every sh has.
function(write_bytes file bytes offsets)
  set(escaped)
  string(LENGTH ${bytes} length)
  math(EXPR last "${length} - 2")
  foreach(at RANGE 0 ${last} 2)
    string(SUBSTRING ${bytes} ${at} 2 byte)
    math(EXPR byte "0x${byte}")
    math(EXPR high "${byte} / 64")
    math(EXPR middle "${byte} / 8 % 8")
    math(EXPR low "${byte} % 8")
    string(APPEND escaped "\\${high}${middle}${low}")
  endforeach()
  foreach(offset IN LISTS offsets)
    execute_process(
      COMMAND sh -c [[printf "$1" | dd of="$2" bs=1 seek="$3" conv=notrunc 2>/dev/null]]
              sh ${escaped} ${file} ${offset}
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endfunction()

function(package_code file out)
  execute_process(COMMAND ${MSIINFO} suminfo ${file}
                  OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCH "Revision number \\(UUID\\): ({[-0-9A-F]+})" _
         "${summary}")
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

file(READ ${made} contents HEX)
set(times)
foreach(seconds RANGE ${before} ${after})
  filetime_bytes(${seconds} bytes)
  find_bytes("${contents}" ${bytes} offsets)
  list(APPEND times ${offsets})
endforeach()
list(LENGTH times count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "${made}: ${count} times of the build, not 2")
endif()
filetime_bytes(${epoch} bytes)
write_bytes(${made} ${bytes} "${times}")

package_code(${made} random)
string(HEX "${random}" random_bytes)
find_bytes("${contents}" ${random_bytes} code_offset)
list(LENGTH code_offset count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${made}: the package code ${random} ${count} times")
endif()
string(HEX "{00000000-0000-0000-0000-000000000000}" blank)
write_bytes(${made} ${blank} ${code_offset})
file(SHA256 ${made} digest)
string(UUID code NAMESPACE ${MSI_UPGRADE_CODE} NAME "PackageCode ${digest}"
       TYPE SHA1 UPPER)
string(HEX "{${code}}" code_bytes)
write_bytes(${made} ${code_bytes} ${code_offset})

# Read back as Windows Installer reads them.
package_code(${made} written)
if(NOT written STREQUAL "{${code}}")
  message(FATAL_ERROR "${made}: package code ${written}, not {${code}}")
endif()
file(READ ${made} contents HEX)
filetime_bytes(${epoch} bytes)
find_bytes("${contents}" ${bytes} offsets)
if(NOT offsets STREQUAL times)
  message(FATAL_ERROR "${made}: the times are not SOURCE_DATE_EPOCH")
endif()
file(RENAME ${made} ${output})
message(STATUS "Windows installer: ${output}")
