#pragma once
// The texts that report a failed send: the one-line text after "Error sending request: " and
// the detailed text after "Error: ". Each failure's wording, and its name in the detailed text,
// is in failure_texts.cpp and nowhere else.

#include <string>

#include "gateway/client_error.h"

namespace smsotp::gateway {

// "error trying to connect: dns error: ...": the cause's text, then its own causes' texts.
std::string one_line_text(const Cause& cause);
// "error sending request for url (https://...): error trying to connect: ..."
std::string one_line_text(const ClientError& error);
// "ClientError { kind: Request, url: Url { ... }, source: ... }"
std::string detailed_text(const ClientError& error);

}  // namespace smsotp::gateway
