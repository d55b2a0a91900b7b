#include "fonts/setup_gaugefontvalues.h"

#include "support/test_setupfixture.h"

#include "storage_items.h"
#include "model/kelm_commandhistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using kelm::GaugeFont;
using setuptest::addChild;

namespace {

// Every value id a font may leave on an item.
const std::vector<std::uint16_t> FontVids = {
    VID_FONT, VID_FONT_POINT_SIZE, VID_FONT_STYLE, VID_FONT_OFFSET_X, VID_FONT_OFFSET_Y,
    VID_FONT_CROP_X, VID_FONT_CROP_Y, VID_FONT_GRAY_THRESHOLD, VID_FONT_USE_LOGFONT,
    VID_ANTI_ALIASED_FONT, VID_FONT_DISPLAY_NAME, VID_FONT_REF_INDEX, VID_FONT_FREETYPE_FACE_INDEX,
    VID_FONT_CLEARTYPE, VID_ENABLE_AA_FONT,
};

// A vector font with every optional field set: written first, it leaves every value.
GaugeFont everythingSet()
{
    GaugeFont font(L"Roboto", 12);
    font.style = GaugeFont::Bold | GaugeFont::Italic;
    font.offsetX = -1;
    font.offsetY = 2;
    font.cropX = 3;
    font.cropY = -4;
    font.grayThreshold = 200;
    font.useLogFont = false;
    font.useClearType = true;
    font.embedded = true;
    font.antiAliasing = GaugeFont::AntiAliasingOn;
    font.embeddedDisplayName = L"Roboto Light";
    font.embeddedRefIndex = 5;
    font.freetypeFaceIndex = 0x10002;
    return font;
}

// The stored values in stored order with their bytes.
using StoredValues = std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>;

StoredValues storedValues(OB5_Item item)
{
    StoredValues values;
    for (const std::uint16_t vid : Obsidia5::getValueList(item))
        values.emplace_back(vid, Obsidia5::getBytes(item, vid));
    return values;
}

// In stored order.
std::vector<std::uint16_t> fontVidsOn(OB5_Item item)
{
    std::vector<std::uint16_t> present;
    for (const std::uint16_t vid : Obsidia5::getValueList(item)) {
        if (std::find(FontVids.begin(), FontVids.end(), vid) != FontVids.end())
            present.push_back(vid);
    }
    return present;
}

std::vector<std::uint16_t> sorted(std::vector<std::uint16_t> vids)
{
    std::sort(vids.begin(), vids.end());
    return vids;
}

class FontTraits : public kelm::ModelTraits<GaugeFont>
{
public:
    FontTraits() { addColumn(L"Font"); }
    kelm::String getDisplayText(const GaugeFont& font, int) const override { return font.name; }
};

} // namespace

class GaugeFontValuesTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        model().setUndoHandler(&m_history);
        m_node = channel(0);
        m_bare = addChild(OB5_getRoot(m_scratch.handle()), TID_GAUGE);
        OB5_setUtf8(m_bare, VID_NAME, "A");
    }
    void TearDown() override { model().setUndoHandler(nullptr); }

    // Writes the font through the setup item and onto the bare item alike; both must end with
    // the same values in the same order, which the setup item's values are returned as.
    StoredValues writeBoth(const GaugeFont& font)
    {
        model().beginUndoMacro(L"Update Font Definitions");
        toItem(font, *m_node);
        model().endUndoMacro();
        toStorageItem(font, m_bare);
        const StoredValues viaNode = storedValues(m_node->storageItem());
        EXPECT_EQ(viaNode, storedValues(m_bare));
        return viaNode;
    }

    kelm::CommandHistory m_history;
    kelm::RCPtr<SetupItemImpl> m_node;
    Obsidia5::Session m_scratch;
    OB5_Item m_bare = nullptr;
};

TEST_F(GaugeFontValuesTest, EveryValueInOrderAtItsWidth)
{
    const StoredValues values = writeBoth(everythingSet());
    const std::map<std::uint16_t, std::vector<std::uint8_t>> bytes(values.begin(), values.end());
    EXPECT_EQ(fontVidsOn(m_bare), FontVids);
    // Numbers by width, little-endian; signed 16-bit ones as their two bytes.
    const std::pair<std::uint16_t, std::vector<std::uint8_t>> expected[] = {
        {VID_FONT_POINT_SIZE, {12, 0}},
        {VID_FONT_STYLE, {3, 0, 0, 0}},
        {VID_FONT_OFFSET_X, {0xFF, 0xFF}},
        {VID_FONT_OFFSET_Y, {2, 0}},
        {VID_FONT_CROP_X, {3, 0}},
        {VID_FONT_CROP_Y, {0xFC, 0xFF}},
        {VID_FONT_GRAY_THRESHOLD, {200}},
        {VID_FONT_USE_LOGFONT, {0}},
        {VID_ANTI_ALIASED_FONT, {1}},
        {VID_FONT_REF_INDEX, {5, 0}},
        {VID_FONT_FREETYPE_FACE_INDEX, {2, 0, 1, 0}},
        {VID_FONT_CLEARTYPE, {1}},
        {VID_ENABLE_AA_FONT, {1}},
    };
    for (const auto& [vid, want] : expected)
        EXPECT_EQ(bytes.at(vid), want) << vid;
    EXPECT_EQ(Obsidia5::getUtf8(m_bare, VID_FONT), "Roboto");
    EXPECT_EQ(Obsidia5::getUtf8(m_bare, VID_FONT_DISPLAY_NAME), "Roboto Light");
}

