/*
 * Keeps a page menu's list of entries, its stored child items and its drawing in step. An edit of
 * the list fires a signal, and the handler behind it writes the matching child items inside an
 * undo step and then reports the gauge as changed. Loading runs the other way, from storage into
 * the list, with m_loadingItems set so that the rows just read are not written back. Both
 * directions rely on row k of the list being child k of type TID_GROUP. Page defaults are put in
 * place before stored values are read, so a stored value wins over its default.
 */
#include "gauges/setup_gaugemenu.h"

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_checkmodel.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugepolicies.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

namespace Role = kelm::ValueRole;

std::shared_ptr<PropInfo> menuDescriptor(const PropertyCategoryInfo& category, const char* id)
{
    return makePropInfo(category, kelm::findHelpEntry(id), 0);
}

std::shared_ptr<PropInfo> selectedDescriptor()
{
    static const std::shared_ptr<PropInfo> info = menuDescriptor(appearanceCategory(), "gauge/Menu/selectedColour");
    return info;
}

std::shared_ptr<PropInfo> spacingDescriptor()
{
    static const std::shared_ptr<PropInfo> info = menuDescriptor(appearanceCategory(), "gauge/Menu/lineSpacing");
    return info;
}

// which indexes the table directly, so it must be 0, 1 or 2. The order up, down, select is the
// order of the events array in defineProperties; changing one without the other would put a help
// entry beside the wrong event.
std::shared_ptr<PropInfo> eventDescriptor(int which)
{
    static const std::shared_ptr<PropInfo> infos[] = {
        menuDescriptor(eventsCategory(), "gauge/Menu/eventUp"),
        menuDescriptor(eventsCategory(), "gauge/Menu/eventDown"),
        menuDescriptor(eventsCategory(), "gauge/Menu/eventSelect"),
    };
    return infos[which];
}

std::shared_ptr<PropInfo> itemsDescriptor()
{
    static const PropertyCategoryInfo items{kelm::String(L"items"), kelm::translate(L"Items")};
    static const std::shared_ptr<PropInfo> info = menuDescriptor(items, "gauge/Menu/items");
    return info;
}

// The cast is unchecked, so g must really be a MenuGauge. The property accessors in
// defineProperties meet this, as they are made with the menu itself as their gauge.
MenuGauge& menuOf(Gauge& g)
{
    return static_cast<MenuGauge&>(g);
}

const MenuGauge& menuOf(const Gauge& g)
{
    return static_cast<const MenuGauge&>(g);
}

// A gauge font as the gauge's own item holds it.
kelm::GaugeFont storedFont(const kelm::RCPtr<SetupItem>& item)
{
    auto* const impl = dynamic_cast<SetupItemImpl*>(item.get());
    return impl != nullptr ? fromItem(SetupItemAdaptor(kelm::RCPtr<SetupItemImpl>(impl))) : kelm::GaugeFont();
}

// The text colour the creation defaults give a new menu.
constexpr GaugeColour CreationText{0x66, 0x80, 0xFF, 0xFF};

} // namespace

// ---- the item list ----

MenuGaugeItemTraits::MenuGaugeItemTraits()
{
    // Columns are numbered in the order they are added, so the text must come first to be
    // TextColumn (0) and the page second to be PageColumn (1).
    auto& text = addColumn(kelm::translate(L"Menu Item"));
    text.displayText = [](const MenuGaugeItemPtr& row) { return row ? row->text : kelm::String(); };
    text.editText = text.displayText;
    text.flags = kelm::ModelFlag::Editable;
    text.setters[Role::EditText] = [](MenuGaugeItemPtr& row, const kelm::Variant& value) {
        if (!row)
            return false;
        row->text = value.toString();
        return true;
    };
    text.setters[Role::Value] = text.setters[Role::EditText];

    auto& page = addColumn(kelm::translate(L"Page"));
    page.displayText = [](const MenuGaugeItemPtr& row) {
        return row ? kelm::String::number(static_cast<unsigned>(row->page)) : kelm::String();
    };
    page.editText = page.displayText;
    page.flags = kelm::ModelFlag::Editable;
    page.setters[Role::EditText] = [](MenuGaugeItemPtr& row, const kelm::Variant& value) {
        if (!row)
            return false;
        // The cast keeps the low 16 bits: 65537 is stored as page 1.
        row->page = static_cast<std::uint16_t>(value.toUInt32());
        return true;
    };
    page.setters[Role::Value] = page.setters[Role::EditText];
}

