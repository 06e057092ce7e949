#include "trace/masking.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/base64.h"

namespace smsotp::trace {

namespace {

constexpr std::string_view kMask = "***";
bool is_token68(char c) {
  return ascii::is_alpha(c) || ascii::is_digit(c) ||
         std::string_view("-._~+/=").find(c) != std::string_view::npos;
}

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Bytes that end the text an authority may stand in.
bool ends_token(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '<' ||
         c == '>' || c == '`';
}

class Marks {
 public:
  explicit Marks(std::size_t size) : marked_(size, false) {}
  void mark(std::size_t from, std::size_t to) {
    std::fill(marked_.begin() + static_cast<std::ptrdiff_t>(from),
              marked_.begin() + static_cast<std::ptrdiff_t>(to), true);
  }
  // `block` with each run of marked bytes, line ends aside, written "***".
  std::string apply(std::string_view block) const {
    std::string out;
    out.reserve(block.size());
    for (std::size_t at = 0; at < block.size(); ++at) {
      const bool hidden = marked_[at] && block[at] != '\n' && block[at] != '\r';
      if (!hidden) {
        out += block[at];
      } else if (at == 0 || !marked_[at - 1] || block[at - 1] == '\n' || block[at - 1] == '\r') {
        out += kMask;
      }
    }
    return out;
  }

 private:
  std::vector<bool> marked_;
};

// The value of each credential header line, after its scheme when it has one.
void mark_credential_headers(std::string_view block, Marks& marks) {
  for (std::size_t start = 0; start < block.size();) {
    std::size_t end = block.find('\n', start);
    if (end == std::string_view::npos) end = block.size();
    std::string_view line = block.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos &&
        (ascii::equals_ignoring_case(line.substr(0, colon), "authorization") ||
         ascii::equals_ignoring_case(line.substr(0, colon), "proxy-authorization"))) {
      std::size_t value = colon + 1;
      while (value < line.size() && is_blank(line[value])) ++value;
      const std::size_t blank = line.find_first_of(" \t", value);
      if (blank != std::string_view::npos) {
        value = blank;
        while (value < line.size() && is_blank(line[value])) ++value;
      }
      marks.mark(start + value, start + line.size());
    }
    start = end + 1;
  }
}

// The password of each "user:password@host" in `token` (which starts at `offset` of the block),
// with or without "scheme://" before it; the user name stays.
void mark_token_passwords(std::string_view token, std::size_t offset, Marks& marks) {
  for (std::size_t from = 0; from < token.size();) {
    const std::size_t scheme = token.find("://", from);
    const std::size_t start = scheme == std::string_view::npos ? from : scheme + 3;
    const std::size_t end = std::min(token.find_first_of("/?#", start), token.size());
    const std::string_view authority = token.substr(start, end - start);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      const std::size_t colon = authority.substr(0, at).find(':');
      if (colon != std::string_view::npos) {
        marks.mark(offset + start + colon + 1, offset + start + at);
      }
    }
    if (scheme == std::string_view::npos) break;
    from = end;
  }
}

// Each token at a time, so that a hostile body of "@"s costs one pass.
void mark_authority_passwords(std::string_view block, Marks& marks) {
  for (std::size_t at = 0; at < block.size();) {
    if (ends_token(block[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < block.size() && !ends_token(block[end])) ++end;
    const std::string_view token = block.substr(at, end - at);
    if (token.find('@') != std::string_view::npos) mark_token_passwords(token, at, marks);
    at = end;
  }
}

// The credential after "Basic", where it is one: a registered form, "user:password" in Base64,
// or cut short at the block's end.
void mark_basic_credentials(std::string_view block, const Secrets& secrets, Cut cut, Marks& marks) {
  constexpr std::string_view kBasic = "basic";
  for (std::size_t at = 0; at + kBasic.size() < block.size(); ++at) {
    if (!ascii::equals_ignoring_case(block.substr(at, kBasic.size()), kBasic)) continue;
    if (at > 0 && (ascii::is_alpha(block[at - 1]) || ascii::is_digit(block[at - 1]))) continue;
    std::size_t from = at + kBasic.size();
    if (!is_blank(block[from])) continue;
    while (from < block.size() && is_blank(block[from])) ++from;
    std::size_t to = from;
    while (to < block.size() && is_token68(block[to])) ++to;
    if (to == from) continue;
    const std::string_view token = block.substr(from, to - from);
    const auto decoded = base64_decode(token);
    if ((cut.tail && to == block.size()) || secrets.is_form(token) ||
        (decoded && decoded->find(':') != std::string::npos)) {
      marks.mark(from, to);
    }
  }
}

// Every 8 bytes in a row of a long form, and at a cut edge any shorter start or end of one.
void mark_long_forms(std::string_view block, const Secrets& secrets, Cut cut, Marks& marks) {
  if (secrets.long_forms().empty()) return;
  for (std::size_t at = 0; at + kLongSecret <= block.size(); ++at) {
    if (secrets.holds_piece_at(block, at)) marks.mark(at, at + kLongSecret);
  }
  for (const std::string& form : secrets.long_forms()) {
    const std::size_t most = std::min(form.size() - 1, block.size());
    for (std::size_t k = most; cut.tail && k > 0; --k) {
      if (block.ends_with(std::string_view(form).substr(0, k))) {
        marks.mark(block.size() - k, block.size());
        break;
      }
    }
    for (std::size_t k = most; cut.head && k > 0; --k) {
      if (block.starts_with(std::string_view(form).substr(form.size() - k))) {
        marks.mark(0, k);
        break;
      }
    }
  }
}

}  // namespace

std::string masked(std::string_view block, const Secrets& secrets, Cut cut) {
  Marks marks(block.size());
  mark_credential_headers(block, marks);
  mark_authority_passwords(block, marks);
  mark_basic_credentials(block, secrets, cut, marks);
  mark_long_forms(block, secrets, cut, marks);
  return marks.apply(block);
}

}  // namespace smsotp::trace
