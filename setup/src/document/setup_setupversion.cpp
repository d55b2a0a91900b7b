#include "document/setup_setupversion.h"

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "xml/kelm_settingsproperty.h"

#include <cstdio>

namespace {

constexpr std::uint32_t DecimalCanIds = 0x2;
constexpr const wchar_t* HexCanIdsKey = L"app/hex_can_ids";

} // namespace

std::string formatSetupVersion(std::int32_t major, char separator, std::int32_t minor)
{
    // The separator is a byte of a narrow text (code page 1252): written raw above 0x7F it
    // would break the UTF-8 of the result.
    const char narrow[] = {separator, '\0'};
    const std::string letter = kelm::String(narrow).toUtf8();
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%d%s%03d", major, letter.c_str(), minor);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::uint32_t canIdFormatFlags()
{
    kelm::ISettings* const settings = kelm::applicationSettings();
    const bool hex = settings && settings->value(HexCanIdsKey, kelm::Variant(false)).toBool();
    return hex ? 0 : DecimalCanIds;
}
