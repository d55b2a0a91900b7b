/*
 * Presents a setup's graphics as flat, one-column models: one over the TID_BITMAP items, one that
 * puts selector channels below those bitmap rows, and one over a plain list of sources. The bitmap
 * model owns one source per item, made at the first lookup, kept in a map keyed by item pointer
 * and dropped when node events report the item gone. The input model passes bitmap lookups on to
 * it and keeps a map of its own for channel items. A change in the bitmap model makes the other
 * two emit a reset. The factories at the end build the input model only on top of an existing
 * bitmap model.
 */
#include "graphics/setup_graphicmodels.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_path.h"

#include <utility>
#include <vector>

namespace {

constexpr int OneColumn = 1;
// Enabled and selectable.
constexpr int InputModelCellFlags = 5;

// Runs the edit inside one update bracket of the setup, closed also when an exception passes.
template <class Edit>
auto withinInsert(Setup& setup, Edit edit)
{
    setup.beginInsert();
    try {
        // The result is held in a variable so that the bracket closes before the caller sees it;
        // an edit must therefore return a value.
        auto result = edit();
        setup.endInsert();
        return result;
    } catch (...) {
        setup.endInsert();
        throw;
    }
}

// The models have no child rows: the row counts below use this to answer 0 for the children of a
// real row.
bool isTopLevel(const kelm::ModelIndex& parent)
{
    return !parent.isValid();
}

kelm::String sourceText(const kelm::GuardedPtr<GraphicSource>& source, int role)
{
    return source ? source->text(role) : kelm::String();
}

wxBitmap sourceThumbnail(const kelm::GuardedPtr<GraphicSource>& source, const wxSize& size)
{
    if (!source)
        return wxBitmap();
    const kelm::GuardedPtr<Graphic> graphic = source->graphicAt(0);
    return graphic ? graphic->thumbnail(size) : wxBitmap();
}

} // namespace

// ---- GraphicSourceModel ----

kelm::ModelIndex GraphicSourceModel::indexOfName(const kelm::String& name) const
{
    // A linear search in which the first match wins, so with duplicate names the lower row is
    // returned.
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        // String equality compares the code units one by one, case and all.
        if (nameAt(row) == name)
            return index(row, 0, kelm::ModelIndex::invalid());
    }
    return kelm::ModelIndex::invalid();
}

kelm::ModelIndex GraphicSourceModel::indexOfSource(const GraphicSource* source) const
{
    if (!source)
        return kelm::ModelIndex::invalid();
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        // Identity is the address. In models that make sources on demand, sourceAt creates one for
        // each row passed, so a search can load pictures up to the matching row.
        if (sourceAt(row).get() == source)
            return index(row, 0, kelm::ModelIndex::invalid());
    }
    return kelm::ModelIndex::invalid();
}

// The default for models that cannot take new graphics: the arguments are ignored and null tells
// the caller that nothing was added.
kelm::GuardedPtr<GraphicSource> GraphicSourceModel::addGraphicFromFile(const kelm::String& /*path*/,
                                                                       const kelm::String& /*name*/)
{
    return nullptr;
}

int GraphicSourceModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return OneColumn;
}

// ---- GraphicModel ----

namespace {

kelm::RCPtr<SetupGroup> bitmapGroupOf(Setup& setup)
{
    const kelm::RCPtr<SetupItemImpl> item = setup.setupItem();
    return item ? item->childGroup(TID_BITMAP, true) : nullptr;
}

} // namespace

// The model listens in two places: the group's node events keep the source map current, and the
// changes of m_items are passed on as its own. A setup without a setup item gives no group, and
// then only the second connection is made.
GraphicModel::GraphicModel(Setup& setup) : m_setup(setup)
{
    if (kelm::RCPtr<SetupGroup> group = bitmapGroupOf(setup)) {
        m_items.setGroup(group);
        group->addListener(this);
    }
    m_items.changed.connect(this, &GraphicModel::onItemsChanged);
}

