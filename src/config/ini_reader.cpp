#include "config/ini_reader.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "common/ascii.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace smsotp::config {

namespace {

// The characters that end a piece of text, and whether the end of the input ends it too.
struct Stops {
  std::u32string_view chars;
  bool at_end;
};

constexpr Stops kSectionName{U"]", false};
constexpr Stops kKey{U"=:", false};
constexpr Stops kDoubleQuoted{U"\"", false};
constexpr Stops kSingleQuoted{U"'", false};
constexpr Stops kRestOfLine{U"\n\r", true};

// Some('c') with the escapes a reader of the message needs to see the character.
std::string render_found(std::optional<char32_t> c) {
  static constexpr std::pair<char32_t, std::string_view> kShown[] = {
      {U'\n', "\\n"}, {U'\r', "\\r"}, {U'\t', "\\t"}, {U'\'', "\\'"}, {U'\\', "\\\\"}};
  if (!c) return "None";
  std::string out = "Some('";
  const auto* shown = std::find_if(std::begin(kShown), std::end(kShown),
                                   [&](const auto& entry) { return entry.first == *c; });
  if (shown != std::end(kShown)) {
    out += shown->second;
  } else {
    utf8::append(out, *c);
  }
  out += "')";
  return out;
}

std::string render_stops(const Stops& stops) {
  std::string out = "[";
  for (const char32_t c : stops.chars) {
    if (out.size() > 1) out += ", ";
    out += render_found(c);
  }
  if (stops.at_end) out += out.size() > 1 ? ", None" : "None";
  out += "]";
  return out;
}

// The scalar value that the four characters after "\x" name: four hexadecimal digits, or "+"
// and three.
std::optional<char32_t> hex_scalar(std::u32string_view four) {
  if (four.front() == U'+') four.remove_prefix(1);
  char32_t value = 0;
  for (const char32_t c : four) {
    const int digit = ascii::hex_value(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  return value;
}

class Parser {
 public:
  explicit Parser(std::string_view text) {
    text_.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) text_.push_back(utf8::decode_next(text, pos));
  }

  Result<IniDocument, IniParseError> parse() {
    IniDocument doc;
    doc.sections.emplace_back();
    std::string pending_key;
    advance();
    for (;;) {
      while (current_ && is_white_space(*current_)) advance();
      if (!current_) return doc;
      const char32_t c = *current_;
      if (c == U';' || c == U'#') {
        if (col_ != 1) return error("doesn't support inline comment");
        while (current_ && *current_ != U'\n') advance();
        advance();
      } else if (c == U'[') {
        advance();
        std::string name;
        if (auto read = read_text(name, kSectionName); !read)
          return failure(std::move(read).error());
        advance();
        doc.sections.push_back({std::string(trim_white_space(name)), {}});
      } else if (c == U'=' || c == U':') {
        if (pending_key.empty()) return error("missing key");
        advance();
        std::string value;
        if (auto read = read_value(value); !read) return failure(std::move(read).error());
        doc.sections.back().pairs.emplace_back(std::exchange(pending_key, {}),
                                               std::string(trim_white_space(value)));
      } else {
        std::string key;
        if (auto read = read_text(key, kKey); !read) return failure(std::move(read).error());
        pending_key = trim_white_space(key);
      }
    }
  }

 private:
  // Makes the next character current and counts its position.
  void advance() {
    if (next_ == text_.size()) {
      current_.reset();
      return;
    }
    current_ = text_[next_++];
    if (*current_ == U'\n') {
      ++line_;
      col_ = 0;
    } else {
      ++col_;
    }
  }

  Failure<IniParseError> error(std::string msg) const {
    return failure(IniParseError{line_ + 1, col_ + 1, std::move(msg)});
  }

  Failure<IniParseError> end_of_input(const Stops& stops) const {
    return error("expecting \"" + render_stops(stops) + "\" but found EOF.");
  }

  // Appends characters up to one of `stops`, which stays current.
  Result<void, IniParseError> read_text(std::string& out, const Stops& stops) {
    for (;;) {
      if (!current_) {
        if (stops.at_end) return {};
        return end_of_input(stops);
      }
      if (stops.chars.find(*current_) != std::u32string_view::npos) return {};
      if (*current_ == U'\\') {
        if (auto read = read_escape(out, stops); !read) return read;
      } else {
        utf8::append(out, *current_);
      }
      advance();
    }
  }

  // With the backslash current, appends what the escape stands for and leaves its last
  // character current.
  Result<void, IniParseError> read_escape(std::string& out, const Stops& stops) {
    advance();
    if (!current_) return end_of_input(stops);
    static constexpr std::pair<char32_t, char32_t> kSingle[] = {
        {U'0', 0x00}, {U'a', 0x07}, {U'b', 0x08}, {U't', 0x09}, {U'r', 0x0D}, {U'n', 0x0A}};
    const char32_t c = *current_;
    if (c == U'\n') return {};
    if (c != U'x') {
      const auto* single = std::find_if(std::begin(kSingle), std::end(kSingle),
                                        [&](const auto& entry) { return entry.first == c; });
      utf8::append(out, single != std::end(kSingle) ? single->second : c);
      return {};
    }
    std::u32string four;
    while (four.size() < 4) {
      advance();
      if (!current_) return end_of_input(stops);
      if (*current_ == U'\\') {
        advance();
        if (current_ != U'\n') {
          return error("expecting \"\\\\n\" but found \"" + render_found(current_) + "\".");
        }
      }
      four.push_back(*current_);
    }
    const auto scalar = hex_scalar(four);
    if (!scalar) return error("unknown character in \\xHH form");
    utf8::append(out, *scalar);
    return {};
  }

  // With the separator current: an unquoted value or a quoted part, then the rest of the line.
  Result<void, IniParseError> read_value(std::string& out) {
    while (current_ && *current_ != U'\n' && *current_ != U'\r' && is_white_space(*current_)) {
      advance();
    }
    if (current_ == U'"' || current_ == U'\'') {
      const Stops& quoted = current_ == U'"' ? kDoubleQuoted : kSingleQuoted;
      advance();
      if (auto read = read_text(out, quoted); !read) return read;
      advance();
    }
    return read_text(out, kRestOfLine);
  }

  std::u32string text_;
  std::size_t next_ = 0;
  std::optional<char32_t> current_;
  std::size_t line_ = 0;
  std::size_t col_ = 0;
};

}  // namespace

Result<IniDocument, IniParseError> parse_ini(std::string_view text) {
  return Parser(text).parse();
}

}  // namespace smsotp::config
