// The embedded font files of a stored setup, read the same way by a setup model and by code
// that holds only a storage session (the export).
#pragma once

#include "document/setup_setup.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>

// The page number of the resource page, the page that holds the embedded fonts.
constexpr std::uint16_t ResourcePageNumber = 0x7FFF;

// The page numbered 32767 among the setup item's screen pages; null when there is none.
OB5_Item findStoredResourcePage(OB5_Item setupItem);

// The font file embedded on the resource page whose face row matches the font name and style
// index; all zero when there is none or the page is detached. The font item is moved into
// memory, so the pointer stays valid while that item is unchanged.
FontData embeddedFontData(OB5_Item resourcePage, const kelm::String& fontName, std::int32_t style);
