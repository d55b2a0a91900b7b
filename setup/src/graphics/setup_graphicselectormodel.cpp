/*
 * Presents the entries of a channel's graphic selector as an editable table: the traits build the
 * columns and carry out reads and edits, the model binds rows to the selector's TID_GROUP entries
 * and sends signals. setInput hands the traits a GraphicSourceInput, listens to its channel item
 * and binds the entry group; each later event on that item ends in a reset. Edits first check that
 * the entry still belongs to the shown selector, then go to the channel's own selector item inside
 * an undo scope. Graphics whose size differs from the selector's reference size may pass through a
 * resize prompt before they are assigned.
 */
#include "graphics/setup_graphicselectormodel.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_node.h"
#include "document/setup_setup.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_variant.h"
#include "model/kelm_setupundoscope.h"

#include <utility>

namespace {

// Cell flags: a shaded cell is read-only and shows "-"; bit 0 enables the cell.
constexpr int ReadOnlyShaded = kelm::ModelFlag::Highlight;
constexpr int Enabled = kelm::ModelFlag::Selectable;
constexpr int Editable = kelm::ModelFlag::Editable;
constexpr int CheckBox = kelm::ModelFlag::Checkable;

const wchar_t* const ModifyUndoName = L"Modify Graphic Selector";
const wchar_t* const ResizeUndoName = L"Resize graphic";

using Entry = GraphicSelectorModelTraits::Entry;

// The setup the selector's channel item belongs to; null while that item is not part of one.
Setup* setupOf(const GraphicSourceInput& input)
{
    // The attached test comes first, so that a channel item already taken out of its setup yields
    // null and the edit stops before an undo scope is opened.
    const kelm::RCPtr<SetupItem> item = input.item();
    if (!item || !item->isAttached())
        return nullptr;
    return item->setup();
}

// The entry a column function is given. The column layer hands rows out as const, but an
// entry is read through its value interface, which does not promise constness.
Entry entryOf(const SetupItem& row)
{
    return Entry(const_cast<SetupItem*>(&row));
}

// Whether the entry is one of the selector item the channel leads to now; an entry of another
// item would send an edit to an unrelated entry of the same index.
bool isShownEntry(const GraphicSourceInput& input, const Entry& entry)
{
    // The selector item is asked for again on each call, because the channel's reference may have
    // been redirected since the entry was handed out.
    const kelm::RCPtr<SetupItem> shown = input.selectorItem();
    return shown && entry && entry->parentItem().get() == shown.get();
}

// Only index 0 is the default entry. A detached entry has index -1, so it doesn't count as default
// and gets the flags of an ordinary row.
bool isDefaultEntry(const Entry& entry)
{
    return GraphicSelectorModelTraits::entryIndex(entry) == 0;
}

// A channel moved 1 % of the way toward a target, truncated.
std::uint8_t shadeToward(std::uint8_t value, std::uint8_t target)
{
    // The cast drops the fraction: 255 toward 0 gives 252.45 and so 252, while 0 toward 255 gives
    // 2.55 and so 2. A value that already equals the target stays as it is.
    const double moved = (static_cast<double>(target) - value) * 0.01 + value;
    return static_cast<std::uint8_t>(moved);
}

} // namespace

// ---- GraphicSelectorModelTraits ----

GraphicSelectorModelTraits::GraphicSelectorModelTraits()
{
    buildColumns();
}

GraphicSelectorModelTraits::~GraphicSelectorModelTraits() = default;

// Rebuilds the whole column list from scratch, since the alternative graphic column comes and
// goes. The seven fixed columns take numbers 0 to 6, the alternative graphic takes 7 when shown,
// and the slot filler runs last, after all of these are in place.
void GraphicSelectorModelTraits::buildColumns()
{
    // The base keeps its column list to itself: an empty list replaces it, the shading stays.
    struct NoColumns : kelm::ModelTraits<SetupItem>
    {
    };
    // The colour has to be read before the assignment below, which overwrites the whole base part,
    // shading included.
    const std::optional<kelm::ModelColour> shading = highlightColour();
    kelm::ModelTraits<SetupItem>::operator=(NoColumns());
    setHighlightColour(shading);
    // Cleared together with the base's columns: m_info is indexed by column number, so leftover
    // records would give columns the wrong ids, help ids and tooltips.
    m_info.clear();

    addIndexColumn();
    addChannelValueColumn();
    addBlinkColumn();
    addBlinkTimeColumn(GraphicSelectorColumn::OnTime, L"On\nTime", L"GraphicSelectorModel/OnTime", VID_ON_TIME);
    addBlinkTimeColumn(GraphicSelectorColumn::OffTime, L"Off\nTime", L"GraphicSelectorModel/OffTime", VID_OFF_TIME);
    addMaxDurationColumn();
    addGraphicColumn(false);
    if (m_altGraphicShown)
        addGraphicColumn(true);
    if (m_slotFiller)
        m_slotFiller(*this);
}

