#include "sensors/setup_canidentifier.h"

#include "storage_ids.h"
#include "storage_items.h"

namespace {

constexpr std::uint32_t ExtendedIdentifierBit = 1u << 29;

} // namespace

void writeCanIdentifier(OB5_Item item, std::int32_t identifier)
{
    // Unsigned arithmetic: an identifier above 29 bits wraps as the stored width demands.
    const auto bits = static_cast<std::uint32_t>(identifier);
    if ((bits & ExtendedIdentifierBit) != 0) {
        Obsidia5::setU32IfChanged(item, VID_EXT_CAN_OUTPUT, bits * 8u);
        OB5_deleteValue(item, VID_CAN_OUTPUT);
    } else {
        Obsidia5::setU16IfChanged(item, VID_CAN_OUTPUT, static_cast<std::uint16_t>(bits * 32u));
        OB5_deleteValue(item, VID_EXT_CAN_OUTPUT);
    }
}
