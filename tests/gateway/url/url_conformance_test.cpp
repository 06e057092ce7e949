// Every entry of the URL Standard's shared test data, parsed against its base when it has one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "gateway/url/url_parser.h"
#include "support/conformance_data.h"

namespace smsotp::gateway::url {
namespace {

// The component getters of the Standard's URL API.
nlohmann::json components(const Url& url) {
  const std::string port = url.port ? std::to_string(*url.port) : "";
  const std::string hostname = url.host_serialized();
  // A query or fragment that is present but empty reads as "" here, without its "?" or "#"; only
  // href can tell it from an absent one. The port joins the host only when the URL stores one.
  return {
      {"href", url.href()},
      {"protocol", url.scheme + ":"},
      {"username", url.username},
      {"password", url.password},
      {"host", url.host ? (port.empty() ? hostname : hostname + ":" + port) : ""},
      {"hostname", hostname},
      {"port", port},
      {"pathname", url.path},
      {"search", url.query && !url.query->empty() ? "?" + *url.query : ""},
      {"hash", url.fragment && !url.fragment->empty() ? "#" + *url.fragment : ""},
  };
}

const std::filesystem::path kCasesFile = SMSOTP_TESTDATA_DIR "/urltestdata.json";

// The parser throws on input that is no JSON, an unopened file included, so the tests look for the
// file and skip before they call this.
nlohmann::json load_cases() {
  std::ifstream file(kCasesFile);
  EXPECT_TRUE(file) << "cannot open " << kCasesFile;
  return nlohmann::json::parse(file);
}

// A missing "base" key and a null one both come out as no base. A base that is given but does not
// parse is a test failure of its own, and the entry is then tried without one.
std::optional<Url> base_of(const nlohmann::json& entry) {
  const nlohmann::json base = entry.value("base", nlohmann::json());
  if (!base.is_string()) return std::nullopt;
  auto parsed = parse(base.get<std::string>());
  EXPECT_TRUE(parsed) << "base " << base.dump();
  return parsed ? std::optional<Url>(std::move(*parsed)) : std::nullopt;
}

// What parsing gives for one entry: its components, or {"failure": true}.
nlohmann::json outcome(const nlohmann::json& entry) {
  // Kept in a named variable because parse gets a pointer into it, which must stay valid through
  // the call.
  const std::optional<Url> base = base_of(entry);
  const auto parsed = parse(entry["input"].get<std::string>(), base ? &*base : nullptr);
  if (!parsed) return {{"failure", true}};
  return components(*parsed);
}

// Builds the same shape as outcome(), so that one comparison covers success and failure alike. A
// successful entry must have all ten keys, as the const operator[] may not be used on a missing
// one. Other keys of the entry are not compared.
nlohmann::json expected(const nlohmann::json& entry) {
  if (entry.value("failure", false)) return {{"failure", true}};
  nlohmann::json wanted;
  for (const char* key : {"href", "protocol", "username", "password", "host", "hostname", "port",
                          "pathname", "search", "hash"}) {
    wanted[key] = entry[key];
  }
  return wanted;
}

TEST(UrlConformance, EveryEntryParsesAsTheStandardSays) {
  if (const auto missing = testing::missing_file({kCasesFile}); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  int checked = 0;
  for (const auto& entry : load_cases()) {
    if (!entry.is_object()) continue;  // comments between the entries
    ++checked;
    const nlohmann::json got = outcome(entry);
    EXPECT_EQ(got, expected(entry)) << "input " << entry["input"].dump() << " base "
                                    << entry.value("base", nlohmann::json()).dump();
  }
  // Keeps the test from passing on a file that was cut short or holds hardly any objects.
  EXPECT_GT(checked, 800);
}

// A parsed URL's href must parse to the same URL: the redirect code re-parses what it sends.
TEST(UrlConformance, HrefOfEveryParsedEntryParsesToTheSameUrl) {
  if (const auto missing = testing::missing_file({kCasesFile}); !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  for (const auto& entry : load_cases()) {
    if (!entry.is_object() || entry.value("failure", false)) continue;
    const std::optional<Url> base = base_of(entry);
    const auto first = parse(entry["input"].get<std::string>(), base ? &*base : nullptr);
    // An unexpected failure is reported by the test above, so it is only skipped here.
    if (!first) continue;
    // No base is passed: the href has to be absolute and complete by itself.
    const auto again = parse(first->href());
    ASSERT_TRUE(again) << first->href();
    // Compares the Url objects, not their text, so a href that is stable but splits into other
    // components would still fail.
    EXPECT_EQ(*again, *first) << entry["input"].dump() << " -> " << first->href();
  }
}

}  // namespace
}  // namespace smsotp::gateway::url
