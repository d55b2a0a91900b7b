#include "setup_setup.h"

// Embedded fonts are not read yet: every font is answered as missing.
FontData Setup::fontData(const kelm::String&, std::int32_t) const
{
    return {};
}
