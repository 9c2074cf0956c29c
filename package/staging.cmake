# Run by cpack on the staged files before it packs them
# (CPACK_PRE_BUILD_SCRIPTS).  install(FILES) sets a file's mode, but makes
# folders through the builder's umask: every mode is made the same for any
# umask, and every time SOURCE_DATE_EPOCH, for the generators that take
# them from the files.
execute_process(
  COMMAND sh -c [[
    chmod -R u+rwX,go+rX,go-w "$1" &&
    find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  ]] sh ${CPACK_TEMPORARY_DIRECTORY}
  COMMAND_ERROR_IS_FATAL ANY)
