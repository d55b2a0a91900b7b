// Percent-encoding of text for URL-encoded HTTP form bodies.
#pragma once

#include "base/kelm_string.h"

#include <string>

namespace kelm {

// The text's UTF-8 bytes with ASCII letters, digits and "-._~" kept and every other byte as
// "%" and two upper-case hexadecimal digits: "a b/é" gives "a%20b%2F%C3%A9". Characters
// without a UTF-8 form (lone surrogates) are U+FFFD's bytes, as String::toUtf8 makes them.
std::string percentEncode(const String& text);

} // namespace kelm
