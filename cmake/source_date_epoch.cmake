# The time the release files carry, in seconds since 1970, so that a rebuild of the same commit
# gives the same bytes: SOURCE_DATE_EPOCH when the environment sets it, else the time of the
# source tree's last commit. Outside a git checkout there is none, and the files carry the time
# they are made.
#
# Run at each build (cmake -DSOURCE_DIR=... -DEPOCH_FILE=... -P), this writes that time to
# EPOCH_FILE, or nothing when there is none. The file changes only with the time, so what depends
# on it is remade only then. Included by a step that makes release files (the manual pages, the
# packages), it gives smsotp_take_release_time(EPOCH_FILE), which sets SOURCE_DATE_EPOCH from
# the file for the tools the step runs next.

function(smsotp_take_release_time epoch_file)
  if(EXISTS "${epoch_file}")
    file(READ "${epoch_file}" epoch)
    if(NOT epoch STREQUAL "")
      set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    endif()
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  else()
    execute_process(COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      set(epoch "")
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]*$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: ${epoch}")
  endif()
  file(WRITE "${EPOCH_FILE}.new" "${epoch}")
  file(COPY_FILE "${EPOCH_FILE}.new" "${EPOCH_FILE}" ONLY_IF_DIFFERENT)
  file(REMOVE "${EPOCH_FILE}.new")
endif()
