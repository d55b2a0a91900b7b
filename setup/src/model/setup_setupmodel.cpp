/*
 * Keeps the stored items, the nodes that mirror them, the undo history and the listeners in step.
 * The storage methods send edits through storageEdit(), node events queue up, and closing the
 * outermost insert bracket delivers them, tells the update listeners and runs the checks. An undo
 * macro wraps such a bracket, while replayed storage commands come back by item path and change
 * just the nodes. init() has to follow construction, since it makes the channel, graphic and
 * screen models on which much of the rest depends.
 */
#include "model/setup_setupmodel.h"
#include "model/setup_setupfactory.h"

#include "channels/setup_channelfilterkinds.h"
#include "channels/setup_unitpreferences.h"
#include "defaults/setup_defaultsbuilder.h"
#include "defaults/setup_gaugegroupfix.h"
#include "document/setup_fatalerror.h"
#include "document/setup_notes.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undohandler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <exception>
#include <limits>
#include <cstdio>
#include <utility>

namespace {

using kelm::logging::Level;

constexpr const wchar_t* CannotBeginMacro = L"Undo is currently executing commands - cannot begin an undo macro";
constexpr const wchar_t* CannotEndMacro = L"Undo is currently executing commands - cannot end an undo macro";

// Raises a counter for a scope, also when an exception passes.
template <class Count>
class CountScope
{
public:
    explicit CountScope(Count& count) : m_count(count) { ++m_count; }
    ~CountScope() { --m_count; }
    CountScope(const CountScope&) = delete;
    CountScope& operator=(const CountScope&) = delete;

private:
    Count& m_count;
};

} // namespace

SetupModel::SetupModel(Key, const kelm::String& path, LoadMode loadMode)
    : m_storage(std::make_unique<ObsidiaUndoProxy>()), m_checks(std::make_unique<PassiveSetupCheckModel>(this)),
      m_loadMode(loadMode)
{
    log(Level::Info, "SetupModel: open file");
    if (!m_storage->open(path.toStdWString())) {
        // The engine keeps its own error codes; errno means nothing after its calls.
        log(Level::Error, "last error: ", OB5_lastError(m_storage->session().handle()));
        throw InvalidSetupFileException(kelm::translate(L"Could not open setup file\n%0\n\n%1")
                                            .arg(path)
                                            .arg(kelm::String::fromUtf8(m_storage->lastErrorString())));
    }
    m_filePath = path;
    initSetupChecker();
    validate();
}

SetupModel::SetupModel(Key, const SetupModel& source, LoadMode loadMode)
    : m_storage(std::make_unique<ObsidiaUndoProxy>()), m_checks(std::make_unique<PassiveSetupCheckModel>(this)),
      m_loadMode(loadMode)
{
    log(Level::Info, "SetupModel: clone");
    // Copies the source's root onto the root of this model's own new session, so the two stores
    // share nothing afterwards.
    if (!OB5_copyItem(source.storageRoot(), storageRoot()))
        throw kelm::Exception(kelm::translate(L"Could not copy setup"));
    initSetupChecker();
    validate();
}

SetupModel::SetupModel(Key, LoadMode loadMode, std::uint16_t displayType)
    : m_storage(std::make_unique<ObsidiaUndoProxy>()), m_checks(std::make_unique<PassiveSetupCheckModel>(this)),
      m_loadMode(loadMode)
{
    setEditorVersionFromText(applicationVersion());
    // The definition must have its display type before the refusal below and before the builder,
    // which is handed the definition.
    m_definition.setDisplayType(displayType);
    // The builder knows only the display types this program edits.
    refuseUnsupportedDisplayType();
    initSetupChecker();
    SetupDefaultsBuilder builder(m_storage->session(), m_setupTypeId, m_definition);
    builder.setCheckModel(m_checks->isEnabled() ? m_checks.get() : nullptr);
    builder.setNoPageLabels(loadMode == LoadMode::Import);
    builder.createDefaultSetup();
    builder.ensureDefaults();
    // Content made by this program is UTF-8 already: nothing to upgrade, nothing to report.
    const std::int32_t compatibility = 1;
    OB5_setValue(OB5_getItem(storageRoot(), m_setupTypeId, 0), VID_COMPATIBILITY_VERSION, &compatibility,
                 sizeof compatibility);
}

// Takes over an existing storage, or makes one when given null. The type id is read before the
// nodes are loaded because loadNodeStructure() finds m_setupItem by it. No channel, graphic or
// screen model is made here, so their getters throw until init() has run.
SetupModel::SetupModel(std::unique_ptr<ObsidiaUndoProxy> storage, LoadMode loadMode)
    : m_storage(std::move(storage)), m_checks(std::make_unique<PassiveSetupCheckModel>(this)), m_loadMode(loadMode)
{
    if (!m_storage)
        m_storage = std::make_unique<ObsidiaUndoProxy>();
    m_currentRevision = m_storage->revision();
    m_setupTypeId = setupTypeIdFromStorage();
    loadNodeStructure();
    if (!isPreview())
        m_storage->addListener(this);
}

// The order matters. The model leaves the undo handler and the storage first, so that the teardown
// below cannot call back into it. Nodes are cut loose before the session closes, so that none
// stays tied to an item of a closed session.
SetupModel::~SetupModel()
{
    if (m_undoHandler)
        m_undoHandler->removeListener(this);
    m_storage->removeListener(this);
    m_screen.reset();
    // The preferences unregister from this setup while it lives; a dialog may hold them longer.
    if (m_unitPreferences)
        m_unitPreferences->release();
    m_unitPreferences.reset();
    if (m_channels)
        m_channels->clearChannels();
    if (m_graphics)
        m_graphics->clearGraphics();
    m_embeddedFontHandles.unregisterAll();
    // Whoever still holds a node keeps a detached node that no longer knows this model.
    if (m_rootItem)
        m_rootItem->orphan();
    if (m_rootGroup)
        m_rootGroup->clearSetup();
    m_storage->session().close();
    releaseCompanions();
}

