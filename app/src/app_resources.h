// The table of the program's embedded resources (help texts, PNG and SVG pictures) and their
// registration in the toolkit's image resource collection at start-up. The bytes are byte
// arrays built into the program (cmake/ScreenMillResources.cmake), each keyed by its row's
// resource identifier; the collection files views of them, never copies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelm::gui::wx {
class ImageResourceCollection;
}

namespace app {

struct ResourceRow
{
    std::string_view kind;       // "string", "png" or "svg"
    std::string_view fileName;   // "alarms.png"
    int scale = 0;               // 0 for texts; 100 ... 400 for pictures
    std::string identifier;      // "IDR___alarms_nx125_npng"
};

// "IDR___" + the name with ".x<scale>" before its extension when the picture comes at six
// scales, then every "_" doubled, "-" written "_m" and "." written "_n".
std::string resourceIdentifier(std::string_view name, int scale, bool sixScales);

// The 1527 rows in their fixed order: the three texts, the 245 six-scale PNG names (each at
// 100, 125, 150, 200, 300 and 400), the 27 single-scale PNG names, the 27 SVG names.
std::span<const ResourceRow> resourceTable();

// One built-in byte array by its resource identifier.
struct EmbeddedArray
{
    std::string_view identifier;
    std::span<const std::uint8_t> bytes;
};

// The program's arrays: its pictures and the setup's help texts.
std::vector<EmbeddedArray> programEmbeddedArrays();

// Files every row whose identifier is among the arrays under its kind, file name and scale;
// rows without an array are skipped. Raises nothing.
void registerEmbeddedResources(kelm::gui::wx::ImageResourceCollection& collection,
                               std::span<const EmbeddedArray> arrays);
// The program's arrays into the living App's collection (none without an App).
void registerEmbeddedResources();

} // namespace app