// The filler runs at once on the columns that exist now and again at the end of every
// buildColumns, so it must cope with being called repeatedly. An empty function ends the calls.
void GraphicSelectorModelTraits::setColumnSlotFiller(std::function<void(GraphicSelectorModelTraits&)> filler)
{
    m_slotFiller = std::move(filler);
    if (m_slotFiller)
        m_slotFiller(*this);
}

// Adds the base column and its m_info record in one step, which keeps both lists in the same
// order. Callers that need a tooltip set it on m_info.back() right afterwards, before another
// column is added.
GraphicSelectorModelTraits::Column& GraphicSelectorModelTraits::addSelectorColumn(int id, const wchar_t* title,
                                                                                  const wchar_t* helpId)
{
    Column& column = addColumn(kelm::translate(kelm::String(title)));
    column.attribute = id;
    m_info.push_back(ColumnInfo{id, kelm::String(helpId), {}});
    return column;
}

void GraphicSelectorModelTraits::addIndexColumn()
{
    Column& column = addSelectorColumn(GraphicSelectorColumn::Index, L"Index", L"GraphicSelectorModel/Index");
    column.displayText = [](const SetupItem& row) {
        // An entry no longer in the setup (its channel was removed) has no index to show.
        const int index = entryIndex(entryOf(row));
        if (index < 0)
            return kelm::String();
        return index == 0 ? kelm::translate(kelm::String(L"Default")) : kelm::String::number(index);
    };
}

void GraphicSelectorModelTraits::addChannelValueColumn()
{
    Column& column =
        addSelectorColumn(GraphicSelectorColumn::ChannelValue, L"Channel\nValue", L"GraphicSelectorModel/ChannelValue");
    bindDouble(column, VID_DOUBLE);
}

// The check box has no stored flag of its own: its state is derived from the on and off times, and
// ticking it writes both of them.
void GraphicSelectorModelTraits::addBlinkColumn()
{
    Column& column =
        addSelectorColumn(GraphicSelectorColumn::EnableBlink, L"Enable\nBlink", L"GraphicSelectorModel/EnableBlink");
    column.flagsFunction = [](const SetupItem& row) {
        return isDefaultEntry(entryOf(row)) ? Enabled | ReadOnlyShaded : Enabled | CheckBox;
    };
    column.values[kelm::ValueRole::CheckState] = [](const SetupItem& row) {
        return kelm::Variant(std::int32_t{entryBlinks(entryOf(row)) ? 1 : 0});
    };
    // Any value that converts to a number is accepted, and everything but 0 switches blinking on.
    // The function captures this, so the column depends on this traits object staying alive.
    column.setters[kelm::ValueRole::CheckState] = [this](SetupItem& row, const kelm::Variant& value) {
        bool ok = false;
        const double state = value.toDouble(&ok);
        if (!ok)
            return false;
        return setBlink(entryOf(row), state != 0.0);
    };
}

// The cells are editable only while the entry blinks. The check box therefore has to be ticked
// first, and setting both times to 0 shades the two cells again.
void GraphicSelectorModelTraits::addBlinkTimeColumn(int id, const wchar_t* title, const wchar_t* helpId,
                                                    std::uint16_t vid)
{
    Column& column = addSelectorColumn(id, title, helpId);
    bindDouble(column, vid);
    bindFlagsBlinkTime(column);
}

