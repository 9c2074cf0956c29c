# A zip whose bytes follow from the files alone: members in byte order, no
# owners and no times but the modification time (-X), and the DOS times in
# UTC.  The members sit in one folder, named as the zip.  packed.cmake makes
# the Windows zip with it; package/release the web page's, as
#
#   cmake -DFOLDER=DIR -DZIP_FILE=FILE -P package/zip.cmake
#
# on a folder whose modes and times staging.cmake has fixed.
function(reproducible_zip folder package)
  find_program(ZIP_PROGRAM zip)
  if(NOT ZIP_PROGRAM)
    message(WARNING "${package} depends on the build's time and user: "
                    "install zip to make it from the source alone")
    return()
  endif()
  get_filename_component(name ${folder} NAME)
  get_filename_component(parent ${folder} DIRECTORY)
  file(REMOVE ${package})
  execute_process(
    COMMAND sh -c [[find "$1" | LC_ALL=C sort | TZ=UTC0 "$2" -X -q -@ "$3"]]
            sh ${name} ${ZIP_PROGRAM} ${package}
    WORKING_DIRECTORY ${parent}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  file(REAL_PATH ${ZIP_FILE} zip_file)
  reproducible_zip(${FOLDER} ${zip_file})
endif()
