# Run by cpack after it lays the package's files out and before it archives them: every file and
# folder takes the release files' time (SOURCE_DATE_EPOCH, set by cpack_project.cmake) in place of
# the time it was built or installed, so that the archive's entries are the same in every rebuild.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
execute_process(
  COMMAND find "${CPACK_TEMPORARY_INSTALL_DIRECTORY}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
