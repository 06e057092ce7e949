/*
 * Checks the Windows side of the platform layer against the real system: error texts, environment
 * variables, the executable's path, files, console streams and proxy settings in the registry.
 * Fixtures prepare the state a test needs: Files makes a temporary folder, StandardStream puts a
 * pipe in place of a standard handle, and InternetSettings opens the current user's key. These
 * tests change process-wide or user-wide state, so they must not run at the same time as others
 * that use it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/executable_path.h"
#include "platform/file_system.h"
#include "platform/os_error.h"
#include "platform/registry.h"

namespace smsotp::platform {
namespace {

TEST(OsError, SystemTextThenTheSignedCode) {
  // The code is printed as a signed 32-bit number: 0x800B0109 is 2148204809 unsigned, and less
  // 2^32 that is -2146762487.
  const std::pair<int, std::string> cases[] = {
      {ERROR_FILE_NOT_FOUND, " (os error 2)"},
      {WSAECONNREFUSED, " (os error 10061)"},
      {static_cast<int>(0x800B0109), " (os error -2146762487)"},  // untrusted root
  };
  for (const auto& [code, ending] : cases) {
    const std::string text = os_error_text(code);
    EXPECT_TRUE(text.ends_with(ending)) << text;
    // A text longer than its ending proves that the system's message stands before the code. Such
    // messages usually end in a line break, which must be gone.
    EXPECT_GT(text.size(), ending.size()) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
  EXPECT_EQ(os_error_kind(ERROR_FILE_NOT_FOUND), "NotFound");
  EXPECT_EQ(os_error_kind(ERROR_ACCESS_DENIED), "PermissionDenied");
  EXPECT_EQ(os_error_kind(WSAECONNREFUSED), "ConnectionRefused");
  EXPECT_EQ(os_error_kind(static_cast<int>(0x800B0109)), "Uncategorized");
}

TEST(Environment, NamesIgnoreCaseAndEmptyIsSet) {
  // A null pointer makes SetEnvironmentVariableW delete the variable, whereas L"" leaves it set
  // but empty; the two must read differently. The lone surrogate 0xD800 comes back as the three
  // bytes ED A0 80, which are not valid UTF-8.
  const std::pair<const wchar_t*, std::optional<std::string>> cases[] = {
      {L"x", "x"},
      {L"", ""},
      {L"Gr\u00FC\u00DFe \u2713",
       "Gr\xC3\xBC\xC3\x9F"
       "e \xE2\x9C\x93"},
      {L"a\xD800", "a\xED\xA0\x80"},  // kept, so that the caller sees it is not Unicode
      {nullptr, std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    ASSERT_TRUE(::SetEnvironmentVariableW(L"SMSOTP_TEST_Variable", value));
    EXPECT_EQ(environment_variable("smsotp_test_variable"), expected);
    EXPECT_EQ(environment_variable("SMSOTP_TEST_VARIABLE"), expected);
  }
  // Long enough to show that a value is not cut at some small buffer size.
  const std::wstring long_value(3000, L'v');
  ASSERT_TRUE(::SetEnvironmentVariableW(L"SMSOTP_TEST_Variable", long_value.c_str()));
  EXPECT_EQ(environment_variable("SMSOTP_TEST_VARIABLE"), std::string(3000, 'v'));
  ::SetEnvironmentVariableW(L"SMSOTP_TEST_Variable", nullptr);
}

TEST(ExecutablePath, IsTheFullWindowsPath) {
  const auto path = executable_path();
  ASSERT_TRUE(path);
  // Tied to the name of the test program: renaming its build target breaks this line.
  EXPECT_TRUE(path->ends_with("\\platform_windows_tests.exe")) << *path;
  // Position 1 means a single drive letter comes first, so the path is absolute and has no "\\?\"
  // prefix.
  EXPECT_EQ(path->find(":\\"), 1u) << *path;
}

// Gives each test a folder in the temporary directory that holds one file, a.ini, and removes it
// afterwards. The folder's name is fixed, so two runs at once would disturb each other.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / "smsotp-platform-test";
    std::filesystem::create_directories(folder_);
    // Binary mode keeps "\r\n" as the two bytes written here. The stream is a temporary, so the
    // file is flushed and closed when the statement ends.
    std::ofstream(folder_ / "a.ini", std::ios::binary) << "abc\r\ndef";
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string path(const char* name) const { return (folder_ / name).string(); }
  std::filesystem::path folder_;
};

// The error codes are compared as well as the failure, because a caller can tell an absent file
// from a folder only by them.
TEST_F(Files, AFolderCountsAsMissingAndCannotBeOpened) {
  EXPECT_TRUE(is_existing_file(path("a.ini")));
  EXPECT_FALSE(is_existing_file(path("absent.ini")));
  EXPECT_FALSE(is_existing_file(folder_.string()));
  const auto missing = InputFile::open(path("absent.ini"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), ERROR_FILE_NOT_FOUND);
  const auto folder = InputFile::open(folder_.string());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), ERROR_ACCESS_DENIED);
}

// Removing a file that is still open works on Windows only if it was opened with
// FILE_SHARE_DELETE, so the last check depends on how InputFile::open shares it.
TEST_F(Files, ReadsBytesUnchangedAndRewinds) {
  auto file = InputFile::open(path("a.ini"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->read_up_to(2).value(), "ab");
  EXPECT_TRUE(file->rewind().has_value());
  EXPECT_EQ(file->read_to_end().value(), "abc\r\ndef");
  // At the end of the file a read succeeds with no bytes; it is not an error.
  EXPECT_EQ(file->read_up_to(3).value(), "");
  // Still open, yet the file can go.
  EXPECT_TRUE(std::filesystem::remove(folder_ / "a.ini"));
}

// A pipe in place of a standard stream for the length of a test.
class StandardStream {
 public:
  // The old handle is saved before the pipe replaces it. The tests create this object before their
  // Console, so the Console finds the pipe from the start. One thread writes and later reads, so a
  // test must not write more than the pipe can hold, or the write would block.
  explicit StandardStream(DWORD which) : which_(which), saved_(::GetStdHandle(which)) {
    ::CreatePipe(&read_, &write_, nullptr, 1 << 16);
    ::SetStdHandle(which_, which_ == STD_INPUT_HANDLE ? read_ : write_);
  }
  // The saved handle goes back before the pipe ends are closed, so the standard handle never
  // refers to a closed one.
  ~StandardStream() {
    ::SetStdHandle(which_, saved_);
    if (read_) ::CloseHandle(read_);
    if (write_) ::CloseHandle(write_);
  }
  void write(std::string_view bytes) {
    DWORD written = 0;
    ::WriteFile(write_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  }
  void close_writer() {
    ::CloseHandle(write_);
    // Marks the end as closed, so that the destructor does not close it a second time.
    write_ = nullptr;
  }
  std::string read_available() {
    // ReadFile on a pipe waits while a write end is open; once that is closed, it returns what is
    // left and then fails, which ends the loop. For an output stream this is the handle the
    // Console writes to, so call it after the last write.
    close_writer();
    std::string bytes;
    char chunk[256];
    DWORD got = 0;
    while (::ReadFile(read_, chunk, sizeof chunk, &got, nullptr) && got > 0)
      bytes.append(chunk, got);
    return bytes;
  }

 private:
  DWORD which_;
  HANDLE saved_;
  HANDLE read_ = nullptr;
  HANDLE write_ = nullptr;
};

TEST(ConsoleOnPipes, WritesUtf8BytesWithoutCarriageReturns) {
  StandardStream output(STD_OUTPUT_HANDLE);
  Console console;
  ASSERT_TRUE(console
                  .write_line("Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x9C\x93")
                  .has_value());
  ASSERT_TRUE(console.write_line("").has_value());
  // The empty line adds only its "\n", hence two at the end.
  EXPECT_EQ(output.read_available(),
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x9C\x93\n\n");
}

TEST(ConsoleOnPipes, ReadsLinesAsTheyCameAndTheEndOfInput) {
  StandardStream input(STD_INPUT_HANDLE);
  input.write(
      "  0170 1234567 \r\nGr\xC3\xBC\xC3\x9F"
      "e\nlast");
  // Without this the last read would wait for more input instead of seeing its end.
  input.close_writer();
  Console console;
  EXPECT_EQ(console.read_line().value(), "  0170 1234567 \r\n");
  EXPECT_EQ(console.read_line().value(),
            "Gr\xC3\xBC\xC3\x9F"
            "e\n");
  EXPECT_EQ(console.read_line().value(), "last");
  // An empty text marks the end of input; an empty line would still carry its "\n".
  EXPECT_EQ(console.read_line().value(), "");
}

TEST(ConsoleOnPipes, InvalidUtf8IsAReadFailure) {
  StandardStream input(STD_INPUT_HANDLE);
  input.write("12\xFF\n");
  input.close_writer();
  Console console;
  const auto line = console.read_line();
  ASSERT_FALSE(line);
  EXPECT_EQ(line.error(), "stream did not contain valid UTF-8");
}

TEST(ConsoleOnPipes, StreamsNeverOpenedDropLinesAndReadAsEnded) {
  // Kept so that both can be restored: the rest of the process, including the test output, uses
  // them.
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
  ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
  Console console;
  EXPECT_TRUE(console.write_line("dropped").has_value());
  const auto line = console.read_line();
  ::SetStdHandle(STD_OUTPUT_HANDLE, output);
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  // Asserted only now because a failed ASSERT leaves the test at once, and by this point both
  // handles are back.
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, "");
}

// The values under the current user's Internet Settings, put back as they were.
class InternetSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Opens the key or creates it if absent, so the tests do not depend on its existence.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER,
                                L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                                0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr),
              ERROR_SUCCESS);
    clear();
  }
  void TearDown() override {
    clear();
    ::RegCloseKey(key_);
  }
  void clear() {
    for (const wchar_t* name : {L"ProxyEnable", L"ProxyServer", L"ProxyOverride"}) {
      ::RegDeleteValueW(key_, name);
    }
  }
  // The size is in bytes, not characters. A failed ASSERT leaves only this helper, so the calling
  // test runs on.
  void set(const wchar_t* name, DWORD type, const void* data, std::size_t size) {
    ASSERT_EQ(::RegSetValueExW(key_, name, 0, type, static_cast<const BYTE*>(data),
                               static_cast<DWORD>(size)),
              ERROR_SUCCESS);
  }
  void set_enable(DWORD value) { set(L"ProxyEnable", REG_DWORD, &value, sizeof value); }
  // Writes just the characters in the view; a terminating null is stored only if the view counts
  // it, as the 15 for a text of 14 does.
  void set_server(DWORD type, std::wstring_view text) {
    set(L"ProxyServer", type, text.data(), text.size() * sizeof(wchar_t));
  }
  HKEY key_ = nullptr;
};

// Follows one key through its states: a server alone is not enough, 1 switches it on and 0 off
// again. The last value is the string "1" with its null, 4 bytes like a DWORD, so only its type
// can rule it out.
TEST_F(InternetSettings, ProxyServerWhenEnabled) {
  EXPECT_EQ(registry_proxy_text(), std::nullopt);
  set_server(REG_SZ, std::wstring_view(L"127.0.0.1:3128\0", 15));
  EXPECT_EQ(registry_proxy_text(), std::nullopt);
  set_enable(1);
  EXPECT_EQ(registry_proxy_text(), "127.0.0.1:3128");
  set_server(REG_MULTI_SZ, std::wstring_view(L"http=a:1\0https=b:2\0\0", 20));
  EXPECT_EQ(registry_proxy_text(), "http=a:1\nhttps=b:2");
  set_enable(0);
  EXPECT_EQ(registry_proxy_text(), std::nullopt);
  set(L"ProxyEnable", REG_SZ, L"1", 4);
  EXPECT_EQ(registry_proxy_text(), std::nullopt);
}

// The bypass list is read whatever "ProxyEnable" says; it only ever applies to the registry's
// proxy, which needs it.
TEST_F(InternetSettings, ProxyOverrideAsText) {
  EXPECT_EQ(registry_proxy_override(), std::nullopt);
  set(L"ProxyOverride", REG_SZ, L"*.example;<local>", 36);
  EXPECT_EQ(registry_proxy_override(), "*.example;<local>");
  // A value of a type other than string reads as absent, not as the text "1".
  const DWORD number = 1;
  set(L"ProxyOverride", REG_DWORD, &number, sizeof number);
  EXPECT_EQ(registry_proxy_override(), std::nullopt);
}

}  // namespace
}  // namespace smsotp::platform
