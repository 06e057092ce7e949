// The SChannel stream against loopback servers that tls_servers.py runs on the host: trusted
// ones that close with or without close_notify, dribble their bytes in pieces or speak one TLS
// version only, and hostile certificates. The servers' test CA is in the current user's root store
// meanwhile: the chain engine reads that store once per process, so it goes in before the test
// program starts. The handshake loop is also driven through a fake of SChannel, for what a real
// server cannot make SChannel under Wine do.
#include <gtest/gtest.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fake_security.h"
#include "gateway/failure_texts.h"
#include "gateway/tls/context.h"
#include "gateway/tls/schannel/context.h"

namespace smsotp::gateway::tls {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

std::filesystem::path servers_dir() {
  const char* dir = std::getenv("SMSOTP_TLS_SERVERS");
  return dir ? dir : "";
}

std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SchannelStream : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::istringstream lines(file_text(servers_dir() / "servers.txt"));
    std::string flavour;
    std::uint16_t port = 0;
    while (lines >> flavour >> port) ports_[flavour] = port;
  }
  void SetUp() override {
    ASSERT_FALSE(ports_.empty()) << "no servers: run tls_servers.py start DIR, trust DIR/ca.pem "
                                    "and set SMSOTP_TLS_SERVERS=DIR";
  }

  static std::uint16_t port(const std::string& flavour) { return ports_.at(flavour); }
  static std::string requests(const std::string& flavour) {
    return file_text(servers_dir() / (flavour + ".requests"));
  }

  inline static std::map<std::string, std::uint16_t> ports_;
};

struct Talk {
  error_code handshake;
  std::string failure;  // the handshake failure's one-line cause, below "error trying to connect"
  std::string received;
  error_code end;  // what ended the reading
};

// SChannel's status for a failed handshake.
error_code handshake_error(const HandshakeFailure& failed) {
  return std::get<error_code>(failed);
}

// Connects to the server of `flavour` as `host`, sends `request` and reads to the end, in small
// reads so that records are handed out in pieces.
Talk talk(std::uint16_t port, const std::string& host, const std::string& request,
          PeerReport* report = nullptr) {
  auto context = Context::create();
  EXPECT_TRUE(context) << (context ? "" : context.error());
  Talk result;
  if (!context) return result;
  asio::io_context io;
  auto run = [&]() -> asio::awaitable<void> {
    tcp::socket socket(io);
    auto [connect_error] =
        co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), port}, kTuple);
    if (connect_error) {
      result.handshake = connect_error;
      co_return;
    }
    auto connected = co_await (*context)->connect(std::move(socket), PeerName{host}, report);
    if (!connected) {
      result.handshake = handshake_error(connected.error());
      result.failure = one_line_text(NoConnection{std::move(connected).error()});
      co_return;
    }
    Stream& stream = *connected;
    auto [write_error, written] = co_await asio::async_write(stream, asio::buffer(request), kTuple);
    if (write_error) {
      result.end = write_error;
      co_return;
    }
    std::array<char, 7> piece;
    for (;;) {
      auto [read_error, got] = co_await stream.async_read_some(asio::buffer(piece), kTuple);
      result.received.append(piece.data(), got);
      if (read_error) {
        result.end = read_error;
        break;
      }
    }
  };
  asio::co_spawn(io, run(), asio::detached);
  io.run();
  return result;
}

std::string sample_request(const std::string& marker) {
  const std::string body = R"({"MessageData":{"Message":")" + marker + R"("}})";
  return "POST /sms/send HTTP/1.1\r\ncontent-type: application/json; encoding='utf-8'\r\n"
         "host: localhost\r\ncontent-length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(SchannelStream, TrustedServerGetsTheExactRequestAndItsAnswerEndsInEof) {
  // With close_notify, without it, and with every byte in pieces of five.
  for (const std::string flavour : {"good", "noclose", "dribble"}) {
    const std::string request = sample_request(flavour);
    const Talk t = talk(port(flavour), "localhost", request);
    EXPECT_FALSE(t.handshake) << flavour << ": " << t.handshake.value() << " " << t.failure;
    EXPECT_EQ(t.received, "HTTP/1.1 200 OK\r\ncontent-length: " + std::to_string(request.size()) +
                              "\r\n\r\n" + request)
        << flavour;
    EXPECT_EQ(t.end, asio::error::eof) << flavour << ": " << t.end.message();
    EXPECT_TRUE(requests(flavour).ends_with(request)) << flavour;
  }
}