// Leaves m_checks null as well, and storageEdit() and endInsert() use it without a test, so no
// edit and no bracket may follow this call.
void SetupModel::releaseCompanions()
{
    m_defaultSetupCache.reset();
    m_screenGraphics.reset();
    m_tags.reset();
    m_lapTiming.reset();
    m_alarmTriggers.reset();
    m_checks.reset();
    m_leds.reset();
    m_unitSystem.reset();
    m_channels.reset();
    m_graphicInputs.reset();
    m_graphics.reset();
}

// ---- initialisation ----

void SetupModel::init()
{
    // Nodes are loaded before the companions that read them, and the checks come once those
    // companions exist. The counters raised in step 2 hold back events and undo steps until step
    // 18; the flush in step 20 then delivers what has gathered.
    const SetupCompanionFactories& factories = setupCompanionFactories();
    // 1.
    log(Level::Info, "SetupModel: init");
    if (factories.screenGraphics)
        m_screenGraphics = factories.screenGraphics(*this);
    // 2. Until step 18: node events queue, named scopes open no macro, and nothing warns
    // about edits outside one.
    ++m_insertDepth;
    ++m_undoSuspendCount;
    // Raised directly and not through suspendUndo(), so the storage's own undo switch is left
    // alone. A suspendUndo() call during loading finds a count of 1 and leaves the switch alone
    // too.
    ++m_storageUndoOffCount;
    // 3.
    if (isPreview()) {
        if (compatibilityVersion() > MaxCompatibilityVersion)
            throw IncompatibleSetupFileException(
                kelm::translate(L"Setup not compatible with this version of %0").arg(applicationName()));
    } else if (checkCompatibility()) {
        // This flag makes step 21 keep the saved revision as it is, instead of declaring the state
        // after loading to be the saved one.
        m_autoFixesApplied = true;
    }
    // 4.
    log(Level::Info, "SetupModel: loadNodeStructure");
    // Loaded after the compatibility step, so that the nodes mirror whatever that step left in the
    // store.
    loadNodeStructure();
    // 5.
    log(Level::Info, "SetupModel: loadVersion");
    if (m_setupItem) {
        // Has to come before step 6, where the gauge group repair is given m_editorVersion. An
        // absent or empty text leaves the version as it was.
        const kelm::String version = Obsidia5::getUtf8String(m_setupItem->storageItem(), VID_EDITOR_VERSION);
        if (!version.empty())
            setEditorVersionFromText(version);
    }
    // 6.
    if (!isPreview()) {
        removeFontTables();
        log(Level::Info, "SetupModel: Fix gauge group references");
        fixGaugeGroupReferences(*this, m_editorVersion);
        log(Level::Info, "SetupModel: create unit preferences");
        // Made while node events queue (step 2), so step 20's flush delivers them once.
        m_unitPreferences = createUnitPreferences(*this, m_loadMode == LoadMode::New, m_unitSystem,
                                                  [this] { applyUnitPreferencesIfNeeded(); });
    }
    // 7. to 11.
    log(Level::Info, "SetupModel: create channel model");
    if (factories.channelModel) {
        m_channels = factories.channelModel(*this);
        // A change reported by the channel model counts like a delivered node event, so the next
        // outermost endInsert() tells its listeners that something changed.
        m_channels->changed().connect([this] { m_eventsDelivered = true; });
    }
    log(Level::Info, "SetupModel: create graphic model");
    if (factories.graphicModel)
        m_graphics = factories.graphicModel(*this);
    log(Level::Info, "SetupModel: create screen model");
    if (factories.screen)
        m_screen = factories.screen(*this);
    log(Level::Info, "SetupModel: load channels");
    // Chain rows and summaries name their filter kinds from the open setup's display. A preview
    // (opened on a worker for the screen library) is never the open setup: it leaves them alone.
    if (!isPreview())
        ChannelFilter::sharedTypeModel().rebuild(m_definition);
    if (m_channels)
        m_channels->loadChannels(isPreview());
    log(Level::Info, "SetupModel: load graphic inputs");
    if (factories.graphicInputs)
        m_graphicInputs = factories.graphicInputs(*this);
    // 12.
    log(Level::Info, "SetupModel: Load Fonts");
    loadFonts();
    // 13.
    log(Level::Info, "SetupModel: load screens");
    if (m_screen)
        m_screen->loadPages();
    // 14.
    log(Level::Info, "SetupModel: applyUnitPreferences");
    if (!isPreview())
        applyUnitPreferencesIfNeeded();
    // 15.
    if (factories.ledSetup)
        m_leds = factories.ledSetup(*this);
    if (factories.alarmTriggers)
        m_alarmTriggers = factories.alarmTriggers(*this);
    // 16.
    if (!isPreview()) {
        if (m_definition.hasLapTime)
            makeLapTiming();
        // An earlier step may already have had the tags made through tagDefinitions(), and a
        // second set would replace the one in use.
        if (factories.tagDefinitions && !m_tags)
            m_tags = factories.tagDefinitions(*this);
    }
    // 17. What the load checks change alone does not count as a fix.
    if (m_checks->isEnabled()) {
        log(Level::Info, "SetupModel: Run startup setup checks");
        m_checks->runLoadChecks();
        // If the load checks leave the revision at 8 and the two later checks leave it there,
        // nothing counts as a fix; if these move it to 9, the setup is marked as repaired.
        const std::int64_t afterLoadChecks = m_storage->revision();
        m_currentRevision = afterLoadChecks;
        log(Level::Info, "SetupModel: Run orphan checks");
        m_checks->runOrphanedCheck();
        log(Level::Info, "SetupModel: Run gauge checks");
        m_checks->runGaugesCheck();
        m_currentRevision = m_storage->revision();
        if (afterLoadChecks != m_currentRevision)
            m_autoFixesApplied = true;
    }
    // 18.
    --m_insertDepth;
    --m_undoSuspendCount;
    --m_storageUndoOffCount;
    // 19.
    if (m_loadMode == LoadMode::New)
        m_autoFixesApplied = false;
    // 20.
    flushNodeEvents();
    // 21. A setup counts as modified exactly when a recorded change moved the revision.
    if (m_autoFixesApplied)
        showAutoFixes();
    else
        m_currentRevision = m_savedRevision = m_storage->revision();
    // 22.
    if (!isPreview())
        connectStorageSignals();
    // 23.
    m_initialized = true;
    log(Level::Info, "SetupModel: initialized");
}

