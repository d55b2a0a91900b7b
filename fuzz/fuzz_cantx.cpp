// CAN transmit definitions built from any bytes: the set's item with channels, messages,
// signals and aliases, each with the values of its level in any sizes. The set loads, saves
// into a fresh session and loads from there again; both loads give the same definitions.
#include "fuzz_support.h"

#include "logfiles/vlx_cantx.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace vlx;

namespace {

OB5_Item append(OB5_Item parent, std::uint16_t typeId)
{
    if (OB5_appendItems(parent, typeId, 1) != OB5_OK)
        return nullptr;
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

constexpr std::array<std::uint16_t, 13> Vids{VID_ENABLED,           VID_IDNUM,         VID_NAME,
                                             VID_CANCODE,           VID_EXT_CAN_CODE,  VID_CAN_DLC,
                                             VID_MILLISECS,         VID_CAN_DBC_START_BIT, VID_CAN_DBC_LENGTH,
                                             VID_CAN_DBC_DATA_TYPE, VID_LITTLE_ENDIAN, VID_BITMASK_64,
                                             VID_LONG_VARSTR};

void putValues(fuzz::Input& input, OB5_Item item)
{
    const std::size_t count = input.below(5);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t vid = Vids[input.below(Vids.size())];
        const std::size_t length = 1 + input.below(10);
        std::array<std::uint8_t, 10> bytes{};
        const auto taken = input.take(length);
        std::copy(taken.begin(), taken.end(), bytes.begin());
        OB5_setValue(item, vid, bytes.data(), length);
    }
}

// Children of the level's type, with values, each holding the next level; at the last level
// a few items of other types too.
void putLevel(fuzz::Input& input, OB5_Item parent, int level)
{
    static constexpr std::array<std::uint16_t, 4> Levels{TID_CHANNEL, TID_MESSAGE, TID_SIGNAL, TID_ALIAS};
    if (level >= static_cast<int>(Levels.size()))
        return;
    const std::size_t count = input.below(4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t typeId = input.below(16) == 0 ? Levels[input.below(Levels.size())] : Levels[level];
        OB5_Item child = append(parent, typeId);
        if (child == nullptr)
            continue;
        putValues(input, child);
        putLevel(input, child, level + 1);
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {1, 1, 0, 0, 1, 1, 1, 0, 1, 1, 3, 1, 0x60, 0x24, 1, 1, 2, 3, 1, 'E', 1, 1, 11, 7, 1, 2, 3, 4, 5, 6, 7, 8},
        {1, 0, 2, 2, 1, 1, 4, 1, 1, 8, 3, 0xF8, 0xFF, 0xFF, 0xFF, 0, 0},
        {0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    Obsidia5::Session source;
    OB5_Item sessionItem = append(OB5_getRoot(source.handle()), EQUIP_ZQ9);
    if (input.flag()) {
        OB5_Item set = append(sessionItem, TID_CAN_TRANSMIT);
        putValues(input, set);
        putLevel(input, set, 0);
    }

    CanTxSet first;
    first.load(sessionItem);
    for (const auto& [bus, channel] : first.channels) {
        for (const auto& message : channel->messages.rows()) {
            (void)channel->messages.text(kelm::ModelIndex(0, 0), 5);
            for (const auto& signal : message->signalList.rows())
                (void)signal->aliasText();
        }
    }
    first.unbindAll();

    Obsidia5::Session fresh;
    OB5_Item freshItem = append(OB5_getRoot(fresh.handle()), EQUIP_ZQ9);
    first.save(freshItem);
    CanTxSet second;
    second.load(freshItem);
    FUZZ_CHECK(sameContent(first, second), "a set saved and loaded again differs");
    // Loading writes nothing: the source still holds every item it was given.
    CanTxSet third;
    third.load(sessionItem);
    FUZZ_CHECK(sameContent(first, third), "loading changed the stored definitions");
    third.clear();
    return 0;
}
