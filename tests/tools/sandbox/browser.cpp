/*
 * Drives a headless Chromium through its DevTools WebSocket. The constructor starts the process,
 * polls its standard error for the address, connects, then opens a page and attaches to it; the
 * session id from that step goes with later page commands. Input and output are asynchronous
 * underneath, but each operation runs the io_context until its handler is done or a time limit
 * passes, so calls block and belong on one thread. Paused requests that arrive while a command
 * waits for its answer are queued for continue_next_request. A timeout marks the browser as
 * broken, and later operations then fail at once.
 */
#include "browser.h"

#include <strings.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace smsotp::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
using nlohmann::json;

namespace {

// Guards against a browser that hangs; on a busy machine a start takes a few seconds.
constexpr auto start_limit = std::chrono::seconds(60);
// Applies to each connect, handshake, read or write, not to a whole command: one that reads
// several events before its answer gets the full limit for each.
constexpr auto answer_limit = std::chrono::seconds(30);

// "ws://127.0.0.1:PORT/devtools/browser/ID" from the line Chromium writes once it listens.
std::optional<std::string> devtools_address(const std::string& log) {
  const std::string prefix = "DevTools listening on ";
  const auto start = log.find(prefix);
  if (start == std::string::npos) return std::nullopt;
  // The file is read while Chromium is still writing it. Without the line's end the address could
  // be cut short, so the caller is told to try again.
  const auto end = log.find('\n', start);
  if (end == std::string::npos) return std::nullopt;
  return log.substr(start + prefix.size(), end - start - prefix.size());
}

// Standard error carries the DevTools address. Chromium's helper processes stay in its process
// group, which stop() ends whole.
ChildLaunch chromium_launch(const std::filesystem::path& chromium,
                            const std::filesystem::path& profile) {
  const char* path = std::getenv("PATH");
  // Port 0 lets the system pick a free port, so browsers can run side by side; that is why the
  // address has to be read from the log. The profile folder serves as HOME too, which keeps the
  // user's own files out of the run.
  return {.argv = {chromium.string(), "--headless", "--no-sandbox", "--disable-gpu",
                   "--disable-quic", "--no-first-run", "--disable-background-networking",
                   "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                   "--disable-component-update", "--disable-sync",
                   "--user-data-dir=" + profile.string(), "--remote-debugging-address=127.0.0.1",
                   "--remote-debugging-port=0", "about:blank"},
          .env = std::map<std::string, std::string>{{"HOME", profile.string()},
                                                    {"PATH", path ? path : "/usr/bin:/bin"}},
          .out = Redirect::null_device(),
          .err = Redirect::file_at(profile / "stderr")};
}

}  // namespace

std::optional<std::filesystem::path> find_chromium() {
  return find_program("chromium");
}

Browser::Browser(const std::filesystem::path& chromium)
    : chromium_(chromium_launch(chromium, profile_.path())), socket_(io_) {
  // The destructor does not run for an object whose constructor throws, so the process is ended
  // here before the error goes on.
  try {
    connect();
  } catch (...) {
    stop();
    throw;
  }
}

Browser::~Browser() {
  stop();
}

