#pragma once
// The Windows headers of SChannel and the certificate store, in the order they need.

#ifndef SECURITY_WIN32
#define SECURITY_WIN32
#endif
// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#include <wininet.h>
#include <security.h>
#include <schannel.h>
// clang-format on