TEST_F(SchannelStream, UntrustworthyServerFailsWithTheStatusAndGetsNoRequest) {
  const struct {
    std::string flavour;
    int status;
  } cases[] = {
      {"expired", -2146762495},        // CERT_E_EXPIRED
      {"wrongname", -2146762481},      // CERT_E_CN_NO_MATCH
      {"untrustedroot", -2146762487},  // CERT_E_UNTRUSTEDROOT
      {"unknownissuer", -2146762486},  // CERT_E_CHAINING
  };
  for (const auto& c : cases) {
    const Talk t = talk(port(c.flavour), "localhost", sample_request(c.flavour));
    EXPECT_EQ(t.handshake.value(), c.status) << c.flavour;
    EXPECT_TRUE(t.failure.ends_with(" (os error " + std::to_string(c.status) + ")"))
        << c.flavour << ": " << t.failure;
    EXPECT_EQ(requests(c.flavour), "") << c.flavour;
  }
}

// What a trace shows of a real server, from SChannel's connection attributes and the certificate
// it presented, whether the certificate passed or not.
TEST_F(SchannelStream, ServerIsDescribedWhetherItsCertificatePassesOrNot) {
  const struct {
    std::string flavour;
    std::string name;
    std::string verification;
  } cases[] = {
      {"good", "localhost", "ok"},
      {"wrongname", "gateway.example", "(os error -2146762481)"},  // CERT_E_CN_NO_MATCH
  };
  for (const auto& c : cases) {
    PeerReport report;
    talk(port(c.flavour), "localhost", sample_request(c.flavour), &report);
    EXPECT_EQ(report.version, "TLSv1.2") << c.flavour;
    ASSERT_EQ(report.chain.size(), 1u) << c.flavour;
    EXPECT_EQ(report.chain[0].subject, "CN=" + c.name);
    EXPECT_EQ(report.chain[0].issuer, "CN=smsotp windows test CA");
    EXPECT_EQ(report.chain[0].alt_names, std::vector<std::string>{"DNS:" + c.name});
    EXPECT_TRUE(report.chain[0].not_after.ends_with(" UTC")) << report.chain[0].not_after;
    EXPECT_EQ(report.leaf_sha256.size(), 32u * 3 - 1) << report.leaf_sha256;
    EXPECT_TRUE(report.verification.ends_with(c.verification)) << report.verification;
    EXPECT_EQ(report.trust, "the Windows certificate store");
    // The suite's name is SChannel's own; Wine 8's ends in "<unknown>" where the hash should be.
    EXPECT_TRUE(report.cipher.starts_with("TLS_ECDHE_ECDSA_WITH_AES_")) << report.cipher;
  }
}

// Wine's own functions are there only under Wine.
bool under_wine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

// The credentials that the system's SChannel takes decide whether TLS 1.3 is offered. Wine 8
// takes the newer form but its SChannel negotiates TLS 1.2 at most, so a TLS 1.3-only server
// fails there as before (SEC_E_INTERNAL_ERROR); TLS 1.3 itself, with its session tickets and key
// updates, is shown against the fake below.
TEST_F(SchannelStream, ServerOfferingAnyOneVersionGetsTheRequest) {
  auto backend = SchannelContext::create(*InitSecurityInterfaceW());
  ASSERT_TRUE(backend);
  const bool tls13 = (*backend)->form == SchannelContext::Credentials::kTls13 && !under_wine();
  if (under_wine()) {
    EXPECT_EQ((*backend)->form, SchannelContext::Credentials::kTls13);
  }
  const struct {
    std::string flavour;
    bool reached;
  } cases[] = {{"tls13only", tls13}, {"good", true}, {"tls10only", true}};
  for (const auto& c : cases) {
    const std::string request = sample_request(c.flavour);
    const Talk t = talk(port(c.flavour), "localhost", request);
    EXPECT_EQ(!t.handshake, c.reached)
        << c.flavour << ": " << t.handshake.value() << " " << t.failure;
    EXPECT_EQ(requests(c.flavour).ends_with(request), c.reached) << c.flavour;
  }
}

// The first certificate of a PEM file that tls_servers.py wrote.
PCCERT_CONTEXT certificate_of(const std::string& flavour) {
  const std::string pem = file_text(servers_dir() / (flavour + ".pem"));
  const std::string_view end_line = "-----END CERTIFICATE-----";
  const std::size_t end = pem.find(end_line);
  if (end == std::string::npos) return nullptr;
  const auto length = static_cast<DWORD>(end + end_line.size());
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr,
                            nullptr)) {
    return nullptr;
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem.data(), length, CRYPT_STRING_BASE64HEADER, der.data(), &size,
                            nullptr, nullptr)) {
    return nullptr;
  }
  return CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), size);
}

