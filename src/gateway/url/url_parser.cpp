// The basic URL parser's state machine. It walks the input byte by byte: every byte of a
// non-ASCII code point is percent-encoded in every set, and hosts are decoded whole by the host
// parser, so the result is the same as walking code points.
#include "gateway/url/url_parser.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "common/ascii.h"
#include "gateway/url/host_parser.h"
#include "gateway/url/percent_encoding.h"
#include "gateway/url/special_scheme.h"

namespace smsotp::gateway::url {

namespace {

// Lies outside the byte values 0 to 255, so the end of input cannot be confused with a zero byte
// in the text.
constexpr int kEof = -1;

// Parsing starts in kSchemeStart. The handlers choose the next state, and input may end in any of
// them.
enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

using ascii::is_alpha;
using ascii::is_digit;

// Accepts '|' as well as ':'; the path state rewrites the former to the latter when it stores the
// segment.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && s[1] == ':';
}

// The two characters must be the whole segment: "C:/x" and "C|" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

// "." or its percent-encoded form "%2e", in any case.
bool is_dot(std::string_view s) {
  return s == "." || (s.size() == 3 && s[0] == '%' && s[1] == '2' && (s[2] | 0x20) == 'e');
}

bool is_single_dot_segment(std::string_view s) {
  return is_dot(s);
}

// Splits the segment into two dots, each plain or encoded, so "..", ".%2e", "%2e." and "%2e%2e"
// all match. The first character tells where the second dot begins.
bool is_double_dot_segment(std::string_view s) {
  if (s.size() < 2 || s.size() > 6) return false;
  const std::size_t first = s[0] == '.' ? 1 : 3;
  return first < s.size() && is_dot(s.substr(0, first)) && is_dot(s.substr(first));
}

// The first segment of a non-opaque path ("/C:/x" gives "C:").
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return path;
  const std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

std::string_view trim_c0_and_space(std::string_view input) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
    input.remove_prefix(1);
  }
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
    input.remove_suffix(1);
  }
  return input;
}

// Holds the state of one parse. The input and the base are borrowed and must outlive run(), which
// moves the result out and so can be called once per object.
class Parser {
 public:
  Parser(std::string_view input, const Url* base) : input_(input), base_(base) {}

  Result<Url, UrlFault> run() {
    const auto size = static_cast<std::ptrdiff_t>(input_.size());
    // The end of input is passed to the handlers as a step of its own. A handler that wants its
    // byte seen again by the next state moves pointer_ back by one to cancel the advance below; at
    // the end of input this causes another kEof step before the loop stops.
    for (;;) {
      if (!step(pointer_ < size ? static_cast<unsigned char>(input_[pointer_]) : kEof)) {
        return failure(fault_);
      }
      if (pointer_ >= size) break;
      ++pointer_;
    }
    return std::move(url_);
  }

 private:
  std::string_view input_;
  const Url* base_;
  Url url_;
  // Holds the text of the scheme, authority, host, port or path segment in progress. A state that
  // finishes with it clears it, except where file_host leaves a drive letter for the path state.
  std::string buffer_;
  State state_ = State::kSchemeStart;
  // Signed, because stepping back from the first byte, or restarting, puts it at -1 until run()
  // advances it.
  std::ptrdiff_t pointer_ = 0;
  // These three are derived from url_.scheme and are kept in step with it by set_scheme.
  bool special_ = false;
  bool file_ = false;
  std::optional<std::uint16_t> default_port_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  // Read only after a step returns false, and such a step has gone through fail(), so the initial
  // value is never reported.
  UrlFault fault_ = UrlFault::kRelativeUrlWithoutBase;

  bool fail(UrlFault fault) {
    fault_ = fault;
    return false;
  }

  // The input after the current byte.
  std::string_view remaining() const {
    const auto next = static_cast<std::size_t>(pointer_ + 1);
    return next < input_.size() ? input_.substr(next) : std::string_view();
  }
  std::string_view from_pointer() const {
    // At the end of input the result is an empty view.
    return input_.substr(std::min(static_cast<std::size_t>(pointer_), input_.size()));
  }
  int next() const {
    const std::string_view rest = remaining();
    return rest.empty() ? kEof : static_cast<unsigned char>(rest.front());
  }

  // The bytes from the current one up to the first for which `stop` holds, and the pointer
  // left on the last of them, so that the state machine goes on with the stopping byte.
  template <class Stop>
  std::string_view take_run(Stop stop) {
    const auto start = static_cast<std::size_t>(pointer_);
    std::size_t end = start;
    while (end < input_.size() && !stop(static_cast<unsigned char>(input_[end]))) ++end;
    // An empty run puts the pointer one before its start. The host state depends on this when a
    // stopping byte directly follows the byte it has just taken.
    pointer_ = static_cast<std::ptrdiff_t>(end) - 1;
    return input_.substr(start, end - start);
  }

