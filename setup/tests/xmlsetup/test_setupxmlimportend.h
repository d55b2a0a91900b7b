// What the tests that compare two imports of CAN signals and channel records look at: the
// store, every channel row with its members' chains and sources, the report with its lines
// and the file written back; and the small files they import.
#pragma once

#include "xmlsetup/test_setupxmlfixture.h"
#include "support/test_storecopy.h"

#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace importend {

using Names = std::vector<std::string>;

// Everything the tests compare of one import.
struct ImportEnd
{
    bool made = false;
    std::vector<std::string> report;
    std::vector<std::string> channels;
    std::string text;
    std::unique_ptr<Obsidia5::LegacySession> store;
};

inline std::string itemName(const kelm::GuardedPtr<SetupChannel>& channel)
{
    return channel && channel->item() ? nameOfItem(channel->item()) : std::string("-");
}

inline Names chainNames(const kelm::RCPtr<SetupItem>& item, std::uint16_t input = 1)
{
    if (!item)
        return {"<no channel>"};
    Names names;
    for (const kelm::RCPtr<SetupItem>& modifier : InputModifierChain(item, input).items())
        names.push_back(nameOfItem(modifier));
    return names;
}

// Per row of the channel list: its name, kind, units, mode, members and the chain and source of
// each member's first input.
inline std::vector<std::string> channelsOf(SetupModel& setup)
{
    std::vector<std::string> rows;
    UnifiedChannelModel* model = setup.unifiedChannelModel();
    if (!model)
        return rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = model->channelAt(row);
        if (!channel) {
            rows.push_back("<gone>");
            continue;
        }
        std::string line = channel->name().toUtf8() + " kind " + std::to_string(channel->kindFlags().word()) +
                           " units " + channel->units().toString().toUtf8() + " input " +
                           channel->inputUnits().toString().toUtf8() + " shown " +
                           channel->effectiveUnits().toString().toUtf8() + " mode " +
                           std::to_string(channel->unitsMode()) + " primary " + itemName(channel->primaryChannel());
        for (std::size_t place = 0; place < UnifiedChannel::MemberCount; ++place) {
            const kelm::GuardedPtr<SetupChannel>& member = channel->member(static_cast<UnifiedChannel::Member>(place));
            line += " | " + itemName(member);
            if (!member || !member->item())
                continue;
            line += " <-";
            for (const std::string& name : chainNames(member->item()))
                line += " " + name;
            const kelm::GuardedPtr<Channel> source = member->source(1);
            line += " from " + (source ? source->name().toUtf8() : std::string("-"));
        }
        rows.push_back(std::move(line));
    }
    return rows;
}

// Level, line and text of each entry.
inline std::vector<std::string> entriesOf(const SetupXmlReport& report)
{
    std::vector<std::string> entries;
    for (const SetupXmlReportEntry& entry : report.entries())
        entries.push_back(std::to_string(entry.level) + " " + std::to_string(entry.line) + " " + entry.text.toUtf8());
    return entries;
}

inline ImportEnd importEnd(const std::string& file)
{
    SetupXmlImportResult result = setupxml::importSetupXmlText(file);
    ImportEnd end;
    end.report = entriesOf(result.report);
    if (!result.setup)
        return end;
    end.made = true;
    end.channels = channelsOf(*result.setup);
    end.text = exported(*result.setup);
    end.store = setuptest::storeOf(*result.setup, setuptest::StoreUuids::Dropped);
    return end;
}

// The report is the second import's unless the caller gives the one it wants.
inline void expectSameEnds(const ImportEnd& first, const ImportEnd& second,
                           const std::vector<std::string>* report = nullptr)
{
    ASSERT_EQ(first.made, second.made) << ::testing::PrintToString(first.report);
    EXPECT_EQ(first.report, report ? *report : second.report);
    EXPECT_EQ(first.channels, second.channels);
    EXPECT_TRUE(first.text == second.text);
    if (first.store && second.store) {
        EXPECT_TRUE(setuptest::sameStores(*first.store, *second.store));
    }
}

inline std::string filter(const std::string& name, const std::string& more = "", const std::string& modifierType = "1")
{
    return "<filter type=\"RateFilter\" output_type=\"1\"><name>" + name + "</name><modifier_type>" + modifierType +
           "</modifier_type>" + more + "</filter>";
}

inline std::string filters(const std::string& list, int input = 1)
{
    return "<filters id=\"" + std::to_string(input) + "\">" + list + "</filters>";
}

// A full-form signal: head goes before the value channel's sensor, as the export writes the
// units, output at the end of the record, after follows the record.
inline std::string signal(const std::string& name, const std::string& output, const std::string& after = "",
                          const std::string& form = "", const std::string& head = "", bool sensor = true)
{
    return "<can_channel><name>" + name + ":Source</name><id>#100</id><bit>0</bit><length>16</length>"
           "<dbc_type>unsigned</dbc_type><endian>msb_first</endian>" + form +
           "<output type=\"Scalar\" output_type=\"1\"><name>" + name + "</name>" + head +
           (sensor ? "<sensor type=\"Scalar\" name=\"" + name + "\"/>" : "") + output + "</output>" + after +
           "</can_channel>";
}

inline std::string port(const std::string& channels)
{
    return "<can_ports><can_port><index>0</index><bitrate>500k</bitrate><can_channels>" + channels +
           "</can_channels></can_port></can_ports>";
}

} // namespace importend