// Undoes both connections of the constructor, taking the group back from m_items, which may have
// none.
GraphicModel::~GraphicModel()
{
    if (const kelm::RCPtr<SetupGroup>& group = m_items.group())
        group->removeListener(this);
    m_items.changed.disconnectReceiver(this);
}

void GraphicModel::onItemsChanged(const kelm::ModelSelection& selection, const kelm::Model* /*sender*/)
{
    emitChanged(selection);
}

int GraphicModel::rowCount(const kelm::ModelIndex& parent) const
{
    return isTopLevel(parent) ? m_items.rowCount(parent) : 0;
}

kelm::String GraphicModel::displayText(const kelm::ModelIndex& index, int role) const
{
    return sourceText(sourceAt(index.row()), role);
}

kelm::String GraphicModel::nameAt(int row) const
{
    // The name is read straight from the item, without making a source, so a search by name loads
    // no pictures.
    const kelm::RCPtr<SetupItem> item = m_items.itemAtRow(row);
    return item ? item->getString(VID_FILE_NAME) : kelm::String();
}

wxBitmap GraphicModel::thumbnailAt(int row, const wxSize& size) const
{
    const kelm::GuardedPtr<Graphic> graphic = graphicAt(row);
    return graphic ? graphic->thumbnail(size) : wxBitmap();
}

kelm::GuardedPtr<GraphicSource> GraphicModel::sourceAt(int row) const
{
    const kelm::RCPtr<SetupItem> item = m_items.itemAtRow(row);
    return item ? sourceForItem(item) : nullptr;
}

// Takes ownership under the item's pointer and returns a reference that stays good until the entry
// is erased or replaced. The source must already have an item. Both the reference and the key are
// read before the move, which leaves the argument null.
GraphicSourceFile& GraphicModel::keep(std::unique_ptr<GraphicSourceFile> source) const
{
    GraphicSourceFile& kept = *source;
    const SetupItem* key = source->item().get();
    m_sources[key] = std::move(source);
    return kept;
}

kelm::GuardedPtr<GraphicSource> GraphicModel::sourceForItem(const kelm::RCPtr<SetupItem>& item) const
{
    // Only bitmap items attached to this very setup get a source. The entries are dropped on
    // removal events, so one made for an item already detached could stay behind under a stale
    // pointer.
    if (!item || item->typeId() != TID_BITMAP || !item->isAttached() || item->setup() != &m_setup)
        return nullptr;
    const auto found = m_sources.find(item.get());
    if (found != m_sources.end())
        return kelm::GuardedPtr<GraphicSource>(found->second.get());
    // The first lookup loads the picture, later ones return the same source. A bad image still
    // gives a source, since fromItem records the failure in the graphic instead of throwing.
    return kelm::GuardedPtr<GraphicSource>(&keep(std::make_unique<GraphicSourceFile>(Graphic::fromItem(item))));
}

bool GraphicModel::isInputRow(int /*row*/) const
{
    return false;
}

GraphicModel& GraphicModel::graphicModel() const
{
    // Casting const away is sound as long as the model itself was not created const, as with the
    // factory at the end.
    return const_cast<GraphicModel&>(*this);
}

int GraphicModel::rowOfItem(const kelm::RCPtr<SetupItem>& item) const
{
    return item ? m_items.rowOf(item.get()) : -1;
}

kelm::GuardedPtr<Graphic> GraphicModel::graphicAt(int row) const
{
    const kelm::GuardedPtr<GraphicSource> source = sourceAt(row);
    return source ? source->graphicAt(0) : nullptr;
}

kelm::GuardedPtr<GraphicSource> GraphicModel::findSourceByName(const kelm::String& name) const
{
    // Names are compared first and a source is made only for the match, so at most one picture is
    // loaded per call.
    const kelm::ModelIndex found = indexOfName(name);
    return found.isValid() ? sourceForItem(m_items.itemAtRow(found.row())) : nullptr;
}

