#pragma once
// The fixed series of steps of a run, on the main thread.

#include <boost/asio/io_context.hpp>
#include <string>
#include <vector>

#include "main/command_line.h"
#include "main/diagnostics.h"
#include "main/report.h"
#include "main/time_limit.h"
#include "platform/console.h"

namespace smsotp {

// `command_line.arguments` holds the program's path first, then the number and the text;
// `command_line.config` the configuration file, if one is named; `time_limit` bounds the send.
// The lines of the steps go to `reporter` as they happen; the end, unrecoverable failures
// included, is returned for the reporter to close with. `diagnostics` may trace the run, or make
// it a dry run that stops before the request is written.
RunEnd run_sequence(boost::asio::io_context& runtime, platform::Console& console,
                    Reporter& reporter, const CommandLine& command_line,
                    const TimeLimit& time_limit, Diagnostics& diagnostics);

}  // namespace smsotp
