// A large setup made through the setup's own calls, for the benchmarks that need many
// channels: chains of three channels, a scalar feeding a maths channel feeding a logic
// (alarm) channel, until the count is reached.
#pragma once

#include "channels/setup_setupchannel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline std::shared_ptr<SetupModel> largeSetup(int channels, std::uint16_t displayType = 9)
{
    std::shared_ptr<SetupModel> setup = newSetupModel(displayType);
    const kelm::SetupUndoScope scope(*setup, kelm::String(L"Generate"));
    static const std::uint16_t Kinds[] = {TID_SCALAR, TID_MATHS, TID_ALARM};
    kelm::RCPtr<SetupItem> previous;
    for (int c = 0; c < channels; ++c) {
        const std::uint16_t kind = Kinds[c % 3];
        const kelm::RCPtr<SetupItem> item =
            setup->addChannelWithTID(kind, kelm::String(L"Channel " + std::to_wstring(c)));
        setup->flushNodeEvents();
        if (kind != TID_SCALAR && previous)
            if (const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item))
                channel->setSource(1, channelOfItem(previous));
        previous = item;
    }
    setup->flushNodeEvents();
    return setup;
}

// The same kind of setup built at store level, as an export's working copy holds it:
// channels (outputs) in chains of a scalar, a maths and an alarm channel, each using the one
// before as its input; pages of gauges that each show a few channels; keypad events; and
// font tables under the display root with the gauges' font indexes.
struct LargeStoreSizes
{
    int channels = 2000;
    int pages = 40;
    int gaugesPerPage = 60;
    int referencesPerGauge = 3;
    int keypadEvents = 100;
    int fontTables = 2;
    std::size_t fontTableBytes = 256 * 1024;
    // The gauges' kinds (VID_GAUGE), taken in turn: equal shares of each.
    std::vector<std::uint16_t> gaugeKinds = {3};
};

inline OB5_Item appendStoreItem(OB5_Item parent, std::uint16_t typeId)
{
    OB5_appendItems(parent, typeId, 1);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

inline void fillLargeStore(OB5_Item root, const LargeStoreSizes& sizes = {})
{
    const OB5_Item setup = appendStoreItem(root, EQUIP_PX76);
    static const std::uint16_t Kinds[] = {TID_SCALAR, TID_MATHS, TID_ALARM};
    std::vector<OB5_Item> outputs;
    for (int c = 0; c < sizes.channels; ++c) {
        const OB5_Item output = appendStoreItem(setup, TID_OUTPUT);
        const OB5_Item sensor = appendStoreItem(setup, Kinds[c % 3]);
        OB5_setUtf8(output, VID_NAME, ("Channel " + std::to_string(c)).c_str());
        OB5_setUtf8(sensor, VID_NAME, ("Sensor " + std::to_string(c)).c_str());
        const double limit = c;
        OB5_setValue(output, VID_MAX, &limit, sizeof limit);
        OB5_createReference(output, 65, VID_NAME, sensor);
        if (c % 3 != 0)
            OB5_createReference(output, 1, VID_NAME, outputs.back());
        outputs.push_back(output);
    }
    std::uint32_t font = 0;
    for (int p = 0; p < sizes.pages; ++p) {
        const OB5_Item page = appendStoreItem(setup, TID_SCREEN_PAGES);
        const auto number = static_cast<std::uint16_t>(p + 1);
        const std::uint32_t background = 0x336699;
        OB5_setValue(page, VID_IDNUM, &number, sizeof number);
        OB5_setValue(page, VID_BK_RGB, &background, sizeof background);
        for (int g = 0; g < sizes.gaugesPerPage; ++g) {
            const OB5_Item gauge = appendStoreItem(page, TID_GAUGE);
            const std::uint16_t type =
                sizes.gaugeKinds.empty() ? std::uint16_t{3} : sizes.gaugeKinds[static_cast<std::size_t>(g) % sizes.gaugeKinds.size()];
            const std::uint16_t x = static_cast<std::uint16_t>(g * 10);
            OB5_setValue(gauge, VID_GAUGE, &type, sizeof type);
            OB5_setValue(gauge, VID_POSX, &x, sizeof x);
            OB5_setValue(gauge, VID_POSY, &x, sizeof x);
            OB5_setValue(gauge, VID_TEXT_RGB, &background, sizeof background);
            OB5_setUtf8(gauge, VID_NAME, "Gauge");
            if (sizes.fontTables > 0) {
                OB5_setValue(gauge, VID_FONT_ADDR, &font, sizeof font);
                font = (font + 1) % static_cast<std::uint32_t>(sizes.fontTables);
            }
            for (int r = 0; r < sizes.referencesPerGauge && !outputs.empty(); ++r) {
                const std::size_t target = static_cast<std::size_t>((p * sizes.gaugesPerPage + g) * sizes.referencesPerGauge + r);
                OB5_createReference(gauge, static_cast<std::uint16_t>(r + 1), VID_NAME, outputs[target % outputs.size()]);
            }
        }
    }
    const OB5_Item first = OB5_getItem(setup, TID_SCREEN_PAGES, 0);
    for (int e = 0; e < sizes.keypadEvents && first != nullptr && !outputs.empty(); ++e) {
        const OB5_Item event = appendStoreItem(first, TID_KEYPAD_EVENT);
        const auto priority = static_cast<std::uint16_t>(sizes.keypadEvents - e);
        OB5_setValue(event, VID_PRIORITY, &priority, sizeof priority);
        OB5_createReference(event, 66, VID_NAME, outputs[static_cast<std::size_t>(e) % outputs.size()]);
    }
    for (int t = 0; t < sizes.fontTables; ++t) {
        const std::vector<std::uint8_t> table(sizes.fontTableBytes, static_cast<std::uint8_t>(t + 1));
        const OB5_Item item = appendStoreItem(setup, TID_FONT_TABLE);
        OB5_setValue(item, VID_DATA, table.data(), table.size());
    }
}

} // namespace bench