TEST_F(GaugeFontValuesTest, ValuesNotStoredAreRemoved)
{
    struct Case
    {
        const char* what;
        std::function<void(GaugeFont&)> change;
        std::vector<std::uint16_t> left;
        std::map<std::uint16_t, std::vector<std::uint8_t>> bytes;
    } cases[] = {
        {"default bitmap font", [](GaugeFont& f) { f = GaugeFont(L"Arial", 14); },
         {VID_FONT, VID_FONT_POINT_SIZE}, {{VID_FONT_POINT_SIZE, {14, 0}}}},
        {"legacy mapping off", [](GaugeFont& f) { f = GaugeFont(L"Arial", 14); f.useLogFont = false; },
         {VID_FONT, VID_FONT_POINT_SIZE, VID_FONT_USE_LOGFONT}, {{VID_FONT_USE_LOGFONT, {0}}}},
        {"anti-aliasing off",
         [](GaugeFont& f) { f = GaugeFont(L"Arial", 14); f.antiAliasing = GaugeFont::AntiAliasingOff; },
         {VID_FONT, VID_FONT_POINT_SIZE, VID_ENABLE_AA_FONT}, {{VID_ENABLE_AA_FONT, {0}}}},
        {"anti-aliasing on",
         [](GaugeFont& f) { f = GaugeFont(L"Arial", 14); f.antiAliasing = GaugeFont::AntiAliasingOn; },
         {VID_FONT, VID_FONT_POINT_SIZE, VID_ENABLE_AA_FONT}, {{VID_ENABLE_AA_FONT, {1}}}},
        {"vector flag cleared", [](GaugeFont& f) { f.embedded = false; },
         {VID_FONT, VID_FONT_POINT_SIZE, VID_FONT_STYLE, VID_FONT_OFFSET_X, VID_FONT_OFFSET_Y, VID_FONT_CROP_X,
          VID_FONT_CROP_Y, VID_FONT_GRAY_THRESHOLD, VID_FONT_USE_LOGFONT, VID_FONT_CLEARTYPE, VID_ENABLE_AA_FONT},
         {}},
        {"anti-aliasing not set", [](GaugeFont& f) { f.antiAliasing = GaugeFont::AntiAliasingNotSet; },
         {VID_FONT, VID_FONT_POINT_SIZE, VID_FONT_STYLE, VID_FONT_OFFSET_X, VID_FONT_OFFSET_Y, VID_FONT_CROP_X,
          VID_FONT_CROP_Y, VID_FONT_GRAY_THRESHOLD, VID_FONT_USE_LOGFONT, VID_ANTI_ALIASED_FONT,
          VID_FONT_DISPLAY_NAME, VID_FONT_REF_INDEX, VID_FONT_FREETYPE_FACE_INDEX, VID_FONT_CLEARTYPE},
         {}},
    };
    for (const Case& c : cases) {
        writeBoth(everythingSet());
        GaugeFont font = everythingSet();
        c.change(font);
        const StoredValues values = writeBoth(font);
        // Values that are no font's stay where they were.
        ASSERT_FALSE(values.empty()) << c.what;
        EXPECT_EQ(values.front().first, VID_NAME) << c.what;
        EXPECT_EQ(sorted(fontVidsOn(m_bare)), sorted(c.left)) << c.what;
        const std::map<std::uint16_t, std::vector<std::uint8_t>> bytes(values.begin(), values.end());
        for (const auto& [vid, want] : c.bytes)
            EXPECT_EQ(bytes.at(vid), want) << c.what << " " << vid;
    }
}

TEST_F(GaugeFontValuesTest, SetupItemWritesAreRecorded)
{
    writeBoth(everythingSet());
    writeBoth(GaugeFont(L"Arial", 18));
    ASSERT_EQ(m_history.undoPosition(), 2u);
    m_history.undo();
    EXPECT_EQ(sorted(fontVidsOn(m_node->storageItem())), sorted(FontVids));
    EXPECT_EQ(m_node->getString(VID_FONT), L"Roboto");
}

TEST(GaugeFontList, AddsOnlyFontsNotListed)
{
    kelm::DequeModel<GaugeFont, FontTraits> fonts;
    std::vector<std::string> heard;
    fonts.rowsInserted.connect([&heard](const kelm::ModelIndex&, int first, int last) {
        heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
    });
    fonts.changed.connect([&heard] { heard.push_back("refreshed"); });

    EXPECT_TRUE(addDistinctFont(fonts, GaugeFont(L"Arial", 14)));
    EXPECT_TRUE(addDistinctFont(fonts, GaugeFont(L"Arial", 18)));
    EXPECT_EQ(heard, (std::vector<std::string>{"inserted 0-0", "refreshed", "inserted 1-1", "refreshed"}));

    heard.clear();
    EXPECT_FALSE(addDistinctFont(fonts, GaugeFont(L"Arial", 18)));
    EXPECT_TRUE(heard.empty());
    ASSERT_EQ(fonts.rows().size(), 2u);

    // Equal in face and size but not in every field: another definition.
    GaugeFont bold(L"Arial", 14);
    bold.style = GaugeFont::Bold;
    EXPECT_TRUE(addDistinctFont(fonts, bold));
    EXPECT_EQ(fonts.rows().size(), 3u);
    EXPECT_EQ(fonts.rows().back(), bold);
}
