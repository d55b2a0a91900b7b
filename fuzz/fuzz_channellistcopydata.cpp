// Channel lists dropped or pasted from other programs, as the channel list transfer data reads
// them against a setup of a few channels. The first byte chooses the format the rest arrives
// in: the own XML format, the name-list format or either text format.
// - Nothing crashes or escapes SetData.
// - Every entry read is null (the name lists' names that match nothing) or a live channel of
//   the setup.
// - Own format: refused data leaves the list as it was; accepted data only appends, and the
//   channels it found, written and read again, are the same channels.
#include "fuzz_support.h"

#include "lists/channeleditors_channellistcopydata.h"

#include "dalink_namelistclipboarddata.h"
#include "support/test_channelcompanionfixture.h"

#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include "units/kelm_units.h"

#include <wx/dataobj.h>
#include <wx/init.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Channels = std::vector<kelm::GuardedPtr<Channel>>;

// A setup with a raw CAN source and an output of the same name, a channel with units, a text
// channel with a numeric member and a notification.
struct Fixture
{
    Fixture()
    {
        UnifiedChannelModel& channels = *setup->unifiedChannelModel();
        for (const wchar_t* name : {L"Oil", L"Oil Temp", L"ENG TEMP"})
            channels.addChannel(6, name);
        channels.findByName(L"Oil Temp")->setUnits(kelm::units::UnitID(L"temperature:C"));
        {
            const kelm::SetupUndoScope scope(*setup, kelm::String(L"fixture"));
            kelm::RCPtr<SetupItem> source(setup->setupItem()->appendChild(TID_SOURCE).get());
            source->setString(VID_NAME, kelm::String(L"RPM"));
            source->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x100});
        }
        channels.applyPendingChanges();
        const kelm::GuardedPtr<UnifiedChannel> rpm = channels.addChannel(6, L"RPM");
        channels.setPrimarySource(rpm, kelm::GuardedPtr<Channel>(channels.master().findChannelOfType(L"RPM", TID_SOURCE)));
        const kelm::GuardedPtr<UnifiedChannel> input = channels.addChannel(1, L"Gear Input");
        const kelm::GuardedPtr<UnifiedChannel> gear = channels.addChannel(6, L"Gear");
        channels.setPrimarySource(gear, kelm::GuardedPtr<Channel>(input));
        gear->setSensorType(TID_BIT_STRING);
        channels.addChannel(9, L"Low Fuel");
        before = Channels{kelm::GuardedPtr<Channel>(channels.findByName(L"Oil"))};
    }

    const wxInitializer toolkit;
    ScopedChannelCompanion companion;
    std::shared_ptr<SetupModel> setup = newSetupModel(9);
    Channels before;
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture();   // kept for the run
    return *made;
}

bool isLiveChannelOf(const Channel& channel, SetupModel& setup)
{
    UnifiedChannelModel& channels = *setup.unifiedChannelModel();
    auto& live = const_cast<Channel&>(channel);
    if (SetupChannel* resolved = live.resolved())
        return setup.channelOf(resolved->item()).get() == resolved;
    return channels.indexOf(kelm::GuardedPtr<Channel>(&live)).isValid();
}

std::string namesOf(const Channels& channels)
{
    std::string out;
    for (const kelm::GuardedPtr<Channel>& channel : channels)
        out += "[" + (channel ? channel->name().toUtf8() : std::string("null")) + "]";
    return out;
}

wxDataFormat formatAt(std::size_t position)
{
    const ChannelListCopyData data(nullptr);
    std::vector<wxDataFormat> formats(data.GetFormatCount(wxDataObject::Set));
    data.GetAllFormats(formats.data(), wxDataObject::Set);
    return formats[position % formats.size()];
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto own = [](std::string_view elements) {
        return selectedSeed(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><channel_list>" + std::string(elements) +
                                   "</channel_list>");
    };
    return {
        own("<channel name=\"RPM\" tid=\"100\" unified=\"0\"/><channel name=\"RPM\" tid=\"107\" unified=\"0\"/>"
            "<channel name=\"Oil Temp\" unified=\"1\"/>"),
        own("<channel name=\"Gear\" unified=\"yes\"/><channel name=\"Gear:Value\" tid=\"0x6B\"/><gauge/>"),
        own("<channel name=\"RPM\" tid=\"abc\"/>"),
        selectedSeed(0, "<channel_list><channel name=\"RPM\""),
        selectedSeed(2, "RPM\r\nOil Temp\tLow Fuel,Nobody"),
        selectedSeed(3, "Gear\nENG TEMP\n"),
        Bytes{1, 0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 1, 'R', 0, 'P', 0, 'M', 0, 3, 0, 0, 0, 0, 'O', 'i', 'l'},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Fixture& f = fixture();
    fuzz::Input input(data, size);
    const wxDataFormat format = formatAt(input.byte());
    const std::span<const std::uint8_t> bytes = input.rest();

    ChannelListCopyData received(f.setup.get());
    received.setChannels(f.before);
    const bool accepted = received.SetData(format, bytes.size(), bytes.data());
    for (const kelm::GuardedPtr<Channel>& channel : received.channels()) {
        if (channel)
            FUZZ_CHECK(isLiveChannelOf(*channel, *f.setup), "a channel not of the setup: " + namesOf(received.channels()));
    }
    if (format != received.ownFormat())
        return 0;

    const Channels& read = received.channels();
    if (!accepted) {
        FUZZ_CHECK(read == f.before, "refused data changed the list: " + namesOf(read) + " " + fuzz::hex(bytes));
        return 0;
    }
    FUZZ_CHECK(read.size() >= f.before.size() && Channels(read.begin(), read.begin() + 1) == f.before,
               "read data did not append: " + namesOf(read));
    for (const kelm::GuardedPtr<Channel>& channel : read)
        FUZZ_CHECK(channel, "a null entry from the own format: " + namesOf(read));

    ChannelListCopyData written(f.setup.get());
    written.setChannels(read);
    const std::string& xml = written.xmlText();
    ChannelListCopyData again(f.setup.get());
    FUZZ_CHECK(again.SetData(again.ownFormat(), xml.size(), xml.data()), "written channels were refused: " + xml);
    FUZZ_CHECK(again.channels() == read, "read " + namesOf(read) + ", written and read again " + namesOf(again.channels()));
    return 0;
}
