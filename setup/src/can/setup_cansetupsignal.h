// CanSetupSignal: the handle on one CAN receive signal, made of its channel, its channel
// item, the CAN source item at the end of the channel item's reference 1 and the sensor item
// on its reference 65. It owns nothing and caches nothing: every query reads the items as they
// are, every setter writes them in an undo scope named after the signal. An empty handle
// answers defaults and changes nothing.
//
// The layout of a signal is read from its explicit values (16-bit ones first); a signal of an
// older store may keep it only in the legacy byte mask (VID_CANMASK with VID_CAN_DATA_TYPE),
// which CanDbcData reads, and its first layout edit writes the explicit values first.
#pragma once

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_node.h"
#include "document/setup_uniquename.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_scopedflag.h"
#include "units/kelm_units.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

class Channel;
class Setup;
class SetupChannel;
class SetupModel;

namespace kelm {
class SetupUndoScope;
}

// (mode, value): mode 0 none, 1 multiplexor, 2 multiplexed on the value.
struct CanMultiplexor
{
    std::uint8_t mode = 0;
    std::uint32_t value = 0;

    bool operator==(const CanMultiplexor&) const = default;
};

// The channel kind SetupModel::addChannel takes for a CAN source on the port: 2 for port 0,
// 3 for port 1; kelm::InternalException "Unhandled port index" for any other.
int canPortChannelKind(int portIndex);

class CanSetupSignal
{
public:
    // Layout limits of the two protocols.
    static constexpr std::uint16_t MaxCanStartBit = 63;
    static constexpr std::uint16_t MaxCanFdStartBit = 511;
    static constexpr std::uint16_t MaxBitLength = 64;

    CanSetupSignal() = default;
    // From a channel item: no channel object.
    explicit CanSetupSignal(const kelm::RCPtr<SetupItem>& channelItem);
    // From any item of a signal's reference chain; without a source at its end, the item itself
    // is the source (the sibling sources of a port).
    static CanSetupSignal fromChainItem(const kelm::RCPtr<SetupItem>& item);
    // The channel's main member, else the channel itself when it is a setup channel.
    explicit CanSetupSignal(Channel& channel);
    // Empty when the pointer is dead.
    explicit CanSetupSignal(const kelm::GuardedPtr<Channel>& channel);

    bool isEmpty() const { return !m_channelItem && !m_sourceItem && !m_sensorItem && !m_channel; }

    SetupChannel* channel() const;
    const kelm::RCPtr<SetupItem>& channelItem() const { return m_channelItem; }
    const kelm::RCPtr<SetupItem>& sourceItem() const { return m_sourceItem; }
    const kelm::RCPtr<SetupItem>& sensorItem() const { return m_sensorItem; }

    // ---- queries ----
    kelm::String name() const;
    kelm::String comment() const;
    // The comment, else the name.
    kelm::String description() const;
    // Bits 0 to 28 the identifier, bit 29 the extended mark; 0 without source item.
    std::uint32_t canId() const;
    bool isCanFd() const;
    bool isBigEndian() const;
    // 0 signed, 1 unsigned, 2 IEEE float, 3 IEEE double.
    std::uint8_t dataType() const;
    bool isFloatType() const;
    std::uint16_t startBit() const;
    std::uint16_t bitLength() const;
    // The start bit as a signal database numbers it: a big-endian signal's most significant
    // bit; negative for a big-endian signal that reaches before the frame.
    std::int32_t dbcStartBit() const;
    double multiplier() const;
    double offset() const;
    bool signedScaling() const;
    bool reciprocalScaling() const;
    kelm::units::UnitID units() const;
    // The units' text in the setup's unit system; empty without channel item.
    kelm::String unitsText() const;
    std::optional<double> initialValue() const;
    // "-" without an initial value.
    kelm::String initialValueText() const;
    std::uint8_t multiplexMode() const;
    std::uint32_t multiplexValue() const;
    CanMultiplexor multiplexor() const { return {multiplexMode(), multiplexValue()}; }
    // Multiplexor or multiplexed.
    bool isMultiplexed() const;
    // Present in a frame whose multiplexor carries value: every signal but a multiplexed one
    // of another value.
    bool matchesMultiplexValue(std::uint32_t value) const;
    // "-" for a protected signal, else canMultiplexText and canMultiplexToolTip.
    kelm::String multiplexText() const;
    kelm::String multiplexToolTip() const;
    bool isPredefined() const;
    bool isProtected() const;
    // Its source is a ViVuR data set's, which the port's data set makes again.
    bool isDataSetSignal() const;
    // The chain on input 1 of the signal's channel; empty without a live channel object.
    InputModifierChain inputModifiers() const;
    // The summary of that chain.
    kelm::String filterText() const;
    // The channel has a live member for this signal's channel item.
    bool belongsTo(Channel& channel) const;
    std::uint16_t obdiiPid() const;
    std::uint8_t obdiiMode() const;
    std::uint8_t extendedObdiiSize() const;
    std::uint8_t obdiiRequestRate() const;

