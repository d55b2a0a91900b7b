/*
 * Draws a row or column of boxes, each lit when the input value shares a bit with that box's mask,
 * and offers the boxes as an editable two-column list. The masks live in the items of the setup
 * group; m_count mirrors how many there are, and drawing, size and list all rely on it. Edits from
 * the list go through the gauge's methods, which open an undo scope and change the items. While
 * such an edit runs, a counter in the list holds back the reset that a reload would send, and the
 * list then reports the exact rows itself.
 */
#include "gauges/setup_gaugebit.h"

#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugepolicies.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>

namespace {

// A count outside 1..32 is refused, not clamped or cut to 16 bits: typing 65536 must not
// leave one box.
struct BitCountPolicy : kelm::BoundedIntPolicy<std::uint16_t>
{
    // The range test runs on the full 64-bit number, so the cast after it cannot change the value:
    // 33 and 65537 are both refused, where a cast made first would turn 65537 into 1.
    std::optional<std::uint16_t> checked(std::int64_t n, bool ok) const
    {
        if (!ok || n < minimum || n > maximum)
            return std::nullopt;
        return static_cast<std::uint16_t>(n);
    }
    std::optional<std::uint16_t> parseText(const kelm::String& text) const
    {
        bool ok = false;
        const std::int64_t n = kelm::StringToInt64(text, &ok);
        return checked(n, ok);
    }
    // Goes through the text form, so typed text and passed values meet the same range rule.
    std::optional<std::uint16_t> parseVariant(const kelm::Variant& variant) const
    {
        return parseText(variant.toString());
    }
};

// The default mask for a box is the bit of its own position: index 0 gives 1, index 5 gives 32.
// The index wraps at 32, because shifting a 32-bit number by 32 or more is undefined; index 33
// gives 2.
std::uint32_t positionMask(int index)
{
    return std::uint32_t{1} << (static_cast<unsigned>(index) % 32U);
}

std::shared_ptr<PropInfo> bitDescriptor(const char* id)
{
    return makePropInfo(appearanceCategory(), kelm::findHelpEntry(id), 0);
}

// This and the descriptor functions after it keep their result in a local static, so the help
// entry is looked up once, at the first call, and later calls share the same object.
std::shared_ptr<PropInfo> spacingDescriptor()
{
    static const std::shared_ptr<PropInfo> info = bitDescriptor("gauge/bit/spacing");
    return info;
}
std::shared_ptr<PropInfo> boxWidthDescriptor()
{
    static const std::shared_ptr<PropInfo> info = bitDescriptor("gauge/bit/boxWidth");
    return info;
}
std::shared_ptr<PropInfo> boxHeightDescriptor()
{
    static const std::shared_ptr<PropInfo> info = bitDescriptor("gauge/bit/boxHeight");
    return info;
}
std::shared_ptr<PropInfo> circleStyleDescriptor()
{
    static const std::shared_ptr<PropInfo> info = bitDescriptor("gauge/bit/styleCircles");
    return info;
}
std::shared_ptr<PropInfo> directionDescriptor()
{
    static const std::shared_ptr<PropInfo> info = bitDescriptor("gauge/bit/direction");
    return info;
}
std::shared_ptr<PropInfo> bitCountDescriptor()
{
    static const std::shared_ptr<PropInfo> info =
        makePropInfo(parametersCategory(), kelm::findHelpEntry("gauge/bitCount"), 0);
    return info;
}

// The list gets a category of its own instead of the appearance or parameters one. The category is
// declared before the descriptor because the descriptor is built from it.
std::shared_ptr<PropInfo> itemsDescriptor()
{
    static const PropertyCategoryInfo items{kelm::String(L"items"), kelm::translate(L"Items")};
    static const std::shared_ptr<PropInfo> info = makePropInfo(items, kelm::findHelpEntry("gauge/bit/items"), 0);
    return info;
}

// The colour the creation defaults give a new bit gauge, on and off.
constexpr GaugeColour CreationColour{51, 221, 51, 0xFF};

} // namespace