struct FakeTalk {
  std::vector<std::string> heard;  // the client's lines, as the peer read them
  error_code handshake;
  std::string received;
  error_code end;  // what ended the reading; eof when the peer closed
  PeerReport report;
};

// A client over `context` against a scripted peer on loopback: the client sends "ping" once
// connected and reads to the end; the peer answers each line of the client's with the next of
// `answers`, then closes.
FakeTalk talk_to_fake(Context& context, const std::vector<std::string_view>& answers) {
  FakeTalk result;
  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
  const tcp::endpoint address = acceptor.local_endpoint();
  tcp::socket peer(io);
  // A client that waits for the peer while the peer waits for it: the peer gives up.
  asio::steady_timer patience(io, std::chrono::seconds(5));
  patience.async_wait([&](error_code cancelled) {
    if (cancelled) return;
    error_code ignored;
    peer.close(ignored);
    acceptor.close(ignored);
  });
  auto play_peer = [&]() -> asio::awaitable<void> {
    co_await acceptor.async_accept(peer, kTuple);
    std::string in;
    for (const std::string_view answer : answers) {
      auto [failed, n] =
          co_await asio::async_read_until(peer, asio::dynamic_buffer(in), '\n', kTuple);
      if (failed) break;
      result.heard.push_back(in.substr(0, n - 1));
      in.erase(0, n);
      co_await asio::async_write(peer, asio::buffer(answer), kTuple);
    }
    error_code ignored;
    peer.close(ignored);
    patience.cancel();
  };
  auto play_client = [&]() -> asio::awaitable<void> {
    tcp::socket socket(io);
    co_await socket.async_connect(address, kTuple);
    auto connected =
        co_await context.connect(std::move(socket), PeerName{"localhost"}, &result.report);
    if (!connected) {
      result.handshake = handshake_error(connected.error());
      co_return;
    }
    Stream& stream = *connected;
    co_await asio::async_write(stream, asio::buffer(std::string_view("ping")), kTuple);
    std::array<char, 64> piece;
    for (;;) {
      auto [failed, got] = co_await stream.async_read_some(asio::buffer(piece), kTuple);
      result.received.append(piece.data(), got);
      if (failed) {
        result.end = failed;
        break;
      }
    }
  };
  asio::co_spawn(io, play_peer(), asio::detached);
  asio::co_spawn(io, play_client(), asio::detached);
  io.run();
  return result;
}

Context fake_context(FakeSecurity& fake) {
  auto backend = SchannelContext::create(fake.table());
  if (!backend) throw std::runtime_error(backend.error());
  return Context(std::move(*backend));
}

// A server that asks to renegotiate waits for the client's new hello, so the client must send it
// without waiting for the peer; the new handshake's certificate is checked like the first one's.
TEST_F(SchannelStream, RenegotiationRequestIsAnsweredAtOnceAndItsCertificateChecked) {
  const struct {
    std::string renegotiated;  // whose certificate the new handshake presents
    std::string received;
    int end;  // the status that ends the reading; 0: end of stream
  } cases[] = {
      {"good", "pong", 0},             // the same server again
      {"wrongname", "", -2146762481},  // CERT_E_CN_NO_MATCH
  };
  for (const auto& c : cases) {
    FakeSecurity fake({certificate_of("good"), certificate_of(c.renegotiated)});
    Context context = fake_context(fake);
    const FakeTalk t =
        talk_to_fake(context, {"welcome\n", "hello request\n", "welcome\ndata pong\n"});
    EXPECT_FALSE(t.handshake) << c.renegotiated << ": " << t.handshake.value();
    EXPECT_EQ(t.heard, (std::vector<std::string>{"hello", "data ping", "hello"})) << c.renegotiated;
    EXPECT_EQ(t.received, c.received) << c.renegotiated;
    const error_code expected =
        c.end ? error_code(c.end, boost::system::system_category()) : asio::error::eof;
    EXPECT_EQ(t.end, expected) << c.renegotiated << ": " << t.end.value() << " " << t.end.message();
  }
}

