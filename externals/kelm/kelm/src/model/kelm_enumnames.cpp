#include "model/kelm_enumnames.h"

#include "base/kelm_stringarg.h"

#include <initializer_list>
#include <utility>

namespace kelm {

namespace {

template <class E>
void fill(EnumNameTable<E>& table, E defaultValue, std::initializer_list<std::pair<const wchar_t*, E>> names)
{
    table.setDefaultValue(defaultValue);
    for (const auto& [name, value] : names)
        table.add(value, String(name));
}

} // namespace

void fillEnumNames(EnumNameTable<YesNoDefault>& table)
{
    using enum YesNoDefault;
    fill(table, Default, {{L"Default", Default}, {L"Yes", Yes}, {L"No", No}});
}

void fillEnumNames(EnumNameTable<TagFilterMode>& table)
{
    using enum TagFilterMode;
    fill(table, Any, {{L"Any", Any}, {L"All", All}});
}

void fillEnumNames(EnumNameTable<Direction>& table)
{
    using enum Direction;
    fill(table, Right, {{L"Right", Right}, {L"Left", Left}, {L"Up", Up}, {L"Down", Down}});
}

void fillEnumNames(EnumNameTable<BitGaugeDirection>& table)
{
    using enum BitGaugeDirection;
    fill(table, Pos0Left,
         {{L"Pos 0 Left", Pos0Left}, {L"Pos 0 Right", Pos0Right}, {L"Pos 0 Top", Pos0Top}, {L"Pos 0 Bottom", Pos0Bottom}});
}

void fillEnumNames(EnumNameTable<ShapeGaugeThickness>& table)
{
    using enum ShapeGaugeThickness;
    fill(table, Thick, {{L"Thin", Thin}, {L"Thick", Thick}});
}

void fillEnumNames(EnumNameTable<CrossHairType>& table)
{
    using enum CrossHairType;
    fill(table, SquareBlock,
         {{L"Square Block", SquareBlock},
          {L"Round Block", RoundBlock},
          {L"Target", Target},
          {L"Circle", Circle},
          {L"Square", Square},
          {L"Diamond", Diamond},
          {L"Plus", Plus},
          {L"Open Plus", OpenPlus},
          {L"Times", Times},
          {L"Corners", Corners}});
}

void fillEnumNames(EnumNameTable<EID_cid_enum>& table)
{
    fill(table, EID_cid_less,
         {{L"<", EID_cid_less},
          {L">", EID_cid_greater},
          {L"=", EID_cid_equal},
          {L"<>", EID_cid_not_equal},
          {L"<=", EID_cid_less_equal},
          {L">=", EID_cid_greater_equal}});
}

void fillEnumNames(EnumNameTable<FilterResetTrigger>& table)
{
    using enum FilterResetTrigger;
    fill(table, RisingEdge,
         {{L"Rising Edge", RisingEdge},
          {L"Falling Edge", FallingEdge},
          {L"Level: ON", LevelOn},
          {L"Level: OFF", LevelOff},
          {L"Any Edge", AnyEdge}});
}

void fillEnumNames(EnumNameTable<GaugeDirection>& table)
{
    using enum GaugeDirection;
    fill(table, Right,
         {{L"Right", Right},
          {L"Left", Left},
          {L"Up", Up},
          {L"Down", Down},
          {L"Flip X", FlipX},
          {L"Flip Y", FlipY},
          {L"Rotate CW", RotateCW},
          {L"Rotate CCW", RotateCCW},
          {L"Rotate 180", Rotate180}});
}

void fillEnumNames(EnumNameTable<GaugeJustify>& table)
{
    using enum GaugeJustify;
    fill(table, Left, {{L"Left", Left}, {L"Centre", Centre}, {L"Right", Right}});
}

void fillEnumNames(EnumNameTable<ValueColourMode>& table)
{
    using enum ValueColourMode;
    fill(table, Normal, {{L"Normal", Normal}, {L"Limit", Limit}, {L"Logic", Logic}, {L"Direct", Direct}});
}

void fillEnumNames(EnumNameTable<CanMultiplexMode>& table)
{
    using enum CanMultiplexMode;
    fill(table, Off, {{L"Off", Off}, {L"Multiplexor", Multiplexor}, {L"Index", Index}});
}

void fillEnumNames(EnumNameTable<DockedWindowAttributes>& table)
{
    using enum DockedWindowAttributes;
    fill(table, DockedWindowAttributesNone,
         {{L"DockedWindowAttributesNone", DockedWindowAttributesNone},
          {L"DockedWindowNonDestructiveClose", DockedWindowNonDestructiveClose}});
}

void fillEnumNames(EnumNameTable<ColourMapPresetId>& table)
{
    using enum ColourMapPresetId;
    fill(table, None,
         {{L"None", None},
          {L"Colour5", Colour5},
          {L"Colour7", Colour7},
          {L"Monochrome", Monochrome},
          {L"BlueRed", BlueRed},
          {L"BlackCyanWhite", BlackCyanWhite},
          {L"DeepSea", DeepSea},
          {L"ColourSpectrum", ColourSpectrum},
          {L"Incandescent", Incandescent},
          {L"HeatedMetal", HeatedMetal},
          {L"Sunrise", Sunrise},
          {L"SteppedColours", SteppedColours},
          {L"VisibleSpectrum", VisibleSpectrum},
          {L"Custom", Custom},
          {L"SharedPreset", SharedPreset}});
}

void fillEnumNames(EnumNameTable<DockedWindowState>& table)
{
    using enum DockedWindowState;
    fill(table, Docked,
         {{L"Docked", Docked}, {L"Dragging", Dragging}, {L"Floating", Floating}, {L"Hidden", Hidden}, {L"AutoHide", AutoHide}});
}

void fillEnumNames(EnumNameTable<DockSplitOrientation>& table)
{
    using enum DockSplitOrientation;
    fill(table, None, {{L"None", None}, {L"Vertical", Vertical}, {L"Horizontal", Horizontal}});
}

String yesNoText(bool flag)
{
    // Separate statics: each text meets the hook at its own first use.
    if (flag) {
        static const String yes = translate(L"Yes");
        return yes;
    }
    static const String no = translate(L"No");
    return no;
}

} // namespace kelm
