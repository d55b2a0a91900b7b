// The embedded resource table: its identifiers and rows, the byte arrays the build makes from
// a resource folder, and their registration in the image resource collection.
#include "app_resources.h"

#include "app_test_resources.h"

#include "gauges/setup_gaugehelp.h"

#include "cache/kelm_pngfile.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/app/kelm_gui_wx_imageresources.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using kelm::gui::wx::ImageResourceCollection;

namespace {

struct IdentifierCase
{
    const char* name;
    int scale;
    bool sixScales;
    const char* identifier;
};

const IdentifierCase IdentifierCases[] = {
    {"alarms.png", 125, true, "IDR___alarms_nx125_npng"},
    {"empty.png", 100, false, "IDR___empty_npng"},
    {"gauge-arc.svg", 100, false, "IDR___gauge_marc_nsvg"},
    {"help-default.xml", 0, false, "IDR___help_mdefault_nxml"},
    {"dock_close.png", 100, true, "IDR___dock__close_nx100_npng"},
    // The scale goes before the last extension only.
    {"app-update.48x48.png", 400, true, "IDR___app_mupdate_n48x48_nx400_npng"},
    // Underscores are doubled before the others are written with one.
    {"a_-.b", 0, false, "IDR___a___m_nb"},
};

TEST(ResourceIdentifier, FormsTheIdentifierOfEachName)
{
    for (const IdentifierCase& c : IdentifierCases)
        EXPECT_EQ(app::resourceIdentifier(c.name, c.scale, c.sixScales), c.identifier) << c.name << " " << c.scale;
}

TEST(ResourceTable, HoldsTheRowsInTheirOrder)
{
    const auto rows = app::resourceTable();
    ASSERT_EQ(rows.size(), 1527u);
    EXPECT_EQ(rows[2].fileName, "help-default.xml");
    EXPECT_EQ(rows[2].identifier, "IDR___help_mdefault_nxml");

    std::map<std::string, std::set<std::string>> namesByKind;
    std::set<std::string> identifiers;
    int sixScaleRows = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const app::ResourceRow& row = rows[i];
        namesByKind[std::string(row.kind)].insert(std::string(row.fileName));
        identifiers.insert(row.identifier);
        const bool text = i < 3;
        EXPECT_EQ(row.kind, text ? "string" : i >= rows.size() - 27 ? "svg" : "png") << i;
        EXPECT_EQ(row.scale == 0, text) << i;
        sixScaleRows += row.identifier.find("_nx" + std::to_string(row.scale) + "_n") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(identifiers.size(), rows.size()) << "every identifier is distinct";
    EXPECT_EQ(sixScaleRows, 1470);
    EXPECT_EQ(namesByKind["string"].size(), 3u);
    EXPECT_EQ(namesByKind["png"].size(), 272u);
    EXPECT_EQ(namesByKind["svg"].size(), 27u);

    // Six-scale names: six consecutive rows, scales ascending.
    const int scales[] = {100, 125, 150, 200, 300, 400};
    for (std::size_t first = 3; first < 3 + 1470; first += 6)
        for (std::size_t k = 0; k < 6; ++k) {
            EXPECT_EQ(rows[first + k].fileName, rows[first].fileName) << first;
            EXPECT_EQ(rows[first + k].scale, scales[k]) << rows[first].fileName;
        }
    EXPECT_EQ(rows[3 + 6 * 221].fileName, "tick.png");
    EXPECT_EQ(rows[3 + 6 * 221 + 2].identifier, "IDR___tick_nx150_npng");
    EXPECT_EQ(rows[3 + 1470].fileName, "big_checklist.png");
    EXPECT_EQ(rows[3 + 1470].identifier, "IDR___big__checklist_npng");
}

// Each part of the table in byte order of its names (as the table lists them), from its first
// name to its last, and every identifier formed by the rule of its part: a name out of place or
// a row given the wrong part's identifier would never be found.
TEST(ResourceTable, EachPartRunsInOrderFromItsFirstNameToItsLast)
{
    const auto rows = app::resourceTable();
    ASSERT_EQ(rows.size(), 1527u);
    struct Part
    {
        const char* what;
        std::size_t first;
        std::size_t end;
        std::size_t step;
        const char* kind;
        const char* firstName;
        const char* lastName;
        bool sixScales;
    };
    const Part parts[] = {
        {"texts", 0, 3, 1, "string", "screenmill_metrics_ids.xml", "help-default.xml", false},
        {"six-scale pictures", 3, 1473, 6, "png", "alarms.png", "zoom-out.png", true},
        {"single-scale pictures", 1473, 1500, 1, "png", "big_checklist.png", "wn95.png", false},
        {"drawings", 1500, 1527, 1, "svg", "gauge-animation.svg", "gauge-warning.svg", false},
    };
    for (const Part& part : parts) {
        SCOPED_TRACE(part.what);
        EXPECT_EQ(rows[part.first].fileName, part.firstName);
        EXPECT_EQ(rows[part.end - part.step].fileName, part.lastName);
        for (std::size_t i = part.first; i < part.end; ++i) {
            const app::ResourceRow& row = rows[i];
            EXPECT_EQ(row.kind, part.kind) << i;
            EXPECT_EQ(row.identifier, app::resourceIdentifier(row.fileName, row.scale, part.sixScales)) << i;
            if (!part.sixScales) {
                EXPECT_EQ(row.scale, part.kind == std::string_view("string") ? 0 : 100) << i;
            }
        }
        // The texts keep an order of their own; the pictures' names ascend.
        if (part.kind == std::string_view("string"))
            continue;
        for (std::size_t i = part.first + part.step; i < part.end; i += part.step)
            EXPECT_LT(rows[i - part.step].fileName, rows[i].fileName) << i;
    }
    EXPECT_EQ(rows[1].fileName, "help-default-jqv.xml");
}

std::vector<app::EmbeddedArray> testFolderArrays()
{
    std::vector<app::EmbeddedArray> arrays;
    for (const app_test_resources::Resource& r : app_test_resources::all())
        arrays.push_back({r.id, r.bytes});
    return arrays;
}

// (kind, file name, scale) of every row the collection holds.
std::set<std::tuple<std::string, std::string, int>> filedRows(const ImageResourceCollection& collection)
{
    std::set<std::tuple<std::string, std::string, int>> filed;
    for (const app::ResourceRow& row : app::resourceTable()) {
        const auto* entries = collection.find(row.kind, row.fileName);
        if (entries == nullptr)
            continue;
        for (const kelm::gui::wx::ImageResourceEntry& entry : *entries)
            filed.insert({std::string(row.kind), std::string(row.fileName), entry.scale});
    }
    return filed;
}

// The test folder holds png/100/tick.png, png/150/tick.png and help-default.xml.
TEST(EmbeddedResources, AFolderIsEmbeddedUnderTheTablesIdentifiers)
{
    std::set<std::string> identifiers;
    for (const app_test_resources::Resource& r : app_test_resources::all()) {
        identifiers.insert(std::string(r.id));
        EXPECT_FALSE(r.bytes.empty()) << r.name;
    }
    EXPECT_EQ(identifiers,
              (std::set<std::string>{"IDR___help_mdefault_nxml", "IDR___tick_nx100_npng", "IDR___tick_nx150_npng"}));
}

TEST(EmbeddedResources, RegistrationFilesThePresentRowsOnly)
{
    ImageResourceCollection collection;
    const std::vector<app::EmbeddedArray> arrays = testFolderArrays();
    app::registerEmbeddedResources(collection, arrays);

    using Row = std::tuple<std::string, std::string, int>;
    EXPECT_EQ(filedRows(collection),
              (std::set<Row>{{"string", "help-default.xml", 0}, {"png", "tick.png", 100}, {"png", "tick.png", 150}}));
    for (const int scale : {100, 150}) {
        const std::string identifier = "IDR___tick_nx" + std::to_string(scale) + "_npng";
        const auto array = std::find_if(arrays.begin(), arrays.end(),
                                        [&](const app::EmbeddedArray& a) { return a.identifier == identifier; });
        ASSERT_NE(array, arrays.end());
        const auto* found = collection.find("png", "tick.png", scale);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->scale, scale);
        EXPECT_EQ(found->bytes.data(), array->bytes.data()) << "a view, not a copy";
        EXPECT_EQ(found->bytes.size(), array->bytes.size());
    }
}