// Marks, for its lifetime, that the gauge's items are being changed by code that reports the rows
// itself. It counts instead of setting a flag, so nested edits keep the reset held back until the
// outermost one ends. Copying is forbidden because a copy would count down a second time.
class BitGaugeItemModel::OwnEdit
{
public:
    explicit OwnEdit(BitGaugeItemModel& model) : m_model(model) { ++m_model.m_ownEdits; }
    ~OwnEdit() { --m_model.m_ownEdits; }
    OwnEdit(const OwnEdit&) = delete;
    OwnEdit& operator=(const OwnEdit&) = delete;

private:
    BitGaugeItemModel& m_model;
};

// The size is neither stored nor set by dragging: it is worked out from the boxes, so both are
// switched off in the base here.
BitGauge::BitGauge(GaugeModel* model, const ItemPtr& item)
    : Gauge(model, item, TypeCode), m_items(kelm::makeRC<BitGaugeItemModel>(*this))
{
    setStoresSize(false);
    setResizable(false);
}

kelm::String BitGauge::classId() const
{
    return kelm::String(L"gaugeClass/Bit");
}

kelm::String BitGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-bit") + suffix + kelm::String(L".png");
}

kelm::String BitGauge::svgIcon() const
{
    return kelm::String(L"gauge-bit.svg");
}

