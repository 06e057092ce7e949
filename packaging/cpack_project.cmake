# Read by cpack before it makes a package: the package's entries carry the release files' time,
# which the build wrote (SOURCE_DATE_EPOCH, see CMakeLists.txt), rather than the time they were
# installed, so that a rebuild of the same commit gives the same package.
if(EXISTS "${CPACK_SMSOTP_SOURCE_DATE_EPOCH_FILE}")
  file(READ "${CPACK_SMSOTP_SOURCE_DATE_EPOCH_FILE}" epoch)
  if(NOT epoch STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
