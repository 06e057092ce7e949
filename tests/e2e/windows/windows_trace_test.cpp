// SMSOTP_TRACE of smsotp.exe under Wine: the registry's proxy named as the route's reason, and
// the trace on standard error as on Linux.
#include <gtest/gtest.h>

#include "support/gateway_run.h"
#include "support/scripted_server.h"
#include "support/wine_prefix.h"

namespace smsotp::testing {
namespace {

TEST(WindowsTrace, RouteLinesNameTheRegistryValues) {
  if (const std::string why = windows_run_unavailable(); !why.empty()) GTEST_SKIP() << why;
  ScriptedServer proxy("HTTP/1.1 407 Proxy Authentication Required\r\n\r\n");
  const std::string address = "127.0.0.1:" + std::to_string(proxy.port());
  const struct {
    const char* what;
    std::string proxy_server;
    std::map<std::string, std::string> env;
    std::vector<std::string> lines;
  } cases[] = {
      {"host and port",
       address,
       {},
       {"* Proxy: Registry ProxyServer=\"" + address + "\" gives http -> http://" + address +
            ", https -> http://" + address,
        "through the proxy http://" + address + ", set by the registry"}},
      {"per protocol",
       "http=127.0.0.1:1;https=" + address,
       {},
       {"gives http -> http://127.0.0.1:1, https -> http://" + address}},
      {"malformed",
       "https=" + address + ";",
       {},
       {"gives no proxy", ": direct, no proxy is set for https"}},
      {"a variable wins",
       address,
       {{"HTTP_PROXY", "http://127.0.0.1:1"}},
       {"* Proxy: The registry's ProxyServer is not used: the environment set a proxy"}},
  };
  for (const auto& c : cases) {
    const RegistryProxy registry(1, c.proxy_server);
    GatewayRun run(GatewaySettings{.host_url = "https://localhost:9"}, wine_launcher());
    for (const auto& [name, value] : c.env) run.env()[name] = value;
    run.env()["SMSOTP_TRACE"] = "1";
    const auto r = run.run();
    EXPECT_EQ(r.status, 1) << c.what;
    for (const std::string& line : c.lines) {
      EXPECT_NE(r.err.find(line), std::string::npos) << c.what << ": " << line << "\n" << r.err;
    }
  }
}

}  // namespace
}  // namespace smsotp::testing
