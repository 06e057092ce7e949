#pragma once
// The Bidi rule for labels of internationalized domain names (RFC 5893, section 2).

#include <string_view>

namespace smsotp::gateway::url::idna {

// True when the label holds a character of Bidi_Class R, AL or AN; a domain name with such a
// label is a Bidi domain name, and then every label of it must satisfy the rule.
bool is_rtl_label(std::u32string_view label);

// True when the non-empty label satisfies all six conditions of the rule.
bool satisfies_bidi_rule(std::u32string_view label);

}  // namespace smsotp::gateway::url::idna
