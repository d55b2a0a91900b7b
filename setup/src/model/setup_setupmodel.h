// The setup model: the hub of undo and notification of one setup. It owns the storage and
// the node tree, makes every storage edit of a node through the undo proxy (so each is
// recorded and counted), forwards undo macros to the history under strict rules, holds node
// events back inside update brackets until the outermost closes, and keeps the node tree in
// step when the history replays storage commands.
#pragma once

#include "channels/setup_channel.h"
#include "catalogue/setup_displaydefinition.h"
#include "document/setup_checkmodel.h"
#include "document/setup_companions.h"
#include "document/setup_itemwalk.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"
#include "document/setup_setup.h"
#include "document/setup_uniquename.h"
#include "fonts/setup_embeddedfonts.h"
#include "fonts/setup_fontregistrar.h"

#include "storage_session.h"
#include "storage_undoproxy.h"

#include "base/kelm_logging.h"
#include "core/kelm_command.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_undohandler.h"
#include "units/kelm_unitsystem.h"

#include <obsidia5/obsidia5.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

struct SetupModelFactory;
class ChannelFilterModel;
class SetupChannel;
class UnifiedChannel;
class UnitPreferences;

class SetupModel final : public Setup, public ObsidiaUndoListener, public kelm::UndoHandlerListener
{
public:
    // The type ids a setup item may have, in the order they are looked for.
    static constexpr std::uint16_t SetupTypeIds[] = {23, 105, 263};
    // Deeper nesting of event deliveries ends the process (endProcessWithBackup).
    static constexpr std::uint32_t NotificationDepthLimit = 128;
    // The highest compatibility version this program edits. The stored level is unsigned:
    // every level above this one, to 0xFFFFFFFF, marks a setup of a newer program.
    static constexpr std::uint32_t MaxCompatibilityVersion = 4;
    using EditorVersion = std::array<int, 4>;

    // Only the factories (setup_setupfactory.h) can make one of the constructors below.
    class Key
    {
        friend struct SetupModelFactory;
        Key() = default;
    };

    // Opens the file; validated, not yet initialised.
    SetupModel(Key, const kelm::String& path, LoadMode loadMode);
    // A copy of the source's whole store; validated, not yet initialised.
    SetupModel(Key, const SetupModel& source, LoadMode loadMode);
    // New content of the display type.
    SetupModel(Key, LoadMode loadMode, std::uint16_t displayType);
    // A bare model over a store: adopts the storage (a null one is replaced by a new empty
    // store) and loads the node tree over it, without validation or initialisation. Every
    // mode but Preview follows the replays of the storage's commands.
    explicit SetupModel(std::unique_ptr<ObsidiaUndoProxy> storage = nullptr, LoadMode loadMode = LoadMode::Opened);
    SetupModel(const SetupModel&) = delete;
    SetupModel& operator=(const SetupModel&) = delete;
    // Leaves the history and the storage's listeners, releases the companions, then unbinds
    // every node from its stored item and from the model and closes the session.
    ~SetupModel() override;

    // ISetupResourceAccess
    const DisplayDefinition& displayDefinition() const override { return m_definition; }