kelm::String MenuGaugeItemTraits::getDisplayText(const MenuGaugeItemPtr& row, int column) const
{
    if (!row)
        return {};
    return column == MenuGaugeItemModel::PageColumn ? kelm::String::number(static_cast<unsigned>(row->page)) : row->text;
}

void MenuGaugeItemModel::insertItem(int row, MenuGaugeItemPtr item)
{
    if (!isValidRow(row))
        row = rowCount();
    rows().insert(rows().begin() + row, std::move(item));
    // A listener of rowsInserted may destroy the model; the guarded pointer turns null then and
    // the reset is skipped, where touching this would read freed memory.
    const kelm::GuardedPtr<const MenuGaugeItemModel> self(this);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
}

void MenuGaugeItemModel::insertNewItem(const kelm::ModelSelection& selection)
{
    const std::vector<int> selected = selection.sortedRows();
    const int row = selected.empty() ? -1 : selected.front();
    const bool appending = !isValidRow(row);
    // Three rows and no selection give "Menu Item 4" on page 4 at the end; with a selection the
    // new row gets number 1 whatever its place.
    const int number = appending ? rowCount() + 1 : 1;
    auto item = std::make_shared<MenuGaugeItem>();
    item->text = kelm::translate(L"Menu Item %0").arg(number);
    item->page = static_cast<std::uint16_t>(number);
    insertItem(row, std::move(item));
}

void MenuGaugeItemModel::assign(std::vector<MenuGaugeItemPtr> items)
{
    clear();
    const int count = static_cast<int>(items.size());
    for (MenuGaugeItemPtr& item : items)
        rows().push_back(std::move(item));
    const kelm::GuardedPtr<const MenuGaugeItemModel> self(this);
    // An empty list sends no rowsInserted, since 0 to -1 is no range; the reset below still tells
    // views that the old rows are gone.
    if (count > 0)
        rowsInserted.emit(kelm::ModelIndex::invalid(), 0, count - 1);
    if (self)
        emitReset();
}

bool MenuGaugeItemModel::removeRows(const kelm::ModelSelection& selection)
{
    using Base = kelm::DequeModel<MenuGaugeItemPtr, MenuGaugeItemTraits>;
    // Without an owner the rows are removed directly. The gauge clears removalBracket when it
    // dies, so a model that outlives it takes this path.
    if (!removalBracket)
        return Base::removeRows(selection);
    bool removed = false;
    removalBracket([&] { removed = Base::removeRows(selection); });
    return removed;
}

kelm::String ChannelEventPolicy::textOf(const Value& channel) const
{
    const Channel* live = channel.get();
    return live != nullptr ? live->name() : kelm::String();
}

std::vector<int> menuLineTops(int itemCount, int lineHeight, int gaugeHeight)
{
    std::vector<int> tops;
    // A line height below 1 would never leave the frame.
    const int step = std::max(lineHeight, 1);
    // Five items with a line height of 14 in a gauge 45 high: lines at 1, 15 and 29 end at 15, 29
    // and 43, within the limit of 44; the fourth would end at 57, so the result is 1, 15, 29.
    int y = 1;
    for (int k = 0; k < itemCount; ++k) {
        if (y + step > gaugeHeight - 1)
            break;
        tops.push_back(y);
        y += step;
    }
    return tops;
}

// ---- the gauge ----

