#include "tools/sandbox/html_page.h"

#include <fmt/format.h>

#include <array>
#include <boost/beast/core/detail/base64.hpp>

#include "tools/sandbox/e164.h"
#include "tools/sandbox/platform/sha256.h"
#include "tools/sandbox/views.h"

namespace smsotp::sandbox {

namespace {

// A row shows this much of a text or a body; /messages has the whole text.
constexpr std::size_t kShownBytes = 16 * 1024;
// Rows stop past this, so that a page stays a few MiB whatever the messages hold.
constexpr std::size_t kPageBytes = std::size_t{4} << 20;

// Fetches the page again every two seconds and swaps the inbox in, keeping open rows open. The
// row named in the address (#m12) starts open.
constexpr std::string_view kScript = R"JS(
(function () {
  var inbox = document.getElementById("inbox");
  function openNamed() {
    var row = location.hash && document.getElementById(location.hash.slice(1));
    if (row && row.tagName === "DETAILS") row.open = true;
  }
  function refresh() {
    fetch(location.pathname, { cache: "no-store" })
      .then(function (r) { return r.text(); })
      .then(function (html) {
        var fresh = new DOMParser().parseFromString(html, "text/html").getElementById("inbox");
        if (!fresh || fresh.innerHTML === inbox.innerHTML) return;
        inbox.querySelectorAll("details[open]").forEach(function (row) {
          var same = fresh.querySelector("#" + row.id);
          if (same) same.open = true;
        });
        inbox.replaceWith(fresh);
        inbox = fresh;
      })
      .catch(function () {});
  }
  openNamed();
  setInterval(refresh, 2000);
  var clear = document.getElementById("clear");
  clear.hidden = false;
  clear.addEventListener("click", function () {
    fetch("/messages", { method: "DELETE" }).then(refresh);
  });
})();
)JS";

constexpr std::string_view kStyle = R"CSS(
body { font-family: sans-serif; margin: 2em; }
ol { list-style: none; padding: 0; }
li { border-top: 1px solid #ccc; padding: 0.3em 0; }
summary { cursor: pointer; }
summary span { margin-right: 1em; }
.meta { color: #555; }
.text { display: block; }
.text, pre { white-space: pre-wrap; overflow-wrap: anywhere; margin: 0.3em 0 0 1.2em; }
.warning { color: #a40; margin: 0.3em 0 0 1.2em; }
table { border-collapse: collapse; margin: 0.3em 0 0 1.2em; }
td, th { border: 1px solid #ddd; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }
pre { background: #f6f6f6; padding: 0.5em; }
h3 { font-size: 1em; margin: 0.8em 0 0 1.2em; }
)CSS";

std::string row(const StoredMessage& message) {
  const Send& send = *message.send;
  const auto& count = send.count;
  std::string headers;
  for (const auto& [name, value] : send.headers) {
    headers +=
        fmt::format("<tr><th>{}</th><td>{}</td></tr>\n", html_escape(name), html_escape(value));
  }
  const std::string warning =
      is_e164(message.recipient)
          ? std::string()
          : fmt::format("<p class=\"warning\">Warning: {}</p>\n",
                        html_escape(e164_warning(clipped(message.recipient, 200))));
  return fmt::format(
      R"(<li><details id="m{0}"><summary><span class="id">#{0}</span><span class="time">{1}</span><span class="to">{2}</span><span class="meta">{3}, {4}</span><span class="status">answered {5}</span><span class="text">{6}</span></summary>
{7}<h3>Billing</h3><p class="text">{3}: {8} characters, {9} {10}, {4}</p>
<h3>Request headers</h3>
<table class="headers">
{11}</table>
<h3>Body as received</h3>
<pre class="body">{12}</pre>
</details></li>
)",
      message.id, utc_timestamp(send.time), html_escape(clipped(message.recipient, 200)),
      encoding_name(count.encoding), segments_text(count.segments), send.status,
      html_escape(clipped(send.text, kShownBytes)), warning, count.characters, count.units,
      count.encoding == SmsEncoding::kGsm7 ? "septets" : "UTF-16 units", headers,
      html_escape(clipped(send.body, kShownBytes)));
}

std::string base64(const std::array<unsigned char, 32>& bytes) {
  namespace base64 = boost::beast::detail::base64;
  std::string out(base64::encoded_size(bytes.size()), '\0');
  out.resize(base64::encode(out.data(), bytes.data(), bytes.size()));
  return out;
}

}  // namespace

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string html_page(std::span<const StoredMessage* const> messages, const PageFacts& facts) {
  std::string rows;
  std::size_t shown = 0;
  for (const StoredMessage* message : messages) {
    if (rows.size() >= kPageBytes) break;
    rows += row(*message);
    ++shown;
  }
  if (rows.empty()) rows = "<li>No messages yet.</li>\n";
  std::string summary = fmt::format("{} message{} kept", facts.kept, facts.kept == 1 ? "" : "s");
  if (shown < facts.kept) summary += fmt::format(", the newest {} shown", shown);
  if (facts.dropped_messages > 0) {
    summary += fmt::format("; {} older dropped to stay within the limits", facts.dropped_messages);
  }
  if (facts.dropped_log_lines > 0) {
    summary += fmt::format("; {} log lines dropped (the console was not read fast enough)",
                           facts.dropped_log_lines);
  }
  return fmt::format(
      R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<noscript><meta http-equiv="refresh" content="5"></noscript>
<title>smsotp-sandbox</title>
<style>{}</style>
</head>
<body>
<h1>smsotp-sandbox</h1>
<p>Sends go to <code>{}</code>. Newest first; open a row for its request.</p>
<p><button id="clear" type="button" hidden>Clear the inbox</button></p>
<div id="inbox">
<p id="facts">{}.</p>
<ol id="messages">
{}</ol>
</div>
<script>{}</script>
</body>
</html>
)",
      kStyle, html_escape(facts.send_url), summary, rows, kScript);
}

std::string page_security_policy() {
  // Of texts that never change, so made once.
  static const std::string policy = fmt::format(
      "default-src 'none'; script-src 'sha256-{}'; style-src 'sha256-{}'; connect-src 'self'; "
      "base-uri 'none'; form-action 'none'; frame-ancestors 'none'",
      base64(sha256(kScript)), base64(sha256(kStyle)));
  return policy;
}

}  // namespace smsotp::sandbox
