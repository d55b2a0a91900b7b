/*
 * Turns a multiplexing mode and its value into translated text for the screen, and maps modes to
 * and from fixed names through one shared table in which the index is the mode.
 */
#include "can/setup_canmultiplex.h"

#include "base/kelm_stringarg.h"

#include <array>
#include <cstdio>

namespace {

// Made once: a file's import asks the table for every signal.
const std::array<kelm::String, 3>& modeNames()
{
    // The order is the meaning: moving an entry would change the mode a stored name is read as.
    // The names are not translated, so they do not depend on the language in use.
    static const std::array<kelm::String, 3> names{kelm::String(L"Off"), kelm::String(L"Multiplexor"),
                                                   kelm::String(L"Index")};
    return names;
}

kelm::String hexDigits(std::uint32_t value)
{
    // For example 0x1F gives "1F", 0x100 gives "0100" and 0x10000 gives "00010000".
    const int width = value <= 0xFF ? 2 : value <= 0xFFFF ? 4 : 8;
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", width, static_cast<unsigned>(value));
    return kelm::String::fromUtf8(text);
}

} // namespace

kelm::String canMultiplexText(std::uint8_t mode, std::uint32_t value)
{
    switch (mode) {
    case 1:
        return kelm::translate(L"Multiplexor");
    case 2:
        return kelm::String(L"m=%0").arg(kelm::String::number(static_cast<unsigned long long>(value)));
    default:
        return kelm::translate(L"Off");
    }
}

kelm::String canMultiplexToolTip(std::uint8_t mode, std::uint32_t value)
{
    switch (mode) {
    case 1:
        return kelm::translate(L"This signal is the multiplexor for this CAN frame");
    case 2:
        return kelm::String(L"Multiplex Index: %0 (0x%1)")
            .arg(kelm::String::number(static_cast<unsigned long long>(value)))
            .arg(hexDigits(value));
    default:
        return kelm::translate(L"Not Multiplexed");
    }
}

const kelm::String& canMultiplexModeName(std::uint8_t mode)
{
    // The reference points into the static table, so callers may keep it.
    return modeNames()[mode < modeNames().size() ? mode : 0];
}

std::uint8_t canMultiplexModeOf(const kelm::String& name)
{
    const std::array<kelm::String, 3>& names = modeNames();
    for (std::uint8_t mode = 0; mode < names.size(); ++mode)
        if (name.CmpNoCase(names[mode]) == 0)
            return mode;
    return 0;
}
