// The engine of the CAN imports: writes receive definitions for the signals of a CAN database
// into one CAN port of a setup, with the channels that carry their values, as one undo step.
// A subclass walks its own source and calls importSignal once per signal; the engine resolves
// clashes with existing receive definitions of the same name (through a resolver, by default
// the question to the user), maps each signal onto the stored values, picks the channel kind
// (plain, scaled, or enumerated by its value descriptions), and rolls everything back when the
// user cancels. GUI thread only.
#pragma once

#include "tasks/display_usertask.h"

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

class SetupModel;
class wxWindow;

namespace sdb::dbc {
class Signal;
struct SignalInfo;
} // namespace sdb::dbc

// What the resolver of a name clash is shown.
struct DuplicatePrompt
{
    kelm::String title;     // the task's name
    kelm::String heading;   // "Resolve Duplicate Channel Name"
    kelm::String message;   // "'%0' already exists in the setup."
    kelm::String name;      // the clashing name
    kelm::String newName;   // the name the new definition gets when both are kept
    wxWindow* parent = nullptr;
};

struct DuplicateChoice
{
    static constexpr int Cancel = 1;    // abort the whole import
    static constexpr int Replace = 2;   // the existing definition and its channels go
    static constexpr int Skip = 3;      // nothing imported for this signal
    static constexpr int Keep = 4;      // the new one imported under DuplicatePrompt::newName

    int choice = Cancel;
    bool applyToAll = false;
};

using DuplicateResolver = std::function<DuplicateChoice(const DuplicatePrompt&)>;

class ImportCan
{
public:
    // Scaling kinds of scalingKindOf.
    static constexpr int PlainKind = 0;
    static constexpr int ScaledKind = 1;
    static constexpr int EnumeratedKind = 2;

    // The task's setup must be a setup model (kelm::InternalException otherwise) and port one
    // of its CAN ports. An empty resolver asks the user (askDuplicateResolution).
    ImportCan(int port, const UserTaskContext& task, DuplicateResolver resolver);
    virtual ~ImportCan();
    ImportCan(const ImportCan&) = delete;
    ImportCan& operator=(const ImportCan&) = delete;

    // Whether the receive definitions are written with the protected value ids.
    virtual bool usesProtectedValues() const = 0;
    // The subclass's walk over its source.
    virtual void importData() = 0;

    // The whole import in the undo step "Import CAN data". A cancelled clash question rolls
    // the setup back to where the run began and the run returns normally; any other
    // exception also rolls it back, then passes on to the caller.
    void run();

    // One receive definition at the end of the port's definitions; none when the signal is
    // skipped (a CAN FD message on a display without CAN FD, or the clash answered Skip).
    // name may change to the kept-beside name. canIdWord: bits 0 to 28 the identifier, bit
    // 29 set for an extended frame.
    kelm::RCPtr<SetupItem> createSource(kelm::String& name, const sdb::dbc::Signal& signal, std::uint32_t canIdWord);
    // The channel of the signal's scaling kind, recorded under its name.
    kelm::RCPtr<SetupItem> createChannel(const kelm::RCPtr<SetupItem>& source, const kelm::String& name,
                                         const sdb::dbc::Signal& signal);
    // A channel on the setup's "x1 scalar".
    kelm::RCPtr<SetupItem> createPlainChannel(const kelm::RCPtr<SetupItem>& source, const kelm::String& name,
                                              const kelm::String& units);
    // Enumerated with value descriptions; else scaled unless the factor is exactly 1 and the
    // offset exactly 0 (a NaN differs from both); else plain.
    static int scalingKindOf(const sdb::dbc::SignalInfo& info);
    // createSource, then createChannel when a source was made.
    kelm::RCPtr<SetupItem> importSignal(const sdb::dbc::Signal& signal, std::uint32_t canIdWord);
    // The channel of the name and its companions (references 98, 100, 99, 101 of its cross
    // references) leave the setup; nothing without a channel of the name.
    void removeChannel(const kelm::String& name);

protected:
    // True: go on with name (perhaps changed); false: skip the signal.
    bool resolveDuplicate(kelm::String& name);
    // Through the live channel of the item when it has one, else from its parent.
    void removeSetupItem(const kelm::RCPtr<SetupItem>& item);
    // The channels that refer to the receive definition, then the definition itself.
    void removeSourceWithChannels(const kelm::RCPtr<SetupItem>& source);

    using ItemMap = std::unordered_map<std::wstring, kelm::RCPtr<SetupItem>>;
    struct ItemHash
    {
        std::size_t operator()(const kelm::RCPtr<SetupItem>& item) const { return std::hash<const SetupItem*>()(item.get()); }
    };
    using SourceSet = std::unordered_set<kelm::RCPtr<SetupItem>, ItemHash>;

    UserTaskContext task;
    std::shared_ptr<SetupModel> setup;
    DuplicateResolver resolver;
    int port = 0;
    kelm::RCPtr<SetupItem> unitScalar;
    int rememberedChoice = 0;
    std::uint16_t vidLittleEndian = 0;
    std::uint16_t vidStartBit = 0;
    std::uint16_t vidLength = 0;
    std::uint16_t vidMultiplexor = 0;
    std::uint16_t vidMultiplexValue = 0;
    std::uint16_t vidDataType = 0;
    ItemMap channelsByName;
    ItemMap sourcesByName;
    SourceSet portSources;
    SourceSet replacedSources;
    bool displaySupportsCanFd = false;

private:
    void chooseLayoutIds();
    void fillTables();
    void refreshMultiplexors();
    kelm::RCPtr<SetupItem> portItem() const;
    kelm::RCPtr<SetupItem> appendChannelItem(const kelm::RCPtr<SetupItem>& source, const kelm::String& name,
                                             const kelm::String& units, std::uint16_t outputType,
                                             const kelm::RCPtr<SetupItem>& sensor);
};