    // Setup
    kelm::RCPtr<SetupGroup> rootChildGroup(std::uint16_t typeId) override;
    kelm::RCPtr<SetupItemImpl> rootItem() const override { return m_rootItem; }
    kelm::RCPtr<SetupItemImpl> setupItem() const override { return m_setupItem; }
    int setupKind() const override;
    LoadMode loadMode() const override { return m_loadMode; }
    void setDeferViewUpdates(bool defer) override { m_deferViewUpdates = defer; }
    void setUndoHandler(kelm::UndoHandler* handler) override;
    void beginUndoMacro(std::unique_ptr<kelm::MacroCommand> macro) override;
    void beginUndoMacro(const kelm::String& name) override;
    void endUndoMacro(const kelm::String& name) override;
    void endUndoMacro() override;
    bool openPriorUndoMacro() override;
    void suspendUndo() override;
    // kelm::InternalException "SetupModel suspendUndo/resumeUndo mismatch" without a
    // suspension to end.
    void resumeUndo() override;
    kelm::UndoHandler* undoHandler() const override { return m_undoHandler; }
    bool isUndoExecuting() const override;
    std::int32_t undoPosition() const override;
    void rollbackUndo(std::int32_t position) override;
    void combineUndo(std::int32_t position, const kelm::String& name) override;
    void clearUndo() override;
    void beginInsert() override;
    // kelm::InternalException "SetupModel beginInsert/endInsert mismatch" without a bracket.
    void endInsert() override;
    bool isInserting() const override { return m_insertDepth != 0; }
    void addUpdateListener(SetupUpdateListener* listener) override { m_updateListeners.add(listener); }
    void removeUpdateListener(SetupUpdateListener* listener) override { m_updateListeners.remove(listener); }
    bool deferViewUpdates() const override { return m_deferViewUpdates; }
    void flushNodeEvents() override;
    // True while held-back events are delivered; there a listener may ask to be told once,
    // when the outermost delivery is over (asking again changes nothing, and a listener that
    // dies first withdraws). Outside a delivery nobody is told.
    bool isDeliveringNodeEvents() const { return m_deliveryDepth != 0; }
    void tellAtDeliveryEnd(SetupDeliveryListener* listener) { m_deliveryListeners.add(listener); }
    void withdrawFromDeliveryEnd(SetupDeliveryListener* listener) { m_deliveryListeners.remove(listener); }
    std::int64_t revision() const override { return m_currentRevision; }
    SetupCheckModel& setupCheckModel() override { return *m_checks; }
    void beginValueAdjust() override;
    void endValueAdjust() override;
    kelm::RCPtr<SetupItemImpl> itemFor(OB5_Item item) const override;
    Obsidia5::Session session() const override { return m_storage->session(); }

    // Helpers of the model itself.
    OB5_Item storageRoot() const override { return OB5_getRoot(m_storage->session().handle()); }
    bool isPreview() const { return m_loadMode == LoadMode::Preview; }
    bool isScreenPagesSetup() const { return setupKind() == 1; }
    void setSetupCheckEnabled(bool enabled) { m_checks->setEnabled(enabled); }
    // Replaces the check model (the setup check subsystem installs its own); null restores
    // the passive one.
    void setSetupCheckModel(std::unique_ptr<SetupCheckModel> checks);
    std::vector<kelm::RCPtr<SetupItem>> collectDependents(const SetupItem& item) const override;

    ObsidiaUndoProxy& storage() override { return *m_storage; }
    const ObsidiaUndoProxy& storage() const override { return *m_storage; }
    // Loading changed the content; the history's first entry then says so.
    bool autoFixesApplied() const { return m_autoFixesApplied; }

    // A new root group and root item, the whole tree loaded, and the setup item.
    void loadNodeStructure();
    bool isNodeStructureLoaded() const { return m_rootItem != nullptr; }

    // Opening and validating.
    // A new check model, enabled unless the setup is a preview or holds screen pages only.
    void initSetupChecker();
    // Settles setupTypeId and the display type, brings the default content up to date and
    // marks a setup whose file name does not suit its display type; see the definition.
    void validate();
    bool isDisplayTypeSupported() const;
    // The exception validation gives for a display type this program does not edit.
    void refuseUnsupportedDisplayType() const;
    // Upgrades a setup of compatibility version 0; answers whether it changed the setup.
    bool checkCompatibility();
    // Rewrites the stored texts as UTF-8, straight to the engine; answers whether any changed.
    bool convertStringsToUtf8();
    // VID_COMPATIBILITY_VERSION of the setup item, 0 when absent; kelm::Exception
    // "Invalid setup file" without a setup item.
    std::uint32_t compatibilityVersion() const;
    // Whether the path does not end with the setup extension of the display type (case
    // ignored); always false for a setup that is not of the setup type id 23.
    bool extensionMismatch(const kelm::String& path) const;

