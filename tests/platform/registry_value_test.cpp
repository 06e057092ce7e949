/*
 * Checks how raw registry values are decoded to UTF-8 text and when the proxy server they name is
 * used. Values are built in memory from a type and bytes, so no registry is touched.
 * registry_string turns the string types into text and gives nothing for others;
 * registry_proxy_text applies it to the server value once the enable value allows it.
 */
#include "platform/registry_value.h"

#include <gtest/gtest.h>

namespace smsotp::platform {
namespace {

// Little-endian UTF-16 bytes of the units.
std::string bytes_of(std::u16string_view units) {
  std::string bytes;
  for (const char16_t unit : units) {
    // The low byte goes first: U+00E9 becomes E9 00.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

constexpr std::uint32_t kSz = 1, kExpandSz = 2, kBinary = 3, kDword = 4, kMultiSz = 7;

TEST(RegistryString, DecodesTheStringTypesOnly) {
  struct Case {
    RegistryValue value;
    std::optional<std::string> text;
  };
  // Trailing nulls are dropped and, in a multi-string, inner ones become line breaks, so
  // "a\0\0b\0" gives "a\n\nb". An unpaired surrogate becomes U+FFFD (EF BF BD), while a proper
  // pair becomes one four-byte character. Empty data gives an empty text, which is not the same as
  // no text.
  const Case cases[] = {
      {{kSz, bytes_of(u"127.0.0.1:3128")}, "127.0.0.1:3128"},
      {{kSz, bytes_of(std::u16string(u"proxy:80\0\0", 10))}, "proxy:80"},
      {{kExpandSz, bytes_of(u"%PROXY%:80")}, "%PROXY%:80"},
      {{kMultiSz, bytes_of(std::u16string(u"http=a:1\0https=b:2\0\0", 20))}, "http=a:1\nhttps=b:2"},
      {{kMultiSz, bytes_of(std::u16string(u"a\0\0b\0", 5))}, "a\n\nb"},
      {{kSz, bytes_of(u"h\u00E9\xD800:1")}, "h\xC3\xA9\xEF\xBF\xBD:1"},
      {{kSz, bytes_of(u"\xDC00\xD83D\xDE00")}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {{kSz, bytes_of(u"ab") + "c"}, "ab"},  // an odd last byte is no unit
      {{kSz, ""}, ""},
      {{kBinary, bytes_of(u"proxy:80")}, std::nullopt},
      {{kDword, std::string("\x01\x00\x00\x00", 4)}, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(registry_string(c.value), c.text) << c.value.type << ' ' << c.value.data.size();
  }
}

TEST(RegistryProxyText, OnlyWhenProxyEnableIsTheDwordOne) {
  const RegistryValue server{kSz, bytes_of(u"127.0.0.1:3128")};
  // The length is given because the bytes hold nulls, at which a plain C string would end.
  const RegistryValue one{kDword, std::string("\x01\x00\x00\x00", 4)};
  struct Case {
    std::optional<RegistryValue> enable;
    std::optional<RegistryValue> server;
    std::optional<std::string> text;
  };
  // The enable value must have the right type, exactly four bytes and the value 1: 2, the string
  // "1" and a fifth byte all count as off. A server value that is no string gives nothing even
  // when enabled.
  const Case cases[] = {
      {one, server, "127.0.0.1:3128"},
      {one, std::nullopt, std::nullopt},
      {std::nullopt, server, std::nullopt},
      {RegistryValue{kDword, std::string(4, '\0')}, server, std::nullopt},
      {RegistryValue{kDword, std::string("\x02\x00\x00\x00", 4)}, server, std::nullopt},
      {RegistryValue{kSz, bytes_of(u"1")}, server, std::nullopt},
      {RegistryValue{kDword, std::string("\x01\x00\x00\x00\x00", 5)}, server, std::nullopt},
      {one, RegistryValue{kDword, std::string("\x01\x00\x00\x00", 4)}, std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(registry_proxy_text(cases[i].enable, cases[i].server), cases[i].text) << "case " << i;
  }
}

}  // namespace
}  // namespace smsotp::platform
