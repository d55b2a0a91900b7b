// Sensor clipboard text from other programs, as the paste reader reads it with the logic
// editor's and the channel editor's acceptors, and the paste of what it accepts onto a
// logic channel or a scalar channel of a fixture setup. The first byte chooses the acceptor;
// the rest is the text, as UTF-8.
// - Nothing crashes.
// - A refused text (an error, or no item) leaves the setup's revision as it was.
// - An accepted item, pasted, leaves the channel's sensor of the item's type holding each of
//   the item's values (the sensor keeps its own name and identity) and as many children of
//   each type; a setup-wide kind, which the channel shares instead of copying, is not compared.
#include "fuzz_support.h"

#include "channels/setup_channel.h"
#include "channels/setup_sensorclipboard.h"
#include "channels/setup_setupchannel.h"
#include "logic/setup_logicsensorsteps.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_channelcompanionfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"

#include <wx/init.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    Fixture()
    {
        logic = kelm::RCPtr<SetupItem>(setup->addChannel(8, kelm::String(L"Logic")).get());
        scalar = kelm::RCPtr<SetupItem>(setup->addChannel(6, kelm::String(L"Scalar")).get());
    }

    const wxInitializer toolkit;
    EveryCompanion companions;
    std::shared_ptr<SetupModel> setup = newSetupModel(8);
    kelm::RCPtr<SetupItem> logic;
    kelm::RCPtr<SetupItem> scalar;
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture();   // kept for the run
    return *made;
}

// Whether the sensor holds every value of the item (but its name and identity) and as many
// children of each type.
bool holdsItem(SetupItem& sensor, OB5_Item item)
{
    StorageItemValues values(item);
    std::vector<std::uint16_t> vids;
    values.valueIds(vids);
    for (const std::uint16_t vid : vids) {
        if (vid == VID_NAME || vid == VID_UUID_STR)
            continue;
        std::vector<std::uint8_t> wanted;
        std::vector<std::uint8_t> held;
        values.getBytes(vid, wanted);
        if (!sensor.getBytes(vid, held) || held != wanted)
            return false;
    }
    for (const std::uint16_t typeId : Obsidia5::getTypeList(item)) {
        if (sensor.childCount(typeId) != OB5_getItemCount(item, typeId))
            return false;
    }
    return true;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    Fixture& f = fixture();
    const auto textOf = [&](const kelm::RCPtr<SetupItem>& item) {
        return sensorClipboardText(kelm::GuardedPtr<Channel>(f.setup->channelOf(item).get()))->toUtf8();
    };
    const std::string logicText = textOf(f.logic);
    const std::string scalarText = textOf(f.scalar);
    return {
        selectedSeed(0, logicText),
        selectedSeed(1, scalarText),
        selectedSeed(0, "<obsidia><group><group><group/></group></group>" + scalarText.substr(scalarText.find("?>") + 2) + "</obsidia>"),
        selectedSeed(1, "<obsidia><group/><group/></obsidia>"),
        selectedSeed(0, "<obsidia><unclosed"),
        selectedSeed(1, " <obsidia/>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    fuzz::Input input(data, size);
    const bool logicEditor = !input.flag();
    const std::span<const std::uint8_t> bytes = input.rest();
    const kelm::String text =
        kelm::String::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    const kelm::RCPtr<SetupItem>& target = logicEditor ? f.logic : f.scalar;
    const kelm::GuardedPtr<SetupChannel> channel = f.setup->channelOf(target);
    FUZZ_CHECK(channel, "the fixture's channel is gone");
    const std::int64_t revision = f.setup->revision();

    SensorPasteData paste;
    paste.read(text, logicEditor ? SensorPasteData::Acceptor(isLogicPasteSensorType)
                                 : SensorPasteData::Acceptor(isChannelPasteSensorType));
    FUZZ_CHECK(f.setup->revision() == revision, "reading changed the setup");
    if (!paste.item() || !paste.isItemAttached())
        return 0;
    const std::uint16_t typeId = OB5_getTid(paste.item(), nullptr);
    FUZZ_CHECK(logicEditor ? isLogicPasteSensorType(typeId) : isChannelPasteSensorType(typeId),
               "an item of a type the acceptor refuses: " + std::to_string(typeId));
    try {
        channel->pasteSensor(paste.item());
    } catch (const kelm::Exception&) {
        // The channel model's own refusal of a sensor kind for this channel.
        return 0;
    }
    const kelm::RCPtr<SetupItem> sensor = channel->sensorItem();
    // A setup-wide kind is shared, not copied: the channel takes the setup's sensor of it.
    if (sensor && sensor->typeId() == typeId && !isCalculatedSensorType(typeId))
        FUZZ_CHECK(holdsItem(*sensor, paste.item()), "the pasted sensor differs from the item read: " + fuzz::hex(bytes));
    return 0;
}