kelm::GuardedPtr<GraphicSource> GraphicModel::addGraphicFromFile(const kelm::String& path, const kelm::String& name)
{
    return withinInsert(m_setup, [&] {
        std::unique_ptr<Graphic> graphic = Graphic::newFromFile(m_setup, path, name);
        // Registering the source here lets later lookups of the new item find it instead of
        // loading the item again. It happens before the bracket closes, so whatever endInsert sets
        // off already finds it. If newFromFile throws, nothing is registered.
        return kelm::GuardedPtr<GraphicSource>(&keep(std::make_unique<GraphicSourceFile>(std::move(graphic))));
    });
}

kelm::GuardedPtr<GraphicSource> GraphicModel::addTemporaryGraphic(std::unique_ptr<Graphic> graphic)
{
    // Checked before the bracket opens, since the edit dereferences the pointer.
    if (!graphic)
        throw kelm::Exception(kelm::translate(L"Invalid bitmap passed to Graphic::newFromBitmap"));
    return withinInsert(m_setup, [&] {
        // Must come before keep: a temporary graphic has no item until this call, and the item is
        // the key in the map. If it throws, the graphic is destroyed with the parameter that owns
        // it.
        Graphic::newFromTemporary(m_setup, *graphic);
        return kelm::GuardedPtr<GraphicSource>(&keep(std::make_unique<GraphicSourceFile>(std::move(graphic))));
    });
}

kelm::String GraphicModel::rescaledName(const kelm::String& fileName, int width, int height) const
{
    // For "logo.png" at 64 by 32 this gives "logo-64x32". Only the literal suffix goes through
    // arg, so a percent sign in the file name is not taken for a placeholder.
    const kelm::String bare = kelm::StripAllExtensions(fileName) + kelm::String(L"-%0x%1").arg(width).arg(height);
    const kelm::String extension = kelm::FileExtensionWithDot(fileName);
    kelm::String candidate = bare + extension;
    // Tries "logo-64x32.png", then "logo-64x32-1.png", "logo-64x32-2.png" and so on until no
    // graphic has the name. The name must be unique because references find a graphic by it.
    for (int counter = 1; findSourceByName(candidate); ++counter)
        candidate = bare + kelm::String(L"-%0").arg(counter) + extension;
    return candidate;
}

kelm::GuardedPtr<GraphicSource> GraphicModel::addRescaledGraphic(const GraphicResizeSettings& settings,
                                                                 const kelm::GuardedPtr<GraphicSource>& source)
{
    // Opened before anything is added, so that the new bitmap item, whose own undo step joins an
    // open one, and its template child are undone together.
    const kelm::SetupUndoScope scope(m_setup, kelm::translate(L"Add Rescaled Graphic"));
    const kelm::GuardedPtr<Graphic> original = source ? source->graphicAt(0) : nullptr;
    // A source without a picture gives no copy: rendering nothing would add a graphic of
    // plain background.
    if (!original || !original->bitmap().IsOk())
        throw kelm::Exception(kelm::translate(L"Invalid bitmap passed to Graphic::newFromBitmap"));
    const wxBitmap resized = settings.render(original->bitmap());
    // The template records the path of the graphic being resized, even when that graphic was
    // itself rendered from another file.
    const kelm::String sourceFile = original->file().path;
    const kelm::String name = rescaledName(sourceFile, settings.width, settings.height);
    std::unique_ptr<Graphic> graphic = Graphic::newFromBitmap(m_setup, name, resized);
    // The template child can only be added once newFromBitmap has made the item. It stores the
    // source file and the settings, from which reloadFromSource can render the picture again.
    if (const kelm::RCPtr<SetupItem> templateItem = graphic->item()->insertChild(TID_TEMPLATE_FILE, -1)) {
        templateItem->setString(VID_FILE_NAME, sourceFile);
        settings.writeToItem(*templateItem);
    }
    return kelm::GuardedPtr<GraphicSource>(&keep(std::make_unique<GraphicSourceFile>(std::move(graphic))));
}

// Forgets the sources but not the rows: the next lookup of an item loads it from the setup anew.
// Guarded pointers handed out earlier do not keep the old sources alive.
void GraphicModel::clearSourceCache()
{
    // Moved out first: a source's destructor must not find itself half erased.
    std::map<const SetupItem*, std::unique_ptr<GraphicSourceFile>> dropped;
    dropped.swap(m_sources);
}