// Values whose change has side effects go through a setter here, such as the bit count, which must
// add or remove items, and the box sizes, which circle style ties together. The others are bound
// straight to their stored property. The casts to BitGauge hold because each accessor is built
// with this object.
void BitGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    using C = kelm::GuardedPtr<Channel>;
    // The policy is handed on by value in the call below, so its setup has to be filled in first.
    InputChannelPolicy channels;
    channels.setup = &setup();
    properties.addProperty(GaugeFunctionAccessor<C>(this, [](const Gauge& g) { return g.input(); },
                                                    [](Gauge& g, const C& v) { g.setInput(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), gaugeInputDescriptor());
    defineInputFilterProperty(properties);
    properties.addProperty(GaugeFunctionAccessor<std::uint32_t>(
                               this, [](const Gauge& g) { return static_cast<const BitGauge&>(g).inputValue; },
                               [](Gauge& g, const std::uint32_t& v) {
                                   // The preview value is only a member: this setter opens no undo
                                   // scope and writes nothing to the item, so it has to announce
                                   // the change itself.
                                   static_cast<BitGauge&>(g).inputValue = v;
                                   g.notifyChanged();
                               }),
                           kelm::UnsignedIntPolicy<std::uint32_t>{}, gaugeInputPreviewValueDescriptor());
    definePositionProperties(properties);
    defineVisibilityProperties(properties);
    addVidPropertyColour(properties, onColour, gaugeOnColourDescriptor());
    addVidPropertyColour(properties, offColour, gaugeOffColourDescriptor());
    BitCountPolicy countPolicy;
    countPolicy.minimum = 1;
    countPolicy.maximum = MaxBitCount;
    properties.addProperty(GaugeFunctionAccessor<std::uint16_t>(
                               this, [](const Gauge& g) { return static_cast<const BitGauge&>(g).bitCount(); },
                               [](Gauge& g, const std::uint16_t& v) { static_cast<BitGauge&>(g).setBitCount(v); }),
                           countPolicy, bitCountDescriptor());
    addVidProperty(properties, spacing, kelm::UnsignedIntPolicy<std::uint16_t>{}, spacingDescriptor());
    properties.addProperty(GaugeFunctionAccessor<std::uint16_t>(
                               this, [](const Gauge& g) { return static_cast<const BitGauge&>(g).boxWidth.value; },
                               [](Gauge& g, const std::uint16_t& v) { static_cast<BitGauge&>(g).setBoxWidth(v); }),
                           kelm::UnsignedIntPolicy<std::uint16_t>{}, boxWidthDescriptor());
    properties.addProperty(GaugeFunctionAccessor<std::uint16_t>(
                               this, [](const Gauge& g) { return static_cast<const BitGauge&>(g).boxHeight.value; },
                               [](Gauge& g, const std::uint16_t& v) { static_cast<BitGauge&>(g).setBoxHeight(v); }),
                           kelm::UnsignedIntPolicy<std::uint16_t>{}, boxHeightDescriptor());
    kelm::BoundedIntPolicy<std::uint16_t> radiusPolicy;
    radiusPolicy.minimum = 0;
    radiusPolicy.maximum = 65535;
    addVidProperty(properties, cornerRadius, radiusPolicy, gaugeCornerRadiusDescriptor());
    defineAntiAliasProperty(properties);
    properties.addProperty(GaugeFunctionAccessor<bool>(
                               this, [](const Gauge& g) { return static_cast<const BitGauge&>(g).circleStyle.value; },
                               [](Gauge& g, const bool& v) { static_cast<BitGauge&>(g).setCircleStyle(v); }),
                           kelm::BoolPropertyPolicy{}, circleStyleDescriptor());
    addVidProperty(properties, direction, kelm::EnumPolicy<kelm::BitGaugeDirection>{}, directionDescriptor());
    // A reader without a setter: the property hands out the list, and changes are made through the
    // list's own methods.
    properties.addProperty(GaugeFunctionReader<BitGaugeItemModel*>(
                               this, [](const Gauge& g) { return static_cast<const BitGauge&>(g).itemModel(); }),
                           BitGaugeItemsPolicy{}, itemsDescriptor());
}

// Takes only the rectangle's position. When it follows add, which leaves eight items, the count of
// three removes the last five and the first three keep their masks.
void BitGauge::initDefaults(const GaugeRect& rectangle)
{
    // The count goes to the items, so that the gauge reloads as it was created.
    setBitCount(3);
    // At the rectangle's corner; the size follows the boxes.
    setPosition(rectangle.position);
    applyPosition();
    setValue(onColour, CreationColour);
    setValue(offColour, CreationColour);
}

// With no boxes yet the size is that of three, the number the creation defaults set. Spacing
// stands only between boxes, so one spacing is taken off the end.
GaugeSize BitGauge::defaultSize() const
{
    const int count = m_count == 0 ? 3 : m_count;
    return {(DefaultBoxSize + DefaultSpacing) * count - DefaultSpacing, DefaultBoxSize};
}

// Circles are as high as they are wide, whatever height is stored; size and draw both ask here so
// that they agree.
std::uint16_t BitGauge::effectiveBoxHeight() const
{
    return circleStyle.value ? boxWidth.value : boxHeight.value;
}

// Each box counts with the spacing behind it, and the last spacing is taken off again. Three boxes
// 20 wide with spacing 5 give 25 * 3 - 5 = 70. With a count of 0 the sum is minus the spacing,
// which the clamp raises to 1.
GaugeSize BitGauge::size() const
{
    const int c = m_count;
    const int s = spacing.value;
    const int bw = boxWidth.value;
    const int bh = effectiveBoxHeight();
    const auto d = static_cast<std::uint8_t>(direction.value);
    // No boxes, boxes of width 0 or boxes too many for 16 bits: still a 16-bit size of at
    // least one pixel, never a negative or wrapped one.
    const auto fit = [](int n) { return std::clamp(n, 1, 32767); };
    // Directions 0 and 1 run horizontally, 2 and 3 vertically; this must match the cases in draw.
    if (d >= 2)
        return {fit(bw), fit((bh + s) * c - s)};
    return {fit((bw + s) * c - s), fit(bh)};
}

// The width and height follow from the boxes, so setting either one alone does nothing.
void BitGauge::setHeight(int /*h*/) {}

void BitGauge::setWidth(int /*w*/) {}

// Changes nothing and answers whether the size asked for is the one the gauge already has.
bool BitGauge::setSize(int w, int h)
{
    return size() == GaugeSize{w, h};
}

// Works out where box 0 goes and the step to the next one, then walks the boxes once. Box 0 sits
// at the left or top for directions 0 and 2, at the right or bottom for 1 and 3. A direction
// outside 0..3 draws nothing.
void BitGauge::draw(GaugeRenderer& renderer)
{
    const int c = m_count;
    const int s = spacing.value;
    const int bw = boxWidth.value;
    const int bh = effectiveBoxHeight();
    int x = 0;
    int y = 0;
    int dx = 0;
    int dy = 0;
    switch (static_cast<std::uint8_t>(direction.value)) {
    case 0:
        dx = bw + s;
        break;
    case 1:
        // Starts at the far end and steps back: three boxes 20 wide with spacing 5 land at x = 50,
        // 25 and 0.
        x = (bw + s) * (c - 1);
        dx = -(bw + s);
        break;
    case 2:
        dy = bh + s;
        break;
    case 3:
        y = (bh + s) * (c - 1);
        dy = -(bh + s);
        break;
    default:
        return;
    }
    for (int i = 0; i < c; ++i) {
        // A mask may hold several bits, and one of them set in the input is enough to light the
        // box. A mask of 0 is never lit.
        const GaugeColour colour = (bitMask(i) & inputValue) != 0 ? onColour.value : offColour.value;
        renderer.setLineColour(colour, 0.0);
        renderer.setFillColour(colour);
        // The display's cells: corners inclusive, one pixel more than the box each way.
        const wxPoint from(x, y);
        const wxPoint to(x + bw, y + bh);
        if (circleStyle.value)
            renderer.fillEllipse(wxRect(x, y, bw, bh));
        else if (cornerRadius.value != 0)
            renderer.displayRoundedRectangle(from, to, cornerRadius.value, colour, colour);
        else
            renderer.displayRectangle(from, to, colour, colour);
        x += dx;
        y += dy;
    }
}

kelm::String BitGauge::description() const
{
    return inputDescription();
}

void BitGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    checkMissingInput(checks);
}