// Where SChannel takes the newer credentials, TLS 1.3 is offered besides 1.0 to 1.2; where it
// refuses them, the older form serves without a failure; where it refuses both, the client
// cannot be made.
TEST_F(SchannelStream, CredentialsOfferTls13WhereSchannelTakesThem) {
  using Accepts = FakeSecurity::Accepts;
  using Credentials = SchannelContext::Credentials;
  const std::string newer = "new 1.0 1.1 1.2 1.3";
  const std::string older = "old 1.0 1.1 1.2";
  const struct {
    Accepts accepts;
    std::optional<Credentials> form;  // none: no credentials
    std::vector<std::string> requests;
  } cases[] = {
      {Accepts::kBoth, Credentials::kTls13, {newer}},
      {Accepts::kOlderFormOnly, Credentials::kTls12, {newer, older}},
      {Accepts::kNothing, std::nullopt, {newer, older}},
  };
  for (const auto& c : cases) {
    FakeSecurity fake({certificate_of("good")}, c.accepts);
    const auto made = SchannelContext::create(fake.table());
    EXPECT_EQ(fake.credential_requests(), c.requests);
    ASSERT_EQ(made.has_value(), c.form.has_value());
    if (made) {
      EXPECT_EQ((*made)->form, *c.form);
    } else {
      // SEC_E_ALGORITHM_MISMATCH, as the fake refuses.
      EXPECT_TRUE(made.error().starts_with("cannot create the TLS context: ")) << made.error();
      EXPECT_TRUE(made.error().ends_with("(os error -2146893007)")) << made.error();
    }
  }
}

// A TLS 1.3 server sends session tickets after the handshake, and may update its keys and ask
// for the client's update; SChannel reports each as a renegotiation while the response is read.
TEST_F(SchannelStream, TicketsAndKeyUpdateBeforeTheResponseAreTakenIn) {
  FakeSecurity fake({certificate_of("good")});
  Context context = fake_context(fake);
  const FakeTalk t =
      talk_to_fake(context, {"welcome\n", "ticket\nticket\nkey update\ndata pong\n", "data bye\n"});
  EXPECT_FALSE(t.handshake) << t.handshake.value();
  EXPECT_EQ(t.heard, (std::vector<std::string>{"hello", "data ping", "key update"}));
  EXPECT_EQ(t.received, "pongbye");
  EXPECT_EQ(t.end, asio::error::eof) << t.end.message();
}

// What a trace shows of the server: the connection's attributes, the certificate that the
// server presented, the check's verdict, and that SSLKEYLOGFILE is of no use here.
TEST_F(SchannelStream, ServerIsDescribedFromTheConnectionsAttributes) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"SSLKEYLOGFILE", L"C:\\keys.log"));
  const struct {
    std::string flavour;
    std::string verification;
    std::vector<std::string> alt_names;
  } cases[] = {
      {"good", "ok", {"DNS:localhost"}},
      {"wrongname", "(os error -2146762481)", {"DNS:gateway.example"}},  // CERT_E_CN_NO_MATCH
  };
  for (const auto& c : cases) {
    FakeSecurity fake({certificate_of(c.flavour)});
    Context context = fake_context(fake);
    const FakeTalk t = talk_to_fake(context, {"welcome\n", "data pong\n"});
    const PeerReport& report = t.report;
    EXPECT_EQ(report.version, "TLSv1.3") << c.flavour;
    EXPECT_EQ(report.cipher, "TLS_AES_128_GCM_SHA256") << c.flavour;
    ASSERT_EQ(report.chain.size(), 1u) << c.flavour;
    EXPECT_EQ(report.chain[0].subject, "CN=" + c.alt_names[0].substr(4)) << c.flavour;
    EXPECT_EQ(report.chain[0].issuer, "CN=smsotp windows test CA") << c.flavour;
    EXPECT_EQ(report.chain[0].alt_names, c.alt_names) << c.flavour;
    EXPECT_EQ(report.chain[0].not_before.size(), std::string("2026-12-18 00:41:31 UTC").size());
    EXPECT_EQ(report.leaf_sha256.size(), 32u * 3 - 1) << report.leaf_sha256;
    EXPECT_TRUE(report.verification.ends_with(c.verification)) << report.verification;
    EXPECT_EQ(report.trust, "the Windows certificate store");
    EXPECT_EQ(report.notes,
              (std::vector<std::string>{
                  "SSLKEYLOGFILE is ignored: SChannel does not export the TLS secrets"}));
  }
  SetEnvironmentVariableW(L"SSLKEYLOGFILE", nullptr);
}

}  // namespace
}  // namespace smsotp::gateway::tls
