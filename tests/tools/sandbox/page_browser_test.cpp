// The page as a browser renders it, filled by smsotp sends that carry markup, quotes, non-ASCII
// text and an emoji.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "http_exchange.h"
#include "running_sandbox.h"

namespace smsotp::testing {
namespace {

std::optional<std::filesystem::path> find_chromium() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const auto candidate = std::filesystem::path(folder) / "chromium";
    if (std::filesystem::exists(candidate)) return candidate;
  }
  return std::nullopt;
}

// The DOM after the page's script ran, as headless Chromium serializes it.
RunResult render(const std::filesystem::path& chromium, const std::string& url) {
  const TempDir profile;
  return run_program(
      chromium,
      {.args = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile.path().string(), "--dump-dom", url},
       .env = {{"HOME", profile.path().string()}},
       .timeout = std::chrono::seconds(90)});
}

TEST(SandboxPageInBrowser, RendersEscapedTextsNewestFirstWithTheRequestOfEachRow) {
  const auto chromium = find_chromium();
  if (!chromium) GTEST_SKIP() << "chromium is not installed (scripts/setup installs it)";
  const RunningSandbox sandbox;
  const TempDir dir;
  dir.write("smsotp.ini",
            "[Config]\nCompanyName=Acme\nAuth=abc\nHostURL=" + sandbox.base_url() + "/\n");
  const auto smsotp = install_smsotp(dir.path());
  const std::string texts[] = {
      "<script>document.title='owned'</script>",
      "quotes \"double\" and 'single'",
      "Gr\xc3\xbc\xc3\x9f"
      "e aus K\xc3\xb6ln",
      "smile \xf0\x9f\x99\x82",
  };
  for (const auto& text : texts) {
    ASSERT_EQ(run_program(smsotp, {.args = {"+15550100", text}}).status, 0) << text;
  }

  const auto rendered = render(*chromium, sandbox.base_url() + "/#m2");
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  const std::string& dom = rendered.out;
  const struct {
    const char* what;
    std::string text;
  } shown[] = {
      {"markup as text", "&lt;script&gt;document.title='owned'&lt;/script&gt;"},
      {"quotes", "quotes \"double\" and 'single'"},
      {"non-ASCII",
       "Gr\xc3\xbc\xc3\x9f"
       "e aus K\xc3\xb6ln"},
      {"emoji", "smile \xf0\x9f\x99\x82"},
      {"emoji billed as UCS-2", "UCS-2, 1 segment"},
      {"named row opened by the script", "<details id=\"m2\" open=\"\">"},
      {"headers of a row, as smsotp sent them", "<th>authorization</th><td>Basic abc</td>"},
      {"the clear button once the script runs", "<button id=\"clear\" type=\"button\">"},
  };
  for (const auto& s : shown)
    EXPECT_NE(dom.find(s.text), std::string::npos) << s.what << "\n" << dom;
  EXPECT_NE(dom.find("<title>smsotp-sandbox</title>"), std::string::npos)
      << "no script of a text ran";
  const auto position = [&](int id) { return dom.find("<details id=\"m" + std::to_string(id)); };
  EXPECT_LT(position(4), position(3));
  EXPECT_LT(position(3), position(2));
  EXPECT_LT(position(2), position(1));
}

}  // namespace
}  // namespace smsotp::testing