// Sets the page's colours as defaults and as current values. load calls this before it reads the
// stored colours, because the other way round the page would overwrite them.
void BitGauge::updateFromPage()
{
    const GaugePageDefaults& defaults = pageDefaults();
    offColour.defaultValue = defaults.background;
    offColour.value = offColour.adjusted(defaults.background);
    onColour.defaultValue = defaults.fill;
    onColour.value = onColour.adjusted(defaults.fill);
}

// Writes a new gauge's settings to its item. Without an item it stops after the position, and the
// bit count stays as it was.
void BitGauge::add(const GaugeRect& rectangle)
{
    updateFromPage();
    addBase();
    setPosition(rectangle.position);
    const ItemPtr& target = item();
    if (!target)
        return;
    // The position is written from storedPosition and not from the rectangle, so the item holds
    // what setPosition made of it.
    target->insertValueT(VID_POSX, static_cast<std::int16_t>(storedPosition().x));
    target->insertValueT(VID_POSY, static_cast<std::int16_t>(storedPosition().y));
    // The colours the creation defaults set next are stored in their place now, not twice.
    if (model() != nullptr && model()->creationDefaultsFollow()) {
        onColour.value = onColour.adjusted(CreationColour);
        offColour.value = offColour.adjusted(CreationColour);
    }
    onColour.writeTo(*target, onColour.value);
    offColour.writeTo(*target, offColour.value);
    spacing.writeTo(*target, spacing.value);
    boxWidth.writeTo(*target, boxWidth.value);
    boxHeight.writeTo(*target, boxHeight.value);
    direction.writeTo(*target, direction.value);
    cornerRadius.writeTo(*target, cornerRadius.value);
    circleStyle.writeTo(*target, circleStyle.value);
    // setBitCount returns early when the count is unchanged. Starting from 0 makes sure that the
    // eight items and their masks are really created.
    m_count = 0;
    setBitCount(8);
}

