# The Windows executable carries the project's version in its file properties.
if(WIN32 AND TARGET smsotp)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_BINARY_DIR}/version.rc @ONLY)
  target_sources(smsotp PRIVATE ${CMAKE_BINARY_DIR}/version.rc)
endif()
