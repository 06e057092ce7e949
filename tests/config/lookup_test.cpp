#include <gtest/gtest.h>

#include "config/config_section.h"
#include "config/ini_reader.h"

namespace smsotp::config {
namespace {

IniDocument parsed(const char* text) {
  auto doc = parse_ini(text);
  EXPECT_TRUE(doc) << text;
  return doc ? std::move(doc).value() : IniDocument{};
}

TEST(Lookup, SectionMatchesTrimmedNameExactlyAndFirstBlockWins) {
  const IniDocument doc = parsed("k=0\n[config]\nk=1\n[ Config ]\nk=2\nk=3\n[Config]\nk=4");
  const IniSection* config = doc.section("Config");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->get("k"), "2");
  EXPECT_EQ(config->get("K"), std::nullopt);
  EXPECT_EQ(doc.section("config")->get("k"), "1");
  // The block before the first header has no name, not an empty one.
  EXPECT_EQ(doc.section(""), nullptr);
  EXPECT_NE(parsed("[]").section(""), nullptr);
}

struct SettingsCase {
  const char* text;  // the Config block's lines
  Settings settings;
  std::string request_url;
  std::vector<std::string> missing_keys;
};

const SettingsCase kSettings[] = {
    {"CompanyName=Acme\nAuth=Basic x:y=\nHostURL=https://h/\nApiURL=p\nPromptClose=true",
     {"Acme", "Basic x:y=", "https://h/", "p", "true"},
     "https://h/p",
     {}},
    {"",
     {"", "", "https://gateway.example.com/", "api/v2.04/send/sms", "False"},
     "https://gateway.example.com/api/v2.04/send/sms",
     {"CompanyName", "Auth"}},
    // Present but empty is not absent; nothing is added between host and path.
    {"Auth=\nHostURL=\nPromptClose=",
     {"", "", "", "api/v2.04/send/sms", ""},
     "api/v2.04/send/sms",
     {"CompanyName"}},
    {"CompanyName=A\nHostURL=https://h\nApiURL=/x\nCompanyName=B",
     {"A", "", "https://h", "/x", "False"},
     "https://h/x",
     {"Auth"}},
};

TEST(ReadConfigSection, TakesFirstValuesAndDefaultsForAbsentKeys) {
  for (const auto& c : kSettings) {
    const IniDocument doc = parsed((std::string("[Config]\n") + c.text).c_str());
    const LoadedSettings r = read_config_section(*doc.section("Config"));
    const Settings& s = r.settings;
    EXPECT_EQ(s.CompanyName, c.settings.CompanyName) << c.text;
    EXPECT_EQ(s.Auth, c.settings.Auth) << c.text;
    EXPECT_EQ(s.HostURL, c.settings.HostURL) << c.text;
    EXPECT_EQ(s.ApiURL, c.settings.ApiURL) << c.text;
    EXPECT_EQ(s.PromptClose, c.settings.PromptClose) << c.text;
    EXPECT_EQ(r.request_url, c.request_url) << c.text;
    EXPECT_EQ(r.missing_keys, c.missing_keys) << c.text;
  }
}

}  // namespace
}  // namespace smsotp::config
