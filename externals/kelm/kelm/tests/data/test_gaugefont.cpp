/*
 * Checks a font record: its defaults, equality, validity, two display texts and its passage
 * through XML. saved() and loaded() call the same serialize method, and the mode of the archive
 * decides whether it writes or reads. The tests compare the exact XML once, then rely on a round
 * trip for the remaining fields. The table tests build a fresh Arial 14 font for each row and
 * apply one small function to it, so a row shows only its own change.
 */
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
    // The font comes in by value because serialize also fills fields when loading and so needs an
    // object it may change.
    ArchiveXmlDoc archive(Archive::Save);
    {
        // The inner block ends this scope before the text is taken, so the font element is already
        // closed when toUtf8 runs.
        kelm::ArchiveElementScope scope(archive, archive.beginElement(L"font"));
        font.serialize(archive);
    }
    std::string text;
    archive.toUtf8(text);
    // Drops the declaration line. If there were no line break, find would return npos, and adding
    // 1 wraps to 0, so the whole text would be kept.
    return text.substr(text.find('\n') + 1);
}

// The second argument is the state before loading. It lets a test see which fields an absent
// element resets and which it leaves alone.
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
    // Name and size appear, while fields at their default values leave no element behind.
    EXPECT_EQ(saved(GaugeFont(L"Arial", 12)), "<font>\n<name>Arial</name>\n<size>12</size>\n</font>\n");

    GaugeFont font(L"Mono", 9);
    // The style bits are stored as separate elements, so bold and underline appear in the text and
    // the unset italic does not.
    font.style = GaugeFont::Bold | GaugeFont::Underline;
    font.offsetX = -3;
    // This flag is true by default, so here it is the value false that must be written.
    font.useLogFont = false;
    // Off is written as 0 and is not the same as not set, which leaves the element out.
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
    // The largest 16-bit unsigned value, which would come back negative if it passed through a
    // signed 16-bit type.
    font.embeddedRefIndex = 65535;
    font.antiAliasing = GaugeFont::AntiAliasingOn;
    const std::string text = saved(font);
    // Cuts the 6 characters of the opening tag and the 8 of the closing tag with its line break,
    // because loaded() adds its own font element around the content.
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

    // Flags are written as 1, but the word true is read as well.
    EXPECT_EQ(loaded("<italic>true</italic>").style, GaugeFont::Italic);
    // Both fields start away from their defaults to show that loading treats them differently when
    // their elements are absent: anti-aliasing goes back to not set, while the bold style stays.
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
    // The display name is filled although the font is not embedded, so that a row can shorten it
    // by one letter. It counts for equality even where displayText would not show it. The row with
    // a trailing NUL would pass as equal if names were compared only up to the first NUL.
    GaugeFont base(L"Arial", 14);
    base.embeddedDisplayName = L"Arial Regular";
    EXPECT_EQ(base, base);
    EXPECT_EQ(GaugeFont(L"Arial", 14), GaugeFont(L"Arial", 14));

    // Each row changes one field and nothing else.
    const std::function<void(GaugeFont&)> changes[] = {
        [](GaugeFont& f) { f.name = L"arial"; },
        [](GaugeFont& f) { f.name = L"Arial "; },
        [](GaugeFont& f) { f.name = kelm::String(L"Arial\0", 6); },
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
        [](GaugeFont& f) { f.antiAliasing = GaugeFont::AntiAliasingOff; },
        [](GaugeFont& f) { f.embeddedDisplayName = L"Arial Regula"; },
        [](GaugeFont& f) { f.embeddedRefIndex = 1; },
        [](GaugeFont& f) { f.freetypeFaceIndex = 2; },
    };
    int row = 0;
    for (const auto& change : changes) {
        // A fresh copy per row keeps earlier changes from adding up, which could hide a field that
        // the comparison misses.
        GaugeFont other = base;
        change(other);
        EXPECT_FALSE(other == base) << row;
        // Uses the other operator with the operands swapped, so == and != must agree in both
        // orders.
        EXPECT_NE(base, other) << row;
        ++row;
    }
}

TEST(GaugeFont, ValidWithAFaceAndASize)
{
    // Size 1 is the smallest that counts. The lines below take away the name, the size and then
    // both.
    EXPECT_TRUE(GaugeFont(L"Arial", 1).isValid());
    EXPECT_FALSE(GaugeFont(L"", 14).isValid());
    EXPECT_FALSE(GaugeFont(L"Arial", 0).isValid());
    EXPECT_FALSE(GaugeFont().isValid());
}