    const kelm::String& filePath() const { return m_filePath; }
    // The file name part of the file path.
    kelm::String fileName() const;
    bool mustRename() const { return m_mustRename; }

    // Saving. A setup is written to a temporary copy, the copy is read back in a session of
    // its own, and only then does it replace the target: a failure never costs the old file
    // and always leaves the copy, named in the error. After any failure the path, the
    // revisions and mustRename are as before.
    bool isModified() const { return m_currentRevision != m_savedRevision; }
    // Runs a repair that writes to items while they are loaded outside the model's own opening:
    // nothing enters the undo history and the setup keeps the modified state it had (the
    // repair recurs at the next open). Balanced on every exit.
    void repairWithoutHistory(const std::function<void()>& repair);
    bool hasFile() const { return !m_filePath.empty() && !m_mustRename; }
    // Empties the file path; the screen model gets an empty file name.
    void forgetFilePath();
    void setFilePath(const kelm::String& path) { m_filePath = path; }
    // Records the compatibility version the content needs, straight to the engine.
    // kelm::InternalException "Unexpected LED rule condition format version" for a format
    // outside 0 to 3.
    void prepareSave();
    // The write, read-back and move of every save; false when the engine cannot write the
    // copy (the target untouched). kelm::Exception naming the copy when it does not read
    // back or cannot replace the target; "Failed to generate temporary file name" without a
    // temporary folder.
    bool saveVerified(const kelm::String& path);
    // kelm::Exception "File must be renamed." while the setup must be renamed.
    bool save();
    // kelm::Exception "File must be given the extension .<ext>." for a wrong extension.
    bool saveAs(const kelm::String& path);
    // Saves a clone; the setup itself keeps its path and state.
    bool saveCopyAs(const kelm::String& path);
    // Closes the storage session and forgets the path; the setup counts as saved.
    void close();
    // Writes a copy beside the file (on a fixed disk) or in the per-user data folder; the
    // backup's path, empty when none was written.
    kelm::String saveBackup();
    int ledRuleFormat() const { return m_ledRuleFormat; }
    const EditorVersion& editorVersion() const { return m_editorVersion; }
    std::int64_t savedRevision() const { return m_savedRevision; }
    bool isInitialized() const { return m_initialized; }

    // Units.
    std::shared_ptr<kelm::units::UnitSystem> unitSystem() const override { return m_unitSystem; }
    // Inside the undo scope "Apply unit preferences", through the channel model.
    void applyUnitPreferences();
    void applyUnitPreferencesIfNeeded();
    bool unitPreferencesPending() const override;
    // Null for a preview, which makes none.
    const std::shared_ptr<UnitPreferences>& unitPreferences() const { return m_unitPreferences; }
    kelm::units::UnitID preferredUnit(const kelm::units::UnitID& units) const override;

    // The text of the first notes item; creates nothing.
    kelm::String notes() const;
    // One undo step "Set Notes".
    void setNotes(const kelm::String& text);

    // A new setup of the same display type, made once and kept, to compare against; editing
    // it throws kelm::EditingNotAllowedError.
    std::shared_ptr<Setup> defaultSetup();

    // Cuts the setup down to page 0 and the page of the number, for the one-page copies of a
    // setup: other pages, font tables and the logger's data go, with every channel, sensor,
    // source and bitmap that nothing left needs, and the setup item becomes a
    // TID_SCREEN_PAGES item. Each step is an automatic follow-up edit (the join-prior undo
    // scope); once the type id changed, a history that no macro holds open is dropped, since
    // its paths through the old type id lead nowhere.
    void reduceToScreenPage(int pageNumber);

