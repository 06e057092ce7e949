#pragma once
// A headless Chromium driven over its DevTools protocol on loopback, with one tab: the tests
// open a page in it, run JavaScript there as a user's clicks would, and read what it shows.

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/child_process.h"
#include "support/process.h"

namespace smsotp::testing {

// The chromium program on PATH, if it is installed.
std::optional<std::filesystem::path> find_chromium();

class Browser {
 public:
  // Starts Chromium with a fresh profile and opens a blank tab; throws when it does not come up.
  explicit Browser(const std::filesystem::path& chromium);
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Loads `url` (as the browser writes it: "http://127.0.0.1:PORT/") in the tab and waits until
  // it has loaded.
  void open(const std::string& url);

  // The value of a JavaScript expression in the tab, awaited when it is a promise: a string as
  // it is, any other value as its JSON text. Throws when the expression throws.
  std::string evaluate(const std::string& expression);

  // Evaluates `expression` until it gives `expected` or `limit` has passed; returns the last
  // value.
  std::string wait_for(const std::string& expression, const std::string& expected,
                       std::chrono::milliseconds limit = std::chrono::seconds(15));

  // From now on the tab's requests whose URL matches `pattern` ("*" wildcards) wait for
  // `continue_next_request`.
  void hold_requests(const std::string& pattern);
  // Lets the next held request go on with header `name` set to `value` (as a proxy in between
  // could), and returns its method and URL.
  std::string continue_next_request(const std::string& name, const std::string& value);

 private:
  // Reads the address Chromium prints, opens the DevTools socket and attaches to a new tab.
  void connect();
  // Closes the browser, then ends what is left of its processes, at once or after it failed to
  // close in time.
  void stop();
  nlohmann::json command(const std::string& method, nlohmann::json params);
  nlohmann::json next_message();
  void run_for(std::chrono::steady_clock::duration limit, const bool& done);

  TempDir profile_;
  ChildProcess chromium_;
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  bool broken_ = false;  // a timed-out operation may still be pending: the socket is not used again
  std::string session_;
  std::int64_t last_id_ = 0;
  std::deque<nlohmann::json> events_;
};

}  // namespace smsotp::testing
