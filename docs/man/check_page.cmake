# Fails when groff reports anything at all about the rendered page PAGE.
find_program(GROFF groff REQUIRED)
execute_process(COMMAND ${GROFF} -t -ww -man -z ${PAGE}
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
  message(FATAL_ERROR "groff on ${PAGE} (status ${result}):\n${out}${err}")
endif()
