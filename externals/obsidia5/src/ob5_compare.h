#pragma once

#include "ob5_value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ob5 {

class Node;

// Short and long texts (type codes 7 and 8) compare as decoded text: stored bytes end at
// their first NUL, and narrow bytes written by setValue read as code page 1252.
bool isTextVid(std::uint16_t vid) noexcept;

// A value's bytes in the form in which equivalence compares them: the decoded UTF-8 text
// for text VIDs, the bytes themselves otherwise.
std::string comparableKey(std::uint16_t vid, std::string_view bytes);
// The same key without a copy where the bytes are that key already (the usual case: a
// non-text value, or text stored as valid UTF-8); else the key is made in `scratch`. The
// view lives as long as `bytes` and `scratch`.
std::string_view comparableKeyView(std::uint16_t vid, std::string_view bytes, std::string& scratch);

// Whether stored bytes read as text equal `utf8`, which must be valid UTF-8.
bool storedTextEquals(std::string_view stored, std::string_view utf8);

// Both absent counts as equal.
bool valuesEqual(const Value* a, const ValueAccess& accessA, const Value* b, const ValueAccess& accessB);
bool valuesEquivalent(std::uint16_t vid, const Value* a, const ValueAccess& accessA, const Value* b,
                      const ValueAccess& accessB);

// Same VIDs (in any order) with equal bytes.
bool allValuesEqual(const Node& a, const ValueAccess& accessA, const Node& b, const ValueAccess& accessB);

}