void GraphicModel::onSetupNodeEvent(const SetupNodeEvent& event)
{
    if (event.isItemRemoval()) {
        if (const kelm::RCPtr<SetupItem> item = event.item())
            m_sources.erase(item.get());
        return;
    }
    // No single item is looked up for a group removal, so each entry is checked for whether its
    // item is still attached. The dropped sources are collected and destroyed only after the loop,
    // when the map is no longer being walked.
    if (event.has(NODE_GROUP | NODE_REMOVED)) {
        std::vector<std::unique_ptr<GraphicSourceFile>> dropped;
        for (auto entry = m_sources.begin(); entry != m_sources.end();) {
            const kelm::RCPtr<SetupItem>& item = entry->second->item();
            if (!item || !item->isAttached()) {
                dropped.push_back(std::move(entry->second));
                entry = m_sources.erase(entry);
            } else {
                ++entry;
            }
        }
        return;
    }
    if (event.has(NODE_ITEM | NODE_VALUE_CHANGED)) {
        const kelm::RCPtr<SetupItem> item = event.item();
        const auto found = item ? m_sources.find(item.get()) : m_sources.end();
        if (found == m_sources.end())
            return;
        // An unloaded source has nothing to bring up to date.
        const kelm::GuardedPtr<Graphic> graphic(found->second->graphic());
        if (!graphic)
            return;
        // A copy, because load replaces the graphic's own hash and the comparison below needs the
        // old value.
        const std::string hash = graphic->hash();
        // Loading may embed the file the name points at and so write to the item, which can set
        // off further work. The model and the graphic are therefore both checked again afterwards.
        const kelm::GuardedPtr<const GraphicModel> self(this);
        graphic->load();
        // The reset is sent only when the image bytes differ; a change to another value, such as
        // the smoothing flag, reloads the graphic without one.
        if (self && graphic && graphic->hash() != hash)
            emitReset();
    }
}

// ---- GraphicInputModel ----

GraphicInputModel::GraphicInputModel(GraphicModel& graphicModel,
                                     kelm::RefCountedGuardedPtr<ChannelFilterModel> selectorChannels)
    : m_graphics(graphicModel), m_selectors(std::move(selectorChannels))
{
    // The selector channels are optional; without them the model shows the bitmap rows alone.
    if (m_selectors)
        m_selectors->kelm::Model::changed.connect(this, &GraphicInputModel::onSelectorsChanged);
    m_graphics.kelm::Model::changed.connect(this, &GraphicInputModel::onGraphicsChanged);
}

GraphicInputModel::~GraphicInputModel()
{
    if (m_selectors)
        m_selectors->kelm::Model::changed.disconnectReceiver(this);
    // The graphic model is used here without a check, so it must outlive this model.
    m_graphics.kelm::Model::changed.disconnectReceiver(this);
}

int GraphicInputModel::bitmapRows() const
{
    return m_graphics.rowCount();
}

int GraphicInputModel::rowCount(const kelm::ModelIndex& parent) const
{
    if (!isTopLevel(parent))
        return 0;
    // Bitmap rows come first, selector rows after them: 3 bitmaps and 2 selectors give 5 rows,
    // with the selectors at 3 and 4.
    return bitmapRows() + (m_selectors ? m_selectors->rowCount() : 0);
}

kelm::String GraphicInputModel::columnTitle(int /*column*/, const kelm::ModelIndex& /*parent*/) const
{
    return kelm::translate(L"Graphic/Input");
}

int GraphicInputModel::flags(const kelm::ModelIndex& /*index*/) const
{
    return InputModelCellFlags;
}

kelm::RCPtr<SetupItem> GraphicInputModel::itemAt(int row) const
{
    if (row < 0)
        return nullptr;
    const int bitmaps = bitmapRows();
    if (row < bitmaps)
        return m_graphics.itemAtRow(row);
    if (!m_selectors)
        return nullptr;
    // The row is shifted by the number of bitmaps: with 3 bitmaps, row 4 is selector channel 1.
    // The channel is represented by the item of its primary channel, and null is returned when
    // either is absent.
    const kelm::GuardedPtr<UnifiedChannel> channel = m_selectors->channelAt(row - bitmaps);
    if (!channel)
        return nullptr;
    const kelm::GuardedPtr<SetupChannel> primary = channel->primaryChannel();
    return primary ? primary->item() : nullptr;
}