// Reads the gauge back from its item: page defaults first, then the boxes, then the settings. The
// size depends on count, spacing, box size, direction and circle style, so it is worked out only
// after all of them are loaded, and the list is told last, when the gauge is complete.
void BitGauge::load()
{
    updateFromPage();
    loadBase();
    const ItemPtr& target = item();
    // A stored count wins over the items. It is capped at MaxBitCount, deleted, and replaced by
    // that many items, so the next load takes the other branch. A count of 4 with no items yet
    // gives the masks 1, 2, 4 and 8.
    if (target && target->hasValue(VID_COUNT)) {
        // An older form: a count instead of items. Converting it is a repair of the stored
        // form, not an edit of the user's.
        const std::uint16_t legacy = std::min<std::uint16_t>(target->storedValueTP<std::uint16_t>(VID_COUNT).value_or(0),
                                                             MaxBitCount);
        repairValue([&](SetupItem&) {
            target->deleteValue(VID_COUNT);
            resizeItems(legacy);
        });
        m_count = legacy;
    } else if (target) {
        m_count = static_cast<std::uint16_t>(std::max(0, target->childCount(TID_GROUP)));
        // Items without a mask are collected first, so that a gauge with nothing missing is loaded
        // without opening a repair.
        std::vector<int> unmasked;
        for (int i = 0; i < m_count; ++i) {
            if (!childItemAt(i)->hasValue(VID_LONG_BITMASK))
                unmasked.push_back(i);
        }
        if (!unmasked.empty()) {
            repairValue([&](SetupItem&) {
                for (const int i : unmasked)
                    childItemAt(i)->insertValueT(VID_LONG_BITMASK, positionMask(i));
            });
        }
    }
    loadValue(offColour);
    loadValue(onColour);
    loadValue(spacing);
    loadValue(boxWidth);
    loadValue(boxHeight);
    loadValue(direction);
    loadValue(cornerRadius);
    loadValue(circleStyle);
    const GaugeSize s = size();
    setSizeQuietly(s.width, s.height);
    m_items->itemsReloaded();
}

// A missing item or mask reads as the bit of the box's position, so a gauge without an item can
// still be drawn.
std::uint32_t BitGauge::bitMask(int index) const
{
    const ItemPtr child = childItemAt(index);
    if (!child)
        return positionMask(index);
    return child->storedValueTP<std::uint32_t>(VID_LONG_BITMASK).value_or(positionMask(index));
}

// Grows and shrinks at the end only, so the items that stay keep their masks. Masks 1, 2, 16 grown
// to five become 1, 2, 16, 8, 16: the new ones follow their position, even if an earlier item
// already uses that bit. It opens no undo scope; that is the caller's part.
void BitGauge::resizeItems(std::uint16_t n)
{
    const ItemPtr& target = item();
    if (!target)
        return;
    const kelm::RCPtr<SetupGroup> group = target->childGroup(TID_GROUP, true);
    while (group->size() > n)
        group->removeAt(group->size() - 1);
    while (group->size() < n)
        group->insertAt(group->size());
    for (std::int32_t i = 0; i < n; ++i) {
        const kelm::RCPtr<SetupItem> child = group->itemAt(i);
        if (!child->hasValue(VID_LONG_BITMASK))
            child->insertValueT(VID_LONG_BITMASK, positionMask(i));
    }
}