    // ---- setters (each in its own undo step, named after the signal) ----
    void setCanId(std::uint32_t identifier);
    void setCanFdMode(bool canFd);
    void setByteOrder(bool bigEndian);
    void setDataType(std::uint8_t type);
    void setBitLength(std::uint16_t length);
    void setStartBit(std::uint16_t bit);
    // Writes the current start bit, length and value type as explicit 8-bit values.
    void storeLayout();
    // kelm::InternalException "Unexpected multiplex mode value" for a mode other than 0, 1, 2.
    void setMultiplexMode(std::uint8_t mode, std::uint32_t value);
    void setMultiplier(double value);
    void setOffset(double value);
    void setSignedScaling(bool on);
    void setReciprocalScaling(bool on);
    void setUnits(const kelm::units::UnitID& units);
    void setInitialValue(double value);
    void clearInitialValue();
    // Empty or "-" clears; else the whole text as a number ("inf" words too). False, with
    // nothing changed, for a text that is no number.
    bool setInitialValueText(const kelm::String& text);
    // setCanFdMode on every signal of the port with this signal's identifier, this one
    // included, in one undo step named after the identifier.
    void setMessageCanFdMode(bool canFd);
    // Without a scope of its own: the source item, and the live channel's item (whose kind
    // flags follow it) or else the channel item, are marked predefined.
    void markPredefined();
    // Removes the signal's channel with its items and CAN source, inside the caller's undo
    // step; the handle then keeps only its channel item. A channel item without a channel
    // object is removed alone, in a step of its own. kelm::Exception "CanSetupSignal::erase
    // without unified channel" for a live channel without one, with nothing removed.
    void erase();
    // Without scopes of their own: the callers give them.
    void setComment(const kelm::String& text);
    void setName(const kelm::String& name);
    void setObdiiRequestRate(std::uint8_t rate);

    // ---- multiplex upkeep ----
    // While one lives, the upkeep below does nothing: a caller that edits many signals of a
    // port runs updateMultiplexedSignals once afterwards instead of once per edit.
    class DeferredUpkeep : kelm::ScopedCount
    {
    public:
        DeferredUpkeep() : ScopedCount(s_deferred) {}
    };
    static bool isUpkeepDeferred() { return s_deferred > 0; }

    // The first multiplexor of the port with this signal's identifier; empty when none.
    CanSetupSignal findMultiplexor() const;
    // What findMultiplexor finds for each identifier of this signal's port, from one walk of
    // the port's sources: the source item of the identifier's first multiplexor.
    std::unordered_map<std::uint32_t, kelm::RCPtr<SetupItem>> portMultiplexors() const;
    // This signal only: a multiplexed signal copies its multiplexor's layout (or loses the
    // copy when there is none); a signal outside multiplexing loses the copy.
    void updateMultiplexorLayout();
    // Every multiplexed signal of the port, each from the last multiplexor of its identifier.
    void updateMultiplexedSignals();
    // A multiplexed signal whose multiplexor exists lacks the copy of the multiplexor's
    // position (its start bit, or its length beside the start bit).
    bool isMultiplexorLayoutMissing() const;
    // Outside multiplexing, or without a multiplexor, the copy goes; otherwise the
    // multiplexor's start bit and length are copied, a multiplexor that keeps no layout of
    // its own giving the start bit and length it reads as. Inside whatever undo step the
    // caller has open; the deferred upkeep does not hold it back.
    void fixMultiplex();