void SetupModel::removeFontTables()
{
    // Only the displays of types 6 and 7 read the font tables.
    if (m_definition.displayTypeId == 6 || m_definition.displayTypeId == 7)
        return;
    log(Level::Info, "SetupModel: Remove font tables");
    // Leaves before the flag below is set, so a setup without font tables does not count as
    // repaired.
    if (!m_setupItem || m_setupItem->childCount(TID_FONT_TABLE) == 0)
        return;
    if (kelm::RCPtr<SetupGroup> tables = m_setupItem->childGroup(TID_FONT_TABLE, false))
        tables->removeAll();
    m_autoFixesApplied = true;
    if (m_checks->isEnabled())
        m_checks->addAdhocInfo(kelm::translate(L"Removed unneccessary font tables to reduce file size."),
                               m_setupItem);
}

void SetupModel::makeLapTiming()
{
    const auto& factory = setupCompanionFactories().lapTiming;
    if (!factory)
        return;
    kelm::SetupUndoScope scope(*this, std::make_unique<kelm::MacroCommand>());
    m_lapTiming = factory(*this);
    scope.end();
}

void SetupModel::connectStorageSignals()
{
    m_storage->beforeChange.connect([] {});
    // From here on, a change reported by the storage moves m_currentRevision even when it did not
    // come through storageEdit().
    m_storage->afterChange.connect([this] { m_currentRevision = m_storage->revision(); });
    m_storage->addListener(this);
}

// Fields that are not reached stay 0, and the old version is replaced in any case: "2.4.2" gives
// 2, 4, 2, 0, "2.x" gives 2, 0, 0, 0, and an empty text gives four zeros.
void SetupModel::setEditorVersionFromText(const kelm::String& text)
{
    // "a.b.c.d" read field by field up to the first that is not a number; the text comes from
    // the file, so a number beyond the int range saturates instead of overflowing.
    EditorVersion version{};
    const std::string utf8 = text.toUtf8();
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    for (std::size_t field = 0; field < version.size(); ++field) {
        if (field > 0) {
            if (at == end || *at != '.')
                break;
            ++at;
        }
        // std::from_chars takes neither leading white space nor a plus sign, so both are skipped
        // by hand; a minus sign it reads itself.
        while (at != end && std::isspace(static_cast<unsigned char>(*at)))
            ++at;
        // Noted before parsing, because std::from_chars leaves the value untouched on overflow and
        // the sign is then needed to choose the limit.
        const bool negative = at != end && *at == '-';
        if (at != end && *at == '+')
            ++at;
        int value = 0;
        const auto [next, error] = std::from_chars(at, end, value);
        if (error == std::errc::result_out_of_range)
            value = negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
        else if (error != std::errc{})
            break;
        version[field] = value;
        // On overflow too, next lies behind the digits, so later fields are still read:
        // "99999999999.5" gives 2147483647, then 5.
        at = next;
    }
    m_editorVersion = version;
}

// ---- companions ----

namespace {

// Turns a companion that does not exist into an exception carrying its name, such as "Channel
// model not created yet.", so that the getters can return references.
template <class Companion>
Companion& created(const std::unique_ptr<Companion>& companion, const wchar_t* name)
{
    if (!companion)
        throw kelm::InternalException(kelm::translate(L"%0 not created yet.").arg(name));
    return *companion;
}

} // namespace

SetupChannelModel& SetupModel::channelModel() const
{
    return created(m_channels, L"Channel model");
}

// Answers null where channelModel() would throw; SetupMathInfo relies on this to offer an empty
// channel list.
UnifiedChannelModel* SetupModel::unifiedChannelModel() const
{
    return m_channels ? m_channels->unifiedModel() : nullptr;
}

SetupGraphicModel& SetupModel::graphicModel() const
{
    return created(m_graphics, L"Graphic model");
}

kelm::GuardedPtr<GraphicSource> SetupModel::findGraphic(const kelm::String& name) const
{
    if (name.empty() || !m_graphics)
        return nullptr;
    return m_graphics->findSourceByName(name);
}

kelm::GuardedPtr<GraphicSource> SetupModel::graphicForFile(const kelm::String& path)
{
    // The path is looked up as a source name, so a graphic already known by that name is returned
    // without a new one being added.
    if (kelm::GuardedPtr<GraphicSource> found = findGraphic(path))
        return found;
    // Fetched before the bracket opens, so that its exception for a missing graphic model leaves
    // no bracket to close.
    SetupGraphicModel& graphics = graphicModel();
    // One bracket, so that views hear of the new graphic once.
    beginInsert();
    try {
        kelm::GuardedPtr<GraphicSource> added = graphics.addGraphicFromFile(path, kelm::String());
        endInsert();
        return added;
    } catch (...) {
        endInsert();
        throw;
    }
}

kelm::GuardedPtr<GraphicSource> SetupModel::graphicOf(const kelm::RCPtr<SetupItem>& item) const
{
    if (!item || !m_graphics)
        return nullptr;
    return m_graphics->sourceForItem(item);
}

SetupScreen& SetupModel::screen() const
{
    return created(m_screen, L"Screen model");
}

SetupGraphicInputModel& SetupModel::graphicInputModel() const
{
    return created(m_graphicInputs, L"Graphic input model");
}

SetupLedSetup& SetupModel::ledSetup() const
{
    return created(m_leds, L"LED setup");
}

SetupAlarmTriggerModel& SetupModel::alarmTriggerModel() const
{
    return created(m_alarmTriggers, L"Alarm trigger model");
}

SetupAlarmTriggerModel* SetupModel::alarmTriggerModelOrNull() const
{
    return m_alarmTriggers.get();
}

std::shared_ptr<SetupScreenGraphics> SetupModel::screenGraphics() const
{
    if (!m_screenGraphics)
        throw kelm::InternalException(kelm::translate(L"%0 not created yet.").arg(L"Screen graphics"));
    return m_screenGraphics;
}

