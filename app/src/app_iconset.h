// The program's own icon set: every icon name the program asks for, the embedded SVG
// drawing that serves it, and the drawings as records for the image resource collection.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelm::gui::wx {
class ImageResourceCollection;
}

namespace app {

// One name the program looks icons up by ("cog.png", "cog.48x48.png", "gauge-arc.svg").
struct ProgramIcon
{
    std::string_view name;
    // The embedded drawing that serves it ("cog.svg"); its dark-theme counterpart is
    // "dark-" + file.
    std::string_view file;
    // A wxArtProvider id ("wxART_FILE_OPEN") whose desktop art may serve instead, or empty.
    std::string_view artId;
};

// Every name, in the table's order (sorted by name). Made once, on first use.
std::span<const ProgramIcon> programIcons();
// The entry of a name, or null.
const ProgramIcon* findProgramIcon(std::string_view name);

// One embedded drawing as the image resource collection files it.
struct IconResource
{
    std::string_view kind;   // "svg"
    std::string_view file;   // "cog.svg", "dark-cog.svg"
    int scale = 100;         // SVG drawings serve every scale
    std::span<const std::uint8_t> bytes;
};

// Every drawing, each light one followed by its "dark-" counterpart. The bytes are static.
std::span<const IconResource> iconResources();
// The SVG text of one drawing by file name; empty when there is none.
std::span<const std::uint8_t> iconFileBytes(std::string_view file);

// Files every name of the table as an "svg" record of its drawing, and "dark-" + name as one
// of the drawing's dark counterpart, so the icon look-ups find them in both themes. Only views
// of the embedded bytes are filed: nothing is parsed or drawn.
void addProgramIcons(kelm::gui::wx::ImageResourceCollection& collection);

// The colours that stand for currentColor in the drawings: the light theme's ink, and the
// ink of the "dark-" counterparts.
inline constexpr std::uint32_t LightIconInk = 0x3a3a3a;
inline constexpr std::uint32_t DarkIconInk = 0xdadada;

} // namespace app
