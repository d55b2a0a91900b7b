// Font files embedded in a setup: each is one item on the setup's resource page holding the
// whole file, its hash, its file name, a comment from its name table and one face row per
// face and style; the operations are SetupModel's (embedFont, eraseFont, loadFonts,
// addFontFaces, registerFontData, collectTextCharacters). Here are the rules they share.
#pragma once

#include "fonts/setup_fontfileinfo.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

// Gauge kind of an embedded font item.
constexpr std::uint16_t EmbeddedFontGaugeKind = 10;

// The SHA-1 of the bytes as 40 lower-case hexadecimal digits.
std::string fontHash(std::span<const std::uint8_t> bytes);

// The file name without folder and extensions, "-", and six characters of the grouped text
// of the hash's first 39 characters with the group separators removed. Stored identifiers
// are only ever compared, never made again: the grouped text's alphabet is fixed for good.
kelm::String fontIdentifier(const kelm::String& path, const std::string& hash);

// "Font: <full name>\nCopyright: <copyright>\nTrademark: <trademark>\n".
kelm::String fontComment(const FontFileInfo& info);

// Receives the UTF-8 texts of a setup, from which a font subset learns which glyphs it needs.
using TextCollector = std::function<void(const std::string& utf8)>;
