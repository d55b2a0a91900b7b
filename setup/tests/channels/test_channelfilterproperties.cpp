// The filter kinds' editable parameters: each kind's properties in its order with the labels
// and tips of their help entries, bound to the record alone (the setup changes only when the
// kind is configured), each edit through the member's clamp, and the inputs as channels of
// the record's setup.
#include "channels/setup_channelfilterdescriptors.h"
#include "channels/setup_channelfilterkinds.h"
#include "gauges/test_gaugefixture.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "storage_ids.h"

#include "model/kelm_properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using ChannelFilter::Params;
using ItemPtr = kelm::RCPtr<SetupItem>;

// Fixture for the editable properties. A kind's defineProperties() ties the properties to a
// record, the tests edit them by label as a user would, and then they look at the record and the
// setup separately.
class ChannelFilterPropertiesTest : public SetupChannelTest
{
protected:
    // The labels and tips the tests look for come from the help texts, so these must be there
    // before any test body runs.
    ChannelFilterPropertiesTest() { gaugetest::ensureHelpTexts(); }

    // The channel is bound because configure() needs a channel object. The undo history is emptied
    // last, so a test can count its own steps from 0.
    ItemPtr filterChannel(std::uint16_t sensorTid, const char* name)
    {
        ItemPtr item(model().addChannelWithTID(sensorTid, kelm::String::fromUtf8(name)).get());
        EXPECT_TRUE(item);
        bind(item);
        m_history.clearUndo();
        return item;
    }

    // Gives the first property with this label. It has to return a reference, so when there is
    // none it records the failure and throws, which ends the test.
    static kelm::Property& labelled(kelm::Properties& properties, const char* label)
    {
        for (const auto& row : properties.flatList().rows())
            if (row->property->label().toUtf8() == label)
                return *row->property;
        ADD_FAILURE() << "no property " << label;
        throw std::runtime_error(label);
    }

    static std::vector<std::string> labels(kelm::Properties& properties)
    {
        std::vector<std::string> result;
        for (const auto& row : properties.flatList().rows())
            result.push_back(row->property->label().toUtf8());
        return result;
    }
};

} // namespace

// The expected lists are in row order, so this fixes the order of the kinds as well as that of
// their properties. Every property also needs a tip and must be in the parameters category.
TEST_F(ChannelFilterPropertiesTest, EveryKindOffersItsParametersInOrderFromTheHelpTexts)
{
    ChannelFilter::TypeModel kinds;
    kinds.rebuild(model().displayDefinition());
    const std::vector<std::vector<std::string>> expected = {
        {"Reset Trigger", "Reset Source"},
        {"Reset Trigger", "Reset Source"},
        {"Reset Trigger", "Reset Source"},
        {"Minimum", "Maximum"},
        {"Max Rate [/s]"},
        {"Update Period [ms]", "Rolling Period [ms]"},
        {"Update Period [ms]", "Rolling Period [ms]"},
        {"Update Period [ms]", "Rolling Period [ms]"},
        {"Update Period [ms]"},
        {"Fallback Value", "Timeout Value"},
        {"Comparison Value", "Comparator", "Error Text", "Error Input"},
    };
    ASSERT_EQ(static_cast<std::size_t>(kinds.rowCount()), expected.size());
    // One record serves all the kinds in turn. It is declared outside the loop so that it outlives
    // the properties that refer to it.
    Params params;
    for (int row = 0; row < kinds.rowCount(); ++row) {
        kelm::Properties properties(&model());
        kinds.rowAt(row)->defineProperties(properties, params);
        EXPECT_EQ(labels(properties), expected[static_cast<std::size_t>(row)]) << kinds.rowAt(row)->typeName().toUtf8();
        for (const auto& entry : properties.flatList().rows()) {
            EXPECT_FALSE(entry->property->description().empty()) << entry->property->label().toUtf8();
            // The category is optional, so its presence is asserted before it is read.
            ASSERT_TRUE(entry->descriptor->category.has_value());
            EXPECT_EQ(entry->descriptor->category->name, L"parameters");
        }
    }
    EXPECT_EQ(filterValueLimitMinDescriptor()->description, L"Minimum Limit");
    // The pointers are compared, not the contents: repeated calls must give the same descriptor
    // object.
    EXPECT_EQ(filterValueLimitMinDescriptor(), filterValueLimitMinDescriptor()) << "one shared descriptor";
    EXPECT_EQ(filterFilterErrorSourceDescriptor()->description,
              L"Input to use for error insead of comparison on primary input value.");
}

