#include "config/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace smsotp::config {
namespace {

class IniFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("smsotp-ini-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& content) const {
    const auto path = dir_ / "smsotp.ini";
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }

  std::filesystem::path dir_;
};

TEST_F(IniFile, SkipsTheByteOrderMarkOnly) {
  const std::pair<std::string, std::vector<std::pair<std::string, std::string>>> cases[] = {
      {"\xEF\xBB\xBF; comment in column 1\n[Config]\na=1", {{"a", "1"}}},
      {"\xEF\xBB\xBF", {}},
      {"[Config]\na=\xEF\xBB\xBF"
       "x",
       {{"a", "\xEF\xBB\xBFx"}}},
  };
  for (const auto& [content, pairs] : cases) {
    const auto doc = load_ini_file(write(content));
    ASSERT_TRUE(doc) << content;
    const IniSection* config = doc->section("Config");
    EXPECT_EQ(config ? config->pairs : decltype(pairs){}, pairs) << content;
  }
  // Short files are read from their start.
  const auto short_file = load_ini_file(write("a="));
  ASSERT_TRUE(short_file);
  EXPECT_EQ(short_file->sections.front().get("a"), "");
}

TEST_F(IniFile, OtherEncodingsAreInvalidData) {
  for (const std::string& content :
       {std::string("\xFF\xFE[\0C\0]\0", 8), std::string("[Config]\nCompanyName=Caf\xE9\n"),
        std::string("\xEF\xBB")}) {
    const auto doc = load_ini_file(write(content));
    ASSERT_FALSE(doc);
    EXPECT_EQ(std::get<IniReadError>(doc.error()),
              (IniReadError{std::nullopt, "InvalidData", "stream did not contain valid UTF-8"}));
  }
}

TEST_F(IniFile, ReportsTheSystemErrorAndTheParseError) {
  const auto missing = load_ini_file((dir_ / "absent.ini").string());
  ASSERT_FALSE(missing);
  const auto& read = std::get<IniReadError>(missing.error());
  EXPECT_EQ(read.os_code, ENOENT);
  EXPECT_EQ(read.kind, "NotFound");
  EXPECT_NE(read.message.find("(os error 2)"), std::string::npos) << read.message;

  const auto directory = load_ini_file(dir_.string());
  ASSERT_FALSE(directory);
  EXPECT_EQ(std::get<IniReadError>(directory.error()).kind, SMSOTP_DIRECTORY_READ_ERROR_KIND);

  const auto bad = load_ini_file(write("\xEF\xBB\xBF[Config]\n  ;x"));
  ASSERT_FALSE(bad);
  EXPECT_EQ(std::get<IniParseError>(bad.error()),
            (IniParseError{2, 4, "doesn't support inline comment"}));
}

TEST(DescribeLoadError, NamesTheFileAndQuotesTheMessage) {
  EXPECT_EQ(
      describe_load_error("smsotp.ini", IniParseError{3, 5, "doesn't support inline comment"}),
      "smsotp.ini: line 3, column 5: \"doesn't support inline comment\"");
  EXPECT_EQ(
      describe_load_error(
          "a.ini", IniParseError{1, 7, "expecting \"[Some('\\n'), Some('\"')]\" but found EOF."}),
      "a.ini: line 1, column 7: "
      "\"expecting \\\"[Some('\\\\n'), Some('\\\"')]\\\" but found EOF.\"");
  EXPECT_EQ(describe_load_error(
                "a.ini", IniReadError{13, "PermissionDenied", "Permission denied (os error 13)"}),
            "a.ini: read error, kind PermissionDenied: Permission denied (os error 13)");
  EXPECT_EQ(describe_load_error("a.ini", IniReadError{std::nullopt, "InvalidData",
                                                      "stream did not contain valid UTF-8"}),
            "a.ini: read error, kind InvalidData: stream did not contain valid UTF-8");
}

}  // namespace
}  // namespace smsotp::config