void GraphicSelectorModelTraits::addMaxDurationColumn()
{
    Column& column =
        addSelectorColumn(GraphicSelectorColumn::MaxDuration, L"Max\nDuration", L"GraphicSelectorModel/MaxDuration");
    bindDouble(column, VID_DURATION);
    bindFlagsDisableDefaultRow(column);
    m_info.back().tooltip = [](const Entry&) {
        return kelm::translate(kelm::String(L"A value of 0 disables Max Duration"));
    };
}

// The column gets a title and a tooltip but no value or setter; a graphic is changed through
// setEntryGraphic or setEntryAltGraphic. The tooltip looks the graphic up at each call, so it
// follows later changes.
void GraphicSelectorModelTraits::addGraphicColumn(bool alternative)
{
    if (alternative)
        addSelectorColumn(GraphicSelectorColumn::AltGraphic, L"Alt Graphic", L"GraphicSelectorModel/AltGraphic");
    else
        addSelectorColumn(GraphicSelectorColumn::Graphic, L"Graphic", L"GraphicSelectorModel/Graphic");
    m_info.back().tooltip = [this, alternative](const Entry& entry) {
        const kelm::GuardedPtr<Graphic> graphic = alternative ? entryAltGraphic(entry) : entryGraphic(entry);
        return graphic ? graphic->file().displayName : kelm::String();
    };
}

// Reading goes straight to the row's entry, whereas writing goes through modifyEntry and may land
// in another item, the channel's own copy of the selector. Input that is not a number is refused
// before any undo scope opens.
void GraphicSelectorModelTraits::bindDouble(Column& column, std::uint16_t vid)
{
    column.values[kelm::ValueRole::Value] = [vid](const SetupItem& row) {
        return kelm::Variant(entryDouble(entryOf(row), vid));
    };
    column.setters[kelm::ValueRole::Value] = [this, vid](SetupItem& row, const kelm::Variant& value) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (!ok)
            return false;
        return setEntryDouble(entryOf(row), vid, number);
    };
}

void GraphicSelectorModelTraits::bindFlagsBlinkTime(Column& column)
{
    // The default row is shaded here as well, because entryBlinks is false for index 0 whatever
    // times are stored.
    column.flagsFunction = [](const SetupItem& row) {
        return entryBlinks(entryOf(row)) ? Enabled | Editable : Enabled | ReadOnlyShaded;
    };
}

void GraphicSelectorModelTraits::bindFlagsDisableDefaultRow(Column& column)
{
    // A detached entry is flagged editable, but its edit still fails: modifyEntry refuses an index
    // below 0.
    column.flagsFunction = [](const SetupItem& row) {
        return isDefaultEntry(entryOf(row)) ? Enabled | ReadOnlyShaded : Enabled | Editable;
    };
}

int GraphicSelectorModelTraits::columnId(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_info.size())
        return -1;
    return m_info[static_cast<std::size_t>(column)].id;
}

// Column numbers after the graphic column shift when the alternative graphic is shown or hidden,
// so callers should look a column up by id each time. Returns -1 when the column is not present.
int GraphicSelectorModelTraits::columnOfId(int id) const
{
    for (std::size_t i = 0; i < m_info.size(); ++i) {
        if (m_info[i].id == id)
            return static_cast<int>(i);
    }
    return -1;
}

kelm::String GraphicSelectorModelTraits::helpId(int column) const
{
    if (column < 0 || static_cast<std::size_t>(column) >= m_info.size())
        return kelm::String();
    return m_info[static_cast<std::size_t>(column)].helpId;
}

kelm::String GraphicSelectorModelTraits::tooltip(const Entry& entry, int column) const
{
    if (!entry || column < 0 || static_cast<std::size_t>(column) >= m_info.size())
        return kelm::String();
    const auto& function = m_info[static_cast<std::size_t>(column)].tooltip;
    return function ? function(entry) : kelm::String();
}

// Moves the background slightly toward white when it is dark and toward black when it is light, so
// that shaded cells stand out on both. Grey 100 has 255 - 100 = 155, at least 128, so it counts as
// dark and becomes 101; white becomes 252.
kelm::ModelColour GraphicSelectorModelTraits::shadingColourFor(const kelm::ModelColour& background)
{
    const double luminance = 0.299 * background.red + 0.587 * background.green + 0.114 * background.blue;
    const bool darkBackground = static_cast<int>(255.0 - luminance) >= 128;
    const std::uint8_t target = darkBackground ? 255 : 0;
    constexpr std::uint8_t Opaque = 255;
    return kelm::ModelColour{shadeToward(background.red, target), shadeToward(background.green, target),
                             shadeToward(background.blue, target), shadeToward(background.alpha, Opaque)};
}

