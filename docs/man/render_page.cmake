# Renders one manual page (cmake -DSCDOC=... -DSOURCE=page.scd -DOUTPUT=page -DEPOCH_FILE=...
# -P render_page.cmake). The page's date is the release files' time, which scdoc takes from
# SOURCE_DATE_EPOCH; an empty file leaves it to the time of the build. Hyphenation is turned off
# again after .TH, which turns it back on, so that names and addresses are never split.
file(READ "${EPOCH_FILE}" epoch)
if(NOT epoch STREQUAL "")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${SOURCE}" OUTPUT_VARIABLE roff
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n(\\.TH [^\n]*\n)" "\n\\1.nh\n" roff "${roff}")
file(WRITE "${OUTPUT}" "${roff}")
