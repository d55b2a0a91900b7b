// Channel: the abstract channel through which every editor, gauge, model, check and export
// sees one channel of a setup. SetupChannel implements it over one setup item, UnifiedChannel
// over the up to four setup channels that make one channel as the user sees it. Callers hold
// channels through kelm::GuardedPtr<Channel> and never own them; the setup's channel models
// do. GUI thread only.
//
// One 32-bit word classifies every channel (its kind flags) and doubles as the filter with
// which lists, pickers and look-ups select channels; channelFilterRejects is that selection.
#pragma once

#include "document/setup_channelfilterflags.h"
#include "document/setup_node.h"

#include "base/kelm_flags.h"
#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <utility>

class Setup;
class SetupChannel;
class UnifiedChannel;

namespace kelm {
class SetupUndoScope;
}

namespace kelm::units {
class UnitID;
class UnitSystem;
} // namespace kelm::units

// Whether the filter turns away a channel of the kind flags. Without Hidden it refuses hidden
// channels; NoPredefined refuses predefined ones; GeneralOnly admits only General ones. Raw
// with Output admits both kinds, Raw alone only raw channels, anything else only output
// channels. Any bit from 0x100 up in the filter then asks for at least one of them.
bool channelFilterRejects(ChannelFilterFlags filter, ChannelFilterFlags kindFlags);

// Whether the display can log a value whose chain starts at this source item: anything but
// an analogue input (TID_A2D) can; an analogue input only with a log index, or with an id
// number below 256. False for a null item.
bool isLoggableSource(SetupItem* item);

class Channel : public kelm::GuardedObject
{
public:
    // (minimum, maximum) offered by value editors.
    using EditorRange = std::pair<double, double>;

    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    // Drops the removed signal's connections; guarded pointers read null after that.
    ~Channel() override;

    virtual Setup* setup() const = 0;
    // A SetupChannel gives itself, a UnifiedChannel null: item-level work needs the former.
    virtual SetupChannel* resolved() = 0;
    virtual const kelm::String& name() const = 0;
    // The name as users see it: without the suffixes that tell a channel's parts apart.
    virtual kelm::String displayName() const = 0;
    // No undo step of its own; scope is passed on to the channels renamed along with this one.
    // Both renames take the name in the form the storage keeps (up to a first NUL), so that
    // name() and the stored name never differ.
    virtual void rename(const kelm::String& newName, kelm::SetupUndoScope& scope) = 0;
    // The user's rename, one undo step.
    virtual void setName(const kelm::String& newName) = 0;
    // Input 1 to 64; a dead source disconnects. kelm::Exception for a circular reference.
    virtual void setSource(std::uint16_t input, const kelm::GuardedPtr<Channel>& source) = 0;
    virtual void setAsReference(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& item) = 0;
    // Reloads the caches when marked dirty, then refreshes the channels that refer to this one.
    virtual void refresh() = 0;
    virtual ChannelFilterFlags kindFlags() const = 0;
    virtual kelm::String sourceName() const = 0;
    virtual kelm::String sourceDisplayName() const = 0;
    // This channel or its first member that the filter admits; null when none.
    virtual kelm::GuardedPtr<Channel> asKind(ChannelFilterFlags filter) = 0;
    virtual kelm::GuardedPtr<SetupChannel> primaryChannel() const = 0;
    virtual kelm::GuardedPtr<SetupChannel> mainChannel() const = 0;
    virtual kelm::GuardedPtr<UnifiedChannel> unifiedChannel() const = 0;
    virtual bool isFromLibrary() const = 0;
    virtual bool isFunctionSensor() const = 0;
    virtual bool isScalarSensor() const = 0;
    virtual bool isSensorShared() const = 0;
    // Input 1's source channel is a raw CAN source.
    virtual bool hasRawCanSource() const = 0;
    virtual kelm::RCPtr<SetupItem> sensorItem() const = 0;
    // One undo step; the sensor item afterwards.
    virtual kelm::RCPtr<SetupItem> setSensorType(std::uint16_t sensorTypeId) = 0;
    virtual kelm::RCPtr<SetupItem> getReference(std::uint16_t referenceId) const = 0;
    // entry: a sensor of the sensor library's store.
    virtual void setLibrarySensor(OB5_Item entry) = 0;
    virtual void setSharedSensor(const kelm::GuardedPtr<Channel>& other) = 0;
    virtual EditorRange editorRange() const = 0;
    virtual void setEditorRange(EditorRange range) = 0;
    // The channel at the far end of the input, past the part channels in between.
    virtual kelm::GuardedPtr<Channel> source(std::uint16_t input) const = 0;
    // Following input 1 until a channel has none; this channel when it has none.
    virtual kelm::GuardedPtr<Channel> rootChannel() = 0;
    virtual std::shared_ptr<kelm::units::UnitSystem> unitSystem() const = 0;
    virtual const kelm::units::UnitID& inputUnits() const = 0;
    virtual void setInputUnits(const kelm::units::UnitID& units) = 0;
    virtual const kelm::units::UnitID& units() const = 0;
    virtual void setUnits(const kelm::units::UnitID& units) = 0;
    // No units for text outputs and timers.
    virtual const kelm::units::UnitID& effectiveUnits() const = 0;
    virtual void setUnitsIfAllowed(const kelm::units::UnitID& units) = 0;
    // 0 no units, 1 units override, 2 plain, 3 units passthrough.
    virtual int unitsMode() const = 0;
    virtual void setUnitsMode(int mode) = 0;
    // storageItem: a copied sensor, as the clipboard holds it.
    virtual void pasteSensor(OB5_Item storageItem) = 0;
    virtual kelm::GuardedPtr<Channel> channelForItem(const kelm::RCPtr<SetupItem>& item) = 0;
    // The CAN port of the CAN source at the root of input 1's chain; -1 when there is none.
    virtual int canPort() const = 0;
    virtual void remove() = 0;
    virtual bool canBeLogged() = 0;

    // The unit system's text of the effective units; empty without a unit system.
    kelm::String unitsText() const;
    // The list text: the name, then " [units]" when the effective units have a text. Built
    // on first use and kept until the implementation reloads its caches.
    const kelm::String& nameWithUnits() const;
    // The same with the unified channel's name (when it is alive; else displayName) for the
    // name.
    const kelm::String& unifiedNameWithUnits() const;

    // Emitted with the channel once a unified channel has removed itself and its members.
    kelm::Signal<Channel&> removed;

protected:
    Channel() = default;

    // Implementations call it on every reload of their caches.
    void clearCachedTexts() noexcept;

private:
    const kelm::String& cachedWithUnits(kelm::String& cache, const kelm::String& name) const;

    mutable kelm::String m_nameWithUnits;
    mutable kelm::String m_unifiedNameWithUnits;
};
