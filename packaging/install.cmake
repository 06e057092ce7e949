# What `cmake --install` lays out: the programs in bin/, their manual pages (from docs/man), and
# the README with a commented example configuration in the documentation folder, beside the
# licence notices of what the programs are built from (packaging/notices.py) and the changelog.
# On Windows the folder is flat, the README is its user part (README.txt) and the text files get
# CRLF line ends, for Notepad and Explorer's preview.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
# Who answers for the packages: the Debian control file's maintainer, its changelog's signature
# and its copyright file's contact, and the vendor that cpack names.
set(SMSOTP_MAINTAINER_NAME "smsotp developers")
set(SMSOTP_MAINTAINER "${SMSOTP_MAINTAINER_NAME} <smsotp@example.org>")
set(notices_inputs ${CMAKE_SOURCE_DIR}/packaging/notices.py ${CMAKE_SOURCE_DIR}/LICENSE)
file(GLOB licence_texts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/licenses/*.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${notices_inputs} ${licence_texts})
# The shipped programs' paths under the build folder, one a line, for the package checks.
set(program_paths "")
foreach(program IN LISTS SMSOTP_PROGRAMS)
  string(APPEND program_paths
    "$<PATH:RELATIVE_PATH,$<TARGET_FILE:${program}>,${CMAKE_BINARY_DIR}>\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped_programs.txt CONTENT "${program_paths}")
if(WIN32)
  install(TARGETS ${SMSOTP_PROGRAMS} RUNTIME DESTINATION .)
  file(READ ${CMAKE_SOURCE_DIR}/packaging/smsotp.ini.example content)
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${CMAKE_BINARY_DIR}/crlf/smsotp.ini.example "${content}")
  # README.txt is README.md's user part, without what only a Linux user or a developer needs.
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/windows_readme.py
                          ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/crlf/README.txt
                  COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/packaging/smsotp.ini.example ${CMAKE_SOURCE_DIR}/README.md
    ${CMAKE_SOURCE_DIR}/packaging/windows_readme.py)
  install(FILES ${CMAKE_BINARY_DIR}/crlf/smsotp.ini.example ${CMAKE_BINARY_DIR}/crlf/README.txt
    DESTINATION .)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/notices.py windows
                          ${CMAKE_BINARY_DIR}/crlf/LICENSE.txt COMMAND_ERROR_IS_FATAL ANY)
  install(FILES ${CMAKE_BINARY_DIR}/crlf/LICENSE.txt DESTINATION .)
else()
  install(TARGETS ${SMSOTP_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES README.md packaging/smsotp.ini.example DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # Debian's names: the machine-readable copyright file and the changelog, compressed without a
  # name or time stamp in its header.
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/notices.py deb
                          ${CMAKE_BINARY_DIR}/doc/copyright ${SMSOTP_MAINTAINER}
                  COMMAND_ERROR_IS_FATAL ANY)
  find_program(GZIP_PROGRAM gzip REQUIRED)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/packaging/debian_changelog.py
            ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${SMSOTP_MAINTAINER} ${CMAKE_BINARY_DIR}/doc/changelog
    COMMAND ${GZIP_PROGRAM} -9nf ${CMAKE_BINARY_DIR}/doc/changelog
    DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/packaging/debian_changelog.py
    COMMENT "Writing the package's changelog"
    VERBATIM)
  add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
