#pragma once
// The basic URL parser.

#include <string_view>

#include "common/result.h"
#include "gateway/url/url.h"
#include "gateway/url/url_fault.h"

namespace smsotp::gateway::url {

// Parses `input` against an optional base URL (redirect locations are relative to the URL that
// answered).
Result<Url, UrlFault> parse(std::string_view input, const Url* base = nullptr);

}  // namespace smsotp::gateway::url
