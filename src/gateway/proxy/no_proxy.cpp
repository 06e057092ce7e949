#include "gateway/proxy/no_proxy.h"

#include <algorithm>

#include "common/ascii.h"
#include "common/option_table.h"
#include "common/utf8.h"
#include "common/white_space.h"

namespace smsotp::gateway::proxy {
namespace {

bool domain_matches(std::string_view entry, std::string_view host) {
  if (entry == host) return true;
  if (entry.starts_with('.') && entry.substr(1) == host) return true;
  if (host.ends_with(entry)) {
    if (entry.starts_with('.')) return true;
    if (host.size() > entry.size() && host[host.size() - entry.size() - 1] == '.') return true;
  }
  return entry == "*";
}

}  // namespace

bool NoProxyList::bypasses(std::string_view host) const {
  const auto is_star = [](const std::string& d) { return d == "*"; };
  if (const auto ip = parse_ip_address(host)) {
    return std::ranges::find(addresses, *ip) != addresses.end() ||
           std::ranges::any_of(networks, [&](const IpNetwork& n) { return n.contains(*ip); }) ||
           std::ranges::any_of(domains, is_star);
  }
  return std::ranges::any_of(domains,
                             [&](const std::string& d) { return domain_matches(d, host); });
}

std::optional<std::string> NoProxyList::bypassing_entry(std::string_view host) const {
  if (!bypasses(host)) return std::nullopt;
  if (const auto ip = parse_ip_address(host)) {
    if (std::ranges::find(addresses, *ip) != addresses.end())
      return "the address " + std::string(host);
    if (std::ranges::any_of(networks, [&](const IpNetwork& n) { return n.contains(*ip); })) {
      return "a network entry holding " + std::string(host);
    }
    return std::string("entry \"*\"");
  }
  for (const std::string& d : domains) {
    if (domain_matches(d, host)) return "entry \"" + d + "\"";
  }
  return std::nullopt;
}

std::optional<std::string> NoProxyList::case_mismatch(std::string_view host) const {
  if (bypasses(host) || parse_ip_address(host)) return std::nullopt;
  const std::string lowered_host = ascii::lowered(host);
  for (const std::string& d : domains) {
    if (domain_matches(ascii::lowered(d), lowered_host)) return d;
  }
  return std::nullopt;
}

std::optional<NoProxyList> parse_no_proxy(std::string_view value) {
  if (value.empty() || !utf8::is_valid(value)) return std::nullopt;
  NoProxyList list;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = value.find(',', start);
    const std::string_view piece = trim_white_space(
        value.substr(start, comma == std::string_view::npos ? comma : comma - start));
    list.entries.emplace_back(piece);
    if (auto network = parse_ip_network(piece)) {
      list.networks.push_back(*network);
    } else if (auto address = parse_ip_address(piece)) {
      list.addresses.push_back(*address);
    } else {
      list.domains.emplace_back(piece);
    }
    if (comma == std::string_view::npos) return list;
    start = comma + 1;
  }
}

std::optional<NoProxyList> no_proxy_from(const EnvironmentLookup& environment,
                                         const char** variable) {
  const char* name = options::kNoProxyVariable;
  auto value = environment(name);
  if (!value || !utf8::is_valid(*value)) value = environment(name = options::kNoProxyLowerVariable);
  if (variable) *variable = name;
  if (!value) return std::nullopt;
  return parse_no_proxy(*value);
}

}  // namespace smsotp::gateway::proxy