MenuGauge::MenuGauge(GaugeModel* model, const ItemPtr& item)
    : Gauge(model, item, TypeCode), m_items(kelm::makeRC<MenuGaugeItemModel>())
{
    m_inserted = m_items->rowsInserted.connect(
        [this](const kelm::ModelIndex& /*parent*/, int first, int last) { onItemsInserted(first, last); });
    m_removed = m_items->rowsRemoved.connect(
        [this](const kelm::ModelIndex& /*parent*/, int first, int last) { onItemsErased(first, last); });
    // A removal may be reported in several rowsRemoved signals; this outer undo scope joins the
    // scopes that onItemsErased opens for them into one step.
    m_items->removalBracket = [this](const std::function<void()>& removal) {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Erase menu items"));
        removal();
    };
    m_changed = m_items->changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model* /*from*/) {
        onItemsChanged(selection);
    });
}

MenuGauge::~MenuGauge()
{
    // A grid may keep the model longer than the gauge.
    m_items->removalBracket = {};
    m_inserted.disconnect();
    m_removed.disconnect();
    m_changed.disconnect();
}

kelm::String MenuGauge::classId() const
{
    return kelm::String(L"gaugeClass/Menu");
}

kelm::String MenuGauge::icon(const kelm::String& suffix) const
{
    // A suffix of ".16x16", as the gauge tree asks for, gives "gauge-menu.16x16.png".
    return kelm::String(L"gauge-menu") + suffix + kelm::String(L".png");
}

kelm::String MenuGauge::svgIcon() const
{
    return kelm::String(L"gauge-menu.svg");
}

GaugeSize MenuGauge::defaultSize() const
{
    return {120, 45};
}

kelm::String MenuGauge::description() const
{
    return {};
}

void MenuGauge::setFont(const kelm::GaugeFont& font)
{
    Gauge::setFont(m_font, font, item());
}

void MenuGauge::writeItem(SetupItem& child, const MenuGaugeItem& item)
{
    child.setString(VID_VARSTR, item.text);
    child.insertValueT(VID_IDNUM, item.page);
}

// A missing value leaves the entry's own default, so a child without stored values reads as an
// empty text and page 1.
void MenuGauge::readItem(SetupItem& child, MenuGaugeItem& item)
{
    kelm::String text;
    if (child.readString(VID_VARSTR, text))
        item.text = text;
    if (const std::optional<std::uint16_t> page = child.storedValueTP<std::uint16_t>(VID_IDNUM))
        item.page = *page;
}

// While m_loadingItems is set the rows come from storage already, and writing them would add each
// child a second time. A gauge without an item has nowhere to write.
void MenuGauge::onItemsInserted(int first, int last)
{
    if (m_loadingItems || !item() || first < 0 || last < first)
        return;
    {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Insert menu items"));
        // Children are added at the end and then moved to their row. With three children, a row
        // inserted at 1 is created as child 3 and moved to 1; a row appended at 3 equals before
        // and is already in place.
        const int before = item()->childCount(TID_GROUP);
        for (int i = 0; i <= last - first; ++i) {
            const int row = first + i;
            if (!m_items->isValidRow(row))
                break;
            const ItemPtr child = item()->insertChild(TID_GROUP, -1);
            if (!child)
                break;
            if (const MenuGaugeItemPtr& entry = m_items->rowAt(row))
                writeItem(*child, *entry);
            if (first != before)
                child->moveToIndex(row);
        }
    }
    notifyChanged();
}

void MenuGauge::onItemsErased(int first, int last)
{
    if (m_loadingItems || !item() || first < 0 || last < first)
        return;
    {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Erase menu items"));
        // From the last row down, so the lower indexes stay valid. Erasing rows 1 and 2 upwards
        // would remove child 1, shift the rest and then take what had been child 3.
        for (int k = last; k >= first; --k) {
            if (const ItemPtr child = item()->childAt(TID_GROUP, k))
                child->removeFromParent();
        }
    }
    notifyChanged();
}

void MenuGauge::onItemsChanged(const kelm::ModelSelection& selection)
{
    // A reset (the empty selection) follows every insertion and load; it has nothing to write.
    if (m_loadingItems || !item() || selection.size() == 0)
        return;
    {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Modify menu items"));
        for (std::size_t i = 0; i < selection.size(); ++i)
            updateRow(selection.at(static_cast<std::ptrdiff_t>(i)).row());
    }
    notifyChanged();
}

