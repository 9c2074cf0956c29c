# Read by cpack before it makes any package (CPACK_PROJECT_CONFIG_FILE).
# A package's bytes must follow from the source alone: where the caller has
# not set SOURCE_DATE_EPOCH, it is the time of the source's last commit, or,
# outside Git, of the newest file of the source tree.  The DEB generator
# takes every time stamp from it; zip.cmake gives the zip the same time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(source ${CPACK_PROJECT_SOURCE_DIR})
set(epoch)

# Only the source's own repository counts, not one that a release tarball
# happens to be unpacked in: the source is a checkout where it holds a .git
# (a folder, or a file in a worktree).  There git must answer, as any other
# time gives other bytes: git refuses, for one, a checkout that another user
# owns ("dubious ownership").
if(EXISTS ${source}/.git)
  execute_process(COMMAND git -C ${source} rev-parse --verify --quiet HEAD
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
  if(status EQUAL 0)
    execute_process(COMMAND git -C ${source} log -1 --format=%ct
                    RESULT_VARIABLE status OUTPUT_VARIABLE epoch
                    ERROR_VARIABLE errors OUTPUT_STRIP_TRAILING_WHITESPACE)
  elseif(status EQUAL 1) # a repository without a commit yet
    set(status 0)
  endif()
  if(NOT status EQUAL 0)
    # Indented, git's lines are shown as they are, not wrapped.
    string(STRIP "${errors}" errors)
    string(REPLACE "\n" "\n  " errors "  ${errors}")
    message(FATAL_ERROR "git cannot tell the time of the last commit of "
      "${source}, which the package's times are (or set SOURCE_DATE_EPOCH):\n"
      "${errors}")
  endif()
endif()

if(NOT epoch MATCHES "^[0-9]+$")
  # Build folders inside the source tree are not source.
  file(GLOB entries LIST_DIRECTORIES true ${source}/*)
  set(files)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry})
      if(NOT name MATCHES "^(build|out)$"
         AND NOT EXISTS ${entry}/CMakeCache.txt)
        file(GLOB_RECURSE more ${entry}/*)
        # Nor what npm installs for the page's test (web/node_modules).
        list(FILTER more EXCLUDE REGEX "/node_modules/")
        list(APPEND files ${more})
      endif()
    else()
      list(APPEND files ${entry})
    endif()
  endforeach()
  set(epoch 0)
  foreach(file IN LISTS files)
    file(TIMESTAMP ${file} time "%s" UTC)
    if(time GREATER epoch)
      set(epoch ${time})
    endif()
  endforeach()
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