// Sets the count, brings the items in line and tells the list which rows came or went. The count
// is capped first, so asking for more than the maximum when already there does nothing.
void BitGauge::setBitCount(std::uint16_t n)
{
    n = std::min(n, MaxBitCount);
    if (n == m_count)
        return;
    const std::uint16_t before = m_count;
    // Set before the items change, so that code reading the count during the edit already sees the
    // new one.
    m_count = n;
    if (item()) {
        // The rows come and go at the end: the list says so instead of resetting.
        BitGaugeItemModel::OwnEdit edit(*m_items);
        kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set Bit Count"));
        if (item()->hasValue(VID_COUNT))
            item()->deleteValue(VID_COUNT);
        // At the end of this block the undo scope closes before the OwnEdit, being declared after
        // it, so a reload set off by the closing scope is still held back from resetting the list.
        resizeItems(n);
    }
    // From here the gauge is consistent again: size and position are brought up to date before the
    // list and other listeners hear of the change. Going from 3 to 8 reports rows 3..7 inserted,
    // and from 8 to 3 reports rows 3..7 removed.
    const GaugeSize s = size();
    setSizeQuietly(s.width, s.height);
    applyPosition();
    if (n > before)
        m_items->rowsInserted.emit(kelm::ModelIndex::invalid(), before, n - 1);
    else
        m_items->rowsRemoved.emit(kelm::ModelIndex::invalid(), n, before - 1);
    notifyChanged();
}

// A row outside the group appends. m_count is not set here and no rows are reported; insertRow
// does the reporting.
void BitGauge::insertBit(int row)
{
    if (!item())
        return;
    kelm::SetupUndoScope scope(setup(), kelm::translate(L"Insert bit gauge bit"));
    const kelm::RCPtr<SetupGroup> group = item()->childGroup(TID_GROUP, true);
    const std::int32_t at = (row < 0 || row > group->size()) ? group->size() : row;
    const kelm::RCPtr<SetupItem> child = group->insertAt(at);
    // The mask follows the place where the new item landed, and later items keep theirs. Inserting
    // at row 1 into 1, 2, 4 gives 1, 2, 2, 4, so two boxes then show the same bit.
    child->insertValueT(VID_LONG_BITMASK, positionMask(child->indexInGroup()));
}

// The rows must come in falling order without duplicates, as eraseRows prepares them: each removal
// shifts the items behind it, so only lower rows still have their old numbers. Rows outside the
// group are skipped.
void BitGauge::eraseBits(const std::vector<int>& rows)
{
    if (!item() || rows.empty())
        return;
    kelm::SetupUndoScope scope(setup(), kelm::translate(L"Erase bit gauge item(s)"));
    const kelm::RCPtr<SetupGroup> group = item()->childGroup(TID_GROUP, false);
    for (const int row : rows) {
        if (group && row >= 0 && row < group->size())
            group->removeAt(row);
    }
}

// Stores the mask whole, so it may carry more than one bit. A row without an item is ignored.
void BitGauge::setBitMask(int row, std::uint32_t mask)
{
    const ItemPtr child = childItemAt(row);
    if (!child)
        return;
    kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set bit gauge mask at %0").arg(row));
    child->insertValueT(VID_LONG_BITMASK, mask);
}

void BitGauge::setBoxWidth(std::uint16_t w)
{
    // In circle style width and height have to match, so an unchanged width is not enough to stop.
    // With width 20 and height 12 stored, setting 20 again still writes the height as 20.
    if (w == boxWidth.value && (!circleStyle.value || boxHeight.value == w))
        return;
    {
        kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set Box Width on Bit Gauge"));
        // Both values are stored in one undo scope, so they form a single step.
        storeValue(boxWidth, w);
        if (circleStyle.value)
            storeValue(boxHeight, w);
    }
    notifyChanged();
}

void BitGauge::setBoxHeight(std::uint16_t h)
{
    if (h == boxHeight.value && (!circleStyle.value || boxWidth.value == h))
        return;
    {
        kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set Box Height on Bit Gauge"));
        storeValue(boxHeight, h);
        if (circleStyle.value)
            storeValue(boxWidth, h);
    }
    notifyChanged();
}

