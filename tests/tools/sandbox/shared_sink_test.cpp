// The sandbox left running as a team's shared sink: bounded in what it keeps and in how long it
// waits for a client, deaf to other host names, and never held up by its console.
#include <gtest/gtest.h>
#include <poll.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <csignal>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "http_exchange.h"
#include "running_sandbox.h"

namespace smsotp::testing {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using nlohmann::json;

HttpRequest send_request(std::string_view text, std::size_t recipients) {
  json destinations = json::array();
  for (std::size_t i = 0; i < recipients; ++i) {
    destinations.push_back({{"Recipient", "+1555" + std::to_string(1000000 + i)}});
  }
  HttpRequest request(http::verb::post, "/api/v2.04/send/sms", 11);
  request.set(http::field::content_type, "application/json");
  request.set(http::field::authorization, "Basic abc");
  request.body() =
      json{{"MessageData", {{"Message", text}, {"Destinations", destinations}}}}.dump();
  return request;
}

std::vector<std::uint64_t> ids_of(const HttpResponse& response) {
  std::vector<std::uint64_t> ids;
  for (const auto& message : json::parse(response.body())) ids.push_back(message["id"]);
  return ids;
}

std::vector<std::uint64_t> ids_from(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> ids;
  for (auto id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

TEST(SandboxSharedSink, KeepsTheNewestAndPagesThroughThem) {
  const RunningSandbox sandbox({"--max-messages=150", "--max-recipients=120"});
  EXPECT_EQ(exchange(sandbox, send_request("Hi", 121)).result_int(), 400u);
  ASSERT_EQ(exchange(sandbox, send_request("Hi", 120)).result_int(), 200u);
  ASSERT_EQ(exchange(sandbox, send_request("Ho", 60)).result_int(), 200u);  // ids 121 to 180

  const auto first = get(sandbox, "/messages");
  const auto first_ids = ids_of(first);
  ASSERT_EQ(first_ids.size(), 100u) << "the default page";
  EXPECT_EQ(first_ids.front(), 31u) << "the oldest 30 made way";
  EXPECT_EQ(first[http::field::link], "</messages?after=130&limit=100>; rel=\"next\"");
  EXPECT_EQ(first["X-Total-Count"], "150");
  EXPECT_EQ(first["X-Dropped-Count"], "30");
  const struct {
    const char* target;
    std::vector<std::uint64_t> ids;
    const char* link;
  } pages[] = {
      {"/messages?after=130&limit=100", ids_from(131, 180), ""},
      {"/messages?limit=2&after=177", {178, 179}, "</messages?after=179&limit=2>; rel=\"next\""},
      {"/messages?after=179", {180}, ""},
      {"/messages?after=180", {}, ""},
  };
  for (const auto& p : pages) {
    const auto response = get(sandbox, p.target);
    ASSERT_EQ(response.result_int(), 200u) << p.target;
    EXPECT_EQ(ids_of(response), p.ids) << p.target;
    EXPECT_EQ(response[http::field::link], p.link) << p.target;
  }
  for (const char* bad : {"/messages?limit=0", "/messages?limit=1001", "/messages?after=x",
                          "/messages?after=-1", "/messages?limit="}) {
    EXPECT_EQ(get(sandbox, bad).result_int(), 400u) << bad;
  }
}

TEST(SandboxSharedSink, AnswersOnlyToLoopbackNamesWithItsPort) {
  const RunningSandbox sandbox;
  exchange(sandbox, send_request("Hi", 1));
  const std::string port = std::to_string(sandbox.port());
  const struct {
    std::string host_line;  // empty: no Host at all; may hold two lines
    unsigned status;
  } cases[] = {
      {"Host: 127.0.0.1:" + port, 200},
      {"Host: localhost:" + port, 200},
      {"Host: LocalHost:" + port, 200},
      {"Host: [::1]:" + port, 200},
      {"Host: attacker.example", 421},
      {"Host: attacker.example:" + port, 421},
      {"Host: 127.0.0.1", 421},
      {"Host: 127.0.0.1:" + std::to_string(sandbox.port() == 1 ? 2 : sandbox.port() - 1), 421},
      {"Host: localhost.:" + port, 421},
      {"Host: 127.0.0.2:" + port, 421},
      {"", 400},
      {"Host: 127.0.0.1:" + port + "\r\nHost: 127.0.0.1:" + port, 400},
      {"Host: localhost:" + port + "\r\nHost: attacker.example", 400},
      {"Host: attacker.example\r\nhost: localhost:" + port, 400},
  };
  for (const auto& c : cases) {
    const std::string head = c.host_line.empty() ? "" : c.host_line + "\r\n";
    const auto response =
        exchange_raw(sandbox, "GET /messages HTTP/1.1\r\n" + head + "Connection: close\r\n\r\n");
    EXPECT_EQ(response.result_int(), c.status) << c.host_line;
    const bool shows_headers = response.body().find("Basic abc") != std::string::npos;
    EXPECT_EQ(shows_headers, c.status == 200) << c.host_line;
  }
  EXPECT_NE(sandbox.log_once_it_holds("refused with 421: this server answers only to")
                .find("refused with 421: this server answers only to"),
            std::string::npos);
}

TEST(SandboxSharedSink, OnlyItsOwnPageMayClearTheMessages) {
  const RunningSandbox sandbox;
  const std::string port = std::to_string(sandbox.port());
  const struct {
    std::string origin;  // empty: none, as from a client that is not a browser
    unsigned status;
  } cases[] = {
      {"http://attacker.example", 403},
      {"null", 403},
      {"https://127.0.0.1:" + port, 403},
      {"http://127.0.0.1:" + port + "/x", 403},
      {"http://127.0.0.1:" + port, 200},
      {"http://localhost:" + port, 200},
      {"", 200},
  };
  for (const auto& c : cases) {
    exchange(sandbox, send_request("Hi", 1));
    HttpRequest request(http::verb::delete_, "/messages", 11);
    if (!c.origin.empty()) request.set(http::field::origin, c.origin);
    EXPECT_EQ(exchange(sandbox, request).result_int(), c.status) << c.origin;
    EXPECT_EQ(get(sandbox, "/messages")["X-Total-Count"], c.status == 200 ? "0" : "1") << c.origin;
    exchange(sandbox, HttpRequest(http::verb::delete_, "/messages", 11));
  }
}

// Waits until the server has closed every socket, or the deadline passes; returns how many are
// still open.
std::size_t wait_for_close(std::vector<tcp::socket>& sockets, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<bool> closed(sockets.size(), false);
  std::size_t open = sockets.size();
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    for (auto& s : sockets) fds.push_back({s.native_handle(), POLLIN, 0});
    ::poll(fds.data(), fds.size(), 100);
    for (std::size_t i = 0; i < sockets.size(); ++i) {
      if (closed[i] || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[256];
      boost::system::error_code error;
      const auto n = sockets[i].read_some(asio::buffer(buffer), error);
      if (error || n == 0) {
        closed[i] = true;
        --open;
      }
    }
  }
  return open;
}

TEST(SandboxSharedSink, ClosesConnectionsThatIdleOrStallTheHandshake) {
  for (const bool https : {false, true}) {
    const RunningSandbox sandbox(https
                                     ? std::vector<std::string>{"--https", "--handshake-timeout=1"}
                                     : std::vector<std::string>{"--idle-timeout=1"});
    asio::io_context io;
    const tcp::endpoint endpoint(asio::ip::make_address(sandbox.host()), sandbox.port());
    std::vector<tcp::socket> sockets;
    for (int i = 0; i < (https ? 20 : 200); ++i) {
      sockets.emplace_back(io).connect(endpoint);
      // Every other one stalls halfway through a request (or a TLS record).
      if (i % 2 == 1) asio::write(sockets.back(), asio::buffer(std::string("GET / HTTP/1.1\r\n")));
    }
    EXPECT_EQ(wait_for_close(sockets, std::chrono::seconds(20)), 0u) << (https ? "https" : "http");
    EXPECT_EQ(get(sandbox, "/messages").result_int(), 200u) << "the sandbox still serves";
  }
}

// How many of `sockets` have no bytes to read by the deadline, or once no more than `enough` have
// none. Nothing is read.
std::size_t wait_for_bytes(std::vector<tcp::socket>& sockets, std::chrono::seconds limit,
                           std::size_t enough = 0) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<pollfd> waiting;
  for (auto& s : sockets) waiting.push_back({s.native_handle(), POLLIN, 0});
  while (waiting.size() > enough && std::chrono::steady_clock::now() < deadline) {
    ::poll(waiting.data(), waiting.size(), 100);
    std::erase_if(waiting, [](const pollfd& fd) { return fd.revents != 0; });
  }
  return waiting.size();
}

// Whether `answer` holds a whole response head and as much body as it announces.
bool is_whole(const std::string& answer) {
  const auto head_end = answer.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  const auto length = answer.find("Content-Length: ");
  if (length == std::string::npos || length > head_end) return true;
  return answer.size() >= head_end + 4 + std::stoul(answer.substr(length + 16));
}

// The status of the answer that `socket` receives whole within `limit`, if it does.
std::optional<unsigned> status_of_answer(tcp::socket& socket, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string answer;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd fd{socket.native_handle(), POLLIN, 0};
    if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    char buffer[4096];
    boost::system::error_code error;
    const auto n = socket.read_some(asio::buffer(buffer), error);
    if (error) break;
    answer.append(buffer, n);
    if (is_whole(answer)) break;
  }
  if (!answer.starts_with("HTTP/1.1 ")) return std::nullopt;
  return static_cast<unsigned>(std::stoul(answer.substr(9, 3)));
}

// The status of the answer to `request`, sent on a connection of its own, if it came whole
// within `limit`.
std::optional<unsigned> status_within(const RunningSandbox& sandbox, const std::string& request,
                                      std::chrono::milliseconds limit) {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address(sandbox.host()), sandbox.port()});
  asio::write(socket, asio::buffer(request));
  return status_of_answer(socket, limit);
}

