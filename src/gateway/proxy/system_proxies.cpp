#include "gateway/proxy/system_proxies.h"

#include "common/option_table.h"
#include "common/utf8.h"
#include "common/white_space.h"
#include "gateway/proxy/proxy_address.h"
#include "gateway/proxy/registry_proxies.h"
#include "gateway/url/host_port.h"

namespace smsotp::gateway::proxy {

namespace {

// A setting's value as a trace may show it: whatever stands before an "@" could be a password.
std::string shown_value(std::string_view value) {
  const std::size_t at = value.rfind('@');
  if (at == std::string_view::npos) return "\"" + std::string(value) + "\"";
  const std::size_t scheme = value.find("://");
  const std::size_t user = scheme == std::string_view::npos || scheme > at ? 0 : scheme + 3;
  return "\"" + std::string(value.substr(0, user)) + "***" + std::string(value.substr(at)) + "\"";
}

// Why a set variable's value gives no proxy.
std::string why_not_a_proxy(std::string_view value) {
  if (trim_white_space(value).empty()) return "it is blank";
  const std::string_view trimmed = trim_white_space(value);
  if (begins_with_scheme(trimmed)) {
    const std::string_view scheme = trimmed.substr(0, trimmed.find("://"));
    if (scheme != "http" && scheme != "https") {
      return "the scheme \"" + std::string(scheme) + "\" is not supported (only http and https)";
    }
  }
  return "it is not a valid proxy address";
}

std::string schemes_of(const SystemProxies& proxies) {
  std::string text;
  for (const auto& [scheme, proxy] : proxies) {
    if (!text.empty()) text += ", ";
    text += scheme + " -> " + describe_proxy(proxy);
  }
  return text;
}

}  // namespace

std::string describe_proxy(const ProxyAddress& proxy) {
  std::string text = proxy.scheme + "://" + url::host_port(proxy.host, proxy.port);
  if (proxy.credentials) text += " (with credentials)";
  return text;
}

ProxySettings compute_system_proxies(const EnvironmentLookup& environment,
                                     const std::optional<std::string>& registry_text,
                                     const std::optional<std::string>& registry_bypass,
                                     ProxySources* sources) {
  const auto note = [&](std::string text) {
    if (sources) sources->notes.push_back(std::move(text));
  };
  const auto from = [&](const char* name) -> std::optional<ProxyAddress> {
    const auto value = environment(name);
    if (!value) return std::nullopt;
    if (!utf8::is_valid(*value)) {
      if (sources) note(std::string(name) + " skipped: not valid Unicode");
      return std::nullopt;
    }
    auto proxy = parse_proxy_address(*value);
    if (sources && !proxy) {
      note(std::string(name) + '=' + shown_value(*value) + " skipped: " + why_not_a_proxy(*value));
    }
    return proxy;
  };
  const auto first_of = [&](const char* upper, const char* lower) {
    auto proxy = from(upper);
    return proxy ? std::pair(proxy, upper) : std::pair(from(lower), lower);
  };

  SystemProxies proxies;
  const auto set = [&](const char* scheme, const ProxyAddress& proxy, const char* name) {
    proxies[scheme] = proxy;
    if (sources) sources->origin[scheme] = name;
  };
  if (!environment(options::kRequestMethodVariable)) {
    if (auto [proxy, name] =
            first_of(options::kHttpProxyVariable, options::kHttpProxyLowerVariable);
        proxy) {
      set("http", *proxy, name);
    }
  } else if (sources && (environment(options::kHttpProxyVariable) ||
                         environment(options::kHttpProxyLowerVariable))) {
    note(std::string(options::kHttpProxyVariable) + " and " + options::kHttpProxyLowerVariable +
         " skipped: " + options::kRequestMethodVariable + " is set");
  }
  if (auto [proxy, name] =
          first_of(options::kHttpsProxyVariable, options::kHttpsProxyLowerVariable);
      proxy) {
    set("https", *proxy, name);
  }
  if (auto [proxy, name] = first_of(options::kAllProxyVariable, options::kAllProxyLowerVariable);
      proxy) {
    set("http", *proxy, name);
    set("https", *proxy, name);
  }

  if (!proxies.empty()) {
    if (sources) {
      for (const auto& [scheme, name] : sources->origin) {
        note(name + " gives the " + scheme + " proxy " + describe_proxy(proxies.at(scheme)));
      }
      if (registry_text)
        note("The registry's ProxyServer is not used: the environment set a proxy");
    }
    return {std::move(proxies), {}};
  }
  if (!registry_text) {
    if (sources) note("No proxy set in the environment or the registry");
    return {std::move(proxies), {}};
  }
  SystemProxies from_registry = parse_registry_proxy_text(*registry_text);
  if (sources) {
    for (const auto& [scheme, proxy] : from_registry) sources->origin[scheme] = "the registry";
    note("Registry ProxyServer=" + shown_value(*registry_text) +
         (from_registry.empty() ? " gives no proxy" : " gives " + schemes_of(from_registry)));
  }
  if (sources && registry_bypass) {
    note("Registry ProxyOverride=\"" + *registry_bypass + "\" lists the hosts that go direct");
  }
  return {std::move(from_registry), ProxyOverride(registry_bypass.value_or(std::string()))};
}

}  // namespace smsotp::gateway::proxy
