#include "trace/trace.h"

#include <algorithm>

#include "trace/masking.h"

namespace smsotp::trace {

Trace::Trace(std::unique_ptr<TraceOutput> output)
    : output_(std::move(output)), start_(std::chrono::steady_clock::now()) {}

void Trace::add_secret(std::string_view secret) {
  if (!on() || secret.empty()) return;
  if (std::ranges::find(secrets_, secret) != secrets_.end()) return;
  const auto longer = [&](const std::string& s) { return s.size() >= secret.size(); };
  secrets_.insert(std::ranges::partition_point(secrets_, longer), std::string(secret));
}

void Trace::emit(char marker, std::string_view bytes) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  std::string prefix = std::to_string(elapsed.count());
  if (prefix.size() < 5) prefix.insert(0, 5 - prefix.size(), ' ');
  prefix += " ms ";
  prefix += marker;

  std::string lines;
  do {
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string shown = escaped(masked(line, secrets_));
    lines += prefix;
    if (!shown.empty()) lines += ' ';
    lines += shown;
    lines += '\n';
  } while (!bytes.empty());
  output_->write(lines);
}

}  // namespace smsotp::trace
