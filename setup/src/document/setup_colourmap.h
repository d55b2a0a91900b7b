// ColourMap: the value that turns a number into a colour. It holds a style (none, one of the
// twelve built-in gradients, a custom list or a shared preset of the setup), the channel
// range that maps onto positions 0 to 1, and the breakpoints of the gradient. The value is
// plain and copyable: it is read from a setup item, edited and written back. Its XML form,
// its storage in setup items and in the colour gradient items that hold the shared presets,
// and the property that shows it live here beside it.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "data/kelm_colourrgba.h"
#include "data/kelm_variant.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertypolicy.h"
#include "model/kelm_undopropertypolicy.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <optional>
#include <vector>

using ColourMapColour = kelm::ColourRgba<unsigned char>;

struct ColourMapBreakpoint
{
    ColourMapColour colour;
    // 0 is the map's start, 1 its end.
    double position = 0.0;

    friend bool operator==(const ColourMapBreakpoint& a, const ColourMapBreakpoint& b);
};

class ColourMap
{
public:
    enum Style : std::int32_t
    {
        None = 0,
        Colour5 = 1,
        Colour7 = 2,
        Monochrome = 3,
        BlueRed = 4,
        BlackCyanWhite = 5,
        DeepSea = 6,
        ColourSpectrum = 7,
        Incandescent = 8,
        HeatedMetal = 9,
        Sunrise = 10,
        SteppedColours = 11,
        VisibleSpectrum = 12,
        Custom = 13,
        SharedPreset = 14,
    };

    // The reference from a map's user to its colour gradient item.
    static constexpr std::uint16_t GradientReference = 65;

    std::int32_t style = None;
    double start = 0.0;
    double end = 100.0;
    // Only with SharedPreset: the range is the preset's, not stored with the map's user.
    bool usePresetMinMax = false;
    // Sorted by position; equal positions keep their insertion order.
    std::vector<ColourMapBreakpoint> breakpoints;
    kelm::String presetName;

    // Every field; positions and range compare as numbers, except that two NaNs are equal, so
    // that a map read back from its own text or item is the same map.
    friend bool operator==(const ColourMap& a, const ColourMap& b);

    // Opaque red without breakpoints; else the colour interpolated between the breakpoints
    // around the position. Any position, NaN and infinities included, and a list in any
    // order stay inside the list.
    ColourMapColour colourAt(double position) const;
    // The colour at (value - start) / (end - start).
    ColourMapColour colourAtValue(double value) const;

    // Custom keeps its list and forgets the preset name, SharedPreset keeps everything, the
    // built-in styles load their gradient, and any other style becomes None with no list.
    void rebuildBreakpoints();
    void setStyle(std::int32_t newStyle);
    // Makes the map Custom and inserts after every breakpoint at a lower or equal position; a
    // NaN position goes after all numbers.
    void insertBreakpoint(ColourMapColour colour, double position);
    void insertBreakpoint(const ColourMapBreakpoint& breakpoint);
    // Style SharedPreset with the name; the breakpoints stay.
    void setSharedPreset(const kelm::String& name);
    // The preset item's map (readAsPreset), then SharedPreset with the item's name.
    void setSharedPresetFromItem(SetupItem& gradientItem);

    // The translated name shown to the user; empty for a style outside the table.
    kelm::String styleText() const { return styleText(style); }
    static kelm::String styleText(std::int32_t style);
    // The name in XML; empty for a style outside the table.
    static kelm::String xmlStyleText(std::int32_t style);
    // None for any text that names no style.
    static std::int32_t styleFromXmlText(const kelm::String& text);

    // "#RRGGBB" when opaque, else "#AARRGGBB"; reading takes either case and gives opaque
    // black for any text it cannot read.
    static kelm::String colourText(ColourMapColour colour);
    static ColourMapColour colourFromText(const kelm::String& text);

    // Reads or writes the map in an archive. Reading goes into a copy, so an archive error
    // leaves the map as it was.
    void serialize(kelm::Archive& archive);

    // The map of an item that uses one: its style, range and breakpoints, and reference 65 to
    // its colour gradient item (the named preset, else the setup's default gradient). Each
    // write is one undo step.
    void readFromItem(SetupItem& item);
    void writeToItem(SetupItem& item) const;
    // The map a colour gradient item holds: always Custom with its own range and list.
    void readAsPreset(SetupItem& gradientItem);
    void writeAsPreset(SetupItem& gradientItem) const;
    // The breakpoint children alone; reading keeps the style.
    void readBreakpoints(SetupItem& item);
    void writeBreakpoints(SetupItem& item) const;

    // The same on bare storage items, while a setup is converted and has no setup items yet.
    // A value counts only when exactly its size is stored; other values read as missing.
    void readFromStorageItem(OB5_Item item);
    void writeToStorageItem(OB5_Item item) const;
    void writePresetToStorageItem(OB5_Item item) const;
    void readBreakpointsFromStorageItem(OB5_Item item);
    void writeBreakpointsToStorageItem(OB5_Item item) const;
};

// What a gauge draws for a value: without a map (style None) the value itself is the colour,
// packed as 0xRRGGBB; otherwise the map's colour at the value.
ColourMapColour gaugeColourForValue(const ColourMap& map, double value);

// The shared presets in the setup's XML: the element "colour_map_presets" below the
// archive's current element, one "preset" per colour gradient item of the display item that
// is not predefined. Reading finds each preset's item by name, or appends one, and writes the
// map into it.
void serializeColourMapPresets(kelm::Archive& archive, SetupItem& displayItem);

// The property policy of a colour map: its text is the preset name for a shared preset, else
// the style's text; it has no variant form. The editor comes with the picker.
struct ColourMapPropertyPolicy : kelm::PropertyPolicy
{
    kelm::String textOf(const ColourMap& map) const;
    // Text is not read: the map is chosen in its editor.
    std::optional<ColourMap> parseText(const kelm::String&) const { return std::nullopt; }
    // kelm::PropertyError "Colour Map: Property not convertable to variant".
    kelm::Variant variantOf(const ColourMap& map) const;
    // kelm::PropertyError "Colour Map: Property not convertable from variant".
    std::optional<ColourMap> parseVariant(const kelm::Variant& variant) const;

    // A property archive holds the map's own XML form; on reading, a different map is set
    // unless the property is display-only.
    template <class TypedProperty>
    void archive(TypedProperty& property, kelm::Archive& archive) const
    {
        ColourMap map = property.value();
        map.serialize(archive);
        if constexpr (TypedProperty::Editable) {
            if (archive.isLoading())
                property.setIfDifferent(map);
        }
    }
};

// A colour map property over an owner's accessor, each set one undo step, archived through
// its policy.
template <class Accessor>
class ColourMapProperty : public kelm::Property2<Accessor, kelm::UndoPropertyPolicy<ColourMapPropertyPolicy>>
{
    using Base = kelm::Property2<Accessor, kelm::UndoPropertyPolicy<ColourMapPropertyPolicy>>;

public:
    using Base::Base;

    void serialize(kelm::Archive& archive) override { this->valuePolicy().archive(*this, archive); }
};
