// What the OpenSSL backend reports of the servers it meets, for a trace: loopback servers with
// certificates made at test time, met through the TLS layer's own interface.
#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdlib>
#include <regex>

#include "gateway/tls/certificate_text.h"
#include "gateway/tls/context.h"
#include "support/process.h"
#include "support/scripted_server.h"

namespace smsotp::gateway::tls {
namespace {

namespace asio = boost::asio;
using testing::http_reply;
using testing::KeyPair;
using testing::ScriptedServer;
using testing::TlsOptions;

// The variables that the context reads when it is made, set for one test and put back after.
class Variables {
 public:
  void set(const char* name, const std::string& value) {
    if (const char* old = std::getenv(name))
      saved_.emplace_back(name, old);
    else
      saved_.emplace_back(name, std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
  ~Variables() {
    for (const auto& [name, old] : saved_) {
      if (old)
        ::setenv(name.c_str(), old->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class PeerReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    variables_.set("SSL_CERT_FILE", dir_.write("roots.pem", ca_.root().cert_pem).string());
    variables_.set("SSL_CERT_DIR", (dir_.path() / "no-folder").string());
  }

  // Meets the server on 127.0.0.1 as `host`; tells whether the handshake succeeded.
  static PeerReport meet(const ScriptedServer& server, bool& connected,
                         const std::string& host = "localhost") {
    auto context = Context::create();
    EXPECT_TRUE(context) << (context ? "" : context.error());
    PeerReport report;
    if (!context) return report;
    asio::io_context io;
    auto run = [&]() -> asio::awaitable<void> {
      constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
      asio::ip::tcp::socket socket(io);
      co_await socket.async_connect({asio::ip::make_address("127.0.0.1"), server.port()}, kTuple);
      // A named value rather than a temporary in the co_await: GCC 12 destroys such a temporary
      // twice.
      const PeerName peer{host};
      auto stream = co_await (*context)->connect(std::move(socket), peer, &report);
      connected = stream.has_value();
    };
    asio::co_spawn(io, run(), asio::detached);
    io.run();
    return report;
  }

  static std::string sha256_of(const KeyPair& identity) {
    BIO* in = BIO_new_mem_buf(identity.cert_pem.data(), static_cast<int>(identity.cert_pem.size()));
    X509* certificate = PEM_read_bio_X509(in, nullptr, nullptr, nullptr);
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    X509_digest(certificate, EVP_sha256(), digest.data(), &size);
    X509_free(certificate);
    BIO_free(in);
    return fingerprint_text({digest.data(), size});
  }

  testing::TempDir dir_;
  Variables variables_;
  const testing::TestCa& ca_ = testing::shared_ca();
  const KeyPair& good_ = testing::shared_server_identity();
};

TEST_F(PeerReportTest, TrustedServerIsDescribedWhole) {
  const struct {
    int version;
    std::string ciphers;
    std::string version_name;
    std::string cipher;
  } cases[] = {
      {TLS1_3_VERSION, "", "TLSv1.3", "TLS_AES_256_GCM_SHA384"},
      {TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", "TLSv1.2",
       "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256"},
  };
  const std::regex moment(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC)");
  for (const auto& c : cases) {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{.identity = good_,
                                                           .min_version = c.version,
                                                           .max_version = c.version,
                                                           .ciphers = c.ciphers});
    bool connected = false;
    const PeerReport report = meet(server, connected);
    EXPECT_TRUE(connected) << c.version_name;
    EXPECT_EQ(report.version, c.version_name);
    EXPECT_EQ(report.cipher, c.cipher);
    ASSERT_EQ(report.chain.size(), 1u) << c.version_name;
    const CertificateFacts& leaf = report.chain[0];
    EXPECT_EQ(leaf.subject, "CN=smsotp test server");
    EXPECT_EQ(leaf.issuer, "CN=smsotp test CA");
    EXPECT_EQ(leaf.alt_names,
              (std::vector<std::string>{"DNS:localhost", "IP:127.0.0.1", "IP:::1"}));
    EXPECT_TRUE(std::regex_match(leaf.not_before, moment)) << leaf.not_before;
    EXPECT_TRUE(std::regex_match(leaf.not_after, moment)) << leaf.not_after;
    EXPECT_LT(leaf.not_before, leaf.not_after);
    EXPECT_EQ(report.leaf_sha256, sha256_of(good_));
    EXPECT_EQ(report.verification, "ok");
    EXPECT_EQ(report.trust, "bundle " + (dir_.path() / "roots.pem").string() +
                                " (SSL_CERT_FILE), folders " +
                                (dir_.path() / "no-folder").string() + " (SSL_CERT_DIR)");
    EXPECT_TRUE(report.notes.empty());
  }
}

TEST_F(PeerReportTest, RefusedServerIsDescribedWithTheVerifiersReason) {
  const testing::TestCa stranger("stranger CA");
  const struct {
    std::string name;
    KeyPair identity;
    std::string verification;
  } cases[] = {
      {"expired",
       ca_.issue({.not_before = std::chrono::hours(-48), .not_after = std::chrono::hours(-24)}),
       "certificate has expired"},
      {"untrusted", stranger.issue(), "unable to get local issuer certificate"},
      {"wrong name", ca_.issue({.dns_names = {"gateway.example"}, .ip_addresses = {}}),
       "hostname mismatch"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(http_reply("200 OK"), TlsOptions{c.identity});
    bool connected = true;
    const PeerReport report = meet(server, connected);
    EXPECT_FALSE(connected) << c.name;
    EXPECT_EQ(report.version, "TLSv1.3") << c.name;
    ASSERT_EQ(report.chain.size(), 1u) << c.name;
    EXPECT_EQ(report.leaf_sha256, sha256_of(c.identity)) << c.name;
    EXPECT_EQ(report.verification, c.verification) << c.name;
  }
  // A server that answers in plain text never agrees a version or shows a certificate.
  ScriptedServer plain([](std::size_t) {
    return testing::Reply{.bytes = http_reply("200 OK"), .read_request = false};
  });
  bool connected = true;
  const PeerReport report = meet(plain, connected);
  EXPECT_FALSE(connected);
  EXPECT_EQ(report.version, "");
  EXPECT_EQ(report.cipher, "");
  EXPECT_TRUE(report.chain.empty());
  EXPECT_EQ(report.verification, "");
}

TEST_F(PeerReportTest, KeyLogIsNamedInANote) {
  ScriptedServer server(http_reply("200 OK"), TlsOptions{good_});
  const std::string usable = (dir_.path() / "keys.log").string();
  const std::string unusable = (dir_.path() / "no-folder" / "keys.log").string();
  for (const auto& [path, note] :
       {std::pair{usable, "SSLKEYLOGFILE: " + usable + " opened for the TLS secrets"},
        std::pair{unusable, "SSLKEYLOGFILE: cannot open " + unusable + ": "}}) {
    variables_.set("SSLKEYLOGFILE", path);
    bool connected = false;
    const PeerReport report = meet(server, connected);
    EXPECT_TRUE(connected) << path;
    ASSERT_EQ(report.notes.size(), 1u) << path;
    EXPECT_TRUE(report.notes[0].starts_with(note)) << report.notes[0];
  }
  EXPECT_FALSE(testing::file_text(usable).empty());
}

}  // namespace
}  // namespace smsotp::gateway::tls