// Made on demand when loading did not make them, as in a preview. Throws when there is no factory
// for them.
SetupTagDefinitions& SetupModel::tagDefinitions()
{
    if (!m_tags && setupCompanionFactories().tagDefinitions)
        m_tags = setupCompanionFactories().tagDefinitions(*this);
    return created(m_tags, L"Tag definitions model");
}

// Asks the screen model once there is one. Before that, as early in init(), it walks the page
// nodes and takes the first whose VID_IDNUM is exactly two bytes long and equals the number, so a
// number outside 0 to 65535 matches nothing.
kelm::RCPtr<SetupItemImpl> SetupModel::page(int number) const
{
    if (m_screen)
        return m_screen->page(number);
    if (!m_setupItem)
        return nullptr;
    const std::int32_t count = m_setupItem->childCount(TID_SCREEN_PAGES);
    for (std::int32_t index = 0; index < count; ++index) {
        kelm::RCPtr<SetupItemImpl> page = m_setupItem->implChildAt(TID_SCREEN_PAGES, index);
        std::uint16_t id = 0;
        if (page && Obsidia5::getValueExact(page->storageItem(), VID_IDNUM, &id, sizeof id) && id == number)
            return page;
    }
    return nullptr;
}

// ---- units and the default setup ----

void SetupModel::applyUnitPreferences()
{
    kelm::SetupUndoScope scope(*this, kelm::translate(L"Apply unit preferences"));
    channelModel().applyUnitPreferences();
    scope.end();
}

void SetupModel::applyUnitPreferencesIfNeeded()
{
    // Applying goes through the channel model; a setup made without one has nothing to apply to.
    if (m_channels && unitPreferencesPending())
        applyUnitPreferences();
}

// Without unit preferences, as in a preview, the unit comes back unchanged.
kelm::units::UnitID SetupModel::preferredUnit(const kelm::units::UnitID& units) const
{
    return m_unitPreferences ? m_unitPreferences->model()->preferredUnit(units) : units;
}

kelm::String SetupModel::notes() const
{
    return setupNotes(*this);
}

void SetupModel::setNotes(const kelm::String& text)
{
    setSetupNotes(*this, text);
}

bool SetupModel::unitPreferencesPending() const
{
    if (importInProgress())
        return false;
    return m_unitPreferences && m_unitPreferences->autoApply();
}

// Made on the first call and then kept. It enters the cache after it has received the handler that
// refuses edits, so a failure on the way leaves the cache empty and the next call tries again.
std::shared_ptr<Setup> SetupModel::defaultSetup()
{
    if (!m_defaultSetupCache) {
        log(Level::Info, "Creating default setup for comparisons");
        std::shared_ptr<SetupModel> made = newSetupModel(m_definition.displayTypeId);
        made->setUndoHandler(&kelm::DisallowEditingUndoHandler::instance());
        m_defaultSetupCache = std::move(made);
    }
    return m_defaultSetupCache;
}

kelm::RCPtr<SetupGroup> SetupModel::rootChildGroup(std::uint16_t typeId)
{
    return m_rootItem ? m_rootItem->childGroup(typeId, true) : nullptr;
}

// The answer 0 covers a store without a setup item as well as a setup type not listed here.
int SetupModel::setupKind() const
{
    switch (m_setupTypeId) {
    case TID_SCREEN_PAGES:
        return 1;
    case TID_SETUP:
        return 2;
    default:
        return 0;
    }
}

// A null argument puts the passive model in place, because the edit and bracket code calls
// m_checks without testing it.
void SetupModel::setSetupCheckModel(std::unique_ptr<SetupCheckModel> checks)
{
    m_checks = checks ? std::move(checks) : std::make_unique<PassiveSetupCheckModel>(this);
}

// When the store holds setup items of several types, the first live one in the order of
// SetupTypeIds wins. The answer 0 makes loadNodeStructure() leave m_setupItem null.
std::uint16_t SetupModel::setupTypeIdFromStorage() const
{
    const OB5_Item root = storageRoot();
    for (std::uint16_t tid : SetupTypeIds) {
        OB5_Item item = OB5_getItem(root, tid, 0);
        if (item && !OB5_isItemDetached(item))
            return tid;
    }
    return 0;
}

void SetupModel::loadNodeStructure()
{
    // This can run on a model that already has a tree. The old nodes are cut off from the model
    // first, since others may still hold them after the new tree has taken their place.
    if (m_rootItem)
        m_rootItem->orphan();
    if (m_rootGroup)
        m_rootGroup->clearSetup();
    m_setupItem.reset();
    m_rootGroup = kelm::makeRC<SetupGroupImpl>(this, nullptr, 0);
    m_rootItem = kelm::makeRC<SetupItemImpl>(m_rootGroup.get(), storageRoot());
    m_rootItem->keepGroupAlive();
    std::vector<std::uint16_t> scratch;
    m_rootItem->load(scratch);
    if (m_setupTypeId != 0)
        m_setupItem = m_rootItem->implChildAt(m_setupTypeId, 0);
}

// Merely logs a warning; the edit goes ahead. It stays silent without an undo handler, while undo
// is suspended, and inside an open macro.
void SetupModel::expectUndoMacro() const
{
    const kelm::UndoHandler* handler = m_storage->undoHandler();
    if (handler && m_undoSuspendCount == 0 && m_storageUndoOffCount == 0 && !handler->isInUndoMacro()) {
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Warning, "Active undo macro expected");
    }
}

// The common path of the storage edits below: it warns about a missing macro, tells the checks
// about an edit outside a bracket, runs the edit and passes its result on.
template <class Edit>
auto SetupModel::storageEdit(Edit edit)
{
    expectUndoMacro();
    // An edit outside every bracket is heard at once and never checked at a bracket's end.
    if (m_insertDepth == 0)
        m_checks->editNotChecked();
    // The revision is taken over in a destructor, so m_currentRevision follows the store even when
    // the edit fails or throws.
    struct RevisionSync
    {
        SetupModel& model;
        ~RevisionSync() { model.m_currentRevision = model.m_storage->revision(); }
    } sync{*this};
    return edit(*m_storage);
}

