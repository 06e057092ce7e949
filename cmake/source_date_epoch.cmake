# Run at each build (cmake -DSOURCE_DIR=... -DOUTPUT=... -P): writes to OUTPUT the time that the
# release files carry, in seconds since 1970, so that a rebuild of the same commit gives the same
# bytes. It is SOURCE_DATE_EPOCH when the environment sets it, else the time of the source tree's
# last commit; outside a git checkout the file stays empty and the files carry the time they are
# made. The file changes only with the time, so what depends on it is remade only then.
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
file(WRITE "${OUTPUT}.new" "${epoch}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
