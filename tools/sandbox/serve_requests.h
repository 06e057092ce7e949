#pragma once
// One connection's requests, over plain TCP or TLS alike: read, answered, logged, until the
// client is done, stalls or the answer cannot be written.

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <chrono>
#include <string>

#include "tools/sandbox/connection.h"
#include "tools/sandbox/message_store.h"
#include "tools/sandbox/pending_answers.h"
#include "tools/sandbox/server.h"
#include "tools/sandbox/upload_budget.h"
#include "tools/sandbox/views.h"

namespace smsotp::sandbox {

inline constexpr auto kAwaitTuple = boost::asio::as_tuple(boost::asio::use_awaitable);

inline std::string now_text() {
  return utc_timestamp(std::chrono::system_clock::now());
}

// What every connection of one server shares.
struct ServerState {
  ServerSettings settings;
  MessageStore store;
  PendingAnswers answers;
  UploadBudget uploads;
  Logger log;
};

boost::asio::awaitable<void> serve_requests(Connection& connection, ServerState& state);

}  // namespace smsotp::sandbox
