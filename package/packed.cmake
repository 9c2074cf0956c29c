# Run by cpack on the packages it has made (CPACK_POST_BUILD_SCRIPTS).
include(${CMAKE_CURRENT_LIST_DIR}/zip.cmake)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    # The members of the ar archive have the modes that the builder's umask
    # gave the files CPack wrote: each is made 100644, as dpkg-deb makes
    # them.  A member's header is 60 bytes, its mode at byte 40, its size
    # at byte 48; a member of odd size has a byte of padding.
    execute_process(
      COMMAND sh -c [[
        size=$(wc -c <"$1") offset=8
        while [ "$offset" -lt "$size" ]; do
          printf '%-8s' 100644 |
            dd of="$1" bs=1 seek=$((offset + 40)) conv=notrunc 2>/dev/null
          member=$(dd if="$1" bs=1 skip=$((offset + 48)) count=10 2>/dev/null)
          offset=$((offset + 60 + member + member % 2))
        done
      ]] sh ${package}
      COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.zip$")
    # CPack's zip takes each file's owner and times from the staging
    # folder, the change time too, which nothing can set; so the zip is made
    # again from that folder (see staging.cmake), as zip.cmake makes it.
    if(DEFINED CPACK_INCLUDE_TOPLEVEL_DIRECTORY
       AND NOT CPACK_INCLUDE_TOPLEVEL_DIRECTORY)
      message(FATAL_ERROR "packed.cmake expects the members in one folder")
    endif()
    reproducible_zip(${CPACK_TEMPORARY_DIRECTORY} ${package})
  endif()
endforeach()
