// Setup: the interface through which editors, models, gauges, checks and exports reach one
// open setup document. SetupModel is its only implementation; the operations are declared
// here in the order of the interface, each group with the behaviour it promises.
#pragma once

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_channelfilterflags.h"
#include "document/setup_checkmodel.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"
#include "document/setup_uniquename.h"

#include "storage_session.h"
#include "storage_undoproxy.h"

#include "base/kelm_string.h"
#include "core/kelm_command.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_undotarget.h"
#include "units/kelm_units.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ChannelFilterModel;
class GraphicSource;
class SetupChannel;
class SetupGraphicInputModel;
class SetupGraphicModel;
class SetupLedSetup;
class SetupTagDefinitions;

namespace kelm {
class UndoHandler;
}

namespace kelm::units {
class UnitSystem;
}

// The bytes of a font file embedded in a setup. The pointer addresses the storage engine's
// in-memory value of the font's item: it stays valid while the setup is open and that item
// unchanged. All zero when the setup embeds no matching font.
struct FontData
{
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::int32_t faceIndex = 0;
};

// What rendering and export need of any setup, also of a bare stored one.
class ISetupResourceAccess
{
public:
    virtual ~ISetupResourceAccess() = default;
    virtual const DisplayDefinition& displayDefinition() const = 0;
    // The embedded font file of the font name whose face row has the index given (a gauge
    // font's embedded reference index).
    virtual FontData fontData(const kelm::String& fontName, std::int32_t style) const = 0;

protected:
    ISetupResourceAccess() = default;
    ISetupResourceAccess(const ISetupResourceAccess&) = default;
    ISetupResourceAccess& operator=(const ISetupResourceAccess&) = default;
};

// How a setup model came into being. A preview is opened only to export or upload: no
// upgrade, repairs, checks or undo listening.
enum class LoadMode
{
    Opened = 0,
    New = 1,
    Preview = 2,
    Import = 3,
};

// Always owned through a std::shared_ptr; the weak self-reference lets the setup hand shared
// references of itself to the objects it makes. GUI thread only.
class Setup : public ISetupResourceAccess, public std::enable_shared_from_this<Setup>, public kelm::UndoTarget
{
public:
    ~Setup() override = default;

    // Every live group of the setup's nodes by type id; shared with the groups, which may
    // outlive the setup.
    const std::shared_ptr<SetupGroupRegistry>& groupRegistry() const { return m_groupRegistry; }

    // Found on the setup's resource page; the same answer as a bare stored setup gives.
    FontData fontData(const kelm::String& fontName, std::int32_t style) const override;

    // The root item's child group of the type id, made when missing.
    virtual kelm::RCPtr<SetupGroup> rootChildGroup(std::uint16_t typeId) = 0;
    virtual kelm::RCPtr<SetupItemImpl> rootItem() const = 0;
    // The item that holds the setup content.
    virtual kelm::RCPtr<SetupItemImpl> setupItem() const = 0;
    // 0 for the setup type id 23, 1 for screen pages (105), 2 for TID_SETUP (263).
    virtual int setupKind() const = 0;
    virtual LoadMode loadMode() const = 0;
    // Views rebuild through a call posted to the GUI thread instead of at once while set.
    virtual void setDeferViewUpdates(bool defer) = 0;

    // Undo. The history is not owned; the storage records into the same one. A refused
    // operation throws kelm::InternalException before it changes anything.
    virtual void setUndoHandler(kelm::UndoHandler* handler) = 0;
    // Each opens an update bracket and a macro of the handler; "Undo is currently executing
    // commands - cannot begin an undo macro" while undo executes or is suspended.
    void beginUndoMacro(std::unique_ptr<kelm::MacroCommand> macro) override = 0;
    void beginUndoMacro(const kelm::String& name) override = 0;
    // Closes the innermost macro (under the name) and the bracket; "Undo is currently
    // executing commands - cannot end an undo macro" while undo executes or is suspended.
    void endUndoMacro(const kelm::String& name) override = 0;
    void endUndoMacro() override = 0;
    // Reopens the last step when it is a macro, with a bracket; the caller ends it.
    bool openPriorUndoMacro() override = 0;
    // A nesting pair: while suspended nothing is recorded and no macro can begin or end.
    virtual void suspendUndo() = 0;
    virtual void resumeUndo() = 0;
    kelm::UndoHandler* undoHandler() const override = 0;
    bool isUndoExecuting() const override = 0;
    // -1 without a handler.
    std::int32_t undoPosition() const override = 0;
    // Back to an earlier position, leaving nothing to redo; other positions change nothing.
    void rollbackUndo(std::int32_t position) override = 0;
    // The steps from the position to the current one become one step under the name.
    virtual void combineUndo(std::int32_t position, const kelm::String& name) = 0;
    void clearUndo() override = 0;