// Switching on copies the width into the height in the same undo scope. Switching off leaves the
// height at that value; the earlier one is not brought back.
void BitGauge::setCircleStyle(bool on)
{
    if (on == circleStyle.value)
        return;
    {
        kelm::SetupUndoScope scope(setup(), kelm::translate(L"Set Circle Style on Bit Gauge"));
        storeValue(circleStyle, on);
        if (on)
            storeValue(boxHeight, boxWidth.value);
    }
    notifyChanged();
}

BitGauge::~BitGauge() = default;

// ---- BitGaugeItemModel ----

BitGauge* BitGaugeItemModel::gauge() const
{
    return static_cast<BitGauge*>(m_gauge.get());
}

// The list is flat: a valid parent has no rows below it.
int BitGaugeItemModel::rowCount(const kelm::ModelIndex& parent) const
{
    const BitGauge* g = gauge();
    return g == nullptr || parent.isValid() ? 0 : g->bitCount();
}

int BitGaugeItemModel::columnCount(const kelm::ModelIndex& /*parent*/) const
{
    return ColumnCount;
}

kelm::String BitGaugeItemModel::columnTitle(int column, const kelm::ModelIndex& /*parent*/) const
{
    if (column == PositionColumn)
        return kelm::translate(L"Position");
    if (column == BitColumn)
        return kelm::translate(L"Bit");
    return {};
}

kelm::String BitGaugeItemModel::text(int row, int column) const
{
    const BitGauge* g = gauge();
    if (g == nullptr || row < 0 || row >= g->bitCount())
        return {};
    if (column == PositionColumn)
        return kelm::String::number(static_cast<long long>(row));
    if (column == BitColumn) {
        const std::uint32_t mask = g->bitMask(row);
        // Shows the highest set bit: mask 10, with bits 3 and 1, shows 3. Zero is handled apart
        // because it has 32 leading zeros and would give -1, so masks 0 and 1 both show 0.
        const int bit = mask == 0 ? 0 : 31 - std::countl_zero(mask);
        return kelm::String::number(static_cast<long long>(bit));
    }
    return {};
}

kelm::String BitGaugeItemModel::displayText(const kelm::ModelIndex& index, int role) const
{
    if (role != kelm::ValueRole::DisplayText && role != kelm::ValueRole::EditText && role != kelm::ValueRole::Value)
        return {};
    return text(index.row(), index.column());
}

// Value and sort roles give numbers, not text, so that 10 sorts after 9. The other roles take the
// text of displayText, and an empty text becomes an empty variant.
kelm::Variant BitGaugeItemModel::data(const kelm::ModelIndex& index, int role) const
{
    const BitGauge* g = gauge();
    if (g == nullptr || index.row() < 0 || index.row() >= g->bitCount())
        return {};
    if (role == kelm::ValueRole::Value || role == kelm::ValueRole::SortValue) {
        if (index.column() == PositionColumn)
            return kelm::Variant(static_cast<std::int32_t>(index.row()));
        if (index.column() == BitColumn) {
            const std::uint32_t mask = g->bitMask(index.row());
            return kelm::Variant(static_cast<std::int32_t>(mask == 0 ? 0 : 31 - std::countl_zero(mask)));
        }
        return {};
    }
    const kelm::String shown = displayText(index, role);
    return shown.isEmpty() ? kelm::Variant() : kelm::Variant(shown);
}