void MenuGauge::updateRow(int row)
{
    if (!m_items->isValidRow(row))
        return;
    const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Modify menu item"));
    const ItemPtr child = item()->childAt(TID_GROUP, row);
    if (child && m_items->rowAt(row))
        writeItem(*child, *m_items->rowAt(row));
}

void MenuGauge::loadItems()
{
    std::vector<MenuGaugeItemPtr> list;
    const int n = item() ? item()->childCount(TID_GROUP) : 0;
    list.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        auto entry = std::make_shared<MenuGaugeItem>();
        // A child that cannot be fetched still gets a default entry, so that list rows and child
        // indexes keep matching.
        if (const ItemPtr child = item()->childAt(TID_GROUP, i))
            readItem(*child, *entry);
        list.push_back(std::move(entry));
    }
    // The old value is put back, not simply false, so that a load inside another load leaves the
    // flag set; the catch does the same, as a flag left set would stop later edits from being
    // stored.
    const bool was = m_loadingItems;
    m_loadingItems = true;
    try {
        m_items->assign(std::move(list));
    } catch (...) {
        m_loadingItems = was;
        throw;
    }
    m_loadingItems = was;
}

bool MenuGauge::linkControlOutput()
{
    if (!item())
        return false;
    if (item()->getReference(MainInputReference))
        return false;
    {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Add menu control output"));
        const kelm::RCPtr<SetupItem> channel = setup().menuChannelItem();
        if (channel)
            item()->setReference(MainInputReference, VID_NAME, *channel);
        else
            item()->removeReference(MainInputReference);
    }
    return true;
}

void MenuGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    if (linkControlOutput())
        checks.addInfo(kelm::translate(L"Fixed Menu Gauge control input"), item());
}

// Sets each colour's value along with its default. It overwrites values already loaded, so load
// calls it before reading storage and add before storing.
void MenuGauge::updateFromPage()
{
    Gauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    m_font = defaults.font;
    backgroundColour.value = backgroundColour.defaultValue = GaugeColour{0, 0, 0, 0xFF};
    lineColour.value = lineColour.defaultValue = defaults.line;
    textColour.value = textColour.defaultValue = defaults.text;
    selectedColour.value = selectedColour.defaultValue = GaugeColour{0xFF, 0, 0, 0xFF};
}

void MenuGauge::load()
{
    loadBase();
    updateFromPage();
    loadValue(backgroundColour);
    loadValue(lineColour);
    loadValue(textColour);
    loadValue(selectedColour);
    loadValue(lineSpacing);
    loadValue(justify);
    // Without a stored font the page's font, set by updateFromPage, stays.
    if (item() && item()->hasValue(VID_FONT))
        m_font = storedFont(item());
    loadItems();
}

// The page defaults come before the first storeValue, which writes the values they set. The link
// to the control channel is made last, by the same routine that checkSetup uses for repair.
void MenuGauge::add(const GaugeRect& rectangle)
{
    addBase();
    updateFromPage();
    place(rectangle);
    applyPosition();
    applySize();
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(backgroundColour, backgroundColour.value);
        storeValue(lineColour, lineColour.value);
        // The colour the creation defaults set next is stored in its place now, not twice.
        storeValue(textColour, model() != nullptr && model()->creationDefaultsFollow() ? CreationText : textColour.value);
        storeValue(selectedColour, selectedColour.value);
        storeValue(lineSpacing, lineSpacing.value);
        storeValue(justify, justify.value);
        if (item() && m_font.isValid())
            toItem(m_font, *item());
    }
    linkControlOutput();
}

void MenuGauge::initDefaults(const GaugeRect& rectangle)
{
    // Written, so that the gauge reloads as it was made.
    setValue(textColour, CreationText);
    kelm::GaugeFont font = pageDefaults().font;
    // The text size is a fifth of the height asked for, rounded down: a rectangle 48 high gives
    // 9.6 and so size 9.
    font.size = static_cast<std::uint16_t>(std::trunc(0.2 * rectangle.size.height));
    setFont(font);
}