// The peak resident memory of a process, from /proc.
std::size_t peak_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6));
  }
  return 0;
}

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer shadows every byte and keeps freed blocks in quarantine, so a sanitized
// sandbox's resident size says nothing of what it holds.
constexpr bool kPeakMemoryMeansSomething = false;
#else
constexpr bool kPeakMemoryMeansSomething = true;
#endif

TEST(SandboxSharedSink, ClientsThatNeverReadAPageHoldOneCopyAndHoldUpNobody) {
  constexpr std::size_t kStoreMib = 16;
  constexpr std::size_t kMarginMib = 64;  // as the manual page and the README state
  const RunningSandbox sandbox({"--max-mib=" + std::to_string(kStoreMib)});
  // A control character takes six bytes in JSON: ten of these texts fill a page of about 9 MB.
  const std::string text(170000, '\x01');
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(exchange(sandbox, send_request(text, 1)).result_int(), 200u) << i;
  }
  const std::string host = "Host: 127.0.0.1:" + std::to_string(sandbox.port()) + "\r\n";
  asio::io_context io;
  const tcp::endpoint endpoint(asio::ip::make_address(sandbox.host()), sandbox.port());
  std::vector<tcp::socket> readers;
  for (int i = 0; i < 200; ++i) {
    auto& socket = readers.emplace_back(io);
    socket.open(endpoint.protocol());
    // The test's own side of each connection stays small too.
    socket.set_option(tcp::socket::receive_buffer_size(16 * 1024));
    socket.connect(endpoint);
    asio::write(socket, asio::buffer("GET /messages?limit=1000 HTTP/1.1\r\n" + host + "\r\n"));
  }
  ASSERT_EQ(wait_for_bytes(readers, std::chrono::seconds(30)), 0u) << "every page under way";

  // Well past the second promised, for a busy machine; before, no answer came in 40 s.
  EXPECT_EQ(status_within(sandbox,
                          "GET /messages?limit=1 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
                          std::chrono::seconds(3)),
            200u);
  if (kPeakMemoryMeansSomething) {
    EXPECT_LT(peak_kib(sandbox.pid()), (kStoreMib + kMarginMib) * 1024);
  }
}

