#pragma once
// What the sandbox asks of the operating system before it writes and before it serves.

namespace smsotp::sandbox {

// The standard streams take the sandbox's bytes as they are (UTF-8, "\n" line ends). Call first.
void prepare_standard_streams();

// A client that goes away while it is answered costs its connection a write error, never the
// process.
void ignore_broken_pipes();

}  // namespace smsotp::sandbox
