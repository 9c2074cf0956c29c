# The Debian package of a cross build (the Linux targets in this folder):
# the target's architecture, and the C library dependency its programs need.
function(cross_deb_settings)
  # Debian's name for the processor, in the spelling of the toolchain files
  # or of the GNU triples.  32-bit ARM is armhf only with the hard-float
  # ABI.  The package settings never stop a build: for a processor not
  # named here the package is labelled as cpack decides (dpkg's own
  # architecture) unless CPACK_DEBIAN_PACKAGE_ARCHITECTURE is given.
  set(processor ${CMAKE_SYSTEM_PROCESSOR})
  set(architecture)
  if(processor MATCHES "^(x86_64|amd64|AMD64)$")
    set(architecture amd64)
  elseif(processor MATCHES "^(i[3-6]86|x86)$")
    set(architecture i386)
  elseif(processor MATCHES "^(aarch64|arm64)$")
    set(architecture arm64)
  elseif(processor MATCHES "^arm")
    include(CheckCXXSourceCompiles)
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY) # the macro, no link
    check_cxx_source_compiles("#ifndef __ARM_PCS_VFP\n#error soft-float\n#endif
int main() {}" ARM_HARD_FLOAT_ABI)
    if(ARM_HARD_FLOAT_ABI)
      set(architecture armhf)
    endif()
  elseif(processor MATCHES "^(s390x|riscv64)$")
    set(architecture ${processor})
  elseif(processor MATCHES "^(ppc64le|powerpc64le|ppc64el)$")
    set(architecture ppc64el)
  endif()
  if(DEFINED CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    # the user's choice
  elseif(architecture)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${architecture} PARENT_SCOPE)
  else()
    message(WARNING "No Debian architecture known for processor "
      "${processor}: the package gets dpkg's own, unless "
      "CPACK_DEBIAN_PACKAGE_ARCHITECTURE names the target's")
  endif()

  # dpkg knows the target's C library only as the cross compiler's copy
  # (libc6-armhf-cross and the like), whose shlibs file asks for that copy's
  # version of the architecture-qualified libc6:armhf.  So dpkg-shlibdeps
  # reads copies of the libraries here, in a folder of their own with a
  # symbols file written as Debian's libc6 has it: each symbol of version
  # GLIBC_x.y needs libc6 (>= x.y).  The dependency is then the oldest C
  # library that has every symbol the programs use, as for the native
  # package.  The dynamic loader is among them: on ARM it has the stack
  # protector's guard.
  set(root ${CMAKE_CURRENT_BINARY_DIR}/package/libc6)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libc.so.6
                  OUTPUT_VARIABLE libc OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE ${libc})
    message(WARNING "The cross compiler finds no libc.so.6: the package's "
                    "dependency on it is left to dpkg-shlibdeps alone.")
    return()
  endif()
  get_filename_component(dir ${libc} DIRECTORY)
  file(GLOB libraries ${dir}/libc.so.6 ${dir}/libm.so.6 ${dir}/ld*.so.*)
  set(symbols)
  foreach(library IN LISTS libraries)
    get_filename_component(soname ${library} NAME)
    file(COPY ${library} DESTINATION ${root}/lib)
    execute_process(COMMAND ${CMAKE_READELF} --dyn-syms -W ${library}
                    OUTPUT_VARIABLE table COMMAND_ERROR_IS_FATAL ANY)
    # What the library defines: its section number or ABS, not UND.
    set(pattern " (ABS|[0-9]+) +([^ @\n]+)@@?GLIBC_([0-9.]+)")
    string(REGEX MATCHALL "${pattern}" defined "${table}")
    string(APPEND symbols "${soname} libc6 #MINVER#\n")
    foreach(symbol IN LISTS defined)
      string(REGEX REPLACE "${pattern}" " \\2@GLIBC_\\3 \\3\n" line ${symbol})
      string(APPEND symbols ${line})
    endforeach()
  endforeach()
  file(WRITE ${root}/DEBIAN/symbols ${symbols})

  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${root}/lib PARENT_SCOPE)
endfunction()
cross_deb_settings()
