// Sensor clipboard text from other programs, read into a private paste session. The first
// byte chooses the route: 0 to 3 copy a sensor of the fixture setup and read it back (the rest
// of the input then is ignored); anything else reads the rest as UTF-8 text.
// - Nothing crashes and no exception escapes the read.
// - An item found is one of the three sensor types, inside the paste session.
// - A copy read back is the same sensor: the found item written alone is the copied sensor
//   written alone (values and children), with no error text.
#include "fuzz_support.h"

#include "channels/setup_sensorclipboard.h"
#include "support/test_channelcompanionfixture.h"

#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_xml.h"

#include <wx/init.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Fixture
{
    Fixture()
    {
        UnifiedChannelModel& model = *setup->unifiedChannelModel();
        const std::uint16_t types[] = {TID_SCALAR, TID_FUNCTION, TID_BIT_STRING, TID_BITMASK};
        int n = 0;
        for (const std::uint16_t type : types) {
            const kelm::GuardedPtr<UnifiedChannel> channel =
                model.addChannel(6, kelm::String::fromUtf8("Channel " + std::to_string(++n)));
            channel->setSensorType(type);
            channels.emplace_back(channel.get());
        }
    }

    const wxInitializer toolkit;
    ScopedChannelCompanion companion;
    std::shared_ptr<SetupModel> setup = newSetupModel(9);
    std::vector<kelm::GuardedPtr<Channel>> channels;
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture();   // kept for the run
    return *made;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        Bytes{0},
        Bytes{1},
        Bytes{3},
        selectedSeed(9, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<obsidia>\n</obsidia>\n"),
        selectedSeed(9, "<obsidia><scalar/></obsidia>"),
        selectedSeed(9, " <obsidia/>"),
        selectedSeed(9, "<obsidia><"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    fuzz::Input input(data, size);
    const std::uint8_t route = input.byte();
    SensorPasteData paste;
    if (route < f.channels.size()) {
        const kelm::GuardedPtr<Channel>& channel = f.channels[route];
        const std::optional<kelm::String> text = sensorClipboardText(channel);
        FUZZ_CHECK(text.has_value(), "a channel with a sensor gave no text");
        paste.read(*text, isChannelPasteSensorType);
        FUZZ_CHECK(paste.errorText().empty(), paste.errorText().toUtf8());
        const kelm::RCPtr<SetupItem> sensor = channel->sensorItem();
        if (!isChannelPasteSensorType(sensor->typeId())) {
            FUZZ_CHECK(paste.item() == nullptr, "a sensor of another type was found");
            return 0;
        }
        FUZZ_CHECK(paste.item() != nullptr, "the copied sensor was not found");
        FUZZ_CHECK(ObsidiaXmlExport::write(paste.item()) == ObsidiaXmlExport::write(sensor->storageItem()),
                   "the sensor read back differs");
        return 0;
    }
    const std::string bytes = fuzz::Input::asText(input.rest());
    try {
        paste.read(kelm::String::fromUtf8(bytes), isChannelPasteSensorType);
    } catch (...) {
        FUZZ_CHECK(false, "the read threw for " + fuzz::hex(bytes));
    }
    if (paste.item() != nullptr) {
        FUZZ_CHECK(isChannelPasteSensorType(OB5_getTid(paste.item(), nullptr)), "an item of another type");
        FUZZ_CHECK(paste.errorText().empty(), "an item and an error");
    }
    return 0;
}