kelm::GuardedPtr<GraphicSource> GraphicInputModel::sourceForItem(const kelm::RCPtr<SetupItem>& item) const
{
    if (!item)
        return nullptr;
    // Bitmap sources belong to the graphic model, so both models return the same object for one
    // item and a picture is not loaded twice.
    if (item->typeId() == TID_BITMAP)
        return m_graphics.sourceForItem(item);
    // As in the graphic model, only items attached to the same setup are cached, here output
    // items.
    if (item->typeId() != TID_OUTPUT || !item->isAttached() || item->setup() != &m_graphics.setup())
        return nullptr;
    const auto found = m_sources.find(item.get());
    if (found != m_sources.end())
        return kelm::GuardedPtr<GraphicSource>(found->second.get());
    auto made = std::make_unique<GraphicSourceInput>(item);
    GraphicSourceInput& kept = *made;
    m_sources[item.get()] = std::move(made);
    return kelm::GuardedPtr<GraphicSource>(&kept);
}

kelm::GuardedPtr<GraphicSource> GraphicInputModel::sourceAt(int row) const
{
    return sourceForItem(itemAt(row));
}

kelm::String GraphicInputModel::displayText(const kelm::ModelIndex& index, int role) const
{
    return sourceText(sourceAt(index.row()), role);
}

kelm::String GraphicInputModel::nameAt(int row) const
{
    // Names here are the sources' IdText, so indexOfName on this model compares with that text,
    // for bitmap and selector rows alike.
    return displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::IdText);
}

wxBitmap GraphicInputModel::thumbnailAt(int row, const wxSize& size) const
{
    return sourceThumbnail(sourceAt(row), size);
}

bool GraphicInputModel::isInputRow(int row) const
{
    return row >= bitmapRows() && row < rowCount();
}

void GraphicInputModel::onSelectorsChanged(const kelm::ModelSelection& /*selection*/, const kelm::Model* /*sender*/)
{
    // Declared outside the loop so that the dropped sources live until the function ends, after
    // the reset has been sent. Sources whose item is still attached are kept and refreshed,
    // whether or not the filter still lists their channel.
    std::vector<std::unique_ptr<GraphicSourceInput>> dropped;
    for (auto entry = m_sources.begin(); entry != m_sources.end();) {
        const kelm::RCPtr<SetupItem> item = entry->second->item();
        if (item && item->isAttached()) {
            entry->second->refresh();
            ++entry;
        } else {
            dropped.push_back(std::move(entry->second));
            entry = m_sources.erase(entry);
        }
    }
    emitReset();
}

void GraphicInputModel::onGraphicsChanged(const kelm::ModelSelection& /*selection*/, const kelm::Model* /*sender*/)
{
    // The bitmap rows come first: any change of them moves every selector row.
    emitReset();
}

// ---- GraphicListModel ----

GraphicListModelTraits::GraphicListModelTraits()
{
    // One untitled column whose three texts come from the source; a row whose source is null shows
    // empty text.
    Column& column = addColumn(kelm::String());
    column.displayText = [](const kelm::GuardedPtr<GraphicSource>& source) {
        return sourceText(source, kelm::ValueRole::DisplayText);
    };
    column.texts[kelm::ValueRole::EditText] = [](const kelm::GuardedPtr<GraphicSource>& source) {
        return sourceText(source, kelm::ValueRole::EditText);
    };
    column.texts[kelm::ValueRole::IdText] = [](const kelm::GuardedPtr<GraphicSource>& source) {
        return sourceText(source, kelm::ValueRole::IdText);
    };
}

