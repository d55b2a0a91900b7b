// The colours an LED of the current display may take, as one list model: the display's LED
// colour table with each colour's name, stored value, swatch colour and whether it is taken
// from a channel at run time. The LED grid, the LED states and the LED rule editors name
// colour values, draw swatches and offer choices through it. The policy of every 16-bit LED
// colour property sits beside it. GUI thread only.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_variant.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelindex.h"
#include "model/kelm_propertypolicy.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class Setup;

// One row of the colour list. The catalogue's LEDColour is the entry of a display's colour
// table; this is what the list makes of it.
struct LEDColourModelRow
{
    kelm::String name;
    std::int16_t value = 0;
    // Red in the low byte, then green, blue and alpha.
    std::uint32_t rgba = 0xFF000000u;
    bool isChannelColour = false;
};

// What a swatch of a colour row is filled with: stops on [0, 1] in ascending position, each
// with a colour packed as the rows pack theirs. A window draws it as a linear gradient.
struct LEDSwatch
{
    struct Stop
    {
        double position = 0.0;
        std::uint32_t rgba = 0xFF000000u;

        bool operator==(const Stop&) const = default;
    };

    std::vector<Stop> stops;
};

class LEDColourTraits : public kelm::ModelTraits<LEDColourModelRow>
{
public:
    LEDColourTraits() { constructor(); }

    // The one column "LED", showing the colour's name.
    void constructor();
    kelm::String getDisplayText(const LEDColourModelRow& row, int column) const override;
};

class LEDColourModel : public kelm::VectorModel<LEDColourModelRow, LEDColourTraits>
{
public:
    using Row = LEDColourModelRow;

    // Swatch colours of the list's fixed meanings.
    static constexpr std::uint32_t OpaqueBlack = 0xFF000000u;
    // The value valueOf answers for a name no row has.
    static constexpr std::int16_t NoValue = -1;

    LEDColourModel() = default;

    // Empties the list, then takes every entry of the setup's display colour table in order; a
    // row is flagged at the table position of the channel colour, and of the RGB channel colour,
    // where the display has them. Without a setup or an LED set the list stays empty.
    void loadDisplayColours(const Setup* setup);
    void addColour(const kelm::String& name, std::int16_t value, std::uint32_t rgba, bool isChannelColour);

    // The first row of the value (compared as 16-bit); the invalid index when none has it.
    kelm::ModelIndex rowOf(std::uint16_t value) const;
    // OpaqueBlack outside the rows.
    std::uint32_t colourAt(int row) const;
    std::uint32_t colourOf(std::uint16_t value) const;
    bool isChannelColour(std::uint16_t value) const;
    // The first row whose name equals the text without regard to case; NoValue when none.
    std::int16_t valueOf(const kelm::String& text) const;
    // The first row of the value; an empty row (no name, value 0, opaque black) when none.
    Row entryOf(std::uint16_t value) const;
    // A list of exactly two rows belongs to a single-colour LED (off and on): every value but
    // 0 stands for the second row's. Any other list keeps the value.
    std::uint16_t singleColourValue(std::uint16_t value) const;
    // The swatch of the row: a channel colour runs red, green, blue; any other colour is solid.
    // False, with the swatch left alone, outside the rows.
    bool drawSwatch(int row, LEDSwatch& swatch) const;
};

// The policy of a 16-bit LED colour value: its text is the name its colour list gives it.
struct LEDColourPropertyPolicy : kelm::PropertyPolicy
{
    // The list the value is named from; without one every value has the empty name.
    std::shared_ptr<const LEDColourModel> colours;

    // Empty when the list has no row of the value.
    kelm::String textOf(std::uint16_t value) const;
    // A name the list does not know leaves the value as it is.
    std::optional<std::uint16_t> parseText(const kelm::String& text) const;
    kelm::Variant variantOf(std::uint16_t value) const { return kelm::Variant(textOf(value)); }
    // A text as parseText reads it; a number as it is (a single-colour LED's setter makes any
    // colour but off its one colour).
    std::optional<std::uint16_t> parseVariant(const kelm::Variant& variant) const;
};
