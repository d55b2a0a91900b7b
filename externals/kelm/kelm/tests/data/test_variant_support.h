// Values of the Variant kinds that take more than a constructor call, shared by the
// Variant tests.
#pragma once

#include "data/kelm_variant.h"

#include <wx/colour.h>

#include <cstdint>
#include <string_view>

namespace varianttest {

// A colour as the toolkit packs it: 0xAABBGGRR.
inline kelm::Variant colour(std::uint32_t abgr)
{
    wxColour c;
    c.SetRGBA(abgr);
    return kelm::Variant(c);
}

inline kelm::Variant bytes(std::string_view text)
{
    return kelm::Variant(kelm::VariantBytes(text.begin(), text.end()));
}

inline kelm::Variant hex(std::uint32_t value)
{
    return kelm::Variant(kelm::HexWord{value});
}

}