TEST(GaugeFont, TextsOfTheFont)
{
    struct Case
    {
        const char* what;
        std::function<void(GaugeFont&)> change;
        // Built as name, size, style words, then the cropped and vector marks. Nonzero offsets and
        // crop values, negative ones too, lead to the same single mark.
        const wchar_t* display;
        // Holds only the name and the size, so fonts that differ in style, cropping or embedding
        // share one key.
        const wchar_t* key;
    } cases[] = {
        {"plain", [](GaugeFont&) {}, L"Arial, 14pt", L"Arial,14"},
        {"bold italic, offset Y -1",
         [](GaugeFont& f) {
             f.style = GaugeFont::Bold | GaugeFont::Italic;
             f.offsetY = -1;
         },
         L"Arial, 14pt Bold Italic (Cropped)", L"Arial,14"},
        {"every mark, in order",
         [](GaugeFont& f) {
             // The bits are combined in reverse order here to show that the words follow a fixed
             // order of their own.
             f.style = GaugeFont::Underline | GaugeFont::Italic | GaugeFont::Bold;
             f.cropX = 2;
             f.embedded = true;
         },
         L"Arial, 14pt Bold Italic Underline (Cropped) (Vector)", L"Arial,14"},
        {"each offset and crop marks the font cropped", [](GaugeFont& f) { f.offsetX = 1; },
         L"Arial, 14pt (Cropped)", L"Arial,14"},
        {"crop height", [](GaugeFont& f) { f.cropY = 20; }, L"Arial, 14pt (Cropped)", L"Arial,14"},
        {"offset Y", [](GaugeFont& f) { f.offsetY = -1; }, L"Arial, 14pt (Cropped)", L"Arial,14"},
        {"crop width", [](GaugeFont& f) { f.cropX = -3; }, L"Arial, 14pt (Cropped)", L"Arial,14"},
        {"underline alone, largest size",
         [](GaugeFont& f) {
             f.style = GaugeFont::Underline;
             f.size = 65535;
         },
         L"Arial, 65535pt Underline", L"Arial,65535"},
        // The vector font is shown by its face's own name; the key keeps the file's name.
        {"vector with a display name",
         [](GaugeFont& f) {
             f.name = L"DejaVuSans.ttf";
             f.size = 18;
             f.embedded = true;
             // Only the shown text takes this name; the key still uses the file name set above.
             f.embeddedDisplayName = L"DejaVu Sans";
         },
         L"DejaVu Sans, 18pt (Vector)", L"DejaVuSans.ttf,18"},
        {"vector without a display name",
         [](GaugeFont& f) {
             f.name = L"DejaVuSans.ttf";
             // With no display name to show, the text falls back to the plain name.
             f.embedded = true;
         },
         L"DejaVuSans.ttf, 14pt (Vector)", L"DejaVuSans.ttf,14"},
        // A display name left on a bitmap font is not its name.
        {"bitmap with a display name", [](GaugeFont& f) { f.embeddedDisplayName = L"Other"; }, L"Arial, 14pt",
         L"Arial,14"},
        {"no face", [](GaugeFont& f) { f.name.clear(); f.size = 0; }, L", 0pt", L",0"},
        // A name is text, never a pattern: its own markers stay as they are.
        {"markers in the face name", [](GaugeFont& f) { f.name = L"50%1 %0 %% Sans"; }, L"50%1 %0 %% Sans, 14pt",
         L"50%1 %0 %% Sans,14"},
        {"markers in the display name",
         [](GaugeFont& f) {
             f.embedded = true;
             // If the parts were filled in one after another by replacing markers, the size would
             // land inside this name. The expected text keeps both markers untouched.
             f.embeddedDisplayName = L"%1%2";
         },
         L"%1%2, 14pt (Vector)", L"Arial,14"},
    };
    for (const Case& c : cases) {
        GaugeFont font(L"Arial", 14);
        c.change(font);
        EXPECT_EQ(font.displayText(), c.display) << c.what;
        EXPECT_EQ(font.keyText(), c.key) << c.what;
    }
}

TEST(GaugeFontRecord, DefaultsOfANewValue)
{
    // The tests of saving depend on these values, since a field that equals its default is left
    // out of the XML.
    const GaugeFont font;
    EXPECT_TRUE(font.name.empty());
    EXPECT_EQ(font.size, 0);
    EXPECT_EQ(font.style, 0u);
    EXPECT_EQ(font.offsetX, 0);
    EXPECT_EQ(font.offsetY, 0);
    EXPECT_EQ(font.cropX, 0);
    EXPECT_EQ(font.cropY, 0);
    EXPECT_EQ(font.grayThreshold, 0);
    // The one flag that starts switched on.
    EXPECT_TRUE(font.useLogFont);
    EXPECT_FALSE(font.useClearType);
    EXPECT_FALSE(font.embedded);
    EXPECT_EQ(font.antiAliasing, GaugeFont::AntiAliasingNotSet);
    EXPECT_TRUE(font.embeddedDisplayName.empty());
    EXPECT_EQ(font.embeddedRefIndex, 0);
    EXPECT_EQ(font.freetypeFaceIndex, 0u);
    EXPECT_FALSE(font.isValid());
}