void Browser::connect() {
  const auto deadline = std::chrono::steady_clock::now() + start_limit;
  std::optional<std::string> address;
  while (!(address = devtools_address(file_text(profile_.path() / "stderr")))) {
    // A deadline of now turns the wait into a quick check whether the process has ended, so an
    // early exit is reported without using up the start limit.
    if (chromium_.wait_until(std::chrono::steady_clock::now())) {
      throw std::runtime_error("chromium ended at its start: " +
                               file_text(profile_.path() / "stderr"));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("chromium did not start listening: " +
                               file_text(profile_.path() / "stderr"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::string scheme = "ws://";
  const auto path_start = address->find('/', scheme.size());
  if (!address->starts_with(scheme) || path_start == std::string::npos) {
    throw std::runtime_error("unexpected DevTools address: " + *address);
  }
  const std::string authority = address->substr(scheme.size(), path_start - scheme.size());
  const auto port =
      static_cast<unsigned short>(std::stoi(authority.substr(authority.rfind(':') + 1)));

  bool done = false;
  boost::system::error_code error;
  beast::get_lowest_layer(socket_).async_connect(
      asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port),
      [&](boost::system::error_code e) {
        error = e;
        done = true;
      });
  run_for(answer_limit, done);
  if (error) throw boost::system::system_error(error, "connecting to chromium");
  // Reset for the second operation; left true, it would hide a handshake that timed out.
  done = false;
  socket_.async_handshake(authority, address->substr(path_start), [&](boost::system::error_code e) {
    error = e;
    done = true;
  });
  run_for(answer_limit, done);
  if (error) throw boost::system::system_error(error, "opening chromium's DevTools socket");
  socket_.text(true);

  // session_ is still empty here, so both commands go to the browser itself. "flatten" lets the
  // page's messages share this one socket, told apart by their sessionId.
  const json target = command("Target.createTarget", {{"url", "about:blank"}});
  session_ = command("Target.attachToTarget",
                     {{"targetId", target["targetId"]}, {"flatten", true}})["sessionId"];
}

void Browser::stop() {
  // Makes a second call do nothing once the process has been waited for.
  if (chromium_.waited_for()) return;
  if (!broken_ && socket_.is_open()) {
    try {
      command("Browser.close", json::object());
    } catch (const std::exception&) {
      // It may close the socket before it answers.
    }
  }
  // Reached whether or not the browser was asked to close or answered, so a hung one is ended too.
  chromium_.stop(0, std::chrono::seconds(10));
}

void Browser::run_for(std::chrono::steady_clock::duration limit, const bool& done) {
  // After a timeout the io_context must not run again: the abandoned operation's handler may still
  // be queued, and it refers to locals of a function that has since thrown.
  if (broken_) throw std::runtime_error("the browser stopped answering earlier");
  // An io_context that ran out of work stays stopped, and without a restart the next run would
  // return at once with no handler called.
  io_.restart();
  // Returns as soon as no work is left, so the limit is an upper bound and not a fixed delay.
  io_.run_for(limit);
  if (!done) {
    broken_ = true;
    boost::system::error_code ignored;
    beast::get_lowest_layer(socket_).socket().close(ignored);
    throw std::runtime_error("chromium did not answer in time");
  }
}

json Browser::next_message() {
  beast::flat_buffer buffer;
  bool done = false;
  boost::system::error_code error;
  socket_.async_read(buffer, [&](boost::system::error_code e, std::size_t) {
    error = e;
    done = true;
  });
  run_for(answer_limit, done);
  if (error) throw boost::system::system_error(error, "reading from chromium");
  return json::parse(beast::buffers_to_string(buffer.data()));
}

json Browser::command(const std::string& method, json params) {
  // Commands go out one at a time, so the newest id is the one whose answer is awaited.
  json message = {{"id", ++last_id_}, {"method", method}, {"params", std::move(params)}};
  // Target and Browser commands address the browser as a whole; others, such as "Page.navigate",
  // need the session to reach the page.
  if (!session_.empty() && !method.starts_with("Target.") && !method.starts_with("Browser.")) {
    message["sessionId"] = session_;
  }
  // The write refers to this string without copying it, so it must live until the handler has run.
  const std::string text = message.dump();
  bool done = false;
  boost::system::error_code error;
  socket_.async_write(asio::buffer(text), [&](boost::system::error_code e, std::size_t) {
    error = e;
    done = true;
  });
  run_for(answer_limit, done);
  if (error) throw boost::system::system_error(error, "writing to chromium");
  for (;;) {
    json answer = next_message();
    if (answer.contains("id") && answer["id"] == last_id_) {
      if (answer.contains("error")) {
        throw std::runtime_error(method + " failed: " + answer["error"].dump());
      }
      return answer["result"];
    }
    // The only events asked for; others (targets attached, say) are of no interest.
    if (answer.value("method", "") == "Fetch.requestPaused") events_.push_back(std::move(answer));
  }
}

void Browser::open(const std::string& url) {
  const json navigated = command("Page.navigate", {{"url", url}});
  // A failed load, such as a refused connection, comes back as errorText in an otherwise
  // successful answer.
  if (!navigated.value("errorText", "").empty()) {
    throw std::runtime_error("cannot open " + url + ": " + navigated["errorText"].dump());
  }
  const std::string state =
      wait_for("location.href + ' ' + document.readyState", url + " complete");
  if (state != url + " complete") throw std::runtime_error(url + " did not load: " + state);
}

std::string Browser::evaluate(const std::string& expression) {
  // A promise is awaited and its result returned by value, so an expression may be asynchronous.
  const json answer =
      command("Runtime.evaluate",
              {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
  if (answer.contains("exceptionDetails")) {
    const json& details = answer["exceptionDetails"];
    throw std::runtime_error("the page threw: " +
                             (details.contains("exception")
                                  ? details["exception"].value("description", "")
                                  : details.value("text", "")));
  }
  const json& value = answer["result"];
  // undefined has no value field, so its type, "undefined", is returned. Strings come back as they
  // are and other values as JSON text: true gives "true", null gives "null".
  if (!value.contains("value")) return value.value("type", "");
  return value["value"].is_string() ? value["value"].get<std::string>() : value["value"].dump();
}

// On timeout this returns the last value instead of throwing, so the caller must compare it. The
// expression is evaluated at least once, even with a limit of zero.
std::string Browser::wait_for(const std::string& expression, const std::string& expected,
                              std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string value;
  for (;;) {
    try {
      value = evaluate(expression);
    } catch (const std::runtime_error& e) {
      // Between two documents there is no page to ask for a moment.
      if (broken_) throw;
      // Kept as the value, so that if time runs out the caller sees the last error.
      value = e.what();
    }
    if (value == expected || std::chrono::steady_clock::now() > deadline) return value;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void Browser::hold_requests(const std::string& pattern) {
  // The pattern list is an array holding one object, hence the nested braces. A matching request
  // stays paused until continue_next_request lets it go on.
  command("Fetch.enable", {{"patterns", {{{"urlPattern", pattern}, {"requestStage", "Request"}}}}});
}

std::string Browser::continue_next_request(const std::string& name, const std::string& value) {
  // Requests queued during earlier commands are taken first, oldest first. If none arrives, the
  // read times out and the browser counts as broken.
  while (events_.empty()) {
    json message = next_message();
    if (message.value("method", "") == "Fetch.requestPaused") events_.push_back(std::move(message));
  }
  const json paused = std::move(events_.front());
  events_.pop_front();
  const json& request = paused["params"]["request"];
  json headers = json::array();
  for (const auto& [header, text] : request["headers"].items()) {
    // Header names ignore case, so an existing header of this name is dropped however it is
    // spelled, and the new value replaces it. The others are copied because the list sent below
    // stands for the request's whole set of headers.
    if (strcasecmp(header.c_str(), name.c_str()) != 0) {
      headers.push_back({{"name", header}, {"value", text}});
    }
  }
  headers.push_back({{"name", name}, {"value", value}});
  command("Fetch.continueRequest",
          {{"requestId", paused["params"]["requestId"]}, {"headers", std::move(headers)}});
  return request["method"].get<std::string>() + " " + request["url"].get<std::string>();
}

}  // namespace smsotp::testing