    // ---- creation ----
    // A new signal without a template takes the protocol of the first other signal of its
    // port with its identifier (0x400), which asks for a look at every source of the port.
    // A run remembers how far that search got on one port: the sources it passed without a
    // match, and the match. For a caller that creates many signals one after the other and,
    // between two creations, changes no source of the port but the one it created last (as
    // the XML setup file's import does): the next creation of the run reads only that source
    // and those added since. Another port's creation starts the run again. Between two
    // creations the caller leaves no reference record naming a name that no item holds any
    // more (as a rename without its records or a removal would): the run asks once, not at
    // every creation, whether records name the port's names a new signal first takes.
    class CreationRun
    {
    public:
        CreationRun() = default;
        CreationRun(const CreationRun&) = delete;
        CreationRun& operator=(const CreationRun&) = delete;

    private:
        friend class CanSetupSignal;
        bool leavesPortNamesUnreferenced(const Setup& setup, const kelm::String& channelName,
                                         const kelm::String& sensorName);
        // The last names found unreferenced.
        kelm::String m_unreferencedChannelName;
        kelm::String m_unreferencedSensorName;
        kelm::RCPtr<SetupGroup> m_group;
        // The group's first m_passed sources have no match; m_lastPassed is the last of them,
        // by which the run sees the group's front unchanged.
        std::int32_t m_passed = 0;
        kelm::RCPtr<SetupItem> m_lastPassed;
        kelm::RCPtr<SetupItem> m_match;
    };

    // Default layout; source and channel both take the name. "Create CAN signal".
    static CanSetupSignal create(SetupModel& setup, int portIndex, const kelm::String& name);
    // Named "CAN<port + 1>.<n>", the template's layout copied when it has a channel item.
    static CanSetupSignal createNamed(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex);
    static CanSetupSignal createNamed(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex,
                                      CreationRun& run);
    static CanSetupSignal createCopy(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex,
                                     const NamePattern& pattern);
    // createNamed without a template, then setName(name) and a flush: the same items, names,
    // channel rows and messages. Where the rename would go through, the new items are given
    // their final names before the channel model first reads them, which spares the model
    // the rename and its flush.
    static CanSetupSignal createRenamed(SetupModel& setup, int portIndex, const kelm::String& name, CreationRun& run);
    // createRenamed for a caller that writes the new signal's values through the handle before
    // anything asks for its channel, and then flushes (as the XML setup file's import does).
    // Where the items take their final names at once in a setup that keeps no history, the
    // channel model first reads them at that flush, after the writes, instead of once before
    // them as well: until then the handle holds the items without a channel object, and
    // setUnits writes them as the new channel would. Elsewhere the same as createRenamed.
    static CanSetupSignal createRenamedUnread(SetupModel& setup, int portIndex, const kelm::String& name,
                                              CreationRun& run);

private:
    static CanSetupSignal createCopy(SetupModel& setup, const CanSetupSignal& templateSignal, int portIndex,
                                     const NamePattern& pattern, CreationRun* run, const kelm::String* finalName = nullptr,
                                     bool* named = nullptr, bool* unread = nullptr);
    kelm::RCPtr<SetupItem> defaultMessageSibling(CreationRun& run) const;
    void takeMessageProtocol(CreationRun* run);
    // An undo step named text with the signal's name for %0.
    kelm::SetupUndoScope step(Setup& setup, const wchar_t* text) const;
    void resolveFrom(const kelm::RCPtr<SetupItem>& channelItem);
    SetupItem* source() const { return m_sourceItem.get(); }
    SetupItem* sensor() const { return m_sensorItem.get(); }
    bool isMultiplexorItem() const { return multiplexMode() == 1; }
    // A sensor of the channel's own, the handle following it.
    SetupItem* ownSensor();

    // GUI thread only, like the setup.
    static inline int s_deferred = 0;

    kelm::GuardedPtr<SetupChannel> m_channel;
    kelm::RCPtr<SetupItem> m_channelItem;
    kelm::RCPtr<SetupItem> m_sourceItem;
    kelm::RCPtr<SetupItem> m_sensorItem;
    // Made by createRenamedUnread without the channel model's reading: no channel object yet.
    bool m_unread = false;
};

// A message given as its signals (one identifier of one port): 64 bytes when the first is
// CAN FD, else 8 (also for none); its identifier, 0 for none.
std::uint8_t canMessageSize(const std::vector<CanSetupSignal>& signals);
std::uint32_t canMessageId(const std::vector<CanSetupSignal>& signals);