TEST(EmbeddedResources, TheProgramsArraysAreAllRowsOfTheTable)
{
    std::set<std::string_view> rowIdentifiers;
    for (const app::ResourceRow& row : app::resourceTable())
        rowIdentifiers.insert(row.identifier);
    std::multiset<std::string_view> identifiers;
    for (const app::EmbeddedArray& array : app::programEmbeddedArrays()) {
        // A picture placed in the wrong folder would never be found.
        EXPECT_TRUE(rowIdentifiers.contains(array.identifier)) << array.identifier;
        identifiers.insert(array.identifier);
    }
    EXPECT_EQ(identifiers.count("IDR___help_mdefault_nxml"), 1u) << "the help texts are embedded once";

    ImageResourceCollection collection;
    app::registerEmbeddedResources(collection, app::programEmbeddedArrays());
    const auto* help = collection.find("string", "help-default.xml", 0);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->bytes.data(), builtInHelpDocument().data()) << "the setup's own array";
    EXPECT_EQ(help->bytes.size(), builtInHelpDocument().size());
    for (const char* name : {"tick.png", "cross.png", "arrow-up.png", "arrow-down.png", "plus.png", "delete.png",
                             "info.png", "big_warning.png", "kelm_logo_150.png", "dock_left.png", "dock_left_hover.png",
                             "dock_right.png", "dock_right_hover.png", "dock_top.png", "dock_top_hover.png",
                             "dock_bottom.png", "dock_bottom_hover.png", "dock_inside.png", "dock_inside_hover.png",
                             "dock_insert.png", "dock_insert_hover.png", "dock_close.png", "dock_pinned.png",
                             "dock_autohide.png"}) {
        const auto* entry = collection.find("png", name, 100);
        ASSERT_NE(entry, nullptr) << name;
        EXPECT_EQ(entry->scale, 100) << name;
    }
}

