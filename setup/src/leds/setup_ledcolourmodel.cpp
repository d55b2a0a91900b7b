/*
 * Turns a display's LED colour table into list rows and answers lookups on them by value, name or
 * row number. Loading or adding fills the rows; value lookups go through rowOf, so where two rows
 * share a value the first one answers for colour, name and flag alike. The property policy uses
 * the same list to turn a stored value into a name and text back into a value.
 */
#include "leds/setup_ledcolourmodel.h"

#include "catalogue/setup_displayleds.h"
#include "document/setup_setup.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_model.h"

#include <cstddef>

namespace {

// The swatch of a colour a channel gives at run time.
constexpr std::uint32_t SwatchRed = 0xFF0000FFu;
constexpr std::uint32_t SwatchGreen = 0xFF00FF00u;
constexpr std::uint32_t SwatchBlue = 0xFFFF0000u;

// Each channel is widened before its shift, since an alpha of 128 or more shifted by 24 would not
// fit a signed int. Channels 255, 0, 0, 255 give 0xFF0000FF, the value of SwatchRed.
std::uint32_t packed(const LedRgba& colour)
{
    return static_cast<std::uint32_t>(colour[0]) | static_cast<std::uint32_t>(colour[1]) << 8
           | static_cast<std::uint32_t>(colour[2]) << 16 | static_cast<std::uint32_t>(colour[3]) << 24;
}

} // namespace

void LEDColourTraits::constructor()
{
    Column& column = addColumn(kelm::translate(L"LED"));
    column.displayText = [](const LEDColourModelRow& row) { return row.name; };
}

kelm::String LEDColourTraits::getDisplayText(const LEDColourModelRow& row, int /*column*/) const
{
    return row.name;
}

void LEDColourModel::loadDisplayColours(const Setup* setup)
{
    rows().clear();
    const DisplayLEDs* leds = setup ? setup->displayDefinition().leds.get() : nullptr;
    if (leds) {
        for (std::size_t position = 0; position < leds->colours.size(); ++position) {
            const LEDColour& entry = leds->colours[position];
            // The channel colours are given as table positions, not as the index stored in the
            // row's value, so the flag is worked out here while the position is at hand.
            const bool channel = (leds->has_direct_drive_colour && position == leds->direct_drive_colour)
                                 || (leds->has_direct_drive_rgb_colour && position == leds->direct_drive_rgb_colour);
            rows().push_back(Row{entry.name, static_cast<std::int16_t>(entry.index), packed(entry.colour), channel});
        }
    }
    // Sent also when nothing was loaded, as the old rows were cleared above.
    emitReset();
}

void LEDColourModel::addColour(const kelm::String& name, std::int16_t value, std::uint32_t rgba, bool isChannelColour)
{
    rows().push_back(Row{name, value, rgba, isChannelColour});
    emitReset();
}

kelm::ModelIndex LEDColourModel::rowOf(std::uint16_t value) const
{
    // Rows hold signed values, so 0xFFFE has to become -2 to match a row holding -2; compared
    // unconverted it would be 65534.
    const auto wanted = static_cast<std::int16_t>(value);
    for (std::size_t row = 0; row < rows().size(); ++row) {
        if (rows()[row].value == wanted)
            return kelm::ModelIndex(static_cast<int>(row), 0);
    }
    return kelm::ModelIndex::invalid();
}

std::uint32_t LEDColourModel::colourAt(int row) const
{
    return isValidRow(row) ? rowAt(row).rgba : OpaqueBlack;
}

std::uint32_t LEDColourModel::colourOf(std::uint16_t value) const
{
    return colourAt(rowOf(value).row());
}

bool LEDColourModel::isChannelColour(std::uint16_t value) const
{
    const kelm::ModelIndex index = rowOf(value);
    return index.isValid() && rowAt(index.row()).isChannelColour;
}

std::int16_t LEDColourModel::valueOf(const kelm::String& text) const
{
    for (const Row& row : rows()) {
        if (kelm::compareTextNoCase(row.name, text) == 0)
            return row.value;
    }
    return NoValue;
}

LEDColourModel::Row LEDColourModel::entryOf(std::uint16_t value) const
{
    const kelm::ModelIndex index = rowOf(value);
    return index.isValid() ? rowAt(index.row()) : Row{};
}

std::uint16_t LEDColourModel::singleColourValue(std::uint16_t value) const
{
    // With rows of values 0 and 7, a value of 3 gives 7 and 0 stays 0. The second row is taken by
    // its position, whatever its value.
    if (rows().size() == 2 && value != 0)
        return static_cast<std::uint16_t>(rows()[1].value);
    return value;
}

bool LEDColourModel::drawSwatch(int row, LEDSwatch& swatch) const
{
    if (!isValidRow(row))
        return false;
    const Row& colour = rowAt(row);
    if (colour.isChannelColour)
        swatch.stops = {{0.0, SwatchRed}, {0.5, SwatchGreen}, {1.0, SwatchBlue}};
    else
        swatch.stops = {{0.0, colour.rgba}, {1.0, colour.rgba}};
    return true;
}

kelm::String LEDColourPropertyPolicy::textOf(std::uint16_t value) const
{
    if (!colours)
        return {};
    const kelm::ModelIndex index = colours->rowOf(value);
    return index.isValid() ? colours->rowAt(index.row()).name : kelm::String();
}

std::optional<std::uint16_t> LEDColourPropertyPolicy::parseText(const kelm::String& text) const
{
    if (!colours)
        return std::nullopt;
    const std::int16_t value = colours->valueOf(text);
    // Tested before the cast, which would turn -1 into the ordinary-looking value 65535.
    if (value == LEDColourModel::NoValue)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> LEDColourPropertyPolicy::parseVariant(const kelm::Variant& variant) const
{
    if (variant.kind() == kelm::VariantKind::String || variant.kind() == kelm::VariantKind::Utf8)
        return parseText(variant.toString());
    bool ok = false;
    const std::uint32_t number = variant.toUInt32(&ok);
    // Without the range test the cast would wrap 65536 to 0. Numbers are not looked up in the
    // list, so one without a row passes and textOf then gives it an empty name.
    if (!ok || number > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(number);
}