void MenuGauge::draw(GaugeRenderer& renderer)
{
    const GaugeSize s = size();
    // A font without a face has no text height and draws no text.
    const bool hasFont = m_font.isValid();
    if (hasFont)
        renderer.setFont(m_font, textColour.value);
    renderer.setLineColour(lineColour.value, 2.0);
    renderer.setFillColour(backgroundColour.value);
    renderer.drawFramedRectangle(wxRect(0, 0, s.width, s.height));
    const int line = lineSpacing.value + (hasFont ? renderer.textHeight() : 0);
    renderer.setLineColour(selectedColour.value, 2.0);
    renderer.setFillColour(GaugeColour{0, 0, 0, 0});
    // The ring is centred on the first line. With a line of 14 it starts at y 4 and is 8 high, so
    // its middle is 8, which is the line's top at 1 plus half of 14.
    renderer.drawFramedEllipse(wxRect(4, line / 2 - 3, 8, 8));
    if (!hasFont)
        return;
    const std::vector<int> tops = menuLineTops(m_items->rowCount(), line, s.height);
    for (std::size_t k = 0; k < tops.size(); ++k) {
        // setFont is called again for each line because it carries the colour: the first line
        // takes the selected colour, the rest the text colour.
        renderer.setFont(m_font, k == 0 ? selectedColour.value : textColour.value);
        const MenuGaugeItemPtr& entry = m_items->rowAt(static_cast<int>(k));
        if (entry)
            renderer.drawText(entry->text, wxPoint(16, tops[k]));
    }
}

void MenuGauge::defineProperties(kelm::Properties& properties)
{
    Gauge::defineProperties(properties);
    properties.addProperty(GaugeFunctionAccessor<kelm::GaugeFont>(
                               this, [](const Gauge& g) { return menuOf(g).font(); },
                               [](Gauge& g, const kelm::GaugeFont& v) { menuOf(g).setFont(v); }),
                           kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(gaugeFontPolicy(setup())), gaugeFontDescriptor());
    addVidPropertyColour(properties, backgroundColour, gaugeBackgroundColourDescriptor());
    addVidPropertyColour(properties, lineColour, gaugeLineColourDescriptor());
    addVidPropertyColour(properties, textColour, gaugeTextColourDescriptor());
    addVidPropertyColour(properties, selectedColour, selectedDescriptor());
    kelm::BoundedIntPolicy<std::uint8_t> spacing;
    spacing.minimum = 0;
    spacing.maximum = 255;
    addVidProperty(properties, lineSpacing, spacing, spacingDescriptor());
    addVidProperty(properties, justify, kelm::EnumPolicy<kelm::GaugeJustify>{}, gaugeTextJustifyDescriptor());
    if (setup().menuChannelItem()) {
        using C = kelm::GuardedPtr<Channel>;
        const std::uint8_t events[] = {UpEvent, DownEvent, SelectEvent};
        for (int i = 0; i < 3; ++i) {
            ChannelEventPolicy policy;
            policy.eventNumber = events[i];
            properties.addProperty(GaugeFunctionReader<C>(this,
                                                          [](const Gauge& g) {
                                                              // The channel is looked up at each read and not
                                                              // captured, so the property follows a channel that
                                                              // is replaced or removed.
                                                              const kelm::GuardedPtr<SetupChannel> c =
                                                                  g.setup().menuChannel();
                                                              return C(c.get());
                                                          }),
                                   policy, eventDescriptor(i));
        }
    }
    // Hands out the live model, not a copy: what an editor changes in it reaches storage through
    // the signal handlers set in the constructor.
    properties.addProperty(GaugeFunctionReader<MenuGaugeItemModel*>(this, [](const Gauge& g) { return menuOf(g).itemModel(); }),
                           MenuGaugeItemsPolicy{}, itemsDescriptor());
}