  void set_scheme(std::string_view scheme) {
    url_.scheme = scheme;
    const SchemeInfo info = scheme_info(scheme);
    special_ = info.special;
    file_ = scheme == "file";
    default_port_ = info.default_port;
  }

  // A backslash separates segments in special schemes only; elsewhere it is ordinary text.
  bool is_slash(int c) const { return c == '/' || (special_ && c == '\\'); }
  bool ends_authority(int c) const { return c == kEof || c == '?' || c == '#' || is_slash(c); }

  void start_query() {
    // Sets a present but empty query and replaces one copied from the base, so a bare "?" clears
    // the base's query text yet keeps the delimiter.
    url_.query.emplace();
    state_ = State::kQuery;
  }
  void start_fragment() {
    url_.fragment.emplace();
    state_ = State::kFragment;
  }

  void copy_authority_from_base() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  // Drops the last segment with its slash: "/a/b" becomes "/a". A file path consisting of just a
  // drive, such as "/C:", is kept, so ".." cannot climb above the drive. An empty path stays
  // empty.
  void shorten_path() {
    std::string& path = url_.path;
    if (file_ && path.size() == 3 &&
        is_normalized_windows_drive_letter(std::string_view(path).substr(1))) {
      return;
    }
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) path.resize(slash);
  }

  // Handles one byte, or kEof, in the current state and returns false only on a fault. Short
  // states are dealt with here, the others in a method each.
  bool step(int c) {
    switch (state_) {
      case State::kSchemeStart:
        return scheme_start(c);
      case State::kScheme:
        return scheme(c);
      case State::kNoScheme:
        return no_scheme(c);
      case State::kSpecialRelativeOrAuthority:
        // The scheme equals the base's, so "http:page" is relative to an http base and only "//"
        // starts a new authority.
        if (c == '/' && next() == '/') {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state_ = State::kRelative;
          --pointer_;
        }
        return true;
      case State::kPathOrAuthority:
        if (c == '/') {
          state_ = State::kAuthority;
        } else {
          // The slash already consumed is not lost: the path state writes one in front of each
          // segment.
          state_ = State::kPath;
          --pointer_;
        }
        return true;
      case State::kRelative:
        return relative(c);
      case State::kRelativeSlash:
        return relative_slash(c);
      case State::kSpecialAuthoritySlashes:
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && next() == '/') {
          ++pointer_;
        } else {
          --pointer_;
        }
        return true;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state_ = State::kAuthority;
          --pointer_;
        }
        return true;
      case State::kAuthority:
        return authority(c);
      case State::kHost:
        return host(c);
      case State::kPort:
        return port(c);
      case State::kFile:
        return file(c);
      case State::kFileSlash:
        return file_slash(c);
      case State::kFileHost:
        return file_host(c);
      case State::kPathStart:
        return path_start(c);
      case State::kPath:
        return path(c);
      case State::kOpaquePath:
        return opaque_path(c);
      case State::kQuery:
        if (c == '#') {
          start_fragment();
        } else if (c != kEof) {
          // Everything up to '#' is taken at once; a further '?' is part of the query.
          append_encoded(*url_.query, take_run([](int b) { return b == '#'; }),
                         special_ ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
        }
        return true;
      case State::kFragment:
        if (c != kEof) {
          append_encoded(*url_.fragment, take_run([](int) { return false; }), EncodeSet::kFragment);
        }
        return true;
    }
    return true;
  }

  bool scheme_start(int c) {
    if (is_alpha(c)) {
      buffer_.push_back(static_cast<char>(ascii::to_lower(c)));
      state_ = State::kScheme;
    } else {
      // No scheme can start here, so the same byte is read again as relative input.
      state_ = State::kNoScheme;
      --pointer_;
    }
    return true;
  }

  bool scheme(int c) {
    const auto in_scheme = [](int b) {
      return is_alpha(b) || is_digit(b) || b == '+' || b == '-' || b == '.';
    };
    if (in_scheme(c)) {
      for (const char b : take_run([&](int b) { return !in_scheme(b); })) {
        buffer_.push_back(ascii::to_lower(b));
      }
      return true;
    }
    // What looked like a scheme was not one, as in "docs/page". Parsing restarts from the first
    // byte, with -1 becoming 0 after the advance in run().
    if (c != ':') {
      buffer_.clear();
      state_ = State::kNoScheme;
      pointer_ = -1;
      return true;
    }
    set_scheme(buffer_);
    buffer_.clear();
    // The file test must come first: file is special too, but has its own rules for hosts and
    // drive letters.
    if (file_) {
      state_ = State::kFile;
    } else if (special_ && base_ && base_->scheme == url_.scheme) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special_) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (next() == '/') {
      state_ = State::kPathOrAuthority;
      ++pointer_;
    } else {
      // No slash follows the colon, as in "mailto:user", so the rest is opaque text without
      // segments.
      url_.cannot_be_a_base = true;
      state_ = State::kOpaquePath;
    }
    return true;
  }

  bool no_scheme(int c) {
    if (!base_) return fail(UrlFault::kRelativeUrlWithoutBase);
    if (base_->cannot_be_a_base) {
      // An opaque path has no segments to resolve against, so only a new fragment can be applied;
      // even empty input fails.
      if (c != '#') return fail(UrlFault::kRelativeUrlWithCannotBeABaseBase);
      set_scheme(base_->scheme);
      url_.cannot_be_a_base = true;
      url_.path = base_->path;
      url_.query = base_->query;
      start_fragment();
      return true;
    }
    state_ = base_->scheme == "file" ? State::kFile : State::kRelative;
    --pointer_;
    return true;
  }

  bool relative(int c) {
    // A relative reference takes the base's scheme, and this must happen before is_slash, which
    // depends on special_.
    set_scheme(base_->scheme);
    if (is_slash(c)) {
      state_ = State::kRelativeSlash;
      return true;
    }
    copy_authority_from_base();
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      // A new path discards the base's query and its last segment: "c" against "/a/b?q" gives
      // "/a/c". With empty input or just a fragment, path and query stay.
      url_.query.reset();
      shorten_path();
      state_ = State::kPath;
      --pointer_;
    }
    return true;
  }

  bool relative_slash(int c) {
    if (special_ && (c == '/' || c == '\\')) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::kAuthority;
    } else {
      // A single slash keeps the base's authority and replaces its whole path.
      copy_authority_from_base();
      state_ = State::kPath;
      --pointer_;
    }
    return true;
  }

  bool authority(int c) {
    if (c == '@') {
      // Only the last '@' separates credentials from the host. In "a@b@host" the second one shows
      // that the first belonged to the username, which becomes "a%40b".
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      for (const char b : buffer_) {
        // The first colon separates username and password and is dropped. Later ones belong to the
        // password and are encoded as "%3A".
        if (b == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        append_encoded(password_token_seen_ ? url_.password : url_.username,
                       static_cast<unsigned char>(b), EncodeSet::kUserinfo);
      }
      buffer_.clear();
    } else if (ends_authority(c)) {
      if (at_sign_seen_ && buffer_.empty()) return fail(UrlFault::kEmptyHost);
      // The buffered text was the host and port, so the pointer returns to its start. For four
      // buffered bytes it goes back five, and the advance in run() adds one.
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::kHost;
    } else {
      buffer_ += take_run([this](int b) { return b == '@' || ends_authority(b); });
    }
    return true;
  }

  bool set_host(std::string_view text) {
    // `text` may view buffer_, so the buffer is cleared only after parsing.
    auto parsed = parse_host(text, special_);
    if (!parsed) return fail(parsed.error());
    url_.host = std::move(*parsed);
    buffer_.clear();
    return true;
  }

  bool host(int c) {
    // Colons inside brackets belong to an IPv6 address, so only one outside them starts the port.
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return fail(UrlFault::kEmptyHost);
      if (!set_host(buffer_)) return false;
      state_ = State::kPort;
    } else if (ends_authority(c)) {
      --pointer_;
      // A special URL needs a host. For other schemes the empty text goes on to parse_host.
      if (special_ && buffer_.empty()) return fail(UrlFault::kEmptyHost);
      if (!set_host(buffer_)) return false;
      state_ = State::kPathStart;
    } else {
      if (c == '[') inside_brackets_ = true;
      if (c == ']') inside_brackets_ = false;
      buffer_.push_back(static_cast<char>(c));
      // The current byte may itself be a stopping byte, such as a colon within brackets, so it is
      // stored first and the run starts after it.
      ++pointer_;
      buffer_ +=
          take_run([this](int b) { return b == ':' || b == '[' || b == ']' || ends_authority(b); });
    }
    return true;
  }

  bool port(int c) {
    if (is_digit(c)) {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    if (!ends_authority(c)) return fail(UrlFault::kInvalidPort);
    // A colon without digits is allowed and leaves the port absent.
    if (!buffer_.empty()) {
      unsigned long value = 0;
      for (const char d : buffer_) {
        value = value * 10 + static_cast<unsigned>(d - '0');
        // Checking after each digit keeps value from overflowing on long input, while leading
        // zeros do no harm: "00080" is 80.
        if (value > 65535) return fail(UrlFault::kInvalidPort);
      }
      const auto number = static_cast<std::uint16_t>(value);
      url_.port = number == default_port_ ? std::nullopt : std::optional(number);
      buffer_.clear();
    }
    state_ = State::kPathStart;
    --pointer_;
    return true;
  }

  bool file(int c) {
    set_scheme("file");
    url_.host = Host{};
    if (c == '/' || c == '\\') {
      state_ = State::kFileSlash;
      return true;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        start_query();
        return true;
      }
      if (c == '#') {
        start_fragment();
        return true;
      }
      if (c == kEof) return true;
      url_.query.reset();
      // Input that begins with a drive letter replaces the base's path entirely instead of being
      // resolved within it.
      if (!starts_with_windows_drive_letter(from_pointer())) {
        shorten_path();
      } else {
        url_.path.clear();
      }
    }
    state_ = State::kPath;
    --pointer_;
    return true;
  }

  bool file_slash(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::kFileHost;
      return true;
    }
    if (base_ && base_->scheme == "file") {
      url_.host = base_->host;
      const std::string_view drive = first_segment(base_->path);
      if (!starts_with_windows_drive_letter(from_pointer()) &&
          is_normalized_windows_drive_letter(drive)) {
        url_.path.push_back('/');
        url_.path += drive;
      }
    }
    state_ = State::kPath;
    --pointer_;
    return true;
  }

  bool file_host(int c) {
    if (!(c == kEof || c == '/' || c == '\\' || c == '?' || c == '#')) {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    // The ending byte is left for the next state, whichever is chosen below.
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // The buffer is the path's first segment, a drive letter, not a host.
      state_ = State::kPath;
      return true;
    }
    if (buffer_.empty()) {
      url_.host = Host{};
    } else {
      if (!set_host(buffer_)) return false;
      // "localhost" and no host mean the same in a file URL, so both are stored as the empty host.
      if (url_.host->text == "localhost") url_.host = Host{};
    }
    state_ = State::kPathStart;
    return true;
  }

  bool path_start(int c) {
    if (special_) {
      state_ = State::kPath;
      if (c != '/' && c != '\\') --pointer_;
    } else if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c != kEof) {
      state_ = State::kPath;
      if (c != '/') --pointer_;
    }
    return true;
  }

  bool path(int c) {
    const auto ends_segment = [this](int b) {
      return b == kEof || is_slash(b) || b == '?' || b == '#';
    };
    if (!ends_segment(c)) {
      // Segments are encoded before the dot tests below, which works because '.' and '%' are left
      // unchanged by the path set.
      append_encoded(buffer_, take_run(ends_segment), EncodeSet::kPath);
      return true;
    }
    const bool slash = is_slash(c);
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      // A dot segment at the end leaves a trailing slash: "/a/b/.." becomes "/a/". Before another
      // slash nothing is added, since the next segment brings its own.
      if (!slash) url_.path.push_back('/');
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path.push_back('/');
    } else {
      // Only the first segment of a file path can be a drive, so "C|" becomes "C:" there and stays
      // as written further on.
      if (file_ && url_.path.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path.push_back('/');
      url_.path += buffer_;
    }
    buffer_.clear();
    if (c == '?') start_query();
    if (c == '#') start_fragment();
    return true;
  }

  bool opaque_path(int c) {
    if (c == '?') {
      start_query();
    } else if (c == '#') {
      start_fragment();
    } else if (c == ' ') {
      const int following = next();
      // Only the space directly before '?' or '#' is encoded, so it cannot end up as a trailing
      // space that trimming would remove once query and fragment are gone.
      url_.path += following == '?' || following == '#' ? "%20" : " ";
    } else if (c != kEof) {
      append_encoded(url_.path, static_cast<unsigned char>(c), EncodeSet::kC0Control);
    }
    return true;
  }
};

}  // namespace

Result<Url, UrlFault> parse(std::string_view input, const Url* base) {
  input = trim_c0_and_space(input);
  const auto is_tab_or_newline = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
  constexpr auto kNpos = std::string_view::npos;
  // Input without tabs or line breaks is parsed in place, without a copy.
  if (input.find('\t') == kNpos && input.find('\n') == kNpos && input.find('\r') == kNpos) {
    return Parser(input, base).run();
  }
  std::string cleaned;
  cleaned.reserve(input.size());
  for (const char c : input) {
    // Tabs and line breaks are dropped wherever they stand, so "ht\ntp:" reads as "http:".
    if (!is_tab_or_newline(c)) cleaned.push_back(c);
  }
  // The parser views `cleaned`, which lives until run() has returned a Url that owns its strings.
  return Parser(cleaned, base).run();
}

}  // namespace smsotp::gateway::url