OB5_Item SetupModel::storageInsertItem(SetupItemImpl& parent, std::uint16_t typeId)
{
    OB5_Item stored = parent.storageItem();
    if (!stored)
        return nullptr;
    // The count tells whether the item was made although the proxy returned null: with 3 items
    // before and 4 after, the new one is at index 3, which is the old count.
    const std::int32_t before = OB5_getItemCount(stored, typeId);
    if (OB5_Item appended = storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.appendItem(stored, typeId); }))
        return appended;
    // Also when the history refused the command: the item exists and needs its node.
    if (OB5_getItemCount(stored, typeId) != before + 1)
        return nullptr;
    return OB5_getItem(stored, typeId, before);
}

// Answers false, before anything reaches the history, for a null item, a negative index or one
// past the last sibling. Among 3 siblings the targets 0 to 2 are accepted.
bool SetupModel::storageMoveItem(OB5_Item item, std::int32_t index)
{
    std::int32_t current = -1;
    const std::uint16_t tid = item ? OB5_getTid(item, &current) : 0;
    if (tid == 0 || current < 0 || index < 0)
        return false;
    // The undo commands address siblings by 16-bit indexes.
    if (index >= OB5_getItemCount(OB5_getParent(item), tid) || index > 0xFFFF || current > 0xFFFF)
        return false;
    return storageEdit([&](ObsidiaUndoProxy& proxy) {
        return proxy.moveCurrentItem(item, static_cast<std::uint16_t>(index));
    });
}

void SetupModel::storageDeleteItem(SetupItemImpl& parent, std::uint16_t typeId, std::int32_t index)
{
    OB5_Item stored = parent.storageItem();
    const bool deleted = stored && storageEdit([&](ObsidiaUndoProxy& proxy) {
                             return proxy.deleteItem(stored, typeId, index);
                         });
    // A missing stored item and a refused deletion both end here, whereas storageMoveItem() and
    // storageDeleteBlocks() answer false.
    if (!deleted)
        throw kelm::InternalException(L"Failed to delete obsidia item");
}

bool SetupModel::storageDeleteBlocks(SetupItemImpl& parent, std::uint16_t typeId)
{
    OB5_Item stored = parent.storageItem();
    return stored && storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.deleteItemBlocks(stored, typeId); });
}

bool SetupModel::storageSetValue(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setValue(item, vid, data, size); });
}

bool SetupModel::storageDeleteValue(OB5_Item item, std::uint16_t vid)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.deleteValue(item, vid); });
}

bool SetupModel::storageSetData(OB5_Item item, std::uint32_t size, const void* data)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.insertData(item, size, data); });
}

bool SetupModel::storageSetUtf16(OB5_Item item, std::uint16_t vid, const wchar_t* text)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setUtf16(item, vid, text); });
}

bool SetupModel::storageSetUtf8(OB5_Item item, std::uint16_t vid, const char* text)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setUtf8(item, vid, text); });
}

bool SetupModel::storageSetRawString(OB5_Item item, std::uint16_t vid, const char* text)
{
    return storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.setRawString(item, vid, text); });
}

kelm::RCPtr<SetupItemImpl> SetupModel::appendCopyOf(SetupItemImpl& item, OB5_Item source)
{
    expectUndoMacro();
    OB5_Item parent = item.storageItem();
    if (!parent || !source || OB5_isItemDetached(source) || OB5_getTid(source, nullptr) == 0)
        throw kelm::InternalException(L"SetupModel::appendCopyOf failed");
    const std::uint16_t tid = OB5_getTid(source, nullptr);
    // Taken before the copy is made. With 2 children of the type, the index is 2, the stored count
    // must then exceed 2, and the new node is inserted and returned at index 2.
    const std::int32_t index = item.childCount(tid);
    kelm::RCPtr<SetupGroup> group = item.childGroup(tid, true);
    storageEdit([&](ObsidiaUndoProxy& proxy) { return proxy.appendCopyOf(parent, source); });
    // Nodes follow the store: a copy that exists gets its nodes even when the history
    // refused to record it.
    if (!group || OB5_getItemCount(parent, tid) <= index)
        throw kelm::InternalException(L"SetupModel::appendCopyOf failed");
    auto* groupImpl = static_cast<SetupGroupImpl*>(group.get());
    std::vector<std::uint16_t> scratch;
    groupImpl->insertNodes(index, index, scratch);
    return groupImpl->implAt(index);
}

kelm::RCPtr<SetupItemImpl> SetupModel::itemFor(OB5_Item item) const
{
    // An item of another session, such as a builder's scratch store, has no node in this tree and
    // gives null.
    if (!item || OB5_isItemDetached(item) || OB5_getItemSession(item) != m_storage->session().handle() || !m_rootItem)
        return nullptr;
    const OB5_Item root = storageRoot();
    // Up to the nearest stored item whose node is known, then down by type id and index.
    std::vector<OB5_Item> below;
    kelm::RCPtr<SetupItemImpl> node;
    for (OB5_Item step = item; step; step = OB5_getParent(step)) {
        if (step == root) {
            node = m_rootItem;
            break;
        }
        auto* bound = static_cast<SetupItemImpl*>(OB5_getClientPtr(step));
        // The client pointer counts only if its node still names this very item; otherwise the
        // walk goes on to the parent.
        if (bound && bound->storageItem() == step) {
            node = bound;
            break;
        }
        below.push_back(step);
    }
    // The list runs from the item upwards, so it is read backwards. If the grandparent's node was
    // found, the parent's node is fetched first and then the item's; a missing child ends the walk
    // with null.
    for (auto it = below.rbegin(); node && it != below.rend(); ++it) {
        std::int32_t index = -1;
        const std::uint16_t tid = OB5_getTid(*it, &index);
        node = node->implChildAt(tid, index);
    }
    return node;
}

// ---- undo ----

void SetupModel::requireNotExecuting(const wchar_t* refusal) const
{
    // isUndoExecuting() is also true while undo is suspended, so macros are refused during init()
    // and during the delivery of node events as well.
    if (isUndoExecuting())
        throw kelm::InternalException(refusal);
}