    // The companions. Each throws kelm::InternalException "<name> not created yet." while the
    // setup has none.
    SetupChannelModel& channelModel() const;
    // The channel companion's unified channel model; null while the setup has none.
    UnifiedChannelModel* unifiedChannelModel() const;
    SetupGraphicModel& graphicModel() const;
    SetupScreen& screen() const;
    SetupGraphicInputModel& graphicInputModel() const;
    SetupGraphicModel* graphicModelOrNull() const override { return m_graphics.get(); }
    SetupGraphicInputModel* graphicInputModelOrNull() const override { return m_graphicInputs.get(); }
    SetupLedSetup& ledSetup() const override;
    SetupAlarmTriggerModel& alarmTriggerModel() const;
    // Null while the setup has none.
    SetupAlarmTriggerModel* alarmTriggerModelOrNull() const;
    std::shared_ptr<SetupScreenGraphics> screenGraphics() const;
    // Made on first use.
    SetupTagDefinitions& tagDefinitions() override;

    kelm::GuardedPtr<GraphicSource> findGraphic(const kelm::String& name) const override;
    // findGraphic of the path, else the image file at the path added as a new graphic named
    // by the path, in one update bracket; the file's load error passes.
    // kelm::InternalException "Graphic model not created yet." while the setup has none.
    kelm::GuardedPtr<GraphicSource> graphicForFile(const kelm::String& path);
    kelm::GuardedPtr<GraphicSource> graphicOf(const kelm::RCPtr<SetupItem>& item) const override;
    kelm::RCPtr<SetupItemImpl> page(int number) const override;
    kelm::String pageDisplayName(SetupItem& page) const override;
    // The resource page (page 32767): through page, else among the stored pages; null when
    // there is none.
    kelm::RCPtr<SetupItemImpl> findResourcePage() const;
    // The resource page, made in the undo step "Create Screen 32767" when missing (by the
    // screen when there is one); kelm::Exception "Screen::createPage: Could not build screen
    // item." when it cannot be made.
    kelm::RCPtr<SetupItemImpl> resourcePage();

    // Embedded fonts (setup_embeddedfonts.h).
    // The font item of the file on the resource page, made in one undo step "Embed Font
    // "<identifier>"" unless an item holds the same bytes already (then that item, nothing
    // recorded). kelm::Exception "Could not load font file <path>" for an empty or unreadable
    // file. A file FreeType cannot read embeds with an empty comment and no face rows.
    kelm::RCPtr<SetupItem> embedFont(const kelm::String& path);
    // Removes the first font item of that identifier in one undo step "Erase Font
    // "<identifier>""; its system registration stays until the setup goes.
    void eraseFont(const kelm::String& identifier);
    // Gives the stored font items what older setups lack (hash, face rows), in one undo step
    // begun only when something is written, and registers every font.
    void loadFonts();
    // Replaces the face rows of the font item by those of the file.
    void addFontFaces(SetupItem& item, const kelm::String& path);
    // Registers the bytes with the system once per hash; the number of fonts added (0 when
    // the hash is registered already).
    std::uint32_t registerFontData(const std::string& hash, std::span<const std::uint8_t> bytes);
    // Every text of the store, but the data blocks and digests, as UTF-8.
    void collectTextCharacters(const TextCollector& collector) const;

    // The first of SetupTypeIds whose index-0 child of the root is alive; 0 when none.
    std::uint16_t setupTypeIdFromStorage() const;

    std::uint16_t setupTypeId() const override { return m_setupTypeId; }
    const kelm::RCPtr<SetupGroupImpl>& rootGroup() const { return m_rootGroup; }
    std::int64_t currentRevision() const { return m_currentRevision; }

    OB5_Item storageInsertItem(SetupItemImpl& parent, std::uint16_t typeId) override;
    bool storageMoveItem(OB5_Item item, std::int32_t index) override;
    void storageDeleteItem(SetupItemImpl& parent, std::uint16_t typeId, std::int32_t index) override;
    bool storageDeleteBlocks(SetupItemImpl& parent, std::uint16_t typeId) override;
    bool storageSetValue(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size) override;
    bool storageDeleteValue(OB5_Item item, std::uint16_t vid) override;
    bool storageSetData(OB5_Item item, std::uint32_t size, const void* data) override;
    bool storageSetUtf16(OB5_Item item, std::uint16_t vid, const wchar_t* text) override;
    bool storageSetUtf8(OB5_Item item, std::uint16_t vid, const char* text) override;
    bool storageSetRawString(OB5_Item item, std::uint16_t vid, const char* text) override;

