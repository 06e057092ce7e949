# Renders one manual page (cmake -DSCDOC=... -DSOURCE=page.scd -DOUTPUT=page -DEPOCH_FILE=...
# -P render_page.cmake). The page's date is the release files' time, which scdoc takes from
# SOURCE_DATE_EPOCH. Hyphenation is turned off again after .TH, which turns it back on, so that
# names and addresses are never split.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/source_date_epoch.cmake)
smsotp_take_release_time("${EPOCH_FILE}")
execute_process(COMMAND "${SCDOC}" INPUT_FILE "${SOURCE}" OUTPUT_VARIABLE roff
  COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "\n(\\.TH [^\n]*\n)" "\n\\1.nh\n" roff "${roff}")
file(WRITE "${OUTPUT}" "${roff}")