    // Update brackets: node events are held back while one is open, merged per node, and
    // delivered when the outermost closes.
    virtual void beginInsert() = 0;
    virtual void endInsert() = 0;
    virtual bool isInserting() const = 0;
    // Each listener once, in registration order; removal during a notification is safe.
    virtual void addUpdateListener(SetupUpdateListener* listener) = 0;
    virtual void removeUpdateListener(SetupUpdateListener* listener) = 0;

    virtual bool deferViewUpdates() const = 0;
    virtual void flushNodeEvents() = 0;
    // The storage revision after the latest change the setup has seen.
    virtual std::int64_t revision() const = 0;
    virtual SetupCheckModel& setupCheckModel() = 0;
    // A continuous edit (a value being dragged) that must become one step named after the
    // first edit inside it.
    virtual void beginValueAdjust() = 0;
    virtual void endValueAdjust() = 0;
    // The node of a stored item of this setup; null for a null, detached or foreign item.
    virtual kelm::RCPtr<SetupItemImpl> itemFor(OB5_Item item) const = 0;
    // One more reference to the setup's storage session.
    virtual Obsidia5::Session session() const = 0;

    // What the concerns below the setup model ask of it, through this interface: the
    // storage edits of the nodes, pages, graphics, units and channels.
    // The type id of the setup item (23, 105 or 263).
    virtual std::uint16_t setupTypeId() const = 0;
    // The root item of the store.
    virtual OB5_Item storageRoot() const = 0;
    // The reference records anywhere in the setup whose reference resolves to the item, in
    // pre-order, each once; a record lacking its reference id is never one of them.
    // kelm::ObjectExpiredException when the item is detached.
    virtual std::vector<kelm::RCPtr<SetupItem>> collectDependents(const SetupItem& item) const = 0;
    virtual ObsidiaUndoProxy& storage() = 0;
    virtual const ObsidiaUndoProxy& storage() const = 0;
    // Units.
    virtual std::shared_ptr<kelm::units::UnitSystem> unitSystem() const = 0;
    // False while the XML import fills the setup; otherwise whether the root item's VID_AUTO
    // is 1.
    virtual bool unitPreferencesPending() const = 0;
    // The preferred unit of the quantity; the unit itself when there is no preference.
    virtual kelm::units::UnitID preferredUnit(const kelm::units::UnitID& units) const = 0;
    // The LED companion; kelm::InternalException "LED setup not created yet." while the setup
    // has none.
    virtual SetupLedSetup& ledSetup() const = 0;
    // The defined tag names, made on the first request; its construction's errors pass.
    // kelm::InternalException "Tag definitions model not created yet." without a factory.
    virtual SetupTagDefinitions& tagDefinitions() = 0;
    // The graphic companions; null while the setup has none.
    virtual SetupGraphicModel* graphicModelOrNull() const = 0;
    virtual SetupGraphicInputModel* graphicInputModelOrNull() const = 0;
    // Graphics, through the graphic model. Reads answer null while the setup has none.
    // The source of the graphic stored under exactly that name; null for an empty name, when
    // there is none or when its object is gone.
    virtual kelm::GuardedPtr<GraphicSource> findGraphic(const kelm::String& name) const = 0;
    // The file source of a TID_BITMAP item; null for any other item.
    virtual kelm::GuardedPtr<GraphicSource> graphicOf(const kelm::RCPtr<SetupItem>& item) const = 0;
    // The item of the screen page of that number: the screen's answer when there is one,
    // else the setup item's TID_SCREEN_PAGES child with that VID_IDNUM; null when none.
    virtual kelm::RCPtr<SetupItemImpl> page(int number) const = 0;
    // The name the setup's screens model gives a page item (SetupScreen::pageDisplayName);
    // empty while the setup has no screens model.
    virtual kelm::String pageDisplayName(SetupItem& page) const = 0;
    // Storage edits of the nodes. Each warns when it runs outside an undo macro, edits through
    // the undo proxy and takes the storage revision, also when it throws.
    // The new stored item, the last of its type id under the parent; null when the parent is
    // detached or the engine refused.
    virtual OB5_Item storageInsertItem(SetupItemImpl& parent, std::uint16_t typeId) = 0;
    // False when the item is the root or the index is not that of a sibling.
    virtual bool storageMoveItem(OB5_Item item, std::int32_t index) = 0;
    // kelm::InternalException "Failed to delete obsidia item" when the proxy reports failure.
    virtual void storageDeleteItem(SetupItemImpl& parent, std::uint16_t typeId, std::int32_t index) = 0;
    virtual bool storageDeleteBlocks(SetupItemImpl& parent, std::uint16_t typeId) = 0;
    virtual bool storageSetValue(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size) = 0;
    virtual bool storageDeleteValue(OB5_Item item, std::uint16_t vid) = 0;
    virtual bool storageSetData(OB5_Item item, std::uint32_t size, const void* data) = 0;
    virtual bool storageSetUtf16(OB5_Item item, std::uint16_t vid, const wchar_t* text) = 0;
    virtual bool storageSetUtf8(OB5_Item item, std::uint16_t vid, const char* text) = 0;
    virtual bool storageSetRawString(OB5_Item item, std::uint16_t vid, const char* text) = 0;
    // A copy of the stored item with everything below it, appended under the item;
    // kelm::InternalException "SetupModel::appendCopyOf failed" when the copy fails.
    virtual kelm::RCPtr<SetupItemImpl> appendCopyOf(SetupItemImpl& item, OB5_Item source) = 0;
    // Queues an event inside a bracket; past the nesting limit the process ends.
    virtual void postNodeEvent(const SetupNodeEvent& event) = 0;
    // A reference record's key changed. The reverse query of references is the engine's,
    // which refiles the record itself with every change, so there is nothing to do here.
    virtual void reindexReference(SetupItemImpl& item) = 0;
    // Kinds 1 to 3 add a source (UTF-8 VID_NAME, no duplicate check): kind 1 under the setup
    // item, kinds 2 and 3 under external equipment item 0 or 1 with VID_CAN_OUTPUT 0. Kinds 4 to
    // 17 add a channel (UTF-16 VID_NAME) and the sensor of the kind, referred to as reference
    // 65. Runs in the edit scope "Add Channel <name>" (its own macro unless one is open), which
    // an exception closes with whatever was written before it. kelm::Exception texts:
    // "Duplicate channel name: <name>" for a second channel of the name under the setup item,
    // "Default colour gradient sensor not found", "addCanSource: Invalid source external
    // equipment index", "SetupModel::addChannel: Unhandled channel type". Null without a setup
    // item.
    virtual kelm::RCPtr<SetupItemImpl> addChannel(int kind, const kelm::String& name) = 0;
    // addChannel, the item then marked VID_AUTO 1, all in one edit scope.
    virtual kelm::RCPtr<SetupItemImpl> addAutoChannel(int kind, const kelm::String& name) = 0;
    // The storage root's child type ids that are external equipment (2, 3, 6, 9, 12, 25), in
    // the root's order; equipment items are numbered across them in this order.
    virtual std::vector<std::uint16_t> externalEquipmentTypes() const = 0;
    virtual bool isPredefinedChannelName(const kelm::String& name) const = 0;
    // The units cache: each units text is parsed once; the answers live as long as the model.
    // The units stored as text in the value of the item; empty units when it lacks the value.
    virtual const kelm::units::UnitID& readUnits(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid) const = 0;
    virtual const kelm::units::UnitID& unitFromText(const kelm::String& text) const = 0;
    // makeUniqueName (setup_uniquename.h) over the whole setup from the root item.
    virtual kelm::String makeUniqueName(std::uint16_t typeId, const NamePattern& pattern) const = 0;
    // The base itself while no item of the type uses it, else base.1, base.2 ... (the smallest
    // free number).
    virtual kelm::String uniqueName(std::uint16_t typeId, const kelm::String& base) const = 0;
    // A TID_OUTPUT anywhere below the root item holds the name.
    virtual bool channelNameExists(const kelm::String& name) const = 0;
    // The live setup channel bound to the item, else the channel model's; null for no item or
    // without either.
    virtual kelm::GuardedPtr<SetupChannel> channelOf(const kelm::RCPtr<SetupItem>& item) const = 0;
    // The shared filtered view of the channel list; null without a channel model.
    virtual kelm::RefCountedGuardedPtr<ChannelFilterModel> channelFilterModel(ChannelFilterFlags filter) const = 0;
    // The output of that name of the root's first EQUIP_EMS item, else of the setup item.
    virtual kelm::RCPtr<SetupItem> findChannelItemByName(const std::string& utf8Name) const = 0;
    // The number of the external equipment item that holds the item; -1 when its parent is no
    // equipment item.
    virtual std::int16_t equipmentIndex(const SetupItem& item) const = 0;
    // The message shown to the user and logged as an error.
    static void showError(const kelm::String& message);

    // Set while the XML import fills the setup.
    bool importInProgress() const { return m_importInProgress; }
    void setImportInProgress(bool inProgress) { m_importInProgress = inProgress; }

protected:
    Setup() = default;
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

private:
    bool m_importInProgress = false;
    std::shared_ptr<SetupGroupRegistry> m_groupRegistry = std::make_shared<SetupGroupRegistry>();
};