TEST(SandboxSharedSink, StalledUploadsHoldAtMostTheUploadBudgetAndHoldUpNobody) {
  constexpr std::size_t kMarginMib = 64;  // as the manual page and the README state
  const RunningSandbox sandbox({"--max-mib=1"});
  const std::string host = "Host: 127.0.0.1:" + std::to_string(sandbox.port()) + "\r\n";
  const std::string head = "POST /api/v2.04/send/sms HTTP/1.1\r\n" + host +
                           "Content-Type: application/json\r\nContent-Length: 1048575\r\n\r\n";
  asio::io_context io;
  const tcp::endpoint endpoint(asio::ip::make_address(sandbox.host()), sandbox.port());
  // Each sends all but the last byte of its body. The sandbox takes in 16 MiB of bodies at a
  // time: 16 of these, and the others are refused, as many times over as held them before.
  std::vector<tcp::socket> uploads;
  for (int i = 0; i < 100; ++i) {
    auto& socket = uploads.emplace_back(io);
    socket.connect(endpoint);
    boost::system::error_code ignored;  // a refused one closes before it has taken the body
    asio::write(socket, asio::buffer(head + std::string(1048574, ' ')), ignored);
  }
  ASSERT_EQ(wait_for_bytes(uploads, std::chrono::seconds(20), 16), 16u);
  std::size_t refused = 0;
  for (auto& socket : uploads) {
    pollfd fd{socket.native_handle(), POLLIN, 0};
    if (::poll(&fd, 1, 0) == 0) continue;
    EXPECT_EQ(status_of_answer(socket, std::chrono::seconds(10)), 503u);
    ++refused;
  }
  EXPECT_EQ(refused, 84u);

  // A small send still gets through, and so does a page.
  EXPECT_EQ(exchange(sandbox, send_request("Hi", 1)).result_int(), 200u);
  EXPECT_EQ(status_within(sandbox,
                          "GET /messages?limit=1 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
                          std::chrono::seconds(3)),
            200u);
  EXPECT_NE(sandbox.log_once_it_holds("refused with 503: too many request bodies")
                .find("refused with 503: too many request bodies are under way"),
            std::string::npos);
  if (kPeakMemoryMeansSomething) {
    // Before, the 100 held 100 MiB.
    EXPECT_LT(peak_kib(sandbox.pid()), (1 + kMarginMib) * 1024);
  }
}

