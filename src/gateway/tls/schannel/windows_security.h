#pragma once
// The Windows headers of SChannel and the certificate store, in the order they need.

#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
// SCH_CREDENTIALS, the credentials that can enable TLS 1.3, stand behind this switch, and their
// parameters use UNICODE_STRING from subauth.h.
#ifndef SCHANNEL_USE_BLACKLISTS
#define SCHANNEL_USE_BLACKLISTS
#endif
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>
#include <subauth.h>
#include <security.h>
#include <schannel.h>
// clang-format on
