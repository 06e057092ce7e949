#include "config/executable_stem.h"

#include <gtest/gtest.h>

namespace smsotp::config {
namespace {

TEST(FileStem, CutsAtTheLastDotUnlessNothingPrecedesIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"tool.exe", "tool"}, {"send.tool.exe", "send.tool"},
      {"tool", "tool"},     {"tool.", "tool"},
      {".tool", ".tool"},   {"a..b", "a."},
      {"..", ".."},         {"..x", "."},
  };
  for (const auto& [name, stem] : cases) EXPECT_EQ(file_stem(name), stem) << name;
}

TEST(StemOfPath, NeedsAPlainFileNameWithAUtf8Stem) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/opt/bin/smsotp", "smsotp"},
      {"/opt/bin/send.tool.exe", "send.tool"},
      {"tool.exe", "tool"},
      {"/opt/b.in/\xC3\xA9t\xC3\xA9.x", "\xC3\xA9t\xC3\xA9"},
      {"/opt/ok.\xFF", "ok"},
      {"/opt/\xFF.exe", std::nullopt},
      {"/opt/bin/", std::nullopt},
      {"/opt/..", std::nullopt},
      {"/opt/.", std::nullopt},
      {"", std::nullopt},
      {"C:\\Tools\\send.tool.exe", "send.tool"},
      {"C:\\Program Files\\x.y/smsotp.exe", "smsotp"},
      {"\\\\?\\C:\\a.b\\smsotp", "smsotp"},
      {"C:\\Tools\\", std::nullopt},
      {"C:\\Tools\\..", std::nullopt},
      {"C:\\Tools\\\xED\xA0\x80.exe", std::nullopt},  // an unpaired surrogate, kept
  };
  for (const auto& [path, stem] : cases) EXPECT_EQ(stem_of_path(path), stem) << path;
}

}  // namespace
}  // namespace smsotp::config
