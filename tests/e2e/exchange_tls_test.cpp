// TLS to the gateway: a server with a certificate made at test time, good or hostile, and the
// trust configured through SSL_CERT_FILE and SSL_CERT_DIR.
#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <sys/stat.h>

#include <sstream>

#include "support/gateway_run.h"
#include "support/scripted_server.h"

namespace smsotp::testing {
namespace {

class ExchangeTls : public ::testing::Test {
 protected:
  const TestCa& ca_ = shared_ca();
  const KeyPair& good_ = shared_server_identity();
};

std::string https_url(const std::string& host, const ScriptedServer& server) {
  return "https://" + host + ":" + std::to_string(server.port());
}

TEST_F(ExchangeTls, TrustedServerGetsTheExactRequest) {
  for (const std::string host : {"localhost", "127.0.0.1"}) {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{good_});
    GatewayRun run({.host_url = https_url(host, server)});
    run.trust(ca_);
    const auto r = run.run();
    EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << r.err;
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(server.requests()[0].starts_with(
        "POST /sms/send HTTP/1.1\r\ncontent-type: application/json; encoding='utf-8'\r\n"))
        << server.requests()[0];
    EXPECT_NE(server.requests()[0].find("\r\nhost: " + host + ":" + std::to_string(server.port()) +
                                        "\r\ncontent-length: 78\r\n\r\n{"),
              std::string::npos);
  }
}

TEST_F(ExchangeTls, SendTrustedThroughTheBundleLeaksNothing) {
  // In a sanitizer build the program checks for leaks before it exits; a leak ends it with
  // LeakSanitizer's status and report. Other builds ignore the option.
  ScriptedServer server(http_reply("200 OK"), TlsOptions{good_});
  GatewayRun run({.host_url = https_url("localhost", server)});
  run.trust(ca_);
  run.env()["ASAN_OPTIONS"] = "detect_leaks=1";
  const auto r = run.run();
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The TLS context and its trust are set up when the client is made, before any connection: a
// configuration of OpenSSL that fails every set-up ends a run unrecoverably, plain HTTP included,
// with no connection made.
TEST_F(ExchangeTls, TlsSetUpFailureEndsTheRunBeforeAnyConnection) {
  ScriptedServer plain(http_reply("200 OK"));
  ScriptedServer secure(http_reply("200 OK"), TlsOptions{good_});
  for (const std::string& url :
       {"http://127.0.0.1:" + std::to_string(plain.port()), https_url("localhost", secure)}) {
    GatewayRun run({.host_url = url});
    run.trust(ca_);
    run.env()["OPENSSL_CONF"] =
        run.dir()
            .write("openssl.cnf",
                   "config_diagnostics = 1\nopenssl_conf = init\n[init]\nssl_conf = missing\n")
            .string();
    const auto r = run.run();
    EXPECT_EQ(r.out, "") << url;
    EXPECT_NE(r.err.find("Client::new(): cannot create the TLS context: "), std::string::npos)
        << url << ": " << r.err;
    EXPECT_EQ(r.status, 101) << url;
  }
  EXPECT_EQ(plain.connections(), 0u);
  EXPECT_EQ(secure.connections(), 0u);
}

TEST_F(ExchangeTls, TrustComesFromTheBundleOrTheHashedFolder) {
  ScriptedServer server(http_reply("204 No Content"), TlsOptions{good_});
  const TestCa other("some other CA");
  {
    // The wanted root after another one in the bundle.
    GatewayRun run({.host_url = https_url("localhost", server)});
    run.env()["SSL_CERT_FILE"] =
        run.dir().write("bundle.pem", other.root().cert_pem + ca_.root().cert_pem).string();
    EXPECT_EQ(run.run().status, 0);
  }
  {
    GatewayRun run({.host_url = https_url("localhost", server)});
    ca_.link_by_hash(run.dir().path() / "no-certs");
    EXPECT_EQ(run.run().status, 0);
  }
  {
    // Folder and bundle both in use: the root only in the bundle, another one in the folder.
    GatewayRun run({.host_url = https_url("localhost", server)});
    other.link_by_hash(run.dir().path() / "no-certs");
    run.trust(ca_);
    EXPECT_EQ(run.run().status, 0);
  }
  {
    // An issuer found in the folder leaves the bundle unread: a bundle that would block any
    // reader (a FIFO nobody writes to) does not hold the run up.
    GatewayRun run({.host_url = https_url("localhost", server)});
    ca_.link_by_hash(run.dir().path() / "no-certs");
    const auto fifo = run.dir().path() / "blocking-bundle.pem";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    run.env()["SSL_CERT_FILE"] = fifo.string();
    const auto r = run.run();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.out;
  }
  EXPECT_EQ(server.requests().size(), 4u);
}

TEST_F(ExchangeTls, UntrustworthyServerGetsNoRequest) {
  const TestCa stranger("stranger CA");
  const struct {
    std::string name;
    KeyPair identity;
    std::string host;
    std::string cause;
  } cases[] = {
      {"untrusted root", stranger.issue(), "localhost",
       "certificate verify failed: unable to get local issuer certificate"},
      {"expired",
       ca_.issue({.not_before = std::chrono::hours(-48), .not_after = std::chrono::hours(-24)}),
       "localhost", "certificate verify failed: certificate has expired"},
      {"wrong name", ca_.issue({.dns_names = {"gateway.example"}, .ip_addresses = {}}), "localhost",
       "certificate verify failed: hostname mismatch"},
      {"wrong address", ca_.issue({.dns_names = {"localhost"}, .ip_addresses = {"127.0.0.2"}}),
       "127.0.0.1", "certificate verify failed: IP address mismatch"},
      // The name in the subject alone does not make a certificate valid for an address.
      {"address only in common name",
       ca_.issue({.common_name = "127.0.0.1", .dns_names = {}, .ip_addresses = {}}), "127.0.0.1",
       "certificate verify failed: IP address mismatch"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{c.identity});
    GatewayRun run({.host_url = https_url(c.host, server)});
    run.trust(ca_);
    const auto r = run.run();
    EXPECT_EQ(r.out, "Error sending request: error sending request for url (" +
                         https_url(c.host, server) +
                         "/sms/send): error trying to connect: " + c.cause + "\n")
        << c.name;
    EXPECT_NE(r.err.find("source: HttpError(Connect, Ssl(Error { library: \"SSL routines\", "
                         "reason: \"certificate verify failed\" }, X509VerifyResult { code: "),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(server.requests().size(), 0u) << c.name;
  }
}

// TLS 1.0 to 1.3 are offered: a server that speaks any one of them alone gets the request.
TEST_F(ExchangeTls, ServerOfferingAnyOneVersionGetsTheRequest) {
  const struct {
    std::string name;
    int version;
    std::string ciphers = "";
  } cases[] = {
      {"TLS 1.3", TLS1_3_VERSION},
      {"TLS 1.2", TLS1_2_VERSION},
      {"TLS 1.0", TLS1_VERSION, "ECDHE-ECDSA-AES128-SHA:@SECLEVEL=0"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{.identity = good_,
                                                           .min_version = c.version,
                                                           .max_version = c.version,
                                                           .ciphers = c.ciphers});
    GatewayRun run({.host_url = https_url("localhost", server)});
    run.trust(ca_);
    const auto r = run.run();
    EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << c.name << ": " << r.err;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_EQ(server.requests().size(), 1u) << c.name;
  }
}

// After a TLS 1.3 handshake the server sends session tickets, and here a key update that asks
// for the client's own, before the response: the client takes them in while it reads.
TEST_F(ExchangeTls, TicketsAndKeyUpdateBeforeTheResponseAreTakenIn) {
  ScriptedServer server(
      [](std::size_t) {
        return Reply{.bytes = http_reply("200 OK"), .key_update_before_reply = true};
      },
      TlsOptions{good_, TLS1_3_VERSION, TLS1_3_VERSION});
  GatewayRun run({.host_url = https_url("localhost", server)});
  run.trust(ca_);
  const auto r = run.run();
  EXPECT_EQ(r.out, "Successfully sent +15550100 the message: Hello\n") << r.err;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(server.requests().size(), 1u);
}

// The client's key log holds, for each connection, the secrets under the client random that the
// server saw: one CLIENT_RANDOM line for TLS 1.2, the traffic secrets for TLS 1.3.
TEST_F(ExchangeTls, KeyLogFileGetsEachConnectionsSecrets) {
  TempDir dir;
  const std::string server_log = (dir.path() / "server.keys").string();
  const std::string client_log = (dir.path() / "client.keys").string();
  const auto client_randoms = [](const std::string& path, const std::string& label) {
    std::vector<std::string> randoms;
    std::istringstream lines(file_text(path));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      std::string name, random, secret;
      fields >> name >> random >> secret;
      EXPECT_EQ(random.size(), 64u) << line;
      EXPECT_FALSE(secret.empty()) << line;
      if (name == label) randoms.push_back(random);
    }
    return randoms;
  };
  {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{.identity = good_,
                                                           .min_version = TLS1_2_VERSION,
                                                           .max_version = TLS1_2_VERSION,
                                                           .key_log = server_log});
    for (int i = 0; i < 2; ++i) {
      GatewayRun run({.host_url = https_url("localhost", server)});
      run.trust(ca_);
      run.env()["SSLKEYLOGFILE"] = client_log;
      ASSERT_EQ(run.run().status, 0);
    }
    const auto sent = client_randoms(client_log, "CLIENT_RANDOM");
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent, client_randoms(server_log, "CLIENT_RANDOM"));
    struct stat info {};
    ASSERT_EQ(::stat(client_log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
  std::filesystem::remove(server_log);
  std::filesystem::remove(client_log);
  {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{.identity = good_,
                                                           .min_version = TLS1_3_VERSION,
                                                           .max_version = TLS1_3_VERSION,
                                                           .key_log = server_log});
    GatewayRun run({.host_url = https_url("localhost", server)});
    run.trust(ca_);
    run.env()["SSLKEYLOGFILE"] = client_log;
    ASSERT_EQ(run.run().status, 0);
    for (const std::string label :
         {"CLIENT_HANDSHAKE_TRAFFIC_SECRET", "SERVER_HANDSHAKE_TRAFFIC_SECRET",
          "CLIENT_TRAFFIC_SECRET_0", "SERVER_TRAFFIC_SECRET_0", "EXPORTER_SECRET"}) {
      const auto sent = client_randoms(client_log, label);
      EXPECT_EQ(sent.size(), 1u) << label;
      EXPECT_EQ(sent, client_randoms(server_log, label)) << label;
    }
  }
}

// TLS 1.0 and 1.1 sign a key exchange with MD5+SHA-1 or SHA-1 only, which the security level
// lets through for those versions alone: a TLS 1.2 server must still sign with a stronger hash,
// and the level's other rules (here the sizes of keys and groups) hold for every version. The
// servers lower their own level to speak the old versions at all.
TEST_F(ExchangeTls, OldVersionsAreReachedWithTheirOwnSignatures) {
  const KeyPair rsa = ca_.issue({.rsa_bits = 2048});
  const KeyPair weak_rsa = ca_.issue({.rsa_bits = 1024});
  const struct {
    std::string name;
    const KeyPair& identity;
    int version;
    std::string ciphers;
    std::string signature_algorithms;
    std::string cause;  // empty: the send succeeds
    std::string dh_group = "";
  } cases[] = {
      {"TLS 1.0 ECDHE-RSA", rsa, TLS1_VERSION, "ECDHE-RSA-AES128-SHA", "", ""},
      {"TLS 1.0 ECDHE-ECDSA", good_, TLS1_VERSION, "ECDHE-ECDSA-AES256-SHA", "", ""},
      {"TLS 1.0 DHE-RSA", rsa, TLS1_VERSION, "DHE-RSA-AES128-SHA", "", ""},
      {"TLS 1.0 RSA key exchange", rsa, TLS1_VERSION, "AES128-SHA", "", ""},
      {"TLS 1.1 ECDHE-RSA", rsa, TLS1_1_VERSION, "ECDHE-RSA-AES256-SHA", "", ""},
      {"TLS 1.1 ECDHE-ECDSA", good_, TLS1_1_VERSION, "ECDHE-ECDSA-AES128-SHA", "", ""},
      {"TLS 1.1 RSA key exchange", rsa, TLS1_1_VERSION, "AES256-SHA", "", ""},
      {"TLS 1.0 with a 1024-bit key", weak_rsa, TLS1_VERSION, "ECDHE-RSA-AES128-SHA", "",
       "certificate verify failed: EE certificate key too weak"},
      {"TLS 1.0 DHE with a 1024-bit group", rsa, TLS1_VERSION, "DHE-RSA-AES128-SHA", "",
       "dh key too small", "dh_1024_160"},
      {"TLS 1.2 RSA signing with SHA-1 only", rsa, TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA",
       "RSA+SHA1", "sslv3 alert handshake failure"},
      {"TLS 1.2 ECDSA signing with SHA-1 only", good_, TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA",
       "ECDSA+SHA1", "sslv3 alert handshake failure"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(http_reply("200 OK"),
                          TlsOptions{.identity = c.identity,
                                     .min_version = c.version,
                                     .max_version = c.version,
                                     .ciphers = c.ciphers + ":@SECLEVEL=0",
                                     .signature_algorithms = c.signature_algorithms,
                                     .dh_group = c.dh_group});
    GatewayRun run({.host_url = https_url("localhost", server)});
    run.trust(ca_);
    const auto r = run.run();
    EXPECT_EQ(r.out, c.cause.empty() ? "Successfully sent +15550100 the message: Hello\n"
                                     : "Error sending request: error sending request for url (" +
                                           https_url("localhost", server) +
                                           "/sms/send): error trying to connect: " + c.cause + "\n")
        << c.name << ": " << r.err;
    EXPECT_EQ(r.status, c.cause.empty() ? 0 : 1) << c.name;
    EXPECT_EQ(server.requests().size(), c.cause.empty() ? 1u : 0u) << c.name;
  }
}

TEST_F(ExchangeTls, CloseWithoutCloseNotifyReadsAsAClose) {
  const struct {
    std::string bytes;
    std::string cause;  // empty: the send succeeds
  } cases[] = {
      {http_reply("200 OK"), ""},
      {"HTTP/1.1 200 OK\r\ncontent-", "connection closed before message completed"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(
        [&](std::size_t) { return Reply{.bytes = c.bytes, .close_notify = false}; },
        TlsOptions{good_});
    GatewayRun run({.host_url = https_url("localhost", server)});
    run.trust(ca_);
    const auto r = run.run();
    EXPECT_EQ(r.out, c.cause.empty()
                         ? "Successfully sent +15550100 the message: Hello\n"
                         : "Error sending request: error sending request for url (" +
                               https_url("localhost", server) + "/sms/send): " + c.cause + "\n")
        << c.bytes;
    EXPECT_EQ(r.status, c.cause.empty() ? 0 : 1) << r.err;
  }
}

TEST_F(ExchangeTls, RedirectFromHttpsToHttpDropsCredentialAndReferer) {
  ScriptedServer plain(http_reply("200 OK"));
  ScriptedServer secure(
      http_reply("308 Permanent",
                 {"location: http://localhost:" + std::to_string(plain.port()) + "/x"}),
      TlsOptions{good_});
  GatewayRun run({.host_url = https_url("localhost", secure)});
  run.trust(ca_);
  ASSERT_EQ(run.run().status, 0);
  ASSERT_EQ(plain.requests().size(), 1u);
  const std::string request = plain.requests()[0];
  EXPECT_TRUE(request.starts_with("POST /x HTTP/1.1\r\n")) << request;
  EXPECT_EQ(request.find("authorization"), std::string::npos) << request;
  EXPECT_EQ(request.find("referer"), std::string::npos) << request;
}

}  // namespace
}  // namespace smsotp::testing
