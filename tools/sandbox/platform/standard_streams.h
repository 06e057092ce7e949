#pragma once
// The standard streams as the sandbox writes them, through the C library's.

namespace smsotp::sandbox {

// The standard streams take the sandbox's bytes as they are (UTF-8, "\n" line ends). Call first.
void prepare_standard_streams();

}  // namespace smsotp::sandbox