void GraphicSelectorModelTraits::updateShadingColour(const kelm::ModelColour& background)
{
    setHighlightColour(shadingColourFor(background));
}

int GraphicSelectorModelTraits::entryIndex(const Entry& entry)
{
    if (!entry || !entry->isAttached())
        return -1;
    return entry->indexInGroup();
}

// A missing value, a failed read and a null entry all give 0.0, so a time that was never stored
// reads as not blinking.
double GraphicSelectorModelTraits::entryDouble(const Entry& entry, std::uint16_t vid)
{
    double value = 0.0;
    if (!entry || !entry->getValueTP(vid, value))
        return 0.0;
    return value;
}

bool GraphicSelectorModelTraits::entryBlinks(const Entry& entry)
{
    if (entryIndex(entry) <= 0)
        return false;
    // A NaN time compares unequal to 0 and so counts as blinking, as the display treats it.
    return entryDouble(entry, VID_ON_TIME) != 0.0 || entryDouble(entry, VID_OFF_TIME) != 0.0;
}

// Null when the input has gone or the entry is detached. The entry serves only to supply the
// index; the graphic itself comes from the input.
kelm::GuardedPtr<Graphic> GraphicSelectorModelTraits::entryGraphic(const Entry& entry) const
{
    GraphicSourceInput* input = m_input.get();
    const int index = entryIndex(entry);
    if (input == nullptr || index < 0)
        return {};
    return input->graphicAt(index);
}

kelm::GuardedPtr<Graphic> GraphicSelectorModelTraits::entryAltGraphic(const Entry& entry) const
{
    GraphicSourceInput* input = m_input.get();
    const int index = entryIndex(entry);
    if (input == nullptr || index < 0)
        return {};
    return input->altGraphicAt(index);
}

// Finds where an edit of the entry must be written, or null when it must not be. This can change
// the setup by making the channel's own selector copy, so call it inside an undo scope and only
// when a write is to follow.
Entry GraphicSelectorModelTraits::editableEntry(const Entry& entry) const
{
    GraphicSourceInput* input = m_input.get();
    const int index = entryIndex(entry);
    if (input == nullptr || index < 0)
        return {};
    if (!isShownEntry(*input, entry))
        return {};
    // Taken before ownSensorItemOf, which may give the channel a new selector item; asked for
    // afterwards, it could already be the copy, and the comparison below would return the entry of
    // the shared item.
    const kelm::RCPtr<SetupItem> shown = input->selectorItem();
    // The channel's own selector item: a channel that shares its selector item gets its own
    // copy here (its own undo step, joining an open one).
    const kelm::RCPtr<SetupItem> own = ownSensorItemOf(input->item());
    if (!own || own->typeId() != TID_BITMAP_SEL)
        return {};
    if (own.get() == shown.get())
        return entry;
    // The copy holds its entries in the same order, so the entry's counterpart is found by index:
    // entry 3 of the shared item leads to entry 3 of the copy.
    return own->childAt(TID_GROUP, index);
}

// Common path of the number and blink edits. The cheap checks run before the scope opens, and the
// scope opens before editableEntry, so that a selector copy made there and the write belong to the
// same undo step.
bool GraphicSelectorModelTraits::modifyEntry(const Entry& entry,
                                             const std::function<bool(SetupItem& target)>& write) const
{
    GraphicSourceInput* input = m_input.get();
    Setup* setup = input != nullptr ? setupOf(*input) : nullptr;
    if (setup == nullptr || entryIndex(entry) < 0)
        return false;
    const kelm::SetupUndoScope scope(*setup, kelm::translate(kelm::String(ModifyUndoName)));
    const Entry target = editableEntry(entry);
    return target && write(*target);
}

bool GraphicSelectorModelTraits::setEntryDouble(const Entry& entry, std::uint16_t vid, double value) const
{
    return modifyEntry(entry, [vid, value](SetupItem& target) { return target.insertValueT(vid, value); });
}

