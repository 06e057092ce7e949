#pragma once
// What a trace must not show, taken out of each block of it before the block is split into
// lines. Masking goes by structure, so that it holds whatever the secret: the value of a
// credential header, the password of a "user:password@" authority, the credential after
// "Basic". A registered secret of 8 bytes or more is masked wherever any 8 bytes of any of its
// forms stand in a row (so a secret cut short or split by framing is masked too), and at a cut
// edge wherever the shown bytes could be part of one; a shorter one only where it stands
// as a credential, since masking every "1" of a trace for an Auth of "1" would both spoil the
// trace and give the secret away.

#include <string>
#include <string_view>

#include "trace/secrets.h"

namespace smsotp::trace {

// Where the shown bytes were cut out of a longer stream. `tail`: they end where the stream was
// cut (a wait ran out, a size cap, a close), so their last bytes may be the start of a secret;
// `head`: they begin in the middle of the stream, so their first bytes may be the end of one.
struct Cut {
  bool head = false;
  bool tail = false;
};

// `block` (any number of lines) with each masked span written "***": the value of an
// "authorization" or "proxy-authorization" header line after its scheme ("Basic ***"); the
// password of every "user:password@" authority, with or without a scheme; the credential after
// "Basic" wherever it stands (a body that echoes the header) when it is a registered form,
// decodes to "user:password", or is cut short; every 8 bytes in a row of a long form of
// `secrets`; and at a cut edge,
// the bytes that are a prefix (tail) or suffix (head) of a long form. Line ends are never masked.
std::string masked(std::string_view block, const Secrets& secrets, Cut cut = {});

}  // namespace smsotp::trace