void SetupModel::setUndoHandler(kelm::UndoHandler* handler)
{
    if (m_undoHandler)
        m_undoHandler->removeListener(this);
    // The handler is not owned, and the destructor still calls it, so it must outlive the model
    // unless null is set first.
    m_undoHandler = handler;
    m_storage->setUndoHandler(handler);
    if (handler)
        handler->addListener(this);
    // Fixes made in init() were noted before a handler was set, so the history's start text is
    // written here.
    showAutoFixes();
}

void SetupModel::showAutoFixes()
{
    if (!m_autoFixesApplied || !m_undoHandler || m_loadMode == LoadMode::New)
        return;
    if (auto* history = dynamic_cast<kelm::CommandHistory*>(m_undoHandler))
        history->setStartStateText(kelm::translate(L"Automatic Fixes Applied"));
}

// The bracket opens before the macro, and endMacro() closes it before ending the macro. Edits that
// listeners and checks make when the bracket closes thus still fall inside the open macro. Without
// a handler, the bracket is all there is.
template <class Begin>
void SetupModel::beginMacro(Begin begin)
{
    requireNotExecuting(CannotBeginMacro);
    beginInsert();
    if (!m_undoHandler)
        return;
    try {
        if (!begin(*m_undoHandler))
            throw kelm::InternalException(CannotBeginMacro);
    } catch (...) {
        // The listeners heard the bracket open; they hear it close, with nothing changed.
        try {
            endInsert();
        } catch (...) {
        }
        throw;
    }
}

void SetupModel::beginUndoMacro(std::unique_ptr<kelm::MacroCommand> macro)
{
    if (!macro)
        macro = std::make_unique<kelm::MacroCommand>();
    beginMacro([&macro](kelm::UndoHandler& handler) { return handler.beginUndoMacro(std::move(macro)) != nullptr; });
}

void SetupModel::beginUndoMacro(const kelm::String& name)
{
    beginMacro([&name](kelm::UndoHandler& handler) { return handler.beginUndoMacro(name) != nullptr; });
}

void SetupModel::endUndoMacro(const kelm::String& name)
{
    endMacro([&name](kelm::UndoHandler& handler) { handler.endUndoMacro(name); });
}

void SetupModel::endUndoMacro()
{
    endMacro([](kelm::UndoHandler& handler) { handler.endUndoMacro(); });
}

void SetupModel::endMacro(const std::function<void(kelm::UndoHandler&)>& end)
{
    // Refused before the bracket closes, so that a refusal leaves bracket and macro as they
    // were.
    if (m_undoHandler)
        requireNotExecuting(CannotEndMacro);
    // Compared after a failure to learn whether endInsert() got as far as closing its bracket. A
    // depth falling from 1 to 0 means that it did, and the macro must end too; an unchanged depth
    // leaves both open.
    const std::int32_t depth = m_insertDepth;
    try {
        endInsert();
    } catch (...) {
        // A listener that throws once the bracket has closed must not leave the macro open:
        // every later step would join it.
        if (m_insertDepth < depth && m_undoHandler) {
            try {
                end(*m_undoHandler);
            } catch (...) {
                // The listener's failure is the one to report.
            }
        }
        throw;
    }
    if (m_undoHandler)
        end(*m_undoHandler);
}

bool SetupModel::openPriorUndoMacro()
{
    requireNotExecuting(CannotBeginMacro);
    if (!m_undoHandler)
        return false;
    const bool reopened = m_undoHandler->openPriorUndoMacro();
    // The bracket opens only if a macro was reopened, so after a false answer there is nothing for
    // endUndoMacro() to close.
    if (reopened)
        beginInsert();
    return reopened;
}

void SetupModel::suspendUndo()
{
    ++m_undoSuspendCount;
    // The storage is switched off by the outermost call alone. Calls nest: after two suspensions,
    // the second resumeUndo() switches it on again.
    if (m_storageUndoOffCount++ == 0)
        m_storage->setUndoEnabled(false);
}

// Runs the repair with undo off and keeps an unmodified setup unmodified. With a saved revision of
// 10 and a repair ending at 12, the saved one becomes 12 too; a setup that was already modified
// keeps its saved revision and stays modified.
void SetupModel::repairWithoutHistory(const std::function<void()>& repair)
{
    struct Restore
    {
        SetupModel& model;
        bool wasModified;
        ~Restore()
        {
            // This runs in a destructor, so it also happens when the repair throws. The repair has
            // to pair its own suspendUndo() and resumeUndo() calls, because a mismatch exception
            // leaving a destructor ends the process.
            model.resumeUndo();
            model.m_currentRevision = model.m_storage->revision();
            if (!wasModified)
                model.m_savedRevision = model.m_currentRevision;
        }
    };
    const bool wasModified = isModified();
    suspendUndo();
    Restore restore{*this, wasModified};
    repair();
}

void SetupModel::resumeUndo()
{
    if (m_undoSuspendCount == 0 || m_storageUndoOffCount == 0)
        throw kelm::InternalException(L"SetupModel suspendUndo/resumeUndo mismatch");
    --m_undoSuspendCount;
    if (--m_storageUndoOffCount == 0)
        m_storage->setUndoEnabled(true);
}

bool SetupModel::isUndoExecuting() const
{
    if (m_undoSuspendCount != 0)
        return true;
    return m_undoHandler && m_undoHandler->isExecuting();
}

// Without a handler the answer is -1, which rollbackUndo() and combineUndo() take as nothing to
// do.
std::int32_t SetupModel::undoPosition() const
{
    return m_undoHandler ? static_cast<std::int32_t>(m_undoHandler->undoPosition()) : -1;
}

// Meant for a position taken earlier from undoPosition(). With 3 noted and the history now at 5,
// it goes back to 3 and discards the two undone steps. At 3 itself nothing happens, and existing
// redo steps stay.
void SetupModel::rollbackUndo(std::int32_t position)
{
    // Only backwards: a later position would replay undone edits before discarding the rest.
    if (position < 0 || !m_undoHandler || static_cast<std::uint32_t>(position) >= m_undoHandler->undoPosition())
        return;
    m_undoHandler->setUndoPosition(static_cast<std::uint32_t>(position));
    m_undoHandler->clearRedo();
}