bool GraphicSelectorModelTraits::setBlink(const Entry& entry, bool on) const
{
    // Both times are replaced, so switching blinking off discards them and switching it on starts
    // from 1 and 1. Each write is stored in a variable first; joined directly with &&, a failed
    // first write would skip the second.
    return modifyEntry(entry, [on](SetupItem& target) {
        const double time = on ? 1.0 : 0.0;
        const bool onWritten = target.insertValueT(VID_ON_TIME, time);
        const bool offWritten = target.insertValueT(VID_OFF_TIME, time);
        return onWritten && offWritten;
    });
}

bool GraphicSelectorModelTraits::setEntryGraphic(const Entry& entry, const kelm::GuardedPtr<Graphic>& graphic,
                                                 wxWindow* parent)
{
    return assignGraphic(entry, graphic, parent, false);
}

bool GraphicSelectorModelTraits::setEntryAltGraphic(const Entry& entry, const kelm::GuardedPtr<Graphic>& graphic,
                                                    wxWindow* parent)
{
    return assignGraphic(entry, graphic, parent, true);
}

// A null graphic is a valid request that clears the assignment, and it skips the resize step. For
// a given graphic, a null result from resizeForSelector means the resize was declined or failed,
// and the entry stays unchanged.
bool GraphicSelectorModelTraits::assignGraphic(const Entry& entry, const kelm::GuardedPtr<Graphic>& graphic,
                                               wxWindow* parent, bool alternative)
{
    GraphicSourceInput* input = m_input.get();
    Setup* setup = input != nullptr ? setupOf(*input) : nullptr;
    // An entry the edit cannot go to is not offered a resize either: no question, no copy.
    if (setup == nullptr || entryIndex(entry) < 0 || !isShownEntry(*input, entry))
        return false;
    const kelm::SetupUndoScope scope(*setup, kelm::translate(kelm::String(ModifyUndoName)));
    kelm::GuardedPtr<Graphic> chosen = graphic;
    if (graphic) {
        chosen = resizeForSelector(entry, graphic, parent);
        if (!chosen)
            return false;
    }
    // Resolved only after the resize step, so a declined prompt doesn't leave the channel with its
    // own selector copy.
    const Entry target = editableEntry(entry);
    if (!target)
        return false;
    // The prompt may have let the selector go.
    input = m_input.get();
    if (input == nullptr)
        return false;
    // The index is taken from the target, not from the entry passed in, because the input now
    // works on the channel's own selector item.
    if (alternative)
        input->setAltGraphicAt(target->indexInGroup(), chosen);
    else
        input->setGraphicAt(target->indexInGroup(), chosen);
    return true;
}

// Returns the graphic itself when no resize is needed or no prompt is set, a rescaled copy when
// the user accepts, and null when the caller must give up.
kelm::GuardedPtr<Graphic> GraphicSelectorModelTraits::resizeForSelector(const Entry& entry,
                                                                        const kelm::GuardedPtr<Graphic>& graphic,
                                                                        wxWindow* parent)
{
    GraphicSourceInput* input = m_input.get();
    const Graphic* given = graphic.get();
    Setup* setup = input != nullptr ? setupOf(*input) : nullptr;
    if (given == nullptr || setup == nullptr || !m_prompt)
        return graphic;
    const wxSize reference = input->firstGraphicSize();
    // With a reference of 100 x 50, a 100 x 50 graphic passes straight through and a 200 x 100 one
    // leads to the prompt. A reference of 0 x 0 gives nothing to match, so the graphic is taken as
    // it is.
    if (reference == wxSize(0, 0) || given->size() == reference || input->hasOnlyGraphicAt(entryIndex(entry)))
        return graphic;

    // The graphic is tested again after the prompt because the guarded pointer may have become
    // null while the prompt was open.
    const std::optional<GraphicResizeSettings> settings = m_prompt->askResize(parent, *given, *setup, reference);
    if (!settings || !graphic)
        return {};
    GraphicModel* graphics = graphicModelOf(*setup);
    if (graphics == nullptr)
        return {};
    const kelm::SetupUndoScope scope(*setup, kelm::translate(kelm::String(ResizeUndoName)));
    const kelm::GuardedPtr<GraphicSource> copy =
        graphics->addRescaledGraphic(*settings, setup->graphicOf(graphic->item()));
    GraphicSource* source = copy.get();
    return source != nullptr ? source->graphicAt(0) : kelm::GuardedPtr<Graphic>();
}

