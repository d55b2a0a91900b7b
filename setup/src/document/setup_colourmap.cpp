#include "document/setup_colourmap.h"

#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_colourtext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <span>

namespace {

constexpr std::int32_t StyleCount = 15;
constexpr ColourMapColour OpaqueRed{255, 0, 0, 255};
constexpr ColourMapColour OpaqueBlack{0, 0, 0, 255};
// The opaque colour of an item value: red in bits 0 to 7, green 8 to 15, blue 16 to 23.
constexpr std::uint32_t RedShift = 0;
constexpr std::uint32_t GreenShift = 8;
constexpr std::uint32_t BlueShift = 16;
// A gauge without a map takes its value as a packed 0xRRGGBB colour.
constexpr double MaxPackedColour = 0xFFFFFF;

constexpr ColourMapBreakpoint opaque(unsigned char red, unsigned char green, unsigned char blue, double position)
{
    return {{red, green, blue, 255}, position};
}

constexpr ColourMapBreakpoint Colour5Gradient[] = {
    opaque(0, 0, 255, 0.0), opaque(0, 255, 255, 0.25), opaque(0, 255, 0, 0.5), opaque(255, 255, 0, 0.75),
    opaque(255, 0, 0, 1.0)};
constexpr ColourMapBreakpoint Colour7Gradient[] = {
    opaque(0, 0, 0, 0.0),       opaque(0, 0, 255, 1.0 / 6.0),     opaque(0, 255, 255, 1.0 / 3.0),
    opaque(0, 255, 0, 0.5),     opaque(255, 255, 0, 2.0 / 3.0),   opaque(255, 0, 0, 5.0 / 6.0),
    opaque(255, 255, 255, 1.0)};
constexpr ColourMapBreakpoint MonochromeGradient[] = {opaque(0, 0, 0, 0.0), opaque(255, 255, 255, 1.0)};
constexpr ColourMapBreakpoint BlueRedGradient[] = {opaque(0, 0, 255, 0.0), opaque(255, 0, 0, 1.0)};
constexpr ColourMapBreakpoint BlackCyanWhiteGradient[] = {opaque(0, 0, 0, 0.0), opaque(0, 255, 255, 0.5),
                                                          opaque(255, 255, 255, 1.0)};
constexpr ColourMapBreakpoint DeepSeaGradient[] = {opaque(0, 0, 0, 0.0), opaque(24, 53, 103, 0.6),
                                                   opaque(46, 100, 158, 0.75), opaque(23, 173, 203, 0.9),
                                                   opaque(0, 250, 250, 1.0)};
constexpr ColourMapBreakpoint ColourSpectrumGradient[] = {opaque(0, 0, 89, 0.0), opaque(0, 0, 255, 0.25),
                                                          opaque(0, 255, 0, 0.5), opaque(255, 242, 0, 0.75),
                                                          opaque(255, 0, 0, 1.0)};
constexpr ColourMapBreakpoint IncandescentGradient[] = {opaque(0, 0, 0, 0.0), opaque(145, 23, 0, 0.33),
                                                        opaque(255, 242, 0, 0.66), opaque(255, 255, 255, 1.0)};
constexpr ColourMapBreakpoint HeatedMetalGradient[] = {opaque(0, 0, 0, 0.0), opaque(103, 4, 103, 0.4),
                                                       opaque(255, 0, 0, 0.6), opaque(255, 242, 0, 0.8),
                                                       opaque(255, 255, 255, 1.0)};
constexpr ColourMapBreakpoint SunriseGradient[] = {opaque(255, 0, 0, 0.0), opaque(255, 242, 0, 0.66),
                                                   opaque(255, 255, 255, 1.0)};
// Hard steps: each colour held between a pair of breakpoints, the next pair 0.001 later.
constexpr ColourMapBreakpoint SteppedColoursGradient[] = {
    opaque(0, 0, 89, 0.0),      opaque(0, 0, 89, 0.25),     opaque(0, 255, 0, 0.251), opaque(0, 255, 0, 0.5),
    opaque(255, 242, 0, 0.501), opaque(255, 242, 0, 0.75), opaque(255, 0, 0, 0.751), opaque(255, 0, 0, 1.0)};
constexpr ColourMapBreakpoint VisibleSpectrumGradient[] = {opaque(255, 0, 255, 0.0), opaque(0, 0, 255, 0.25),
                                                           opaque(0, 255, 0, 0.5), opaque(255, 255, 0, 0.75),
                                                           opaque(255, 0, 0, 1.0)};

// Indexed by style 1 to 12.
constexpr std::span<const ColourMapBreakpoint> BuiltInGradients[] = {
    Colour5Gradient,      Colour7Gradient,        MonochromeGradient,  BlueRedGradient,
    BlackCyanWhiteGradient, DeepSeaGradient,      ColourSpectrumGradient, IncandescentGradient,
    HeatedMetalGradient,  SunriseGradient,        SteppedColoursGradient, VisibleSpectrumGradient};

constexpr const wchar_t* DisplayTexts[StyleCount] = {
    L"{None}",       L"5 Colour",        L"7 Colour",        L"Monochrome",      L"Blue - Red",
    L"Black - Cyan - White", L"Deep Sea", L"Colour Spectrum", L"Incandescent",   L"Heated Metal",
    L"Sunrise",      L"Stepped Colours", L"Visible Spectrum", L"Custom",         L"{Shared Preset}"};

constexpr const wchar_t* XmlTexts[StyleCount] = {
    L"None",         L"Colour5",        L"Colour7",         L"Monochrome",   L"BlueRed",
    L"BlackCyanWhite", L"DeepSea",      L"ColourSpectrum",  L"Incandescent", L"HeatedMetal",
    L"Sunrise",      L"SteppedColours", L"VisibleSpectrum", L"Custom",       L"SharedPreset"};

bool isBuiltIn(std::int32_t style)
{
    return style >= ColourMap::Colour5 && style <= ColourMap::VisibleSpectrum;
}

bool inTable(std::int32_t style)
{
    return style >= 0 && style < StyleCount;
}

// Equal numbers, or both NaN.
bool sameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool sameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Plain binary searches by index: a list in any order, as a caller may fill it, still keeps
// every probe inside it.
std::size_t firstNotBelow(const std::vector<ColourMapBreakpoint>& list, double position)
{
    std::size_t low = 0;
    std::size_t high = list.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (list[middle].position < position)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Numbers in ascending order, a NaN after every number: a total order, so that a list read
// from a damaged file sorts the same way each time it is read and stays ordered for
// colourAt.
bool precedes(double a, double b)
{
    return a < b || (std::isnan(b) && !std::isnan(a));
}

std::size_t firstAbove(const std::vector<ColourMapBreakpoint>& list, double position)
{
    std::size_t low = 0;
    std::size_t high = list.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (precedes(position, list[middle].position))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

unsigned char interpolate(unsigned char from, unsigned char to, double t)
{
    return static_cast<unsigned char>(from + (to - from) * t);
}

std::uint32_t packedColour(ColourMapColour colour)
{
    return (std::uint32_t{colour.red} << RedShift) | (std::uint32_t{colour.green} << GreenShift)
           | (std::uint32_t{colour.blue} << BlueShift);
}

ColourMapColour unpackedColour(std::uint32_t packed)
{
    return {static_cast<unsigned char>(packed >> RedShift), static_cast<unsigned char>(packed >> GreenShift),
            static_cast<unsigned char>(packed >> BlueShift), 255};
}

// The display item of the setup the item belongs to, where the colour gradient items live.
kelm::RCPtr<SetupItemImpl> displayItemOf(const SetupItem& item)
{
    return item.setup()->setupItem();
}

// The gradient item a user's map leads to: the named preset, else the default gradient.
kelm::RCPtr<SetupItem> targetGradient(const ColourMap& map, const SetupItem& item)
{
    const kelm::RCPtr<SetupItemImpl> display = displayItemOf(item);
    if (!display)
        return nullptr;
    if (map.style == ColourMap::SharedPreset)
        return display->findLocalUtf16(TID_COLOUR_GRADIENT, VID_NAME, map.presetName.wc_str());
    return display->childAt(TID_COLOUR_GRADIENT, 0);
}

void removeAllChildren(SetupItem& item, std::uint16_t typeId)
{
    if (const kelm::RCPtr<SetupGroup> group = item.childGroup(typeId, false))
        group->removeAll();
}

// Writes a double unless the item holds exactly those bits.
void writeDoubleIfDifferent(SetupItem& item, std::uint16_t vid, double value)
{
    double stored = 0.0;
    if (!item.getValueTP(vid, stored) || !sameBits(stored, value))
        item.insertValueT(vid, value);
}

template <class T>
T storedOr(OB5_Item item, std::uint16_t vid, T fallback)
{
    T value{};
    return Obsidia5::getValueExact(item, vid, &value, sizeof value) ? value : fallback;
}

template <class T>
void storeValue(OB5_Item item, std::uint16_t vid, T value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

// Structured archives hold each field in its own element; the others (binary, plain text)
// hold the values one after another.
template <class T>
bool transferChild(kelm::Archive& archive, const wchar_t* name, T& value)
{
    if (archive.hasStructure())
        return archive.serializeChild(name, value);
    archive.serializeEntry(value);
    return true;
}

void transferBreakpoints(ColourMap& map, kelm::Archive& archive)
{
    if (!archive.hasStructure()) {
        auto count = static_cast<std::uint32_t>(map.breakpoints.size());
        archive.serialize(count);
        if (archive.isLoading()) {
            map.breakpoints.clear();
            // No reservation: a false count ends at the end of the input.
            for (std::uint32_t i = 0; i < count; ++i) {
                double position = 0.0;
                kelm::String text;
                archive.serialize(position);
                archive.serializeText(text);
                map.insertBreakpoint(ColourMap::colourFromText(text), position);
            }
            return;
        }
        for (ColourMapBreakpoint& breakpoint : map.breakpoints) {
            kelm::String text = ColourMap::colourText(breakpoint.colour);
            archive.serialize(breakpoint.position);
            archive.serializeText(text);
        }
        return;
    }
    kelm::ArchiveElementScope list(archive, true);
    if (archive.isLoading()) {
        map.breakpoints.clear();
        if (!archive.beginElement(L"g"))
            return;
        kelm::ArchiveChildElementCursor cursor(L"p", archive);
        while (cursor.nextChildElement()) {
            double position = 0.0;
            kelm::String text;
            archive.serializeAttribute(L"v", position);
            archive.serializeAttribute(L"c", text);
            map.insertBreakpoint(ColourMap::colourFromText(text), position);
        }
        return;
    }
    archive.beginElement(L"g");
    for (ColourMapBreakpoint& breakpoint : map.breakpoints) {
        kelm::ArchiveElementScope point(archive, true);
        archive.beginElement(L"p");
        kelm::String text = ColourMap::colourText(breakpoint.colour);
        archive.serializeAttribute(L"v", breakpoint.position);
        archive.serializeAttribute(L"c", text);
    }
}

void transfer(ColourMap& map, kelm::Archive& archive)
{
    const bool loading = archive.isLoading();
    if (archive.hasStructure()) {
        kelm::String text = ColourMap::xmlStyleText(map.style);
        if (archive.serializeChild(L"style", text) && loading)
            map.style = ColourMap::styleFromXmlText(text);
    } else {
        archive.serialize(map.style);
    }
    transferChild(archive, L"start", map.start);
    transferChild(archive, L"end", map.end);

    switch (map.style) {
    case ColourMap::SharedPreset:
        // The elements are found by name; a stream archive needs one order both ways.
        if (loading && archive.hasStructure()) {
            transferChild(archive, L"use_preset_min_max", map.usePresetMinMax);
            transferChild(archive, L"preset", map.presetName);
        } else {
            transferChild(archive, L"preset", map.presetName);
            transferChild(archive, L"use_preset_min_max", map.usePresetMinMax);
        }
        break;
    case ColourMap::Custom:
        transferBreakpoints(map, archive);
        if (loading) {
            map.rebuildBreakpoints();
            map.usePresetMinMax = false;
        }
        break;
    default:
        if (loading) {
            map.rebuildBreakpoints();
            map.usePresetMinMax = false;
        }
        break;
    }
}

} // namespace

bool operator==(const ColourMapBreakpoint& a, const ColourMapBreakpoint& b)
{
    return a.colour == b.colour && sameNumber(a.position, b.position);
}

bool operator==(const ColourMap& a, const ColourMap& b)
{
    return a.style == b.style && sameNumber(a.start, b.start) && sameNumber(a.end, b.end)
           && a.usePresetMinMax == b.usePresetMinMax && a.presetName == b.presetName && a.breakpoints == b.breakpoints;
}

ColourMapColour ColourMap::colourAt(double position) const
{
    if (breakpoints.empty())
        return OpaqueRed;
    const std::size_t index = firstNotBelow(breakpoints, position);
    if (index == breakpoints.size())
        return breakpoints.back().colour;
    const ColourMapBreakpoint& p = breakpoints[index];
    const ColourMapBreakpoint& q = index == 0 ? p : breakpoints[index - 1];
    double t = 0.0;
    if (p.position != q.position)
        t = (position - q.position) / (p.position - q.position);
    // Outside 0 to 1 (or NaN) only from infinities, NaN positions or a list filled out of
    // order; held there so that every channel stays between the two colours.
    t = std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 1.0);
    return {interpolate(q.colour.red, p.colour.red, t), interpolate(q.colour.green, p.colour.green, t),
            interpolate(q.colour.blue, p.colour.blue, t), interpolate(q.colour.alpha, p.colour.alpha, t)};
}

ColourMapColour ColourMap::colourAtValue(double value) const
{
    // Equal ends give an infinite or NaN position, which colourAt takes as the edges.
    return colourAt((value - start) / (end - start));
}

void ColourMap::rebuildBreakpoints()
{
    if (style == SharedPreset)
        return;
    // The preset name belongs to a shared preset alone.
    presetName.clear();
    if (style == Custom)
        return;
    if (isBuiltIn(style)) {
        const std::span<const ColourMapBreakpoint> gradient = BuiltInGradients[style - 1];
        breakpoints.assign(gradient.begin(), gradient.end());
        return;
    }
    style = None;
    breakpoints.clear();
}

void ColourMap::setStyle(std::int32_t newStyle)
{
    style = newStyle;
    rebuildBreakpoints();
}

void ColourMap::insertBreakpoint(ColourMapColour colour, double position)
{
    insertBreakpoint(ColourMapBreakpoint{colour, position});
}

void ColourMap::insertBreakpoint(const ColourMapBreakpoint& breakpoint)
{
    style = Custom;
    const std::size_t index = firstAbove(breakpoints, breakpoint.position);
    breakpoints.insert(breakpoints.begin() + static_cast<std::ptrdiff_t>(index), breakpoint);
}

void ColourMap::setSharedPreset(const kelm::String& name)
{
    style = SharedPreset;
    presetName = name;
}

void ColourMap::setSharedPresetFromItem(SetupItem& gradientItem)
{
    readAsPreset(gradientItem);
    setSharedPreset(gradientItem.getString(VID_NAME));
}

kelm::String ColourMap::styleText(std::int32_t style)
{
    static const std::array<kelm::String, StyleCount> texts = [] {
        std::array<kelm::String, StyleCount> translated;
        for (std::int32_t i = 0; i < StyleCount; ++i)
            translated[static_cast<std::size_t>(i)] = kelm::translate(DisplayTexts[i]);
        return translated;
    }();
    return inTable(style) ? texts[static_cast<std::size_t>(style)] : kelm::String();
}

kelm::String ColourMap::xmlStyleText(std::int32_t style)
{
    return inTable(style) ? kelm::String(XmlTexts[style]) : kelm::String();
}

std::int32_t ColourMap::styleFromXmlText(const kelm::String& text)
{
    for (std::int32_t i = 0; i < StyleCount; ++i) {
        if (text == XmlTexts[i])
            return i;
    }
    return None;
}

kelm::String ColourMap::colourText(ColourMapColour colour)
{
    const std::uint8_t bytes[4] = {colour.red, colour.green, colour.blue, colour.alpha};
    return kelm::FormatHashColour(bytes);
}

ColourMapColour ColourMap::colourFromText(const kelm::String& text)
{
    std::uint8_t bytes[4] = {OpaqueBlack.red, OpaqueBlack.green, OpaqueBlack.blue, OpaqueBlack.alpha};
    if (!kelm::ParseHashColour(text, bytes))
        return OpaqueBlack;
    return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

void ColourMap::serialize(kelm::Archive& archive)
{
    if (!archive.isLoading()) {
        transfer(*this, archive);
        return;
    }
    ColourMap read = *this;
    transfer(read, archive);
    *this = std::move(read);
}

void ColourMap::readFromItem(SetupItem& item)
{
    std::int32_t storedStyle = Colour5;
    item.getValueTP(VID_COLOUR_GRADIENT, storedStyle);
    style = storedStyle;
    start = 0.0;
    item.getValueTP(VID_MIN, start);
    end = 100.0;
    item.getValueTP(VID_MAX, end);
    presetName.clear();
    usePresetMinMax = false;

    switch (style) {
    case Custom:
        readBreakpoints(item);
        break;
    case SharedPreset: {
        usePresetMinMax = !item.hasValue(VID_MIN);
        // A reference that leads anywhere but to a gradient item counts as none.
        const kelm::RCPtr<SetupItem> target = item.getReference(GradientReference);
        if (target && target->typeId() == TID_COLOUR_GRADIENT) {
            presetName = target->getString(VID_NAME);
            readBreakpoints(*target);
        } else {
            setStyle(None);
            usePresetMinMax = false;
        }
        break;
    }
    default:
        rebuildBreakpoints();
        break;
    }
}

void ColourMap::writeToItem(SetupItem& item) const
{
    kelm::SetupUndoScope scope(item, kelm::String());
    std::int32_t storedStyle = 0;
    if (!item.getValueTP(VID_COLOUR_GRADIENT, storedStyle) || storedStyle != style)
        item.insertValueT(VID_COLOUR_GRADIENT, style);
    if (usePresetMinMax) {
        item.deleteValue(VID_MIN);
        item.deleteValue(VID_MAX);
    } else {
        writeDoubleIfDifferent(item, VID_MIN, start);
        writeDoubleIfDifferent(item, VID_MAX, end);
    }

    const kelm::RCPtr<SetupItem> target = targetGradient(*this, item);
    if (style == Custom)
        writeBreakpoints(item);
    else
        removeAllChildren(item, TID_GROUP);

    // The record is left alone when it already names the target.
    if (const kelm::RCPtr<SetupItemImpl> user = item.setup()->itemFor(item.storageItem()))
        user->setAttributeReference(GradientReference, target.get());
    scope.end();
}

void ColourMap::readAsPreset(SetupItem& gradientItem)
{
    setStyle(Custom);
    start = 0.0;
    gradientItem.getValueTP(VID_MIN, start);
    end = 100.0;
    gradientItem.getValueTP(VID_MAX, end);
    readBreakpoints(gradientItem);
}

void ColourMap::writeAsPreset(SetupItem& gradientItem) const
{
    kelm::SetupUndoScope scope(gradientItem, kelm::String());
    gradientItem.insertValueT(VID_COLOUR_GRADIENT, std::int32_t{Custom});
    gradientItem.insertValueT(VID_MIN, start);
    gradientItem.insertValueT(VID_MAX, end);
    writeBreakpoints(gradientItem);
    scope.end();
}

void ColourMap::readBreakpoints(SetupItem& item)
{
    const std::int32_t keptStyle = style;
    breakpoints.clear();
    const std::int32_t count = item.childCount(TID_GROUP);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> child = item.childAt(TID_GROUP, i);
        if (!child)
            continue;
        double position = 0.0;
        child->getValueTP(VID_DOUBLE, position);
        std::uint32_t packed = 0;
        child->getValueTP(VID_FILL_RGB, packed);
        insertBreakpoint(unpackedColour(packed), position);
    }
    style = keptStyle;
}

void ColourMap::writeBreakpoints(SetupItem& item) const
{
    const kelm::RCPtr<SetupGroup> group = item.childGroup(TID_GROUP, true);
    if (!group)
        return;
    const auto count = static_cast<std::int32_t>(breakpoints.size());
    while (group->size() < count) {
        if (!group->insertAt(-1))
            return;
    }
    while (group->size() > count)
        group->removeAt(group->size() - 1);
    for (std::int32_t i = 0; i < count; ++i) {
        const kelm::RCPtr<SetupItem> child = group->itemAt(i);
        const ColourMapBreakpoint& breakpoint = breakpoints[static_cast<std::size_t>(i)];
        child->insertValueT(VID_FILL_RGB, packedColour(breakpoint.colour));
        child->insertValueT(VID_DOUBLE, breakpoint.position);
    }
}

void ColourMap::readFromStorageItem(OB5_Item item)
{
    setStyle(Custom);
    start = storedOr(item, VID_MIN, 0.0);
    end = storedOr(item, VID_MAX, 100.0);
    readBreakpointsFromStorageItem(item);
}

void ColourMap::writeToStorageItem(OB5_Item item) const
{
    storeValue(item, VID_COLOUR_GRADIENT, style);
    if (usePresetMinMax) {
        OB5_deleteValue(item, VID_MIN);
        OB5_deleteValue(item, VID_MAX);
    } else {
        storeValue(item, VID_MIN, start);
        storeValue(item, VID_MAX, end);
    }
    if (style == Custom)
        writeBreakpointsToStorageItem(item);
    else
        OB5_deleteItems(item, TID_GROUP);
    if (style != SharedPreset)
        return;

    bool renamed = false;
    const std::int32_t count = OB5_getItemCount(item, TID_REFERENCE);
    for (std::int32_t i = 0; i < count; ++i) {
        const OB5_Item record = OB5_getItem(item, TID_REFERENCE, i);
        if (storedOr<std::uint16_t>(record, VID_RID, 0) == GradientReference) {
            OB5_setUtf16(record, VID_NAME, presetName.wc_str());
            renamed = true;
        }
    }
    if (renamed)
        return;
    const OB5_Item record = Obsidia5::appendItem(item, TID_REFERENCE);
    if (!record)
        return;
    storeValue(record, VID_RID, GradientReference);
    storeValue(record, VID_REF, std::uint16_t{TID_COLOUR_GRADIENT});
    OB5_setUtf16(record, VID_NAME, presetName.wc_str());
}

void ColourMap::writePresetToStorageItem(OB5_Item item) const
{
    storeValue(item, VID_COLOUR_GRADIENT, std::int32_t{Custom});
    storeValue(item, VID_MIN, start);
    storeValue(item, VID_MAX, end);
    writeBreakpointsToStorageItem(item);
}

void ColourMap::readBreakpointsFromStorageItem(OB5_Item item)
{
    const std::int32_t keptStyle = style;
    breakpoints.clear();
    const std::int32_t count = OB5_getItemCount(item, TID_GROUP);
    for (std::int32_t i = 0; i < count; ++i) {
        const OB5_Item child = OB5_getItem(item, TID_GROUP, i);
        if (!child)
            continue;
        insertBreakpoint(unpackedColour(storedOr<std::uint32_t>(child, VID_FILL_RGB, 0)),
                         storedOr(child, VID_DOUBLE, 0.0));
    }
    style = keptStyle;
}

void ColourMap::writeBreakpointsToStorageItem(OB5_Item item) const
{
    const auto wanted = static_cast<std::int32_t>(breakpoints.size());
    const std::int32_t present = std::max(OB5_getItemCount(item, TID_GROUP), 0);
    if (present < wanted && OB5_appendItems(item, TID_GROUP, wanted - present) != 0)
        return;
    for (std::int32_t i = present - 1; i >= wanted; --i)
        OB5_deleteItem(OB5_getItem(item, TID_GROUP, i));
    for (std::int32_t i = 0; i < wanted; ++i) {
        const OB5_Item child = OB5_getItem(item, TID_GROUP, i);
        const ColourMapBreakpoint& breakpoint = breakpoints[static_cast<std::size_t>(i)];
        storeValue(child, VID_FILL_RGB, packedColour(breakpoint.colour));
        storeValue(child, VID_DOUBLE, breakpoint.position);
    }
}

ColourMapColour gaugeColourForValue(const ColourMap& map, double value)
{
    if (map.style != ColourMap::None)
        return map.colourAtValue(value);
    // Held inside 24 bits: a NaN, an infinity or a number beyond has no packed colour.
    const double clamped = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, MaxPackedColour);
    const auto packed = static_cast<std::uint32_t>(clamped);
    return {static_cast<unsigned char>(packed >> 16), static_cast<unsigned char>(packed >> 8),
            static_cast<unsigned char>(packed), 255};
}

void serializeColourMapPresets(kelm::Archive& archive, SetupItem& displayItem)
{
    kelm::ArchiveElementScope presets(archive, true);
    if (!archive.beginElement(L"colour_map_presets"))
        return;
    if (!archive.isLoading()) {
        const std::int32_t count = displayItem.childCount(TID_COLOUR_GRADIENT);
        for (std::int32_t i = 0; i < count; ++i) {
            const kelm::RCPtr<SetupItem> item = displayItem.childAt(TID_COLOUR_GRADIENT, i);
            if (!item || isPredefinedItem(*item))
                continue;
            kelm::ArchiveElementScope preset(archive, true);
            archive.beginElement(L"preset");
            kelm::String name = item->getString(VID_NAME);
            archive.serializeAttribute(L"name", name);
            ColourMap map;
            map.readAsPreset(*item);
            map.serialize(archive);
        }
        return;
    }
    kelm::ArchiveChildElementCursor cursor(L"preset", archive);
    while (cursor.nextChildElement()) {
        kelm::String name;
        archive.serializeAttribute(L"name", name);
        // Users reach a preset only by its name.
        if (name.empty())
            continue;
        ColourMap map;
        map.serialize(archive);
        kelm::RCPtr<SetupItem> item = displayItem.findLocalUtf16(TID_COLOUR_GRADIENT, VID_NAME, name.wc_str());
        if (!item) {
            item = displayItem.insertChild(TID_COLOUR_GRADIENT, -1);
            if (!item)
                return;
            item->setString(VID_NAME, name);
        }
        map.writeAsPreset(*item);
    }
}

kelm::String ColourMapPropertyPolicy::textOf(const ColourMap& map) const
{
    return map.style == ColourMap::SharedPreset ? map.presetName : map.styleText();
}

kelm::Variant ColourMapPropertyPolicy::variantOf(const ColourMap&) const
{
    throw kelm::PropertyError(kelm::translate(L"Colour Map: Property not convertable to variant"));
}

std::optional<ColourMap> ColourMapPropertyPolicy::parseVariant(const kelm::Variant&) const
{
    throw kelm::PropertyError(kelm::translate(L"Colour Map: Property not convertable from variant"));
}
