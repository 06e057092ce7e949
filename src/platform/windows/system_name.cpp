#include "platform/system_name.h"

#include <string>

#include "platform/windows/wide.h"

namespace smsotp::platform {

namespace {

using GetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

// GetVersionExW answers what the executable's manifest claims to support; ntdll's own query
// answers what the system is.
std::string system_name() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  const auto query = ntdll == nullptr ? nullptr
                                      : reinterpret_cast<GetVersion>(reinterpret_cast<void*>(
                                            ::GetProcAddress(ntdll, "RtlGetVersion")));
  if (query == nullptr || query(&info) != 0) return "Windows";
  return "Windows " + std::to_string(info.dwMajorVersion) + '.' +
         std::to_string(info.dwMinorVersion) + '.' + std::to_string(info.dwBuildNumber);
}

}  // namespace smsotp::platform