TEST(SandboxSharedSink, ServesEveryClientWhenDescriptorsRunShort) {
  // More clients at once than the process has descriptors for; each reads its answer, then goes.
  RunningSandbox sandbox({}, Console::file,
                         Launcher{.program = built_program("tools/sandbox/smsotp-sandbox"),
                                  .name = "smsotp-sandbox",
                                  .command = {"prlimit", "--nofile=64"}});
  const std::string request =
      "GET /messages HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(sandbox.port()) + "\r\n\r\n";
  asio::io_context io;
  const tcp::endpoint endpoint(asio::ip::make_address(sandbox.host()), sandbox.port());
  std::vector<tcp::socket> clients;
  for (int i = 0; i < 150; ++i) {
    clients.emplace_back(io).connect(endpoint);
    asio::write(clients.back(), asio::buffer(request));
  }
  // No client has gone yet, so the sandbox fills every slot it has and says so, however fast or
  // slow it accepts (a sanitized build is slow enough to fall behind clients that go at once).
  EXPECT_NE(sandbox.log_once_it_holds("as many as the descriptor limit allows")
                .find("as many as the descriptor limit allows"),
            std::string::npos);
  for (std::size_t i = 0; i < clients.size(); ++i) {
    ASSERT_EQ(status_of_answer(clients[i], std::chrono::seconds(10)), 200u) << i;
    clients[i].close();
  }
  const auto stopped = sandbox.stop(SIGTERM);
  EXPECT_EQ(stopped.status, 0) << sandbox.log();
}

TEST(SandboxSharedSink, AWideSendLogsEachRecipientWithTheTextCut) {
  const RunningSandbox sandbox;
  const auto response = exchange(sandbox, send_request(std::string(1000000, 'x'), 1000));
  ASSERT_EQ(response.result_int(), 200u);
  EXPECT_EQ(json::parse(response.body())["accepted"].size(), 1000u);
  const std::string line = "Z to +15551000000 (GSM-7, 6536 segments): " + std::string(1000, 'x') +
                           "... (999000 more bytes)\n";
  EXPECT_NE(sandbox.log_once_it_holds(line).find(line), std::string::npos);
  EXPECT_EQ(ids_of(get(sandbox, "/messages?after=999&limit=1")), std::vector<std::uint64_t>{1000});
}

TEST(SandboxSharedSink, AConsoleThatStopsReadingDropsLinesNotSends) {
  const RunningSandbox sandbox({}, Console::unread_pipe);
  // Each send logs 100 lines of about 1 KB: twenty of them overfill the pipe and the queue.
  const std::string text(2000, 'x');
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(exchange(sandbox, send_request(text, 100)).result_int(), 200u) << i;
  }
  const auto page = get(sandbox, "/");
  EXPECT_NE(page.body().find(" log lines dropped"), std::string::npos);
  EXPECT_EQ(get(sandbox, "/messages?after=1999")["X-Total-Count"], "2000");
}

}  // namespace
}  // namespace smsotp::testing