    kelm::RCPtr<SetupItemImpl> appendCopyOf(SetupItemImpl& item, OB5_Item source) override;

    void postNodeEvent(const SetupNodeEvent& event) override;
    void deliverNodeEvents();
    void tellDeliveryListeners();
    const SetupNodeEventList& pendingEvents() const { return m_pendingEvents; }
    std::uint32_t notificationDepth() const { return m_notificationDepth; }

    void reindexReference(SetupItemImpl& item) override;

    // ObsidiaUndoListener: the history replayed a storage command; the nodes follow.
    void valueChanged(const std::shared_ptr<const Obsidia5::ItemPath>& path, std::uint16_t vid) override;
    void itemsRemoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range) override;
    void itemsInserted(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range) override;
    void itemMoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range) override;

    // kelm::UndoHandlerListener: a change of the history runs inside one update bracket.
    void onBeginNotifyScope() override { beginInsert(); }
    void onEndNotifyScope() override { endInsert(); }

    // ---- Channels, sources and setup-wide queries and edits ----
    // A name given to a new item is taken up to a first NUL, as the storage engine keeps every
    // text; a name holding a NUL finds nothing.

    kelm::RCPtr<SetupItemImpl> addChannel(int kind, const kelm::String& name) override;
    // A channel with a new (or the setup's shared) sensor of the type id. kelm::Exception
    // "SetupModel::addChannelWithTID: Invalid sensor type" for a type without a sensor kind,
    // "SetupModel::addChannelWithTID: sensor output type not handled" for a kind that gives
    // neither a number nor a text.
    kelm::RCPtr<SetupItemImpl> addChannelWithTID(std::uint16_t sensorTypeId, const kelm::String& name);
    kelm::RCPtr<SetupItemImpl> addAutoChannel(int kind, const kelm::String& name) override;
    std::vector<std::uint16_t> externalEquipmentTypes() const override;
    bool isPredefinedChannelName(const kelm::String& name) const override;
    // The sample text of what a gauge item shows through its reference 66: "No input", "No
    // sensor", or the text the sensor's kind stands for. A query: it writes nothing.
    kelm::String sourceText(const kelm::RCPtr<SetupItem>& gauge) const;

    // VID_SETUP_NAME of page 0 as UTF-8; without page 0 the translated "Undefined", also UTF-8.
    std::string setupName() const;
    // Nothing when equal to setupName; otherwise the undo macro "Set setup name", in which
    // page 0 (when there is one) takes the name.
    void setSetupName(const std::string& utf8Name);
    // "<major><letter><minor>" from page 0 (major 0, letter R and minor 0 when absent); the
    // translated "Unknown version" without page 0.
    std::string setupVersionText() const;
    // The setup file extension of the display type, without a leading dot.
    kelm::String expectedExtension() const;
    // The path itself unless extensionMismatch; else the path without its extension followed by
    // the expected extension.
    kelm::String ensureExtension(const kelm::String& path) const;

    const kelm::units::UnitID& readUnits(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid) const override;
    const kelm::units::UnitID& unitFromText(const kelm::String& text) const override;
    // Empty for empty units; the symbol the unit system gives a unit of a quantity it knows;
    // else the unit's own text.
    kelm::String unitsText(const kelm::units::UnitID& units) const;

    kelm::String makeUniqueName(std::uint16_t typeId, const NamePattern& pattern) const override;
    kelm::String uniqueName(std::uint16_t typeId, const kelm::String& base) const override;
    bool channelNameExists(const kelm::String& name) const override;
    kelm::GuardedPtr<SetupChannel> channelOf(const kelm::RCPtr<SetupItem>& item) const override;
    // The display name of the unified channel of the name (or of its setup channel); empty
    // without a channel model or a channel.
    kelm::String channelDisplayName(const kelm::String& name) const;
    kelm::RefCountedGuardedPtr<ChannelFilterModel> channelFilterModel(ChannelFilterFlags filter) const override;
    // The channel of the name that the filter admits; null when none.
    kelm::GuardedPtr<Channel> findChannel(const kelm::String& name, ChannelFilterFlags filter) const;
    // findChannel, then that channel's part that the same filter admits (asKind).
    kelm::GuardedPtr<Channel> findChannelByName(const kelm::String& name, ChannelFilterFlags filter) const;
    // The unified channel of the item's channel; null without either.
    kelm::GuardedPtr<UnifiedChannel> unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item) const;
    // That unified channel's name; empty without one.
    kelm::String unifiedChannelNameOfItem(const kelm::RCPtr<SetupItem>& item) const;
    // The channel of menuChannelItem; null without one.
    kelm::GuardedPtr<SetupChannel> menuChannel() const;
    // The first item of the type id below the root item, in pre-order, with that VID_NAME.
    kelm::RCPtr<SetupItem> findNamedItem(std::uint16_t typeId, const kelm::String& name) const;
    // Whether findNamedItem finds one, from the name indexes of the type's groups.
    bool hasNamedItem(std::uint16_t typeId, const kelm::String& name) const;
    kelm::RCPtr<SetupItem> findChannelItemByName(const std::string& utf8Name) const override;
    // The setup item's channel "EVENT MGR"; never made here.
    kelm::RCPtr<SetupItem> eventManagerChannel() const;
    // The first channel that refers to the setup item's first TID_MENU_SSR child.
    kelm::RCPtr<SetupItem> menuChannelItem() const;
    // The screens model's display name of the page; empty without a screen or without the page.
    kelm::String pageName(int pageNumber) const;
    // In the undo macro "Add monitor channel": a monitor gauge (VID_GAUGE 10) on page 0 for the
    // channel, unless a gauge there already refers to a channel of its name.
    void addMonitorChannel(const kelm::RCPtr<SetupItem>& channel);
    // 0 when the port has no TID_CONNECTION item, 2 when that item holds VID_OBDII_PID, else 1.
    int portMode(int port) const;
    // Nothing without a connection item or when the mode is current; modes 1 (CAN) and 2 (OBDII)
    // clear the port's CAN receive channels; kelm::InternalException "Invalid port mode" for
    // any other.
    void setPortMode(int port, int mode);
    // Removes the port's CAN receive channels (the CAN channels whose source is no other kind
    // of source and sits on the port) in the undo macro "Clear CAN Receive on Port <port + 1>";
    // nothing while the setup has no channel list.
    void clearCanReceive(int port);
    std::int16_t equipmentIndex(const SetupItem& item) const override;
    // Null when the index is negative or too large.
    kelm::RCPtr<SetupItem> equipmentItem(int index) const;
    bool supportsTypeId(std::uint16_t typeId) const { return m_definition.hasTypeId(typeId); }
    // The display has LEDs that the LED editor configures (no alarm-LED set).
    bool hasRegularLedSet() const;
    // Every item of the setup that holds VID_TAGS.
    SetupItemWalk tagItemWalk() const;
    // Logs the message as an Error line, then shows it to the user (setup_fatalerror.h).

