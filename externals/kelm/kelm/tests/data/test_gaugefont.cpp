#include "data/kelm_gaugefont.h"

#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using kelm::Archive;
using kelm::ArchiveXmlDoc;
using kelm::GaugeFont;

namespace {

// The font's elements inside "font", without the declaration line.
std::string saved(GaugeFont font)
{
    ArchiveXmlDoc archive(Archive::Save);
    {
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"font"));
        font.serialize(archive);
    }
    std::string text;
    archive.toUtf8(text);
    return text.substr(text.find('\n') + 1);
}

GaugeFont loaded(const std::string& elements, GaugeFont font = {})
{
    const std::string text = "<font>" + elements + "</font>";
    ArchiveXmlDoc archive(Archive::Load);
    archive.parse(text.data(), text.data() + text.size());
    kelm::ArchiveElementScope scope(archive, archive.beginElement(L"font"));
    font.serialize(archive);
    return font;
}

} // namespace

TEST(GaugeFont, WritesOnlyWhatDiffersFromTheDefaults)
{
    EXPECT_EQ(saved(GaugeFont(L"Arial", 12)), "<font>\n<name>Arial</name>\n<size>12</size>\n</font>\n");

    GaugeFont font(L"Mono", 9);
    font.style = GaugeFont::Bold | GaugeFont::Underline;
    font.offsetX = -3;
    font.useLogFont = false;
    font.antiAliasing = GaugeFont::AntiAliasingOff;
    font.embeddedDisplayName = L"Mono Embedded";
    font.freetypeFaceIndex = 2;
    EXPECT_EQ(saved(font), "<font>\n<name>Mono</name>\n<size>9</size>\n<bold>1</bold>\n<underline>1</underline>\n"
                           "<offset_x>-3</offset_x>\n<use_logfont>0</use_logfont>\n"
                           "<embedded_display_name>Mono Embedded</embedded_display_name>\n"
                           "<freetype_face_index>2</freetype_face_index>\n<enable_font_aa>0</enable_font_aa>\n</font>\n");
}

TEST(GaugeFont, ReadsBackAndRebuildsTheStyle)
{
    GaugeFont font(L"Mono", 9);
    font.style = GaugeFont::Italic;
    font.offsetX = -3;
    font.cropY = 4;
    font.grayThreshold = 200;
    font.useClearType = true;
    font.embedded = true;
    font.embeddedRefIndex = 65535;
    font.antiAliasing = GaugeFont::AntiAliasingOn;
    const std::string text = saved(font);
    const GaugeFont back = loaded(text.substr(6, text.size() - 6 - 8));
    EXPECT_EQ(back.name, font.name);
    EXPECT_EQ(back.size, 9);
    EXPECT_EQ(back.style, GaugeFont::Italic);
    EXPECT_EQ(back.offsetX, -3);
    EXPECT_EQ(back.cropY, 4);
    EXPECT_EQ(back.grayThreshold, 200);
    EXPECT_TRUE(back.useClearType);
    EXPECT_TRUE(back.embedded);
    EXPECT_EQ(back.embeddedRefIndex, 65535);
    EXPECT_EQ(back.antiAliasing, GaugeFont::AntiAliasingOn);

    EXPECT_EQ(loaded("<italic>true</italic>").style, GaugeFont::Italic);
    GaugeFont set;
    set.antiAliasing = GaugeFont::AntiAliasingOn;
    set.style = GaugeFont::Bold;
    const GaugeFont absent = loaded("<name>x</name>", set);
    EXPECT_EQ(absent.antiAliasing, GaugeFont::AntiAliasingNotSet);
    EXPECT_EQ(absent.style, GaugeFont::Bold);
    EXPECT_TRUE(absent.useLogFont);
}

TEST(GaugeFont, EqualOnlyWhenEveryFieldIs)
{
    GaugeFont base(L"Arial", 14);
    base.embeddedDisplayName = L"Arial Regular";
    EXPECT_EQ(base, base);
    EXPECT_EQ(GaugeFont(L"Arial", 14), GaugeFont(L"Arial", 14));

    // Each row changes one field and nothing else.
    const std::function<void(GaugeFont&)> changes[] = {
        [](GaugeFont& f) { f.name = L"arial"; },
        [](GaugeFont& f) { f.name = L"Arial "; },
        [](GaugeFont& f) { f.size = 15; },
        [](GaugeFont& f) { f.style = GaugeFont::Underline; },
        [](GaugeFont& f) { f.offsetX = -1; },
        [](GaugeFont& f) { f.offsetY = 1; },
        [](GaugeFont& f) { f.cropX = 3; },
        [](GaugeFont& f) { f.cropY = 4; },
        [](GaugeFont& f) { f.grayThreshold = 128; },
        [](GaugeFont& f) { f.useLogFont = false; },
        [](GaugeFont& f) { f.useClearType = true; },
        [](GaugeFont& f) { f.embedded = true; },
        [](GaugeFont& f) { f.antiAliasing = GaugeFont::AntiAliasingOn; },
        [](GaugeFont& f) { f.embeddedDisplayName = L"Arial Regula"; },
        [](GaugeFont& f) { f.embeddedRefIndex = 1; },
        [](GaugeFont& f) { f.freetypeFaceIndex = 2; },
    };
    int row = 0;
    for (const auto& change : changes) {
        GaugeFont other = base;
        change(other);
        EXPECT_FALSE(other == base) << row;
        EXPECT_NE(base, other) << row;
        ++row;
    }
}
