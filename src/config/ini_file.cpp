#include "config/ini_file.h"

#include "common/utf8.h"
#include "config/ini_reader.h"
#include "platform/file_system.h"
#include "platform/os_error.h"

namespace smsotp::config {

namespace {

IniReadError os_read_error(int code) {
  return {code, platform::os_error_kind(code), platform::os_error_text(code)};
}

// The content after the byte-order mark, if the file starts with one.
Result<std::string, int> read_content(platform::InputFile& file) {
  const auto head = file.read_up_to(3);
  if (!head || *head != "\xEF\xBB\xBF") {
    if (auto rewound = file.rewind(); !rewound) return failure(rewound.error());
  }
  return file.read_to_end();
}

}  // namespace

Result<IniDocument, IniLoadError> load_ini_file(const std::string& path) {
  auto file = platform::InputFile::open(path);
  if (!file) return failure(IniLoadError(os_read_error(file.error())));
  const auto content = read_content(*file);
  if (!content) return failure(IniLoadError(os_read_error(content.error())));
  if (!utf8::is_valid(*content)) {
    return failure(IniLoadError(
        IniReadError{std::nullopt,
                     std::string(platform::os_error_kind_name(platform::OsErrorKind::kInvalidData)),
                     std::string(utf8::kInvalidInputText)}));
  }
  auto parsed = parse_ini(*content);
  if (!parsed) return failure(IniLoadError(std::move(parsed).error()));
  return std::move(parsed).value();
}

}  // namespace smsotp::config
