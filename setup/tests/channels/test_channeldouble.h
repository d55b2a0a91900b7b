// A Channel that answers from fields the test sets, for the parts of Channel that do not
// need a setup: the filter word, the cached list texts, the removed signal and guarded
// pointers. Operations that need a setup item are never called here and fail the test.
#pragma once

#include "channels/setup_channel.h"
#include "channels/setup_channelnames.h"

#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace channeltest {

// Implements the Channel interface over four public fields. Tests change them directly and nothing
// is notified, so texts the base has cached stay as they were until reload() is called.
class ChannelDouble : public Channel
{
public:
    // In the initialiser flags(flags), the outer name is the member and the inner one the
    // parameter. Units start default constructed and the unit system null.
    ChannelDouble(kelm::String name, ChannelFilterFlags flags) : channelName(std::move(name)), flags(flags) {}

    // What a reload of the implementations does to the base's texts.
    void reload() { clearCachedTexts(); }

    Setup* setup() const override { return nullptr; }
    SetupChannel* resolved() override { return nullptr; }
    // Returns a reference to the field, so a new channelName shows here at once, unlike in the
    // cached label.
    const kelm::String& name() const override { return channelName; }
    kelm::String displayName() const override { return channelDisplayName(channelName, flags); }
    void rename(const kelm::String&, kelm::SetupUndoScope&) override { unexpected("rename"); }
    void setName(const kelm::String&) override { unexpected("setName"); }
    void setSource(std::uint16_t, const kelm::GuardedPtr<Channel>&) override { unexpected("setSource"); }
    void setAsReference(std::uint16_t, const kelm::RCPtr<SetupItem>&) override { unexpected("setAsReference"); }
    // Does nothing and does not fail the test, so a refresh is harmless on the double.
    void refresh() override {}
    ChannelFilterFlags kindFlags() const override { return flags; }
    kelm::String sourceName() const override { return {}; }
    kelm::String sourceDisplayName() const override { return {}; }
    kelm::GuardedPtr<Channel> asKind(ChannelFilterFlags filter) override
    {
        // A filter that rejects this channel's flags gives a null guarded pointer; otherwise the
        // result guards this object and turns null when the channel is destroyed.
        return channelFilterRejects(filter, flags) ? nullptr : kelm::GuardedPtr<Channel>(this);
    }
    kelm::GuardedPtr<SetupChannel> primaryChannel() const override { return {}; }
    kelm::GuardedPtr<SetupChannel> mainChannel() const override { return {}; }
    kelm::GuardedPtr<UnifiedChannel> unifiedChannel() const override { return {}; }
    bool isFromLibrary() const override { return false; }
    bool isFunctionSensor() const override { return false; }
    bool isScalarSensor() const override { return false; }
    bool isSensorShared() const override { return false; }
    bool hasRawCanSource() const override { return false; }
    kelm::RCPtr<SetupItem> sensorItem() const override { return {}; }
    kelm::RCPtr<SetupItem> setSensorType(std::uint16_t) override
    {
        // Records the failure first, then returns an empty pointer because the signature requires
        // a result.
        unexpected("setSensorType");
        return {};
    }
    kelm::RCPtr<SetupItem> getReference(std::uint16_t) const override { return {}; }
    void setLibrarySensor(OB5_Item) override { unexpected("setLibrarySensor"); }
    void setSharedSensor(const kelm::GuardedPtr<Channel>&) override { unexpected("setSharedSensor"); }
    EditorRange editorRange() const override { return {0.0, 10.0}; }
    void setEditorRange(EditorRange) override { unexpected("setEditorRange"); }
    kelm::GuardedPtr<Channel> source(std::uint16_t) const override { return {}; }
    // With source() empty for any input, the channel is its own root.
    kelm::GuardedPtr<Channel> rootChannel() override { return this; }
    // Null until a test assigns system.
    std::shared_ptr<kelm::units::UnitSystem> unitSystem() const override { return system; }
    // inputUnits(), units() and effectiveUnits() all read the one channelUnits field, so the
    // double cannot show a channel whose input, own and effective units differ.
    const kelm::units::UnitID& inputUnits() const override { return channelUnits; }
    void setInputUnits(const kelm::units::UnitID&) override { unexpected("setInputUnits"); }
    const kelm::units::UnitID& units() const override { return channelUnits; }
    void setUnits(const kelm::units::UnitID&) override { unexpected("setUnits"); }
    const kelm::units::UnitID& effectiveUnits() const override { return channelUnits; }
    void setUnitsIfAllowed(const kelm::units::UnitID&) override { unexpected("setUnitsIfAllowed"); }
    int unitsMode() const override { return 2; }
    void setUnitsMode(int) override { unexpected("setUnitsMode"); }
    void pasteSensor(OB5_Item) override { unexpected("pasteSensor"); }
    kelm::GuardedPtr<Channel> channelForItem(const kelm::RCPtr<SetupItem>&) override { return {}; }
    int canPort() const override { return -1; }
    // Emits the signal and nothing more: the object stays alive and unchanged, so the caller can
    // still compare its address afterwards, and a second call would emit again.
    void remove() override { removed.emit(*this); }
    bool canBeLogged() override { return false; }

    kelm::String channelName;
    ChannelFilterFlags flags;
    kelm::units::UnitID channelUnits;
    // Shared ownership lets a test hand over a newly made unit system without keeping it itself.
    std::shared_ptr<kelm::units::UnitSystem> system;

private:
    // ADD_FAILURE is not fatal, so the test runs on after the forbidden call. The location it
    // reports is this line whichever operation was called, which is why the message carries the
    // operation's name.
    static void unexpected(const char* operation) { ADD_FAILURE() << operation << " needs a setup channel"; }
};

} // namespace channeltest