// Takes a bit number, not a mask, and replaces the whole mask with that one bit. Text that is no
// number, a negative number, another column or a missing row is refused.
bool BitGaugeItemModel::setData(const kelm::ModelIndex& index, int /*role*/, const kelm::Variant& value)
{
    BitGauge* g = gauge();
    if (g == nullptr || index.column() != BitColumn || index.row() < 0 || index.row() >= g->bitCount())
        return false;
    bool ok = false;
    const std::int64_t bit = value.toInt64(&ok);
    if (!ok || bit < 0)
        return false;
    // The bit number wraps at 32, so 33 sets bit 1.
    const std::uint32_t mask = std::uint32_t{1} << (static_cast<std::uint64_t>(bit) % 32U);
    // Already the stored mask: this counts as success but leaves no undo step and sends no signal.
    if (mask == g->bitMask(index.row()))
        return true;
    {
        // The edit ends with this block, before the change is announced, so listeners may set off
        // a normal reload.
        OwnEdit edit(*this);
        g->setBitMask(index.row(), mask);
    }
    emitChanged(kelm::ModelSelection(kelm::ModelIndex(index.row(), BitColumn)));
    return true;
}

int BitGaugeItemModel::flags(const kelm::ModelIndex& index) const
{
    // Only a bit cell of an existing row opens an editor; a list whose gauge is gone has none.
    const BitGauge* g = gauge();
    if (index.column() == BitColumn && g != nullptr && index.row() >= 0 && index.row() < g->bitCount())
        return kelm::ModelFlag::Default;
    return kelm::ModelFlag::Default & ~kelm::ModelFlag::Editable;
}

// Takes the same path as an edit in the cell, with the same checks and wrapping.
bool BitGaugeItemModel::setBitNumber(int row, std::uint32_t bit)
{
    return setData(kelm::ModelIndex(row, BitColumn), kelm::ValueRole::EditText, kelm::Variant(bit));
}

// Adds one box before the given row, or at the end when the row is negative or past the last one.
bool BitGaugeItemModel::insertRow(int row, const kelm::ModelIndex& parent)
{
    BitGauge* g = gauge();
    if (g == nullptr || parent.isValid() || !g->item())
        return false;
    const int before = g->bitCount();
    const int at = (row < 0 || row > before) ? before : row;
    {
        OwnEdit edit(*this);
        g->insertBit(at);
    }
    // The count is read again after the edit, and a row is reported only if the gauge really grew
    // by one. Otherwise views would count a row that is not there.
    if (g->bitCount() != before + 1)
        return false;
    rowsInserted.emit(kelm::ModelIndex::invalid(), at, at);
    return true;
}

bool BitGaugeItemModel::removeRow(int row)
{
    return eraseRows({row});
}

bool BitGaugeItemModel::removeRows(const kelm::ModelSelection& selection)
{
    return eraseRows(selection.sortedRows());
}

bool BitGaugeItemModel::removeRows(std::vector<int> rows)
{
    return eraseRows(std::move(rows));
}

// The other removal methods end up here. It returns false when no valid row is left, so that no
// empty undo step is made.
bool BitGaugeItemModel::eraseRows(std::vector<int> rows)
{
    BitGauge* g = gauge();
    if (g == nullptr)
        return false;
    const int count = g->bitCount();
    // Rows are cleaned up in this order because unique only drops neighbours and eraseBits needs
    // falling rows. With eight boxes, 2, 5, 2, 9 becomes 5, 2.
    std::erase_if(rows, [count](int row) { return row < 0 || row >= count; });
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.empty())
        return false;
    {
        OwnEdit edit(*this);
        g->eraseBits(rows);
    }
    // From the last run of rows to the first, so each range names the rows as they were.
    std::size_t i = 0;
    while (i < rows.size()) {
        // Gathers neighbouring rows into one range. The rows fall, so rows[j] is the first row of
        // the range and rows[i] the last: 6, 5, 2 is reported as 5..6 and then 2..2.
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] - 1)
            ++j;
        rowsRemoved.emit(kelm::ModelIndex::invalid(), rows[j], rows[i]);
        i = j + 1;
    }
    return true;
}

// Called at the end of each load. During an edit of the list's own a reset is left out, because
// the exact rows are reported afterwards and views can keep their selection and place.
void BitGaugeItemModel::itemsReloaded()
{
    if (m_ownEdits == 0)
        notifyReset();
}
