#pragma once
// The requests the sandbox reads and the responses it writes.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>

#include "tools/sandbox/shared_text_body.h"

namespace smsotp::sandbox {

// Far more than any SMS; a larger request body is refused while it is read, rather than held in
// memory.
inline constexpr std::uint64_t kBodyLimit = 1 << 20;

using Request = boost::beast::http::request<boost::beast::http::string_body>;
// Bodies are shared, so that one large page can go to many clients at once.
using Response = boost::beast::http::response<SharedTextBody>;

}  // namespace smsotp::sandbox