GraphicListModel::GraphicListModel(GraphicModel& graphicModel) : m_graphics(graphicModel)
{
    m_graphics.kelm::Model::changed.connect(this, &GraphicListModel::onGraphicsChanged);
    m_store.changed.connect(this, &GraphicListModel::onStoreChanged);
}

GraphicListModel::~GraphicListModel()
{
    m_graphics.kelm::Model::changed.disconnectReceiver(this);
    m_store.changed.disconnectReceiver(this);
}

void GraphicListModel::appendSource(const kelm::GuardedPtr<GraphicSource>& source)
{
    // The source goes straight into the row container, so the insertion is announced by hand
    // below: a third source is reported as row 2. Neither null nor duplicate sources are turned
    // away.
    m_store.rows().push_back(source);
    const int row = m_store.rowCount() - 1;
    // A listener to rowsInserted may destroy this model, so it is checked before the reset is
    // sent.
    const kelm::GuardedPtr<const GraphicListModel> self(this);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
}

void GraphicListModel::onStoreChanged(const kelm::ModelSelection& selection, const kelm::Model* /*sender*/)
{
    emitChanged(selection);
}

void GraphicListModel::onGraphicsChanged(const kelm::ModelSelection& /*selection*/, const kelm::Model* /*sender*/)
{
    emitReset();
}

int GraphicListModel::rowCount(const kelm::ModelIndex& parent) const
{
    return isTopLevel(parent) ? m_store.rowCount() : 0;
}

kelm::String GraphicListModel::displayText(const kelm::ModelIndex& index, int role) const
{
    return m_store.displayText(index, role);
}

kelm::GuardedPtr<GraphicSource> GraphicListModel::sourceAt(int row) const
{
    // Null has two meanings here: the row is out of range, or the row exists but its guarded
    // pointer no longer has a source. The list does not own its sources.
    return m_store.isValidRow(row) ? m_store.rowAt(row) : nullptr;
}

kelm::String GraphicListModel::nameAt(int row) const
{
    const kelm::GuardedPtr<GraphicSource> source = sourceAt(row);
    return source ? source->fullName() : kelm::String();
}

wxBitmap GraphicListModel::thumbnailAt(int row, const wxSize& size) const
{
    const kelm::GuardedPtr<GraphicSource> source = sourceAt(row);
    return source ? source->thumbnail(size) : wxBitmap();
}

kelm::GuardedPtr<GraphicSource> GraphicListModel::sourceForItem(const kelm::RCPtr<SetupItem>& item) const
{
    // Without this check a null item would match the first source that has no item.
    if (!item)
        return nullptr;
    // Searches only the sources in the list and makes none, unlike the other two models.
    for (const kelm::GuardedPtr<GraphicSource>& source : m_store.rows()) {
        if (source && source->item() == item)
            return source;
    }
    return nullptr;
}

bool GraphicListModel::isInputRow(int row) const
{
    const kelm::GuardedPtr<GraphicSource> source = sourceAt(row);
    return source && source->isInput();
}

// ---- the setup's companions ----

GraphicModel* graphicModelOf(const Setup& setup)
{
    // Null when the setup has no graphic model or has one of another class; dynamic_cast passes a
    // null pointer through.
    return dynamic_cast<GraphicModel*>(setup.graphicModelOrNull());
}

GraphicInputModel* graphicInputModelOf(const Setup& setup)
{
    return dynamic_cast<GraphicInputModel*>(setup.graphicInputModelOrNull());
}

void installGraphicModelCompanions()
{
    SetupCompanionFactories& factories = setupCompanionFactories();
    factories.graphicModel = [](Setup& setup) { return std::make_unique<GraphicModel>(setup); };
    // The return type is spelled out because the two returns, nullptr and a unique_ptr to the
    // derived class, differ in type. The input model holds a reference to the graphic model, so
    // none is made without one.
    factories.graphicInputs = [](Setup& setup) -> std::unique_ptr<SetupGraphicInputModel> {
        GraphicModel* graphics = graphicModelOf(setup);
        if (!graphics)
            return nullptr;
        return std::make_unique<GraphicInputModel>(*graphics, setup.channelFilterModel(ChannelFilterFlag::BitmapSelector));
    };
}