private:
    // The cached units of the text, made on first use.
    const kelm::units::UnitID& cachedUnits(std::wstring_view text) const;

    // The units cache of readUnits and unitFromText, by units text; found also by a view.
    mutable std::map<std::wstring, kelm::units::UnitID, std::less<>> m_unitsByText;
    const kelm::units::UnitID m_noUnits;

    friend struct SetupModelFactory;

    template <class... Args>
    static void log(kelm::logging::Level level, const Args&... args)
    {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(level, args...);
    }

    // The 23 steps after construction; see the definition.
    void init();
    void initRevisionsAfterLoad();
    void removeFontTables();
    void makeLapTiming();
    void connectStorageSignals();
    void releaseCompanions();
    void setEditorVersionFromText(const kelm::String& text);
    void buildNewContent(std::uint16_t displayType);
    // Logs the Warning "Active undo macro expected" when a recorded edit runs outside a macro.
    void expectUndoMacro() const;
    template <class Edit>
    auto storageEdit(Edit edit);
    void checkNotificationDepth();
    // "Automatic Fixes Applied" as the first entry of a history that can show it.
    void showAutoFixes();
    void requireNotExecuting(const wchar_t* refusal) const;
    // Opens the bracket, then the handler's macro through begin (false: refused); a refusal
    // closes the bracket again and throws.
    template <class Begin>
    void beginMacro(Begin begin);
    // Closes the bracket, then the handler's macro through end, also when a listener of the
    // bracket's end throws.
    void endMacro(const std::function<void(kelm::UndoHandler&)>& end);
    // The node at the path from the root item; null from the first missing step on.
    kelm::RCPtr<SetupItemImpl> nodeAtPath(const Obsidia5::ItemPath& path) const;
    // The checks after an edit, told what the edit's bracket reached.
    void runChecksAfterChange(const SetupEditChanges& edit);
    // Keeps what the events about to be delivered name, for the checks at the bracket's end.
    void noteEditChanges(const std::vector<SetupNodeEvent>& events);
    void addFontFaces(SetupItem& item, std::span<const std::uint8_t> file);
    void addFontFacesThroughFile(SetupItem& item, std::span<const std::uint8_t> data);

    std::unique_ptr<ObsidiaUndoProxy> m_storage;
    kelm::RCPtr<SetupGroupImpl> m_rootGroup;
    kelm::RCPtr<SetupItemImpl> m_rootItem;
    kelm::RCPtr<SetupItemImpl> m_setupItem;
    kelm::UndoHandler* m_undoHandler = nullptr;
    std::uint16_t m_setupTypeId = 23;
    std::int64_t m_currentRevision = 1;
    DisplayDefinition m_definition;
    std::int64_t m_insertDepth = 0;
    SetupNodeEventList m_pendingEvents;
    std::int32_t m_undoSuspendCount = 0;
    std::int32_t m_storageUndoOffCount = 0;
    bool m_deferViewUpdates = false;
    bool m_eventsDelivered = false;
    bool m_autoFixesApplied = false;
    std::uint32_t m_notificationDepth = 0;
    std::int32_t m_flushNesting = 0;
    std::int32_t m_deliveryDepth = 0;
    SetupListenerList<SetupDeliveryListener> m_deliveryListeners;
    std::unique_ptr<SetupCheckModel> m_checks;
    // What the events delivered inside the open outermost bracket named, each item once.
    SetupEditChanges m_editChanges;
    std::unordered_set<const SetupItem*> m_editSeen;
    SetupListenerList<SetupUpdateListener> m_updateListeners;
    kelm::MacroCommand* m_valueAdjustMacro = nullptr;
    LoadMode m_loadMode;

    std::int64_t m_savedRevision = 1;
    kelm::String m_filePath;
    bool m_mustRename = false;
    int m_ledRuleFormat = 0;
    bool m_initialized = false;
    EditorVersion m_editorVersion{};
    std::shared_ptr<kelm::units::UnitSystem> m_unitSystem = kelm::units::makeUnitSystem();
    std::shared_ptr<UnitPreferences> m_unitPreferences;
    std::shared_ptr<Setup> m_defaultSetupCache;
    std::shared_ptr<SetupScreenGraphics> m_screenGraphics;
    std::unique_ptr<SetupChannelModel> m_channels;
    std::unique_ptr<SetupGraphicModel> m_graphics;
    std::unique_ptr<SetupScreen> m_screen;
    std::unique_ptr<SetupGraphicInputModel> m_graphicInputs;
    std::unique_ptr<SetupLedSetup> m_leds;
    std::unique_ptr<SetupAlarmTriggerModel> m_alarmTriggers;
    std::unique_ptr<SetupLapTiming> m_lapTiming;
    std::unique_ptr<SetupTagDefinitions> m_tags;
    EmbeddedFontHandles m_embeddedFontHandles;
};