void SetupModel::combineUndo(std::int32_t position, const kelm::String& name)
{
    // An unchanged position means that no step was added since it was taken, so there is nothing
    // to combine.
    if (position < 0 || !m_undoHandler || position == undoPosition())
        return;
    m_undoHandler->combineUndo(static_cast<std::uint32_t>(position), name);
}

void SetupModel::clearUndo()
{
    if (!m_undoHandler)
        return;
    // The only step of the history was the automatic follow-up of loading: the history's
    // first entry says so from now on.
    if (m_undoHandler->undoPosition() == 1)
        m_autoFixesApplied = true;
    m_undoHandler->clearUndo();
    showAutoFixes();
}

// Opens a macro but no insert bracket, unlike beginUndoMacro(), so edits made during the
// adjustment still deliver their events as their own brackets close.
void SetupModel::beginValueAdjust()
{
    if (!m_undoHandler)
        return;
    requireNotExecuting(CannotBeginMacro);
    kelm::MacroCommand* macro =
        m_undoHandler->beginUndoMacro(std::make_unique<kelm::MacroCommand>(kelm::translate(L"Adjust Value")));
    if (!macro)
        throw kelm::InternalException(CannotBeginMacro);
    m_valueAdjustMacro = macro;
    // The first edit inside names its own step, although a macro is open.
    kelm::SetupUndoScope::nameNextUndoMacro() = true;
}

void SetupModel::endValueAdjust()
{
    if (m_undoHandler && m_valueAdjustMacro)
        requireNotExecuting(CannotEndMacro);
    // Cleared even when no adjustment is open, so that the flag cannot linger and name an
    // unrelated later edit.
    kelm::SetupUndoScope::nameNextUndoMacro() = false;
    // Without an adjust of its own to end, ending the handler's innermost macro would close
    // somebody else's.
    if (!m_undoHandler || !m_valueAdjustMacro)
        return;
    kelm::MacroCommand* macro = std::exchange(m_valueAdjustMacro, nullptr);
    // Read before compact() works on the command list. The finished step takes the text of its
    // first command; an empty macro or an empty text ends it without a name.
    const kelm::String name = macro->isEmpty() ? kelm::String() : macro->commands().front()->text();
    macro->compact();
    if (name.empty())
        m_undoHandler->endUndoMacro();
    else
        m_undoHandler->endUndoMacro(name);
}

// ---- update brackets and node events ----

void SetupModel::beginInsert()
{
    // Just the step from 0 to 1 is announced; inner brackets are merely counted.
    if (m_insertDepth++ != 0)
        return;
    m_updateListeners.forEach([](SetupUpdateListener& listener) { listener.onSetupUpdateBegin(); });
}

void SetupModel::endInsert()
{
    if (m_insertDepth == 0)
        throw kelm::InternalException(L"SetupModel beginInsert/endInsert mismatch");
    // Runs while the last bracket is still open, so that events from edits made by this check join
    // the same flush.
    if (m_insertDepth == 1 && m_checks->isEnabled() && m_pendingEvents.hasItemRemoval())
        m_checks->runReferencesCheck();
    if (--m_insertDepth != 0)
        return;
    // Delivery opens and closes a bracket of its own, so this method is entered again from inside
    // the flush. That inner call sees a nesting of 1, flushes what listeners posted meanwhile,
    // reports false, and leaves the change record and the checks to the outer call.
    const std::int32_t nesting = m_flushNesting;
    {
        CountScope<std::int32_t> flushing(m_flushNesting);
        flushNodeEvents();
    }
    if (nesting != 0) {
        m_updateListeners.forEach([](SetupUpdateListener& listener) { listener.onSetupUpdateEnd(false); });
        return;
    }
    // Taken and cleared before the listeners run, so that an edit made by a listener counts for
    // its own bracket and not for this one.
    const bool changed = std::exchange(m_eventsDelivered, false);
    // What this bracket reached is handed over whole; the next bracket starts afresh.
    SetupEditChanges edit = std::exchange(m_editChanges, {});
    m_editSeen.clear();
    m_updateListeners.forEach([changed](SetupUpdateListener& listener) { listener.onSetupUpdateEnd(changed); });
    if (changed && m_checks->isEnabled())
        runChecksAfterChange(edit);
    else if (changed)
        m_checks->editNotChecked();
}

void SetupModel::runChecksAfterChange(const SetupEditChanges& edit)
{
    // What the checks change joins the step of the edit they follow.
    kelm::SetupUndoScope scope(*this, kelm::SetupUndoScope::JoinPriorMode);
    m_checks->runChecksAfterEdit(edit);
    scope.end();
}

void SetupModel::noteEditChanges(const std::vector<SetupNodeEvent>& events)
{
    for (const SetupNodeEvent& event : events) {
        if (event.has(NODE_INSERTED))
            m_editChanges.inserted = true;
        if (event.has(NODE_REMOVED))
            m_editChanges.removed = true;
        kelm::RCPtr<SetupItem> item = event.item();
        // An event without an item is put down to the item that owns its group.
        if (!item) {
            const kelm::RCPtr<SetupGroup> group = event.group();
            item = group ? group->parentItem() : nullptr;
        }
        // An item touched by several events is listed once, in the order of first contact. The
        // list holds a reference to it, so its address in m_editSeen cannot pass to a new item
        // before endInsert() clears both.
        if (item && m_editSeen.insert(item.get()).second)
            m_editChanges.items.push_back(std::move(item));
    }
}

void SetupModel::postNodeEvent(const SetupNodeEvent& event)
{
    checkNotificationDepth();
    m_pendingEvents.post(event);
}

// The depth grows with each flush started inside another, so listeners that keep answering events
// with further edits climb towards the limit. Past it, the process is ended instead of recursing
// until the stack runs out.
void SetupModel::checkNotificationDepth()
{
    if (m_notificationDepth > NotificationDepthLimit)
        endProcessWithBackup(*this, "FATAL ERROR: SetupModel::checkNotificationDepth(): Notification depth exceeded limit");
}

void SetupModel::flushNodeEvents()
{
    CountScope<std::uint32_t> depth(m_notificationDepth);
    if (m_pendingEvents.empty())
        return;
    deliverNodeEvents();
    // Listeners may have edited the store during delivery, so the revision is read again before
    // the channel model works through its pending changes.
    m_currentRevision = m_storage->revision();
    if (m_channels)
        m_channels->applyPendingChanges();
}