// ---- GraphicSelectorModel ----

GraphicSelectorModel::GraphicSelectorModel() = default;

// The channel item holds a plain pointer to this listener, so the model must deregister before it
// goes.
GraphicSelectorModel::~GraphicSelectorModel()
{
    listenTo(nullptr);
}

// Moves the registration from the old channel item to the new one, so that at most one item
// reports to this model. Null just ends the listening.
void GraphicSelectorModel::listenTo(kelm::RCPtr<SetupItem> item)
{
    if (m_channelItem)
        m_channelItem->removeListener(this);
    m_channelItem = std::move(item);
    if (m_channelItem)
        m_channelItem->addListener(this);
}

// The old listener and rows go before the traits get the new input, so no old entry is shown
// against it. A null input leaves an empty model, and the reset is sent once everything is bound.
void GraphicSelectorModel::setInput(kelm::GuardedPtr<GraphicSourceInput> input)
{
    listenTo(nullptr);
    setGroup(nullptr);
    traits().setInput(std::move(input));
    if (GraphicSourceInput* selector = traits().input().get())
        listenTo(selector->item());
    bindGroup();
    notifyReset();
}

// Without an attached selector the current group is left alone; setInput has already cleared it by
// then. Calling this repeatedly is cheap, since an unchanged group is not set again.
void GraphicSelectorModel::bindGroup()
{
    GraphicSourceInput* input = traits().input().get();
    if (input == nullptr)
        return;
    const kelm::RCPtr<SetupItem> selector = input->selectorItem();
    if (!selector || !selector->isAttached())
        return;
    kelm::RCPtr<SetupGroup> entries = selector->childGroup(TID_GROUP, true);
    if (entries.get() != group().get())
        setGroup(std::move(entries));
}

void GraphicSelectorModel::showAltGraphicColumn(bool shown)
{
    if (shown == traits().altGraphicShown())
        return;
    const kelm::ModelIndex root = kelm::ModelIndex::invalid();
    if (shown) {
        traits().setAltGraphicShown(true);
        traits().buildColumns();
        // The number exists only after the rebuild; on hiding, it has to be looked up before the
        // rebuild, when the id can still be found. In both cases the signal follows the change, so
        // receivers see the new column list.
        const int column = traits().columnOfId(GraphicSelectorColumn::AltGraphic);
        columnsInserted.emit(root, column, column);
    } else {
        const int column = traits().columnOfId(GraphicSelectorColumn::AltGraphic);
        traits().setAltGraphicShown(false);
        traits().buildColumns();
        columnsRemoved.emit(root, column, column);
    }
    emitReset();
}

// Without a prompt, graphics are assigned in their own size and no rescaled copy is made.
void GraphicSelectorModel::setResizePrompt(std::shared_ptr<SelectorResizePrompt> prompt)
{
    traits().setResizePrompt(std::move(prompt));
}

kelm::String GraphicSelectorModel::displayText(const kelm::ModelIndex& index, int role) const
{
    // The dash replaces only the display text; the value role still returns the stored number, as
    // with a time hidden on the default row.
    if (role == kelm::ValueRole::DisplayText && hasRow(index) && (flags(index) & ReadOnlyShaded) != 0)
        return kelm::String(L"-");
    return ModelAddTraits::displayText(index, role);
}

kelm::String GraphicSelectorModel::tooltip(const kelm::ModelIndex& index) const
{
    if (!isValidIndex(index))
        return kelm::String();
    return traits().tooltip(itemAtRow(index.row()), index.column());
}

// Handles events of the channel item. The group is bound again before the reset, so that views
// reading the model in response already find the new selector's entries.
void GraphicSelectorModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // A reference record replaced (a group event) or rewritten in place (an item event) may
    // lead reference 65 elsewhere.
    if (event.groupTypeId() == TID_REFERENCE)
        bindGroup();
    emitReset();
}
