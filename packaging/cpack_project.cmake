# Read by cpack before it makes a package: the package's entries carry the release files' time,
# which the build wrote, rather than the time they were installed, so that a rebuild of the same
# commit gives the same package.
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/source_date_epoch.cmake)
smsotp_take_release_time("${CPACK_SMSOTP_SOURCE_DATE_EPOCH_FILE}")