// Typing 65535 leaves 60000 in the record, and the property then shows 60000 as well, because it
// reads the value back from there. The setup stays as it was until configure() writes everything
// in one undo step.
TEST_F(ChannelFilterPropertiesTest, AnEditChangesTheRecordThroughItsClampAndTheSetupOnlyWhenConfigured)
{
    const ItemPtr item = filterChannel(TID_TIMEOUT_SSR, "Timed");
    Params params;
    params.load(item);
    kelm::Properties properties(&model());
    const ChannelFilter::Timeout timeout;
    timeout.defineProperties(properties, params);

    labelled(properties, "Timeout Value").setValueText(L"65535");
    EXPECT_EQ(params.timeoutMs.value, 60000) << "the record's own clamp";
    EXPECT_EQ(labelled(properties, "Timeout Value").valueText(), L"60000");
    labelled(properties, "Fallback Value").setValueText(L"-2.25");
    EXPECT_EQ(params.timeoutFallback.value, -2.25);
    // Both the missing value and the undo position of 0 are checked, since an edit might reach the
    // setup without making a step.
    EXPECT_FALSE(item->hasValue(VID_MILLISECS)) << "nothing reaches the setup before the kind is configured";
    EXPECT_EQ(m_history.undoPosition(), 0u);

    timeout.configure(params);
    std::uint16_t stored = 0;
    ASSERT_TRUE(item->getValueTP(VID_MILLISECS, stored));
    EXPECT_EQ(stored, 60000);
    EXPECT_EQ(m_history.undoPosition(), 1u);
}

// An input is given by name but held as the channel's item. The record changes at once, while the
// reference in the setup does not.
TEST_F(ChannelFilterPropertiesTest, InputsAreChannelsOfTheRecordsSetupKeptAsTheirItems)
{
    // Channels are looked up by name through the setup's channel lists.
    const ScopedChannelCompanion companion;
    // The setup is opened anew after the companion exists, so that its channel lists are made with
    // the companion in place.
    useSetup(newSetupModel(DisplayType));
    UnifiedChannelModel& channels = *model().unifiedChannelModel();
    const kelm::GuardedPtr<UnifiedChannel> reset = channels.addChannel(6, kelm::String(L"Reset Button"));
    ASSERT_TRUE(reset);
    ItemPtr item(model().addChannelWithTID(TID_MIN, kelm::String(L"Lowest")).get());
    // Both channels are added by now, and pending changes are applied before the first lookup by
    // name.
    channels.applyPendingChanges();
    Params params;
    params.load(item);
    kelm::Properties properties(&model());
    ChannelFilter::Min().defineProperties(properties, params);

    kelm::Property& source = labelled(properties, "Reset Source");
    source.setFromVariant(kelm::Variant(kelm::String(L"Reset Button")));
    ASSERT_TRUE(params.resetSource);
    EXPECT_EQ(params.resetSource.get(), reset->mainChannel()->item().get());
    EXPECT_EQ(source.valueText(), L"Reset Button");
    EXPECT_FALSE(item->getReference(Params::ResetSourceReference)) << "the record only";
    // An unknown name clears the input chosen before. Keeping the old one would leave the record
    // with a source the user no longer sees.
    source.setFromVariant(kelm::Variant(kelm::String(L"No Such Channel")));
    EXPECT_FALSE(params.resetSource) << "a name no channel has is no input";

    kelm::Property& trigger = labelled(properties, "Reset Trigger");
    // The trigger is set by its shown text, which has to be turned into the matching enumerator.
    trigger.setFromVariant(kelm::Variant(kelm::String(L"Any Edge")));
    EXPECT_EQ(params.resetTrigger.value, kelm::FilterResetTrigger::AnyEdge);
    // Tidy before the companion goes: the setup holds its channel models.
    m_model.reset();
}
