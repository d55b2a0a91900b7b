// The enumerations whose names users see in enumeration editors and that text archives write,
// with their name tables (EnumNameTable<E>::instance()).
#pragma once

#include "data/kelm_enumnametable.h"

#include <cstdint>

namespace kelm {

enum class YesNoDefault : std::int32_t
{
    No = 0,
    Yes = 1,
    Default = 2,
};

// A gauge's direction.
enum class Direction : std::uint8_t
{
    Right = 0,
    Left = 1,
    Up = 2,
    Down = 3,
};

// Where the bit gauge puts bit 0.
enum class BitGaugeDirection : std::uint8_t
{
    Pos0Left = 0,
    Pos0Right = 1,
    Pos0Top = 2,
    Pos0Bottom = 3,
};

// The line thickness of the shape gauge.
enum class ShapeGaugeThickness : std::int32_t
{
    Thin = 0,
    Thick = 1,
};

// The marker of the cross-hair gauge.
enum class CrossHairType : std::int32_t
{
    SquareBlock = 0,
    RoundBlock = 1,
    Target = 2,
    Circle = 3,
    Square = 4,
    Diamond = 5,
    Plus = 6,
    OpenPlus = 7,
    Times = 8,
    Corners = 9,
};

// The comparison of a channel filter; 0 has no name.
enum EID_cid_enum : std::int32_t
{
    EID_cid_none = 0,
    EID_cid_less = 1,
    EID_cid_greater = 2,
    EID_cid_equal = 3,
    EID_cid_not_equal = 4,
    EID_cid_less_equal = 5,
    EID_cid_greater_equal = 6,
};

// What resets a channel filter.
enum class FilterResetTrigger : std::uint16_t
{
    RisingEdge = 0,
    FallingEdge = 1,
    LevelOn = 2,
    LevelOff = 3,
    AnyEdge = 4,
};

// Direction, flip or rotation of a gauge.
enum class GaugeDirection : std::int32_t
{
    Right = 0,
    Left = 1,
    Up = 2,
    Down = 3,
    FlipX = 4,
    FlipY = 5,
    RotateCW = 6,
    RotateCCW = 7,
    Rotate180 = 8,
};

enum class GaugeJustify : std::int32_t
{
    Left = 0,
    Centre = 1,
    Right = 2,
};

// How a value gauge picks its text colour.
enum class ValueColourMode : std::int32_t
{
    Normal = 0,
    Limit = 1,
    Logic = 2,
    Direct = 3,
};

// How a CAN channel is multiplexed.
enum class CanMultiplexMode : std::int32_t
{
    Off = 0,
    Multiplexor = 1,
    Index = 2,
};

// Attribute flags of a docked window.
enum class DockedWindowAttributes : std::int32_t
{
    DockedWindowAttributesNone = 0,
    DockedWindowNonDestructiveClose = 1,
};

// The style of a colour map, as its "preset" element names it.
enum class ColourMapPresetId : std::int32_t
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

// The "state" of a docked window in the workspace layout.
enum class DockedWindowState : std::int32_t
{
    Docked = 0,
    Dragging = 1,
    Floating = 2,
    Hidden = 3,
    AutoHide = 4,
};

// The "split" of a dock splitter in the workspace layout.
enum class DockSplitOrientation : std::int32_t
{
    None = 0,
    Vertical = 1,
    Horizontal = 2,
};

void fillEnumNames(EnumNameTable<YesNoDefault>& table);
void fillEnumNames(EnumNameTable<Direction>& table);
void fillEnumNames(EnumNameTable<BitGaugeDirection>& table);
void fillEnumNames(EnumNameTable<ShapeGaugeThickness>& table);
void fillEnumNames(EnumNameTable<CrossHairType>& table);
void fillEnumNames(EnumNameTable<EID_cid_enum>& table);
// The names as files store them, untranslated; editors translate them for display.
void fillEnumNames(EnumNameTable<FilterResetTrigger>& table);
void fillEnumNames(EnumNameTable<GaugeDirection>& table);
void fillEnumNames(EnumNameTable<GaugeJustify>& table);
void fillEnumNames(EnumNameTable<ValueColourMode>& table);
void fillEnumNames(EnumNameTable<CanMultiplexMode>& table);
void fillEnumNames(EnumNameTable<DockedWindowAttributes>& table);
void fillEnumNames(EnumNameTable<ColourMapPresetId>& table);
void fillEnumNames(EnumNameTable<DockedWindowState>& table);
void fillEnumNames(EnumNameTable<DockSplitOrientation>& table);

// How several chosen tags filter: an item passes with any of them or only with all.
enum class TagFilterMode : std::int32_t
{
    Any = 0,
    All = 1,
};

void fillEnumNames(EnumNameTable<TagFilterMode>& table);

// "Yes" or "No", each translated on its first use and kept from then on.
String yesNoText(bool flag);

} // namespace kelm