void SetupModel::deliverNodeEvents()
{
    // What listeners do in reaction opens no steps of its own.
    CountScope<std::int32_t> suspended(m_undoSuspendCount);
    if (m_pendingEvents.empty())
        return;
    m_eventsDelivered = true;
    // Recorded before delivery, which takes the events out of the queue.
    noteEditChanges(m_pendingEvents.events());
    // This bracket holds back the events that listeners post during delivery; the endInsert() at
    // the end sends them out in a further round.
    beginInsert();
    try {
        {
            // The inner block lets this counter drop before tellDeliveryListeners() is called,
            // which does nothing while a delivery is running.
            CountScope<std::int32_t> delivering(m_deliveryDepth);
            m_pendingEvents.deliverAll();
        }
    } catch (...) {
        // What listeners put off to the end still runs: the events they took are gone. The
        // failure of the delivery is the one that passes on.
        try {
            tellDeliveryListeners();
        } catch (...) {
        }
        // Close the bracket without a flush: the failure passes on, and what listeners posted
        // meanwhile waits for the next one.
        --m_insertDepth;
        throw;
    }
    try {
        tellDeliveryListeners();
    } catch (...) {
        --m_insertDepth;
        throw;
    }
    endInsert();
}

void SetupModel::tellDeliveryListeners()
{
    // A delivery inside another one ends with the outer one.
    if (m_deliveryDepth != 0 || m_deliveryListeners.empty())
        return;
    // Each leaves before it is told, so that the list is empty after the walk. A failing one
    // keeps the others from nothing: the first failure passes on once all were told.
    std::exception_ptr failure;
    m_deliveryListeners.forEach([this, &failure](SetupDeliveryListener& listener) {
        m_deliveryListeners.remove(&listener);
        try {
            listener.onNodeEventsDelivered();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    });
    if (failure)
        std::rethrow_exception(failure);
}

// ---- following replays of storage commands ----

kelm::RCPtr<SetupItemImpl> SetupModel::nodeAtPath(const Obsidia5::ItemPath& path) const
{
    // An empty path yields the root node; a step without a matching child yields null, and the
    // callers below then do nothing.
    kelm::RCPtr<SetupItemImpl> node = m_rootItem;
    for (const Obsidia5::ItemPathStep& step : path) {
        if (!node)
            break;
        node = node->implChildAt(step.typeId, step.index);
    }
    return node;
}

void SetupModel::valueChanged(const std::shared_ptr<const Obsidia5::ItemPath>& path, std::uint16_t vid)
{
    // Posts an event without writing to the store, so following a replay adds no command to the
    // history.
    if (kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr)
        SetupItemImpl::postEvent(*node, NODE_VALUE_CHANGED, vid);
}

void SetupModel::itemsRemoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range)
{
    kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr;
    // Looks for an existing group and makes none: where no group has been built, there are no
    // nodes to take out.
    if (SetupGroupImpl* group = node ? node->findGroup(range.tid) : nullptr)
        group->removeNodes(range.first, range.last);
}

void SetupModel::itemsInserted(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range)
{
    kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr;
    if (!node)
        return;
    // The group is made if missing, since the items put back may be the first of their type. Both
    // ends of the range count, so a single item has equal first and last.
    kelm::RCPtr<SetupGroup> group = node->childGroup(range.tid, true);
    if (!group)
        return;
    std::vector<std::uint16_t> scratch;
    static_cast<SetupGroupImpl*>(group.get())->insertNodes(range.first, range.last, scratch);
}

void SetupModel::itemMoved(const std::shared_ptr<const Obsidia5::ItemPath>& path, const ItemRange& range)
{
    kelm::RCPtr<SetupItemImpl> node = path ? nodeAtPath(*path) : nullptr;
    // For a move, range.first and range.last are the two positions handed to moveNode(), not a
    // span of items.
    if (SetupGroupImpl* group = node ? node->findGroup(range.tid) : nullptr)
        group->moveNode(range.first, range.last);
}

// ---- references ----

std::vector<kelm::RCPtr<SetupItem>> SetupModel::collectDependents(const SetupItem& item) const
{
    const OB5_Item target = item.storageItem();
    if (!target)
        throw kelm::ObjectExpiredException();
    // A first guess that saves a second query in small cases. If the engine reports 40 references,
    // the buffer grows to 40 and the query runs again.
    std::vector<OB5_Item> records(16);
    std::int32_t count = OB5_findAllReferences(target, records.data(), static_cast<std::int32_t>(records.size()), 0);
    if (count > static_cast<std::int32_t>(records.size())) {
        records.resize(static_cast<std::size_t>(count));
        count = OB5_findAllReferences(target, records.data(), count, 0);
    }
    // Cuts the list to what was filled in: a negative count gives an empty list, and a count above
    // the buffer size is held to that size.
    records.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(count, 0, static_cast<std::int32_t>(records.size()))));
    std::vector<kelm::RCPtr<SetupItem>> dependents;
    dependents.reserve(records.size());
    for (OB5_Item record : records) {
        // The engine also resolves a record that names no reference id (or the type id 0); no
        // owner ever asks for such a record, so it refers to nothing.
        std::uint16_t rid = 0;
        std::uint16_t ref = 0;
        if (!Obsidia5::getValueExact(record, VID_RID, &rid, sizeof rid) || rid == 0 ||
            !Obsidia5::getValueExact(record, VID_REF, &ref, sizeof ref) || ref == 0)
            continue;
        auto* node = static_cast<SetupItemImpl*>(OB5_getClientPtr(record));
        // Takes the node already bound to the record if there is one, otherwise searches the tree.
        // A record for which no node is found is left out of the result.
        kelm::RCPtr<SetupItem> dependent = node && node->storageItem() == record ? node : itemFor(record);
        if (dependent)
            dependents.push_back(std::move(dependent));
    }
    return dependents;
}

// Does nothing: collectDependents() queries the engine on each call instead of reading a stored
// index.
void SetupModel::reindexReference(SetupItemImpl&)
{
}