// Pictures as the icon look-ups draw them from the App's collection.
class EmbeddedPictureLookUp : public testing::Test
{
protected:
    ~EmbeddedPictureLookUp() override
    {
        testsupport::testApp().setTheme(0);
        collection().clear();
    }
    static ImageResourceCollection& collection() { return testsupport::testApp().imageResources(); }
};

TEST_F(EmbeddedPictureLookUp, PicturesDrawAtTheirSizeAndCorruptOnesDrawNothing)
{
    app::registerEmbeddedResources(collection(), app::programEmbeddedArrays());
    struct Case
    {
        const char* name;
        int width;
    };
    for (const Case c : {Case{"tick.png", 16}, Case{"dock_top_hover.png", 32}, Case{"kelm_logo_150.png", 150},
                         Case{"big_warning.png", 32}}) {
        const kelm::gui::wx::Icon icon = kelm::gui::wx::findIcon(c.name);
        ASSERT_FALSE(icon.isEmpty()) << c.name;
        const wxBitmap bitmap = icon.source()->bitmap(100);
        ASSERT_TRUE(bitmap.IsOk()) << c.name;
        EXPECT_EQ(bitmap.GetWidth(), c.width) << c.name;
        EXPECT_EQ(icon.source()->bitmap(200).GetWidth(), 2 * c.width) << c.name;
    }

    // Bytes that are no PNG, and a PNG cut off after its header.
    const std::vector<std::uint8_t> garbage(64, 0x5a);
    const auto* tick = collection().find("png", "tick.png", 100);
    ASSERT_NE(tick, nullptr);
    const std::span<const std::uint8_t> cut = tick->bytes.first(40);
    collection().clear();
    const app::EmbeddedArray corrupt[] = {{"IDR___tick_nx100_npng", garbage}, {"IDR___cross_nx100_npng", cut}};
    app::registerEmbeddedResources(collection(), corrupt);
    for (const char* name : {"tick.png", "cross.png"}) {
        const kelm::gui::wx::Icon icon = kelm::gui::wx::findIcon(name);
        EXPECT_TRUE(icon.isEmpty() || !icon.source()->bitmap(100).IsOk()) << name;
    }
}

TEST_F(EmbeddedPictureLookUp, WritesASheetOfTheShippedPictures)
{
    // Each shipped icon as findIcon gives it at 100 % and 200 %, by its pixels, in the light
    // theme over a light ground and below in the dark theme over the splash's dark ground. The
    // logo shows in the splash's own screenshot.
    app::registerEmbeddedResources(collection(), app::programEmbeddedArrays());
    std::vector<std::string> names;
    for (const app::ResourceRow& row : app::resourceTable())
        if (row.kind == "png" && row.scale == 100 && !row.fileName.starts_with("dark-") &&
            row.fileName != "kelm_logo_150.png" && collection().find("png", row.fileName, 100) != nullptr)
            names.emplace_back(row.fileName);
    ASSERT_FALSE(names.empty());
    constexpr int Columns = 6;
    constexpr int CellWidth = 160;
    constexpr int CellHeight = 80;
    const int count = static_cast<int>(names.size());
    const int half = CellHeight * ((count + Columns - 1) / Columns);
    wxBitmap sheet(CellWidth * Columns, half * 2, 24);
    {
        wxMemoryDC dc(sheet);
        for (int theme = 0; theme < 2; ++theme) {
            testsupport::testApp().setTheme(theme);
            const int top = theme * half;
            dc.SetBrush(theme == 0 ? wxBrush(wxColour(0xf4, 0xf4, 0xf4)) : wxBrush(wxColour(22, 29, 31)));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(0, top, sheet.GetWidth(), half);
            for (int cell = 0; cell < count; ++cell) {
                const kelm::gui::wx::Icon icon = kelm::gui::wx::findIcon(names[cell]);
                ASSERT_FALSE(icon.isEmpty()) << names[cell];
                int x = (cell % Columns) * CellWidth + 8;
                const int y = top + (cell / Columns) * CellHeight + 8;
                for (const int scale : {100, 200}) {
                    // By its pixels: a bitmap of a higher scale would draw at its logical size.
                    const wxBitmap bitmap(icon.source()->bitmap(scale).ConvertToImage());
                    ASSERT_TRUE(bitmap.IsOk()) << names[cell];
                    EXPECT_LE(bitmap.GetWidth(), CellWidth / 2) << names[cell];
                    dc.DrawBitmap(bitmap, x, y, true);
                    x += bitmap.GetWidth() + 12;
                }
            }
        }
    }
    const std::filesystem::path folder = testsupport::screenshotFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "embedded_pictures.png";
    kelm::EnsurePngHandler();
    ASSERT_TRUE(kelm::SavePngImage(sheet.ConvertToImage(), kelm::String::fromUtf8(file.string().c_str())));
}

} // namespace
