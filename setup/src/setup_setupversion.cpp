/*
 * Two unrelated helpers: one prints a version pair as text, the other turns an application setting
 * into flags for printing CAN ids.
 */
#include "setup_setupversion.h"

#include "data/kelm_variant.h"
#include "xml/kelm_settingsproperty.h"

#include <cstdio>

namespace {

constexpr std::uint32_t DecimalCanIds = 0x2;
constexpr const wchar_t* HexCanIdsKey = L"app/hex_can_ids";

} // namespace

std::string formatSetupVersion(std::int32_t major, char separator, std::int32_t minor)
{
    char buffer[32];
    // The minor part is padded to three digits: 4 and 7 give "4.007" with '.', "4007" without a
    // separator.
    const int length = separator == '\0' ? std::snprintf(buffer, sizeof buffer, "%d%03d", major, minor)
                                         : std::snprintf(buffer, sizeof buffer, "%d%c%03d", major, separator, minor);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::uint32_t canIdFormatFlags()
{
    kelm::ISettings* const settings = kelm::applicationSettings();
    const bool hex = settings && settings->value(HexCanIdsKey, kelm::Variant(false)).toBool();
    return hex ? 0 : DecimalCanIds;
}
